/*
 * Checks the Ogg Vorbis and tracker module decoders on sounds built in memory, first directly and
 * then through the headless audio output. Decoded results are judged by length, peak level and
 * pitch, since lossy coding does not give back exact samples. Broken or foreign data must yield an
 * empty result.
 */
#include "AudioTestData.h"
#include "platform/AudioDecoders.h"
#include "platform/AudioHeadless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

float Peak(const float* Data, size_t Count)
{
    float peak = 0;
    for (size_t i = 0; i < Count; ++i)
        peak = std::max(peak, std::fabs(Data[i]));
    return peak;
}

float Peak(const std::vector<float>& Data)
{
    return Peak(Data.data(), Data.size());
}

TEST(AudioDecodersTest, DecodesOggVorbisWhole)
{
    struct Case {
        int Rate, Channels;
    };
    for (Case c : {Case{22050, 1}, Case{44100, 2}}) {
        std::vector<uint8_t> ogg = MakeTestOgg(c.Rate, c.Channels, 250, 440);
        auto pcm = DecodeOggVorbis(ogg.data(), ogg.size());
        ASSERT_TRUE(pcm) << c.Rate;
        EXPECT_EQ(pcm->Rate, c.Rate);
        EXPECT_EQ(pcm->Channels, c.Channels);
        // A quarter of a second, rounded down: 5512 frames at 22050 Hz and 11025 at 44100 Hz.
        EXPECT_EQ(pcm->Frames(), size_t(c.Rate / 4));
        EXPECT_NEAR(Peak(pcm->Data), 0.5f, 0.05f);
    }
}

TEST(AudioDecodersTest, RefusesWhatIsNotOggVorbis)
{
    std::vector<uint8_t> ogg = MakeTestOgg(22050, 1, 100, 440);
    const std::vector<uint8_t> bad[] = {
        {},
        std::vector<uint8_t>(1000, 0x4f),
        std::vector<uint8_t>(ogg.begin(), ogg.begin() + 60), // cut inside the headers
        MakeTestModule(),
    };
    for (const auto& data : bad)
        EXPECT_FALSE(DecodeOggVorbis(data.data(), data.size())) << data.size();
}

TEST(AudioDecodersTest, PlaysTrackerModulesFromAnOrderAndLoops)
{
    // The test module has the orders 0 and 1, so 2 and -1 are refused.
    std::vector<uint8_t> mod = MakeTestModule();
    auto player = OpenTrackerModule(mod.data(), mod.size());
    ASSERT_TRUE(player);
    EXPECT_FALSE(player->Restart(2));
    EXPECT_FALSE(player->Restart(-1));
    ASSERT_TRUE(player->Restart(1));

    // The two orders last about 12 s; 20 s of sound go on past the end.
    const int rate = 8000;
    // Render writes interleaved stereo, two floats per frame.
    std::vector<float> out(2 * size_t(rate));
    for (int second = 0; second < 20; ++second) {
        ASSERT_EQ(player->Render(rate, out.data(), rate), size_t(rate)) << second;
        EXPECT_GT(Peak(out), 0.05f) << second;
    }

    // Back at order 0 the module sounds as it did from the start, although
    // order 1 had changed its speed and left notes sounding.
    auto fresh = OpenTrackerModule(mod.data(), mod.size());
    std::vector<float> expected(out.size());
    ASSERT_EQ(fresh->Render(rate, expected.data(), rate), size_t(rate));
    ASSERT_TRUE(player->Restart(1));
    // Half a second of order 1 leaves its speed and notes behind, which the restart at order 0 has
    // to undo.
    player->Render(rate, out.data(), rate / 2);
    ASSERT_TRUE(player->Restart(0));
    ASSERT_EQ(player->Render(rate, out.data(), rate), size_t(rate));
    float worst = 0;
    for (size_t i = 0; i < out.size(); ++i)
        worst = std::max(worst, std::fabs(out[i] - expected[i]));
    EXPECT_LT(worst, 0.01f);

    EXPECT_FALSE(OpenTrackerModule(nullptr, 0));
    std::vector<uint8_t> junk(2000, 0x55);
    EXPECT_FALSE(OpenTrackerModule(junk.data(), junk.size()));
    std::vector<uint8_t> cut(mod.begin(), mod.begin() + 600);
    EXPECT_FALSE(OpenTrackerModule(cut.data(), cut.size()));
}

TEST(AudioDecodersTest, SamplesOfAnotherRateAreResampled)
{
    THeadlessAudio audio([] { return 0u; });
    ASSERT_TRUE(audio.Init(44100));
    audio.Start();
    std::vector<uint8_t> ogg = MakeTestOgg(22050, 1, 100, 440);
    TAudioHandle sample = audio.SampleLoad(ogg.data(), ogg.size(), 5);
    ASSERT_NE(sample, 0u);
    TAudioHandle voice = audio.SamplePlay(sample, 100);

    // 100 ms of sound last 100 ms at the output rate too.
    std::vector<float> out = audio.MixFor(95);
    EXPECT_TRUE(audio.IsPlaying(voice));
    EXPECT_NEAR(Peak(out), 0.5f, 0.05f);
    audio.MixFor(10);
    EXPECT_FALSE(audio.IsPlaying(voice));

    // A 440 Hz tone keeps its pitch: count the rising zero crossings.
    audio.SamplePlay(sample, 100);
    out = audio.MixFor(100);
    int crossings = 0;
    // Steps over the left channel alone. In 100 ms a 440 Hz tone rises through zero 44 times;
    // playing at double speed would give 88 per 100 ms.
    for (size_t i = 2; i < out.size(); i += 2)
        crossings += out[i - 2] < 0 && out[i] >= 0;
    EXPECT_NEAR(crossings, 44, 2);
}

} // namespace
