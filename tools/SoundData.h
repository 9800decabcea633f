#pragma once
// The sample sounds: every sample the game plays, synthesised and encoded as
// Ogg Vorbis, and the music as small four-channel tracker modules of our own
// making, stored under the ".mo3" names the game and the levels start (the
// module player reads a module by its content, not by its name).
#include <cstdint>
#include <string>
#include <vector>

struct TSoundFile {
    std::string Name; // the archive entry name, such as "SeaShore.ogg"
    std::vector<uint8_t> Bytes;
};

// The title music.
inline constexpr char TitleMusicName[] = "sorvane.mo3";

// Names of the samples, in the order MakeSampleSounds makes them. Besides the
// ones the game's code plays there are samples for the data files to name:
// "BossSparkle.ogg" (a boss's sparkle), "Wind.ogg" (a level's repeating
// background sound) and "Click.ogg" (the windows' buttons).
std::vector<std::string> SampleSoundNames();
// Names of the music modules that a level may play (not the title music).
std::vector<std::string> PlayMusicNames();

// Every sample, then the title music, then the level music. The same bytes on
// every call.
std::vector<TSoundFile> MakeSampleSounds();
// Writes every file of MakeSampleSounds into outFolder (made when missing),
// each written whole or not at all; returns the names written.
std::vector<std::string> WriteSampleSounds(const std::string& outFolder);
// The same through the sample-data builder's output.
class TDataOutput;
void WriteSampleSounds(const TDataOutput& out);

// Mono samples of -1..1 at Rate, as an Ogg Vorbis stream at a variable bit
// rate of Quality (-0.1 .. 1).
std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& Mono, int Rate, float Quality);
