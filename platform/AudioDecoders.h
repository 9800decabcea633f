#pragma once
// What turns the bytes of a sound into something the mixer can play: a
// decoded sample (Ogg Vorbis through libvorbisfile) or a module player
// (libopenmpt). The mixer takes them as a pair of functions so that tests can
// give it sounds of their own making.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A whole decoded sample: Channels (1 or 2) interleaved floats at Rate.
struct TSamplePcm {
    int Rate = 0;
    int Channels = 0;
    std::vector<float> Data;

    size_t Frames() const { return Channels > 0 ? Data.size() / size_t(Channels) : 0; }
};

class IModulePlayer {
public:
    virtual ~IModulePlayer() = default;
    // Jumps to row 0 of pattern order Order with every note stopped and the
    // playing state (tempo, global volume) as at the module's start. False,
    // and nothing changed, when the module has no such order.
    virtual bool Restart(int Order) = 0;
    // Writes up to Frames interleaved stereo frames at Rate, looping at the
    // module's end; returns the number written (fewer only when the module
    // cannot play on).
    virtual size_t Render(int Rate, float* Out, size_t Frames) = 0;
};

struct TAudioDecoders {
    // Nothing when the data is not a sample.
    std::function<std::optional<TSamplePcm>(const uint8_t* Data, size_t Size)> DecodeSample;
    // Null when the data is not a module.
    std::function<std::unique_ptr<IModulePlayer>(const uint8_t* Data, size_t Size)> OpenModule;
};

// Longest sample that is decoded, in frames (a little over three minutes at
// 44100 Hz); longer ones are refused rather than filling the memory.
constexpr size_t MaxSampleFrames = size_t(1) << 23;

std::optional<TSamplePcm> DecodeOggVorbis(const uint8_t* Data, size_t Size);
std::unique_ptr<IModulePlayer> OpenTrackerModule(const uint8_t* Data, size_t Size);

// Ogg Vorbis samples and libopenmpt modules.
TAudioDecoders StandardAudioDecoders();
