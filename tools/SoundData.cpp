/*
 * Makes the sample sound effects and music from code, with no recorded input. Each effect is a
 * recipe that layers tones and noise in a TSynth, whose finished floats TVorbisEncoder turns into
 * an Ogg Vorbis stream. Each tune is a table of chords that ComposePattern turns into note cells
 * and WriteModule packs, with five synthesized instruments, into a four-channel module.
 * MakeSampleSounds runs both paths in table order under one fixed random seed. All noise draws
 * from that one sequence, so adding, removing or lengthening a noise also changes the noises made
 * after it.
 */
#include "tools/SoundData.h"

#include "foundation/Files.h"
#include "foundation/Random.h"
#include "tools/DataGen.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <stdexcept>

namespace {

// ---------------------------------------------------------------------------
// Ogg Vorbis
// ---------------------------------------------------------------------------

void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Everything the encoder holds, freed in the reverse order of making.
class TVorbisEncoder {
public:
    // The order matters: the analysis state refers to m_info and the block refers to the analysis
    // state, so each must be set up before the next.
    TVorbisEncoder(int Rate, float Quality)
    {
        vorbis_info_init(&m_info);
        if (vorbis_encode_init_vbr(&m_info, 1, Rate, Quality) != 0) {
            // A constructor that throws gets no destructor call, so the one thing set up so far is
            // freed here.
            vorbis_info_clear(&m_info);
            throw std::runtime_error("the Ogg Vorbis encoder refuses " + std::to_string(Rate) + " Hz");
        }
        vorbis_comment_init(&m_comment);
        vorbis_analysis_init(&m_dsp, &m_info);
        vorbis_block_init(&m_dsp, &m_block);
        ogg_stream_init(&m_stream, 1);
    }
    ~TVorbisEncoder()
    {
        ogg_stream_clear(&m_stream);
        vorbis_block_clear(&m_block);
        vorbis_dsp_clear(&m_dsp);
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
    }
    // m_dsp and m_block hold pointers to their sibling members, so a copy would point into the
    // other object and free its memory a second time.
    TVorbisEncoder(const TVorbisEncoder&) = delete;
    TVorbisEncoder& operator=(const TVorbisEncoder&) = delete;

    // Works once per encoder, because it marks the end of the stream. The headers go out first,
    // then the samples in chunks, each drained before the next is handed over.
    std::vector<uint8_t> Encode(const std::vector<float>& Mono)
    {
        std::vector<uint8_t> out;
        ogg_packet header, commentHeader, codeHeader;
        vorbis_analysis_headerout(&m_dsp, &m_comment, &header, &commentHeader, &codeHeader);
        ogg_stream_packetin(&m_stream, &header);
        ogg_stream_packetin(&m_stream, &commentHeader);
        ogg_stream_packetin(&m_stream, &codeHeader);
        ogg_page page;
        // Vorbis wants the audio to start on a fresh page, so the headers are flushed out even
        // when their last page is not full.
        while (ogg_stream_flush(&m_stream, &page))
            AppendPage(out, page);

        const size_t chunk = 4096;
        for (size_t at = 0; at < Mono.size(); at += chunk) {
            const size_t frames = std::min(chunk, Mono.size() - at);
            float** buffer = vorbis_analysis_buffer(&m_dsp, static_cast<int>(frames));
            std::copy_n(Mono.begin() + static_cast<ptrdiff_t>(at), frames, buffer[0]);
            vorbis_analysis_wrote(&m_dsp, static_cast<int>(frames));
            Drain(out);
        }
        // Zero frames tells the encoder that the input has ended; it then releases the samples it
        // was holding back and marks the last packet.
        vorbis_analysis_wrote(&m_dsp, 0);
        Drain(out);
        while (ogg_stream_flush(&m_stream, &page))
            AppendPage(out, page);
        return out;
    }

private:
    // Moves whatever the encoder can finish so far into pages. One step may yield several results
    // or none at each level, hence the nested loops. ogg_stream_pageout holds back a page that is
    // not yet full enough; its packets wait in m_stream for the next call or for the final flush
    // in Encode.
    void Drain(std::vector<uint8_t>& out)
    {
        ogg_packet packet;
        ogg_page page;
        while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
            vorbis_analysis(&m_block, nullptr);
            vorbis_bitrate_addblock(&m_block);
            while (vorbis_bitrate_flushpacket(&m_dsp, &packet)) {
                ogg_stream_packetin(&m_stream, &packet);
                while (ogg_stream_pageout(&m_stream, &page))
                    AppendPage(out, page);
            }
        }
    }

    vorbis_info m_info;
    vorbis_comment m_comment;
    vorbis_dsp_state m_dsp;
    vorbis_block m_block;
    ogg_stream_state m_stream;
};

// ---------------------------------------------------------------------------
// Synthesis of the samples
// ---------------------------------------------------------------------------

constexpr int SampleRate = 22050;
constexpr float SampleQuality = 0.1f;
constexpr double TwoPi = 2 * std::numbers::pi;

enum class TWave { Sine, Triangle, Square, Bell };

// Each shape stays within -1..1. The bell's partials at 2.76 and 5.4 times the phase do not repeat
// every 2 pi, so a caller must let the phase grow without wrapping it, or the wave would jump at
// each wrap.
double WaveAt(TWave wave, double phase)
{
    const double s = std::sin(phase);
    switch (wave) {
    case TWave::Sine:
        return s;
    case TWave::Triangle:
        return 2 / std::numbers::pi * std::asin(s);
    case TWave::Square:
        return std::tanh(3 * s) / std::tanh(3.0); // a rounded square, few harsh partials
    case TWave::Bell:
        return 0.7 * s + 0.2 * std::sin(2.76 * phase) + 0.1 * std::sin(5.4 * phase);
    }
    return s;
}

// Equal-tempered pitch: semitones from A4 (440 Hz).
double Pitch(int Semitones)
{
    // Pitch(3) is 440 * 2^0.25, about 523 Hz; Pitch(12) is 880 Hz.
    return 440 * std::pow(2.0, Semitones / 12.0);
}

// A sound being drawn: seconds of mono samples, added to by the voices below.
class TSynth {
public:
    // The length is fixed here and cut to whole samples, so 0.05 s gives 1102 of them. Voices
    // cannot make the sound longer.
    explicit TSynth(double Seconds) : m_data(static_cast<size_t>(Seconds * SampleRate), 0.0) {}

    // A tone from At for Length seconds whose pitch glides exponentially from
    // F0 to F1 Hz; it rises over Attack seconds and then decays by e every
    // Decay seconds.
    TSynth& Tone(double At, double Length, double F0, double F1, double Amp, TWave Wave, double Attack,
                 double Decay)
    {
        double phase = 0;
        ForSpan(At, Length, [&](size_t i, double t) {
            // Equal times give equal pitch ratios: halfway from 900 to 1400 Hz the tone is at
            // about 1122 Hz, not 1150. Both ends must be above zero.
            const double f = F0 * std::pow(F1 / F0, t / Length);
            // The phase is summed step by step because the pitch moves; taking f * t instead would
            // make a rising glide overshoot F1.
            phase += TwoPi * f / SampleRate;
            m_data[i] += Amp * Envelope(t, Attack, Decay) * WaveAt(Wave, phase);
        });
        return *this;
    }

    // Notes (semitones from A4) struck Step seconds apart from At, each
    // ringing to the end of the sound.
    TSynth& Arpeggio(double At, double Step, std::initializer_list<int> Semitones, double Amp, TWave Wave, double Decay)
    {
        const double end = double(m_data.size()) / SampleRate;
        double at = At;
        for (int n : Semitones) {
            // In a 0.4 s sound with Step 0.07 the second note rings for 0.33 s. A note due after
            // the end gets a span without samples and adds nothing.
            Tone(at, end - at, Pitch(n), Pitch(n), Amp, Wave, 0.004, Decay);
            at += Step;
        }
        return *this;
    }

    // Noise through a one-pole low-pass whose coefficient moves from Smooth0
    // to Smooth1 (0 lets everything through, near 1 only the deep rumble).
    TSynth& Noise(double At, double Length, double Amp, double Attack, double Decay, double Smooth0,
                  double Smooth1)
    {
        double low = 0;
        ForSpan(At, Length, [&](size_t i, double t) {
            const double smooth = Smooth0 + (Smooth1 - Smooth0) * t / Length;
            low = smooth * low + (1 - smooth) * (2 * RandomReal() - 1);
            // Smoothing lowers the level of the noise, and the division brings most of it back: at
            // 0.9 about 0.23 of the level is left, which this lifts to about 0.73. The coefficient
            // must stay below 1, or this divides by zero.
            m_data[i] += Amp * Envelope(t, Attack, Decay) * low / std::sqrt(1 - smooth);
        });
        return *this;
    }

    // A swell: noise whose loudness follows half a sine over Length, for the
    // surf of the sea.
    TSynth& Swell(double At, double Length, double Amp, double Smooth)
    {
        double low = 0, lower = 0;
        ForSpan(At, Length, [&](size_t i, double t) {
            low = Smooth * low + (1 - Smooth) * (2 * RandomReal() - 1);
            // The second pass takes away more of the hiss than the single pass in Noise.
            lower = Smooth * lower + (1 - Smooth) * low;
            // The sine is squared, so the swell starts and ends without a sudden slope and stands
            // at half its loudness a quarter of the way through.
            const double shape = std::pow(std::sin(std::numbers::pi * t / Length), 2.0);
            // Dividing by 1 - Smooth makes up for what the two passes take away; at 0.96 it is a
            // factor of 25. Smooth must stay below 1.
            m_data[i] += Amp * shape * lower / (1 - Smooth) * 0.5;
        });
        return *this;
    }

    // Peak at 0.8, a short fade at the end (no click), as floats.
    std::vector<float> Finish() const
    {
        double peak = 0;
        for (double v : m_data)
            peak = std::max(peak, std::fabs(v));
        // Every sound is scaled to the same peak, so the Amp values in a recipe set only the
        // balance between its voices, and their sum may pass 1. A silent sound gets gain 0 instead
        // of a division by zero.
        const double gain = peak > 0 ? 0.8 / peak : 0;
        std::vector<float> out(m_data.size());
        // The fade is 110 samples, about 5 ms, or the whole sound if that is shorter. Its factor
        // runs from 109/110 down to exactly 0 on the last sample.
        const size_t fade = std::min(out.size(), static_cast<size_t>(SampleRate / 200));
        for (size_t i = 0; i < out.size(); ++i) {
            double v = m_data[i] * gain;
            const size_t left = out.size() - i;
            if (left <= fade)
                v *= double(left - 1) / double(fade);
            out[i] = static_cast<float>(v);
        }
        return out;
    }

private:
    // The fall is counted from the end of the rise, so the two parts meet at 1 without a step.
    // With Attack 0.004 and Decay 0.03 the level at 0.034 s is 1/e, about 0.37.
    static double Envelope(double t, double Attack, double Decay)
    {
        const double rise = Attack > 0 && t < Attack ? t / Attack : 1;
        const double fall = t > Attack ? std::exp(-(t - Attack) / Decay) : 1;
        return rise * fall;
    }

    // Calls Fn with the sample's index in the whole sound and its time since At. The calls run in
    // time order, which the running phase and filter states of the voices rely on. The end is
    // clipped to the buffer; At must not be negative, as it is cast to an unsigned index.
    void ForSpan(double At, double Length, const std::function<void(size_t, double)>& Fn)
    {
        const size_t start = static_cast<size_t>(At * SampleRate);
        const size_t end = std::min(m_data.size(), static_cast<size_t>((At + Length) * SampleRate));
        for (size_t i = start; i < end; ++i)
            Fn(i, double(i - start) / SampleRate);
    }

    std::vector<double> m_data;
};

// Draw is a plain function pointer, so a recipe's lambda cannot capture anything; its body must
// hold all its numbers.
struct TSampleRecipe {
    const char* Name;
    double Seconds;
    void (*Draw)(TSynth&);
};

// One recipe per sample the game plays.
const std::vector<TSampleRecipe>& SampleRecipes()
{
    static const std::vector<TSampleRecipe> recipes = {
        {"SeaShore.ogg", 2.6,
         [](TSynth& s) {
             s.Swell(0.0, 2.6, 1.0, 0.96).Swell(0.3, 1.8, 0.5, 0.85).Noise(0.9, 1.4, 0.12, 0.5, 0.4, 0.3, 0.6);
         }},
        {"RotateFishka.ogg", 0.12,
         [](TSynth& s) {
             s.Tone(0, 0.12, 900, 1400, 1, TWave::Sine, 0.004, 0.03).Noise(0, 0.04, 0.2, 0.002, 0.01, 0.2, 0.2);
         }},
        {"TakeFishka.ogg", 0.16, [](TSynth& s) { s.Tone(0, 0.16, 520, 800, 1, TWave::Triangle, 0.005, 0.05); }},
        {"TakeQuestFishka.ogg", 0.65, [](TSynth& s) { s.Arpeggio(0, 0.07, {12, 15, 18, 21}, 0.6, TWave::Bell, 0.15); }},
        {"PutFishka.ogg", 0.18,
         [](TSynth& s) {
             s.Tone(0, 0.18, 190, 120, 1, TWave::Sine, 0.002, 0.04).Noise(0, 0.02, 0.4, 0.001, 0.006, 0.5, 0.5);
         }},
        {"PutBigFishka.ogg", 0.32,
         [](TSynth& s) {
             s.Tone(0, 0.2, 130, 75, 1, TWave::Sine, 0.002, 0.07);
             s.Tone(0.08, 0.24, 150, 90, 0.7, TWave::Sine, 0.002, 0.06);
             s.Noise(0, 0.03, 0.4, 0.001, 0.008, 0.6, 0.6);
         }},
        {"PutGhostFishka.ogg", 0.55,
         [](TSynth& s) {
             s.Tone(0, 0.55, 660, 640, 0.5, TWave::Sine, 0.06, 0.15);
             // This tone lies 4 Hz above the one before it at the start and 6 Hz above at the end,
             // so the two beat against each other as a slow shimmer.
             s.Tone(0, 0.55, 664, 646, 0.5, TWave::Sine, 0.06, 0.15);
             s.Tone(0.02, 0.5, 990, 960, 0.25, TWave::Sine, 0.08, 0.12);
         }},
        {"PutBonusFishka.ogg", 0.5, [](TSynth& s) { s.Arpeggio(0, 0.07, {7, 11, 14, 19}, 0.6, TWave::Triangle, 0.1); }},
        {"DropFishka.ogg", 0.3, [](TSynth& s) { s.Tone(0, 0.3, 700, 170, 1, TWave::Sine, 0.004, 0.1); }},
        {"LinkFishka.ogg", 0.4, [](TSynth& s) { s.Arpeggio(0, 0.07, {12, 19}, 0.7, TWave::Bell, 0.12); }},
        {"Error.ogg", 0.34,
         [](TSynth& s) {
             s.Tone(0, 0.13, 150, 140, 1, TWave::Square, 0.005, 0.2);
             s.Tone(0.17, 0.13, 140, 130, 1, TWave::Square, 0.005, 0.2);
         }},
        {"LevelDone.ogg", 1.5,
         [](TSynth& s) {
             s.Arpeggio(0, 0.15, {3, 7, 10}, 0.6, TWave::Triangle, 0.2);
             // Stands where a fourth arpeggio note would fall, at 3 * 0.15 = 0.45 s, but as a tone
             // of its own it can decay more slowly. 0.45 + 1.05 fills the 1.5 s.
             s.Tone(0.45, 1.05, Pitch(15), Pitch(15), 0.6, TWave::Triangle, 0.01, 0.45);
         }},
        {"LevelFailed.ogg", 1.5,
         [](TSynth& s) {
             s.Tone(0, 0.25, Pitch(-2), Pitch(-2), 0.6, TWave::Square, 0.01, 0.15);
             s.Tone(0.25, 0.25, Pitch(-3), Pitch(-3), 0.6, TWave::Square, 0.01, 0.15);
             s.Tone(0.5, 0.25, Pitch(-4), Pitch(-4), 0.6, TWave::Square, 0.01, 0.15);
             // The last note lasts three times as long as the others and sinks by 3 percent.
             s.Tone(0.75, 0.75, Pitch(-5), Pitch(-5) * 0.97, 0.6, TWave::Square, 0.01, 0.35);
         }},
        {"CombinationDone.ogg", 0.8,
         [](TSynth& s) { s.Arpeggio(0, 0.055, {12, 15, 17, 19, 22, 24, 27, 29}, 0.4, TWave::Bell, 0.12); }},
        {"LordShot.ogg", 0.6,
         [](TSynth& s) {
             s.Noise(0, 0.5, 0.9, 0.003, 0.12, 0.3, 0.9).Tone(0, 0.6, 95, 38, 1, TWave::Sine, 0.004, 0.18);
         }},
        {"BreakField.ogg", 0.9,
         [](TSynth& s) {
             s.Noise(0, 0.9, 1, 0.005, 0.28, 0.2, 0.85).Tone(0, 0.9, 70, 45, 0.6, TWave::Sine, 0.01, 0.3);
             s.Noise(0.12, 0.5, 0.5, 0.002, 0.1, 0.1, 0.4);
         }},
        {"HammerFishka.ogg", 0.35,
         [](TSynth& s) {
             s.Tone(0, 0.35, 320, 150, 1, TWave::Sine, 0.001, 0.035).Noise(0, 0.3, 0.7, 0.001, 0.06, 0.1, 0.5);
         }},
        {"GetWeapon.ogg", 0.55,
         [](TSynth& s) {
             s.Tone(0, 0.55, 523, 523, 1, TWave::Bell, 0.002, 0.2);
             // An overtone at about 2040 Hz, not a whole multiple of the base, gives the strike a
             // metallic edge; its shorter decay lets the base ring on alone.
             s.Tone(0, 0.4, 523 * 3.9, 523 * 3.9, 0.2, TWave::Sine, 0.002, 0.08);
         }},
        {"UseMagic.ogg", 0.85,
         [](TSynth& s) {
             s.Tone(0, 0.85, 300, 1500, 0.6, TWave::Sine, 0.15, 0.3);
             s.Arpeggio(0.1, 0.12, {24, 26, 28, 30, 32}, 0.25, TWave::Bell, 0.06);
         }},
        {"AllBonuses.ogg", 1.05,
         [](TSynth& s) {
             s.Arpeggio(0, 0.08, {3, 7, 10, 15, 19, 22, 27}, 0.45, TWave::Triangle, 0.18);
             s.Noise(0.4, 0.6, 0.15, 0.1, 0.2, 0.0, 0.2);
         }},
        // For the level files: a boss's sparkle and a background sound that a
        // level queues to repeat.
        {"BossSparkle.ogg", 0.7,
         [](TSynth& s) {
             s.Arpeggio(0, 0.045, {27, 31, 34, 39, 43}, 0.35, TWave::Bell, 0.09);
             s.Noise(0, 0.5, 0.12, 0.02, 0.12, 0.0, 0.1);
         }},
        {"Wind.ogg", 2.4,
         [](TSynth& s) {
             s.Swell(0.0, 2.4, 1.0, 0.985).Swell(0.6, 1.5, 0.4, 0.97);
             s.Noise(0.0, 2.4, 0.3, 0.12, 1.5, 0.93, 0.97);
         }},
        // The button click of the windows.
        {"Click.ogg", 0.05,
         [](TSynth& s) {
             s.Tone(0, 0.05, 2000, 1800, 0.8, TWave::Sine, 0.001, 0.008).Noise(0, 0.02, 0.4, 0.0005, 0.004, 0.0, 0.0);
         }},
    };
    return recipes;
}

// ---------------------------------------------------------------------------
// Four-channel tracker modules ("M.K.")
// ---------------------------------------------------------------------------

constexpr size_t ModRows = 64;
constexpr size_t ModChannels = 4;
constexpr size_t ModInstruments = 31;

// Amiga periods of C-1 .. B-3; note index 12 (C-2) plays a sample at about
// 8287 samples per second, so a 32-byte cycle sounds near middle C.
constexpr std::array<uint16_t, 36> Periods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Sizes are kept in bytes here, and WriteModule halves them.
struct TModInstrument {
    std::string Name;
    std::vector<int8_t> Wave; // even length
    uint8_t Volume = 64;
    size_t LoopStart = 0;  // bytes
    size_t LoopLength = 0; // bytes; 0: played once
};

struct TModCell {
    int Note = -1; // index into Periods; -1: none
    uint8_t Instrument = 0;
    uint8_t Effect = 0;
    uint8_t Param = 0;
};

using TModPattern = std::array<std::array<TModCell, ModChannels>, ModRows>;

// The high byte goes first. A value above 65535 would lose its upper bits.
void PutWordBE(std::vector<uint8_t>& out, size_t at, size_t value)
{
    out[at] = static_cast<uint8_t>(value >> 8);
    out[at + 1] = static_cast<uint8_t>(value);
}

std::vector<uint8_t> WriteModule(const std::string& Title, const std::vector<TModInstrument>& Instruments,
                                 const std::vector<TModPattern>& Patterns, const std::vector<uint8_t>& Orders)
{
    const size_t patternBytes = ModRows * ModChannels * 4;
    // The 1084 header bytes are 20 for the title, 31 * 30 for the instruments, 2 for song length
    // and restart, 128 for the orders and 4 for the mark. What is not written below stays zero,
    // which also pads short names.
    std::vector<uint8_t> mod(1084 + Patterns.size() * patternBytes, 0);
    std::memcpy(mod.data(), Title.data(), std::min<size_t>(Title.size(), 20));
    for (size_t i = 0; i < ModInstruments; ++i) {
        const size_t at = 20 + 30 * i;
        if (i >= Instruments.size()) {
            PutWordBE(mod, at + 28, 1); // no loop
            continue;
        }
        const TModInstrument& ins = Instruments[i];
        std::memcpy(&mod[at], ins.Name.data(), std::min<size_t>(ins.Name.size(), 22));
        // The format counts sample lengths and loops in two-byte words, so an odd byte count would
        // lose its last byte here and shift the samples after it. A loop length of one word means
        // no loop.
        PutWordBE(mod, at + 22, ins.Wave.size() / 2);
        mod[at + 25] = ins.Volume;
        PutWordBE(mod, at + 26, ins.LoopStart / 2);
        PutWordBE(mod, at + 28, ins.LoopLength > 0 ? ins.LoopLength / 2 : 1);
    }
    mod[950] = static_cast<uint8_t>(Orders.size());
    mod[951] = 127;
    // The table has room for 128 orders; a longer list would run into the mark and the patterns.
    // Each entry is an index into Patterns.
    std::copy(Orders.begin(), Orders.end(), mod.begin() + 952);
    std::memcpy(&mod[1080], "M.K.", 4);
    for (size_t p = 0; p < Patterns.size(); ++p) {
        for (size_t row = 0; row < ModRows; ++row) {
            for (size_t ch = 0; ch < ModChannels; ++ch) {
                const TModCell& cell = Patterns[p][row][ch];
                // Period 0 means no new note. A note above 35 makes at() throw.
                const unsigned period = cell.Note >= 0 ? Periods.at(static_cast<size_t>(cell.Note)) : 0;
                uint8_t* out = &mod[1084 + p * patternBytes + (row * ModChannels + ch) * 4];
                // The period takes 12 bits, and the instrument number is split into two halves
                // around it. Note 12 (period 428, 0x1AC) with instrument 1, effect 0xC and
                // parameter 22 gives the bytes 01 AC 1C 16.
                out[0] = static_cast<uint8_t>((cell.Instrument & 0xF0) | (period >> 8));
                out[1] = static_cast<uint8_t>(period);
                out[2] = static_cast<uint8_t>(((cell.Instrument & 0x0F) << 4) | (cell.Effect & 0x0F));
                out[3] = cell.Param;
            }
        }
    }
    // The samples follow the last pattern with nothing between them. A player finds each one by
    // adding up the lengths in the headers, so the order here must match the order there.
    for (const TModInstrument& ins : Instruments)
        for (int8_t v : ins.Wave)
            mod.push_back(static_cast<uint8_t>(v));
    return mod;
}

// Cycles of Cycle bytes of Shape, dying away from full to Tail of full over
// Cycles cycles.
std::vector<int8_t> DecayingWave(size_t Cycle, size_t Cycles, double Tail, const std::function<double(double)>& Shape)
{
    std::vector<int8_t> wave(Cycle * Cycles);
    for (size_t i = 0; i < wave.size(); ++i) {
        // The level reaches Tail exactly on the last byte. The wave needs more than one byte, as
        // its size less 1 is the divisor.
        const double level = std::pow(Tail, double(i) / double(wave.size() - 1));
        // The phase restarts with each cycle, so a whole cycle can loop without a jump. The factor
        // 120 leaves a little room below 127, the limit of a signed byte.
        const double v = 120 * level * Shape(TwoPi * double(i % Cycle) / double(Cycle));
        wave[i] = static_cast<int8_t>(std::lround(v));
    }
    return wave;
}

// The five instruments of every tune: 1 pluck, 2 bass, 3 pad, 4 kick, 5 hat.
std::vector<TModInstrument> TuneInstruments()
{
    std::vector<TModInstrument> ins(5);
    ins[0] = {"pluck", DecayingWave(32, 64, 0.03,
                                    [](double p) { return 0.75 * std::sin(p) + 0.25 * std::sin(2 * p); }),
              40, 0, 0};
    ins[1] = {"bass", DecayingWave(64, 16, 0.3, [](double p) { return std::tanh(2.5 * std::sin(p)) / std::tanh(2.5); }),
              48, 0, 0};
    // The wave is 64 * 16 = 1024 bytes, so the loop starts at 960, where the level is down to
    // about 0.32.
    ins[1].LoopStart = ins[1].Wave.size() - 64; // the last, quietest cycle holds the note
    ins[1].LoopLength = 64;
    // A Tail of 1 keeps the level flat, so the single 32-byte cycle can loop as a whole.
    ins[2] = {"pad", DecayingWave(32, 1, 1.0, [](double p) { return std::sin(p); }), 18, 0, 32};
    ins[3] = {"kick", {}, 64, 0, 0};
    double phase = 0;
    for (size_t i = 0; i < 700; ++i) {
        const double t = double(i) / 8287;
        // The pitch drops from 155 Hz toward 45 Hz. These figures assume 8287 samples per second,
        // so they hold at note 12, which is where ComposePattern plays the kick.
        phase += TwoPi * (45 + 110 * std::exp(-t * 40)) / 8287;
        ins[3].Wave.push_back(static_cast<int8_t>(std::lround(120 * std::exp(-t * 14) * std::sin(phase))));
    }
    ins[4] = {"hat", {}, 20, 0, 0};
    for (size_t i = 0; i < 240; ++i) {
        // Each call draws 240 random numbers, so each tune gets its own hat and moves the
        // generator on for the next.
        const double noise = 2 * RandomReal() - 1;
        ins[4].Wave.push_back(static_cast<int8_t>(std::lround(110 * std::exp(-double(i) / 50) * noise)));
    }
    return ins;
}

struct TChord {
    int Root;  // semitones above C
    bool Minor;
};

struct TTune {
    const char* Name;
    const char* Title;
    // At the usual 50 ticks a second, speed 8 makes a row 0.16 s and a pattern of 64 rows about 10
    // s.
    uint8_t Speed;            // ticks per row
    int Key;                  // semitones above C of the melody's home
    bool Drums;
    std::vector<std::array<TChord, 4>> Bars; // one pattern each: four chords of 16 rows
};

// The note index (C-1 = 0) of Semitone above C in Octave (0..2), kept within
// the three octaves a module may play.
int NoteIndex(int Semitone, int Octave)
{
    // The remainder folds a semitone, even a negative one, into 0..11, so its own octave is lost:
    // 14 in octave 0 becomes 2. With Octave in 0..2 the result already fits and the clamp changes
    // nothing.
    const int n = ((Semitone % 12) + 12) % 12 + 12 * Octave;
    return std::clamp(n, 0, 35);
}

// Fills 16 rows for each of the four chords: channel 0 has the bass, 1 the arpeggio, 2 the melody
// and 3 the drums or the pad. The choices follow from Index and the chord's place, with no random
// numbers, so a tune's notes are the same each time.
TModPattern ComposePattern(const TTune& tune, size_t Index)
{
    TModPattern pattern{};
    const std::array<TChord, 4>& chords = tune.Bars[Index];
    // Arpeggio shapes over the chord's root, third and fifth, a different one
    // for each pattern so the tune moves on.
    static const int arps[4][8] = {{0, 1, 2, 1, 0, 1, 2, 1}, {0, 2, 1, 2, 0, 2, 1, 2}, {2, 1, 0, 1, 2, 1, 0, 1},
                                   {0, 1, 2, 3, 2, 1, 0, 1}};
    static const int melodyRows[4][3] = {{0, 6, 12}, {0, 4, 10}, {2, 8, 12}, {0, 8, 14}};
    const int* arp = arps[Index % 4];
    for (size_t c = 0; c < 4; ++c) {
        const TChord& chord = chords[c];
        const int tones[4] = {chord.Root, chord.Root + (chord.Minor ? 3 : 4), chord.Root + 7, chord.Root + 12};
        const size_t base = c * 16;
        // Bass: root on the bar, fifth half way.
        pattern[base][0] = {NoteIndex(chord.Root, 0), 2, 0, 0};
        // Odd patterns take the fifth here; even ones strike the root again.
        pattern[base + 8][0] = {NoteIndex(tones[Index % 2 ? 2 : 0], 0), 2, 0, 0};
        // Pluck arpeggio every second row, quieter than the melody.
        for (size_t r = 0; r < 16; r += 2) {
            const int tone = tones[arp[r / 2]];
            // NoteIndex drops the tone's octave, so tones from 12 up ask for the next one to keep
            // the arpeggio rising: the A minor tones 9, 12, 16, 21 become notes 21, 24, 28, 33.
            // Effect 0xC sets the volume, here 22 in place of the pluck's own 40.
            pattern[base + r][1] = {NoteIndex(tone, tone >= 12 ? 2 : 1), 1, 0xC, 22};
        }
        // Melody: three chord tones an octave up, chosen by bar and pattern.
        for (size_t m = 0; m < 3; ++m) {
            const size_t row = base + static_cast<size_t>(melodyRows[(Index + c) % 4][m]);
            // m runs through three values in a row, so modulo 3 the three notes of a chord all
            // differ.
            const int tone = tones[(c + m + Index) % 3];
            pattern[row][2] = {NoteIndex(tone, 2), 1, 0xC, 48};
        }
        if (tune.Drums) {
            // Drums: kick on the beat, hat off it.
            pattern[base][3] = {NoteIndex(0, 1), 4, 0, 0};
            pattern[base + 8][3] = {NoteIndex(0, 1), 4, 0, 0};
            // One octave above the kick's note, the 240 bytes play twice as fast and last about 14
            // ms.
            pattern[base + 4][3] = {NoteIndex(0, 2), 5, 0, 0};
            pattern[base + 12][3] = {NoteIndex(0, 2), 5, 0, 0};
        } else {
            // A soft pad holding the chord's third through the bar.
            pattern[base][3] = {NoteIndex(tones[1], 1), 3, 0, 0};
        }
    }
    // Every pattern sets the speed, so playing may start at any order.
    pattern[0][3].Effect = 0xF;
    // Effect 0xF reads values below 32 as the speed and larger ones as a tempo, so Speed must stay
    // below 32. This cell can carry it because neither the drums nor the pad use an effect.
    pattern[0][3].Param = tune.Speed;
    return pattern;
}

std::vector<uint8_t> MakeTune(const TTune& tune)
{
    std::vector<TModPattern> patterns;
    std::vector<uint8_t> orders;
    for (size_t i = 0; i < tune.Bars.size(); ++i) {
        patterns.push_back(ComposePattern(tune, i));
        orders.push_back(static_cast<uint8_t>(i));
    }
    // The orders list each pattern once, in table order. The instruments are made anew for each
    // tune.
    return WriteModule(tune.Title, TuneInstruments(), patterns, orders);
}

const std::vector<TTune>& Tunes()
{
    // Chords: C=0 C#=1 D=2 D#=3 E=4 F=5 F#=6 G=7 G#=8 A=9 A#=10 B=11.
    static const std::vector<TTune> tunes = {
        {TitleMusicName, "sorvane", 8, 9, false,
         {{{{9, true}, {5, false}, {0, false}, {7, false}}},
          {{{9, true}, {5, false}, {7, false}, {4, false}}},
          {{{5, false}, {7, false}, {4, true}, {9, true}}},
          {{{2, true}, {7, false}, {0, false}, {4, false}}}}},
        {"game1.mo3", "game one", 5, 2, true,
         {{{{2, true}, {10, false}, {0, false}, {9, false}}}, {{{2, true}, {7, true}, {10, false}, {9, false}}}}},
        {"game2.mo3", "game two", 6, 7, true,
         {{{{7, false}, {4, true}, {0, false}, {2, false}}}, {{{7, false}, {11, true}, {0, false}, {2, false}}}}},
        {"game3.mo3", "game three", 4, 4, true,
         {{{{4, true}, {0, false}, {2, false}, {11, false}}}, {{{4, true}, {9, true}, {7, false}, {11, false}}}}},
    };
    return tunes;
}

// Runs Fn with the game's random generator on a fixed seed, then puts the
// generator back where it was, so the sounds come out the same every time.
template <typename Fn>
auto WithFixedSeed(uint32_t Seed, Fn&& fn)
{
    // fn must return a value, because the result is held while the seed is put back.
    const uint32_t saved = GetRandSeed();
    SetRandSeed(Seed);
    try {
        auto result = fn();
        SetRandSeed(saved);
        return result;
    } catch (...) {
        SetRandSeed(saved);
        throw;
    }
}

} // namespace

std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& Mono, int Rate, float Quality)
{
    TVorbisEncoder encoder(Rate, Quality);
    return encoder.Encode(Mono);
}

std::vector<std::string> SampleSoundNames()
{
    std::vector<std::string> names;
    for (const TSampleRecipe& r : SampleRecipes())
        names.push_back(r.Name);
    return names;
}

std::vector<std::string> PlayMusicNames()
{
    std::vector<std::string> names;
    // Name is a bare pointer, so the std::string makes this a comparison of text.
    for (const TTune& t : Tunes())
        if (std::string(t.Name) != TitleMusicName)
            names.push_back(t.Name);
    return names;
}

std::vector<TSoundFile> MakeSampleSounds()
{
    // The tunes are made inside the seeded run too, since their hats draw random numbers.
    return WithFixedSeed(20061, [] {
        std::vector<TSoundFile> files;
        for (const TSampleRecipe& r : SampleRecipes()) {
            TSynth synth(r.Seconds);
            r.Draw(synth);
            files.push_back({r.Name, EncodeOggVorbis(synth.Finish(), SampleRate, SampleQuality)});
        }
        for (const TTune& t : Tunes())
            files.push_back({t.Name, MakeTune(t)});
        return files;
    });
}

std::vector<std::string> WriteSampleSounds(const std::string& outFolder)
{
    std::filesystem::create_directories(outFolder);
    std::vector<std::string> written;
    // The whole set is made before the first file is written, so an encoder that throws leaves no
    // partial set behind.
    for (const TSoundFile& f : MakeSampleSounds()) {
        WriteFileAtomic(JoinPath(outFolder, f.Name), f.Bytes.data(), f.Bytes.size());
        written.push_back(f.Name);
    }
    return written;
}

void WriteSampleSounds(const TDataOutput& out)
{
    // Unlike the other overload, this one creates no folder and passes on bare file names.
    for (const TSoundFile& f : MakeSampleSounds())
        out.WriteBytes(f.Name, f.Bytes);
}

QOR_DATA_GENERATOR(Sounds, 30)
{
    WriteSampleSounds(out);
}
