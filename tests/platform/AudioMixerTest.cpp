#include "platform/AudioHeadless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// Sounds whose level is known exactly: a sample is a constant 0.5 at the
// output rate lasting Data[0] x 100 ms, a module a constant 0.25 with the
// orders 0 and 1.
constexpr int Rate = 8000;

class TConstantModule : public IModulePlayer {
public:
    explicit TConstantModule(std::vector<int>& Orders) : m_orders(Orders) {}
    bool Restart(int Order) override
    {
        if (Order < 0 || Order > 1)
            return false;
        m_orders.push_back(Order);
        return true;
    }
    size_t Render(int, float* Out, size_t Frames) override
    {
        std::fill(Out, Out + 2 * Frames, 0.25f);
        return Frames;
    }

private:
    std::vector<int>& m_orders;
};

class AudioMixerTest : public ::testing::Test {
protected:
    AudioMixerTest()
        : audio([this] { return tick; },
                TAudioDecoders{[](const uint8_t* data, size_t) {
                                   TSamplePcm pcm{Rate, 1, {}};
                                   pcm.Data.assign(size_t(data[0]) * Rate / 10, 0.5f);
                                   return std::optional<TSamplePcm>(pcm);
                               },
                               [this](const uint8_t*, size_t) -> std::unique_ptr<IModulePlayer> {
                                   return std::make_unique<TConstantModule>(orders);
                               }})
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(audio.Init(Rate));
        audio.Start();
    }

    // A sample of Tenths x 100 ms.
    TAudioHandle LoadSample(uint8_t Tenths, int MaxVoices = 5) { return audio.SampleLoad(&Tenths, 1, MaxVoices); }
    TAudioHandle LoadModule() { return audio.MusicLoad("mod", 3); }

    // The left value of the last frame of Ms milliseconds of sound.
    float LevelAfter(uint32_t Ms) { return audio.MixFor(Ms).end()[-2]; }
    // The left value of the frame Ms milliseconds into what plays from now:
    // the output follows the mix by the limiter's lookahead.
    float LevelAt(uint32_t Ms) { return LevelAfter(Ms + LookaheadMs); }

    static constexpr uint32_t LookaheadMs = uint32_t(TAudioMixer::LimiterLookaheadSeconds * 1000);
    const size_t delay = TAudioMixer::LimiterDelayFrames(Rate);

    uint32_t tick = 0;
    std::vector<int> orders;
    THeadlessAudio audio;
};

TEST_F(AudioMixerTest, ChannelAndGlobalVolumesCombine)
{
    TAudioHandle sample = LoadSample(10);
    TAudioHandle music = LoadModule();
    ASSERT_NE(sample, 0u);
    ASSERT_NE(music, 0u);
    audio.MusicPlay(music, 0);
    EXPECT_FLOAT_EQ(LevelAfter(10), 0.25f); // a module starts at volume 100

    struct Case {
        int MusicGlobal, SampleGlobal, MusicVolume, SampleVolume;
        float Level;
    };
    const Case cases[] = {
        {100, 100, 100, 100, 0.25f + 0.5f},
        {40, 100, 100, 0, 0.25f * 0.4f},
        {100, 80, 0, 50, 0.5f * 0.5f * 0.8f},
        {50, 50, 50, 50, 0.25f * 0.25f + 0.5f * 0.25f},
        {150, -3, 200, 100, 0.25f}, // out of range: clamped to 0..100
        {0, 100, 100, 0, 0.0f},
    };
    for (const Case& c : cases) {
        audio.SampleStop(sample);
        audio.SetGlobalVolumes(c.MusicGlobal, c.SampleGlobal);
        audio.ChannelSetVolume(music, c.MusicVolume);
        audio.SamplePlay(sample, c.SampleVolume);
        EXPECT_NEAR(LevelAfter(10), c.Level, 1e-6) << c.MusicGlobal << " " << c.SampleGlobal;
    }
}

// Five effects at once add up to five times one: the output stays below full
// scale all along, a single effect plays at its own level, and the overlapping
// ones are not pressed below a single one by more than 3 dB.
TEST_F(AudioMixerTest, OverlappingEffectsStayBelowFullScale)
{
    TAudioHandle sample = LoadSample(5);
    audio.SamplePlay(sample, 100);
    EXPECT_FLOAT_EQ(LevelAfter(100), 0.5f) << "a single effect plays unchanged";
    audio.MixFor(1000);

    for (int i = 0; i < 5; ++i)
        audio.SamplePlay(sample, 100);
    const std::vector<float> together = audio.MixFor(400);
    const float loudest = *std::max_element(together.begin(), together.end());
    EXPECT_LT(loudest, 0.9f) << "the sum clips";
    EXPECT_GE(*std::min_element(together.begin() + 2 * delay, together.begin() + 2 * (delay + Rate / 4)), 0.5f * 0.708f)
        << "the overlapping effects are pressed down too far";
    EXPECT_EQ(std::count_if(together.begin(), together.end(), [](float v) { return std::fabs(v) >= 1.0f; }), 0);

    // Once they have ended, a single one comes back to its own level.
    audio.MixFor(1000);
    audio.SamplePlay(sample, 100);
    EXPECT_NEAR(LevelAfter(400), 0.5f, 0.01f);
}

TEST_F(AudioMixerTest, SixthPlayReplacesTheVoiceThatPlayedLongest)
{
    TAudioHandle sample = LoadSample(10);
    std::vector<TAudioHandle> voices;
    for (int i = 0; i < 6; ++i) {
        voices.push_back(audio.SamplePlay(sample, 10));
        audio.MixFor(10);
    }
    EXPECT_EQ(audio.SampleVoices(sample), std::vector<TAudioHandle>(voices.begin() + 1, voices.end()));
    EXPECT_FALSE(audio.IsPlaying(voices[0]));
    EXPECT_NEAR(LevelAfter(10), 5 * 0.5f * 0.1f, 1e-6);

    // A replaced voice's handle is dead; the others still answer.
    audio.ChannelSetVolume(voices[0], 100);
    audio.ChannelSetVolume(voices[1], 100);
    EXPECT_EQ(audio.ChannelVolume(voices[0]), -1);
    EXPECT_EQ(audio.ChannelVolume(voices[1]), 100);

    // Voices are counted per sample, and a limit below one means one.
    TAudioHandle single = LoadSample(10, 0);
    TAudioHandle first = audio.SamplePlay(single, 100);
    TAudioHandle second = audio.SamplePlay(single, 100);
    EXPECT_EQ(audio.SampleVoices(single), std::vector<TAudioHandle>{second});
    EXPECT_FALSE(audio.IsPlaying(first));
    EXPECT_EQ(audio.SampleVoices(sample).size(), 5u);
}

TEST_F(AudioMixerTest, VoiceEndsWithItsSample)
{
    TAudioHandle sample = LoadSample(1); // 100 ms
    TAudioHandle voice = audio.SamplePlay(sample, 100);
    std::vector<float> out = audio.MixFor(150);
    EXPECT_FLOAT_EQ(out[2 * (delay + Rate / 10) - 1], 0.5f);
    EXPECT_FLOAT_EQ(out[2 * (delay + Rate / 10)], 0.0f);
    EXPECT_FALSE(audio.IsPlaying(voice));
    EXPECT_TRUE(audio.SampleVoices(sample).empty());
}

TEST_F(AudioMixerTest, SlidesMoveTheVolumeOverMilliseconds)
{
    TAudioHandle music = LoadModule();
    audio.ChannelSetVolume(music, 0);
    audio.ChannelSlideVolume(music, 80, 1000);
    audio.MusicPlay(music, 0);
    EXPECT_NEAR(LevelAfter(250), 0.25f * 0.2f, 1e-3);
    EXPECT_NEAR(audio.ChannelVolume(music), 20, 1e-6);
    audio.MixFor(250);
    EXPECT_NEAR(audio.ChannelVolume(music), 40, 1e-6);
    audio.MixFor(600);
    EXPECT_EQ(audio.ChannelVolume(music), 80);
    EXPECT_FLOAT_EQ(LevelAfter(10), 0.25f * 0.8f);

    // A new slide starts from where the volume is; setting it ends the slide.
    audio.ChannelSlideVolume(music, 0, 400);
    audio.MixFor(100);
    EXPECT_NEAR(audio.ChannelVolume(music), 60, 1e-6);
    audio.ChannelSetVolume(music, 30);
    audio.MixFor(500);
    EXPECT_EQ(audio.ChannelVolume(music), 30);

    // A slide of 0 ms is at once; a voice slides like a module.
    audio.ChannelSlideVolume(music, 0, 0);
    EXPECT_EQ(audio.ChannelVolume(music), 0);
    TAudioHandle voice = audio.SamplePlay(LoadSample(10), 100);
    audio.ChannelSlideVolume(voice, 0, 100);
    EXPECT_NEAR(LevelAt(50), 0.5f * 0.5f, 1e-3);
    audio.MixFor(50);
    EXPECT_FLOAT_EQ(LevelAfter(10), 0.0f);
}

TEST_F(AudioMixerTest, PauseHoldsEverythingAndStartResumes)
{
    TAudioHandle music = LoadModule();
    audio.ChannelSetVolume(music, 0);
    audio.ChannelSlideVolume(music, 100, 1000);
    audio.MusicPlay(music, 0);
    TAudioHandle sample = LoadSample(2);
    TAudioHandle voice = audio.SamplePlay(sample, 100);
    audio.MixFor(100);

    audio.Pause();
    std::vector<float> paused = audio.MixFor(1000);
    EXPECT_TRUE(std::all_of(paused.begin(), paused.end(), [](float v) { return v == 0; }));
    EXPECT_TRUE(audio.IsPlaying(voice));
    EXPECT_NEAR(audio.ChannelVolume(music), 10, 1e-6);

    audio.Start();
    audio.MixFor(50);
    EXPECT_TRUE(audio.IsPlaying(voice));
    EXPECT_NEAR(audio.ChannelVolume(music), 15, 1e-6);
    audio.MixFor(60);
    EXPECT_FALSE(audio.IsPlaying(voice)); // 200 ms of it have played

    // Stop ends every voice and module; Start then runs an empty output.
    audio.SamplePlay(sample, 100);
    audio.Stop();
    audio.Start();
    EXPECT_FALSE(audio.IsPlaying(music));
    EXPECT_TRUE(audio.SampleVoices(sample).empty());
    EXPECT_FLOAT_EQ(LevelAfter(10), 0.0f);
    audio.MusicPlay(music, 0);
    EXPECT_GT(LevelAfter(10), 0.0f);
}

TEST_F(AudioMixerTest, MusicPlayStartsAtAnOrderTheModuleHas)
{
    TAudioHandle music = LoadModule();
    audio.MusicPlay(music, 1);
    audio.MusicPlay(music, 0); // playing already: starts again
    EXPECT_EQ(orders, (std::vector<int>{1, 0}));
    audio.ChannelStop(music);
    audio.MusicPlay(music, 2);
    audio.MusicPlay(music, -1);
    EXPECT_FALSE(audio.IsPlaying(music));
    EXPECT_EQ(orders.size(), 2u);
}

TEST_F(AudioMixerTest, HandleZeroAndDeadHandlesDoNothing)
{
    TAudioHandle sample = LoadSample(10);
    TAudioHandle music = LoadModule();
    audio.MusicPlay(music, 0);
    TAudioHandle voice = audio.SamplePlay(sample, 100);
    audio.SampleFree(sample);
    audio.MusicFree(music);
    EXPECT_FALSE(audio.IsPlaying(voice));
    EXPECT_FALSE(audio.IsPlaying(music));

    for (TAudioHandle dead : {TAudioHandle(0), sample, music, voice}) {
        EXPECT_EQ(audio.SamplePlay(dead, 100), 0u);
        audio.ChannelSetVolume(dead, 50);
        audio.ChannelSlideVolume(dead, 50, 100);
        audio.MusicPlay(dead, 0);
        audio.ChannelStop(dead);
        audio.SampleStop(dead);
        audio.SampleFree(dead);
        audio.MusicFree(dead);
        EXPECT_EQ(audio.ChannelVolume(dead), -1);
    }
    EXPECT_FLOAT_EQ(LevelAfter(10), 0.0f);

    // New handles never repeat old ones.
    TAudioHandle again = LoadSample(10);
    EXPECT_TRUE(again != sample && again != music && again != voice);
}

TEST_F(AudioMixerTest, WithoutAnOutputNothingLoads)
{
    EXPECT_FALSE(audio.Init(Rate)); // already open
    THeadlessAudio closed([] { return 0u; });
    uint8_t byte = 1;
    EXPECT_EQ(closed.SampleLoad(&byte, 1, 5), 0u);
    EXPECT_FALSE(closed.Init(4000));
    closed.SetOutputFails(true);
    EXPECT_FALSE(closed.Init(44100));
    EXPECT_EQ(closed.MusicLoad(&byte, 1), 0u);
    closed.Start();
    EXPECT_FALSE(closed.IsRunning());

    // Data that does not decode, or no data, loads nothing.
    THeadlessAudio real([] { return 0u; });
    ASSERT_TRUE(real.Init(44100));
    EXPECT_EQ(real.SampleLoad("not a sound", 11, 5), 0u);
    EXPECT_EQ(real.MusicLoad("not a module", 12), 0u);
    EXPECT_EQ(real.SampleLoad(nullptr, 0, 5), 0u);
}

TEST_F(AudioMixerTest, RecordsEveryCallWithItsArgumentsAndTheClock)
{
    audio.ClearCalls();
    audio.SetVersion(0x00070001);
    tick = 500;
    EXPECT_EQ(audio.GetVersion(), 0x00070001u);
    TAudioHandle sample = LoadSample(10);
    TAudioHandle music = LoadModule();
    tick = 700;
    TAudioHandle voice = audio.SamplePlay(sample, 60);
    audio.ChannelSetVolume(music, 0);
    audio.ChannelSlideVolume(music, 70, 1000);
    audio.MusicPlay(music, 1);
    audio.SetGlobalVolumes(70, 60);
    tick = 900;
    audio.ChannelStop(0);
    audio.SampleStop(sample);
    audio.Pause();

    const std::vector<TAudioCall> expected = {
        {500, "GetVersion", {}, 0x00070001},
        {500, "SampleLoad", {1, 5}, sample},
        {500, "MusicLoad", {3}, music},
        {700, "SamplePlay", {sample, 60}, voice},
        {700, "ChannelSetVolume", {music, 0}, 0},
        {700, "ChannelSlideVolume", {music, 70, 1000}, 0},
        {700, "MusicPlay", {music, 1}, 0},
        {700, "SetGlobalVolumes", {70, 60}, 0},
        {900, "ChannelStop", {0}, 0},
        {900, "SampleStop", {sample}, 0},
        {900, "Pause", {}, 0},
    };
    EXPECT_EQ(audio.Calls(), expected);
    ASSERT_EQ(audio.CallsNamed("SamplePlay").size(), 1u);
    EXPECT_EQ(audio.CallsNamed("SamplePlay")[0].Result, voice);
}

} // namespace

namespace {

// Stereo tones for the limiter: a sample is a 700 Hz sine (63 frames a wave, so
// tones started 10 ms apart are in step), Data[0] / 100 loud
// on the left and Data[1] / 100 on the right, half a second long, at 44100 Hz.
class InputLimiter : public ::testing::Test {
protected:
    static constexpr int ToneRate = 44100;

    InputLimiter()
        : audio([] { return 0u; }, TAudioDecoders{[](const uint8_t* data, size_t) {
                                       TSamplePcm pcm{ToneRate, 2, {}};
                                       for (int i = 0; i < ToneRate / 2; ++i) {
                                           const float s = float(std::sin(2 * M_PI * 700.0 * i / ToneRate));
                                           pcm.Data.push_back(s * float(data[0]) / 100);
                                           pcm.Data.push_back(s * float(data[1]) / 100);
                                       }
                                       return std::optional<TSamplePcm>(pcm);
                                   },
                                   nullptr})
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(audio.Init(ToneRate));
        audio.Start();
    }

    // The longest run of frames of one channel that stay on the same level
    // near the top: a flat top where the wave was cut off. A sine's own top
    // at this rate holds for at most two frames.
    static int LongestFlatTop(const std::vector<float>& Out, int Channel, float Top)
    {
        int longest = 0, run = 0;
        for (size_t i = size_t(Channel) + 2; i < Out.size(); i += 2) {
            const bool flat = std::fabs(Out[i]) > 0.5f * Top && std::fabs(Out[i] - Out[i - 2]) < 1e-5f;
            run = flat ? run + 1 : 0;
            longest = std::max(longest, run + 1);
        }
        return longest;
    }

    THeadlessAudio audio;
};

} // namespace

// Five tones that start 10 ms apart add up far beyond full scale, in one
// channel or in both: each channel stays within the ceiling, its waves keep
// their round tops (no run of frames cut off flat), and the limiter brings the
// loud channel down to the ceiling, not far below.
TEST_F(InputLimiter, OverlappingTonesAreTurnedDownWithoutCuttingTheirTops)
{
    struct Case {
        uint8_t Left, Right;
    } cases[] = {{50, 50}, {10, 60}, {60, 10}, {90, 0}, {0, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE("left " + std::to_string(c.Left) + "%, right " + std::to_string(c.Right) + "%");
        const uint8_t data[2] = {c.Left, c.Right};
        const TAudioHandle tone = audio.SampleLoad(data, 2, 5);
        ASSERT_NE(tone, 0u);
        std::vector<float> out;
        for (int i = 0; i < 5; ++i) {
            audio.SamplePlay(tone, 100);
            const std::vector<float> part = audio.MixFor(10);
            out.insert(out.end(), part.begin(), part.end());
        }
        const std::vector<float> rest = audio.MixFor(400);
        out.insert(out.end(), rest.begin(), rest.end());
        for (int channel : {0, 1}) {
            const float amplitude = float(channel == 0 ? c.Left : c.Right) / 100;
            float peak = 0;
            for (size_t i = size_t(channel); i < out.size(); i += 2)
                peak = std::max(peak, std::fabs(out[i]));
            const int flat = LongestFlatTop(out, channel, TAudioMixer::LimiterCeiling);
            std::printf("[limiter] %d%%/%d%% channel %d: peak %.2f dBFS, longest flat top %d frames\n", c.Left,
                        c.Right, channel, 20 * std::log10(std::max(peak, 1e-9f)), flat);
            EXPECT_LE(peak, TAudioMixer::LimiterCeiling + 1e-6f) << "channel " << channel;
            EXPECT_LE(flat, 2) << "channel " << channel << " is cut off flat";
            if (5 * amplitude > 1.5f * TAudioMixer::LimiterCeiling) {
                EXPECT_GE(peak, 0.9f * TAudioMixer::LimiterCeiling) << "channel " << channel << " pressed too far";
            }
        }
        audio.SampleFree(tone);
        audio.MixFor(500);
    }
}
