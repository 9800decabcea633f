#pragma once
// The game's sounds by name: every sample ("...ogg") and music module
// ("...mo3") of the resource archive, loaded once into the audio layer and then
// played, stopped and faded by its entry name.
//
// Names are compared exactly (case-sensitive) and are unique in a list. A
// handle of 0 means the audio layer could not load the data (or there is no
// sound at all); every call on it does nothing, so nothing here reports an
// error: an unknown or unloadable name simply stays silent.
#include "platform/Audio.h"

#include <cstdint>
#include <string>
#include <vector>

class TFileFolder;
class TMemoryStream;

enum : uint8_t {
    mkSample = 0, // an Ogg Vorbis sample, played once per call
    mkMusic = 1,  // a looping music module
};

struct TOneMusic {
    std::string Name;       // the archive entry name with its extension
    uint8_t Kind = mkSample;
    TAudioHandle Handle = 0; // 0: not loaded
};

using TMusicList = std::vector<TOneMusic>;

// Loads every entry of Folder, in directory order, whose name ends in "ogg"
// (as a sample) or in "mo3" (as a music module), both tests case-sensitive.
// Entries read from the archive's file are (re)loaded first; entries added in
// memory are taken as they are. A failure to read the archive's file passes
// on as the archive's exception, with the entries loaded so far kept.
void LoadMusicFromFolder(IAudio& Audio, TFileFolder& Folder, TMusicList& List);
// AddMusic(Name), then loads the whole of Stream as Kind (mkSample: at most 5
// playbacks at once; mkMusic: looping) and stores the kind and the handle in
// the entry named Name. Any other kind leaves the entry without a handle.
void LoadMusicFromStream(IAudio& Audio, const TMemoryStream& Stream, const std::string& Name, uint8_t Kind,
                         TMusicList& List);
// Makes sure an entry named Name exists: an existing one has its handle freed
// and is reused, otherwise one is appended.
void AddMusic(IAudio& Audio, const std::string& Name, TMusicList& List);
// Index of the entry named Name, -1 when there is none.
int MusicIndexOf(const std::string& Name, const TMusicList& List);
// The handle of the entry named Name, 0 when there is none.
TAudioHandle GetMusicHandle(const std::string& Name, const TMusicList& List);
// Releases the entry's handle (which becomes 0); the entry stays. An index
// outside the list does nothing.
void FreeMusic(IAudio& Audio, int Index, TMusicList& List);
// FreeMusic, then removes the entry. An index outside the list does nothing.
void DeleteMusic(IAudio& Audio, int Index, TMusicList& List);
// Plays the entry named Name: a sample once at its own full level, so that
// the global sample volume alone sets its loudness (not at all at
// SampleVolume 0); a module from pattern order Position, looping, its own volume
// rising from 0 to full over FadeTime ms, so that the global music volume
// alone sets its loudness (not started at music volume 0). Naming a
// module always makes it CurrentMusic, also when it is not started. An
// unknown name does nothing.
void PlayMusicItem(IAudio& Audio, const std::string& Name, TMusicList& List, int MusicVolume, int SampleVolume,
                   uint16_t Position, std::string& CurrentMusic, int FadeTime);
// Stops every module of the list, and every sample too when StopSamples.
void StopAllMusic(IAudio& Audio, const TMusicList& List, bool StopSamples);
