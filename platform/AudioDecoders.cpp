/*
 * Decodes Ogg Vorbis bytes in one go into interleaved floats, and wraps a libopenmpt module as a
 * player that renders piece by piece. Vorbisfile pulls the caller's bytes through memory callbacks
 * that share one read position. Unusable data comes back as an empty optional or a null pointer.
 * Once a module is open, the mixer drives it through Restart and Render.
 */
#include "platform/AudioDecoders.h"

#include <libopenmpt/libopenmpt.hpp>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <streambuf>

namespace {

// The bytes of an Ogg file in memory, read through vorbisfile's callbacks.
struct TMemoryReader {
    // Borrowed from the caller, so the bytes must outlive the decoding. Pos stays within 0..Size,
    // which keeps the subtraction in ReadMemory from wrapping.
    const uint8_t* Data;
    size_t Size;
    size_t Pos;
};

size_t ReadMemory(void* dst, size_t size, size_t count, void* source)
{
    auto& r = *static_cast<TMemoryReader*>(source);
    if (size == 0)
        return 0;
    // Only whole items are copied, as with fread: with 10 bytes left and items of 4, 2 items go
    // out and Pos moves by 8.
    size_t items = std::min(count, (r.Size - r.Pos) / size);
    std::memcpy(dst, r.Data + r.Pos, items * size);
    r.Pos += items * size;
    return items;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    auto& r = *static_cast<TMemoryReader*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(r.Pos) : ogg_int64_t(r.Size);
    ogg_int64_t pos = base + offset;
    if (pos < 0 || pos > ogg_int64_t(r.Size))
        return -1;
    r.Pos = size_t(pos);
    return 0;
}

long TellMemory(void* source)
{
    return long(static_cast<TMemoryReader*>(source)->Pos);
}

// Module loaders report what they skip; the game has no use for that text.
class TNullBuffer : public std::streambuf {
protected:
    // Handing the character back counts as success, so the stream does not turn bad.
    int overflow(int c) override { return c; }
};

std::ostream& NullLog()
{
    // Built before the stream that points to it, and so destroyed after it.
    static TNullBuffer buffer;
    static std::ostream log(&buffer);
    return log;
}

class TOpenMptPlayer : public IModulePlayer {
public:
    explicit TOpenMptPlayer(std::unique_ptr<openmpt::module> module) : m_module(std::move(module)) {}

    bool Restart(int Order) override
    {
        try {
            if (Order < 0 || Order >= m_module->get_num_orders())
                return false;
            m_module->set_position_order_row(Order, 0);
            return true;
        } catch (...) {
            return false;
        }
    }

    size_t Render(int Rate, float* Out, size_t Frames) override
    {
        // Runs on the audio thread: nothing may leave it.
        try {
            size_t done = 0;
            while (done < Frames) {
                size_t n = m_module->read_interleaved_stereo(Rate, Frames - done, Out + 2 * done);
                if (n == 0)
                    break;
                done += n;
            }
            return done;
        } catch (...) {
            // The mixer takes a count below Frames as the end and marks the module as not playing.
            return 0;
        }
    }

private:
    std::unique_ptr<openmpt::module> m_module;
};

} // namespace

std::optional<TSamplePcm> DecodeOggVorbis(const uint8_t* Data, size_t Size)
{
    if (!Data || Size == 0)
        return std::nullopt;
    TMemoryReader reader{Data, Size, 0};
    // There is no close callback: the memory belongs to the caller, and ov_clear must not release
    // it.
    ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
    OggVorbis_File file;
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0)
        return std::nullopt;

    TSamplePcm pcm;
    bool bad = false;
    if (vorbis_info* info = ov_info(&file, -1); info && info->rate > 0 && info->channels > 0) {
        pcm.Rate = int(info->rate);
        pcm.Channels = info->channels >= 2 ? 2 : 1;
    } else {
        bad = true;
    }
    // A chained file whose later parts change the rate ends where they do;
    // a part with another channel count is taken channel by channel.
    int holes = 0;
    while (!bad) {
        float** channels = nullptr;
        int section = 0;
        long n = ov_read_float(&file, &channels, 4096, &section);
        // Up to 999 gaps in the data are skipped; the next one ends the decoding like any other
        // error.
        if (n == OV_HOLE && ++holes < 1000)
            continue;
        if (n < 0) {
            // An error after some audio keeps what was decoded; one before any audio refuses the
            // data.
            bad = pcm.Data.empty();
            break;
        }
        if (n == 0)
            break;
        vorbis_info* info = ov_info(&file, section);
        if (!info || info->rate != pcm.Rate || info->channels <= 0)
            break;
        if (pcm.Frames() + size_t(n) > MaxSampleFrames) {
            bad = true;
            break;
        }
        // A mono part in a stereo sample has last 0, so its one channel fills both sides. Channels
        // beyond the second are dropped.
        int last = info->channels - 1;
        for (long i = 0; i < n; ++i) {
            pcm.Data.push_back(channels[0][i]);
            if (pcm.Channels == 2)
                pcm.Data.push_back(channels[std::min(1, last)][i]);
        }
    }
    ov_clear(&file);
    if (bad || pcm.Data.empty())
        return std::nullopt;
    return pcm;
}

std::unique_ptr<IModulePlayer> OpenTrackerModule(const uint8_t* Data, size_t Size)
{
    if (!Data || Size == 0)
        return nullptr;
    try {
        auto module = std::make_unique<openmpt::module>(Data, Size, NullLog());
        // -1 repeats without end, so Render comes up short only when the module cannot play on.
        module->set_repeat_count(-1);
        return std::make_unique<TOpenMptPlayer>(std::move(module));
    } catch (...) {
        return nullptr;
    }
}

TAudioDecoders StandardAudioDecoders()
{
    return {DecodeOggVorbis, OpenTrackerModule};
}
