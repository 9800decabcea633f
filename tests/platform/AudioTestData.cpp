/*
 * Builds the test sounds in memory as complete files, so no binary data has to be kept beside the
 * tests. The Ogg tone goes through the Vorbis encoder, whose packets are gathered into pages and
 * appended to the output in stream order. The module is written byte by byte at fixed offsets into
 * a zeroed buffer, with its multi-byte numbers stored high byte first.
 */
#include "AudioTestData.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace {

void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

void DrainBlocks(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream, std::vector<uint8_t>& out)
{
    ogg_packet packet;
    ogg_page page;
    // One write may complete several blocks or none, and each block may yield several packets,
    // hence the nested loops. Data short of a full page stays in the stream until a later call or
    // the final flush.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page))
                AppendPage(out, page);
        }
    }
}

void PutWordBE(std::vector<uint8_t>& out, size_t at, unsigned value)
{
    // 428 is 0x01AC, stored as 0x01 then 0xAC.
    out[at] = uint8_t(value >> 8);
    out[at + 1] = uint8_t(value);
}

} // namespace

std::vector<uint8_t> MakeTestOgg(int Rate, int Channels, int Ms, double Hz)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, Channels, Rate, 0.4f) != 0)
        throw std::runtime_error("vorbis encoder refused the format");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    std::vector<uint8_t> out;
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // Flushing ends the header pages here, since Vorbis audio data must begin on a fresh page.
    while (ogg_stream_flush(&stream, &page))
        AppendPage(out, page);

    // Whole frames, rounded down: 22050 Hz for 300 ms gives 6615.
    const int frames = Rate * Ms / 1000;
    float** buffer = vorbis_analysis_buffer(&dsp, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < Channels; ++c)
            buffer[c][i] = float(0.5 * std::sin(2 * std::numbers::pi * Hz * i / Rate));
    vorbis_analysis_wrote(&dsp, frames);
    DrainBlocks(dsp, block, stream, out);
    // Zero frames marks the end of the input, which lets the encoder release its remaining blocks
    // to the second drain.
    vorbis_analysis_wrote(&dsp, 0);
    DrainBlocks(dsp, block, stream, out);
    while (ogg_stream_flush(&stream, &page))
        AppendPage(out, page);

    // Cleared in reverse order of setup, because the encoder state refers to info until it is
    // cleared itself.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<uint8_t> MakeTestModule()
{
    const size_t sampleBytes = 64;
    // 64 rows of 4 channels with 4 bytes per cell, 1024 bytes. The whole module is 1084 + 2048 +
    // 64 = 3196 bytes.
    const size_t patternBytes = 64 * 4 * 4;
    std::vector<uint8_t> mod(1084 + 2 * patternBytes + sampleBytes, 0);
    std::memcpy(mod.data(), "test tune", 9);

    // Instrument 1: a looped square wave at full volume.
    const size_t instrument = 20;
    std::memcpy(&mod[instrument], "square", 6);
    PutWordBE(mod, instrument + 22, sampleBytes / 2); // length in words
    mod[instrument + 25] = 64;                        // volume
    PutWordBE(mod, instrument + 26, 0);               // loop start
    PutWordBE(mod, instrument + 28, sampleBytes / 2); // loop length
    for (size_t i = 1; i < 31; ++i)
        PutWordBE(mod, 20 + 30 * i + 28, 1); // empty instruments: no loop

    // The 31 instrument headers of 30 bytes start at 20 and so end at 950, where the order count
    // stands. The order list from 952 plays pattern 0, then pattern 1.
    mod[950] = 2;   // orders
    mod[951] = 127; // restart byte as trackers write it
    mod[952] = 0;
    mod[953] = 1;
    std::memcpy(&mod[1080], "M.K.", 4);

    // Halving the period doubles the pitch, so the second pattern sounds an octave higher.
    const unsigned periods[2] = {428, 214};
    for (size_t pattern = 0; pattern < 2; ++pattern) {
        for (size_t row = 0; row < 64; row += 16) {
            // A row takes 16 bytes and the note goes in its first channel: row 16 of pattern 1 is
            // at 1084 + 1024 + 256 = 2364.
            size_t cell = 1084 + pattern * patternBytes + row * 16;
            mod[cell] = uint8_t(periods[pattern] >> 8);
            mod[cell + 1] = uint8_t(periods[pattern]);
            mod[cell + 2] = 0x10; // instrument 1, no effect
        }
    }
    // The second pattern plays twice as fast (speed 3 from its first row).
    mod[1084 + patternBytes + 2] = 0x1F;
    // The low half of the byte before selects effect F and its high half keeps instrument 1. Both
    // bytes must be set after the loop, which writes 0x10 to that cell.
    mod[1084 + patternBytes + 3] = 0x03;
    uint8_t* wave = &mod[1084 + 2 * patternBytes];
    // Eight samples low, then eight high, make a 16-sample wave that fits the 64-byte loop four
    // times, so the loop joins without a break.
    for (size_t i = 0; i < sampleBytes; ++i)
        wave[i] = uint8_t(int8_t((i / 8) % 2 ? 100 : -100));
    return mod;
}
