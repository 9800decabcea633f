/*
 * Plays sound through SDL's disk driver and judges the result by the loudest value in the recorded
 * file. The fixture sets the driver and file name before any audio object exists, and
 * PeakOfPlaying initialises one, lets the test load and queue a sound, starts it, sleeps while it
 * is recorded and then reads the file back. The last test takes the driver away and makes the same
 * kind of calls without a device.
 */
#include "AudioTestData.h"
#include "platform/AudioSdl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// SDL's "disk" driver writes what the device plays to a file, in real time.
class AudioSdlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep tests running in parallel from writing to one file.
        file = fs::temp_directory_path() /
               ("qor_audio_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    void TearDown() override { fs::remove(file); }

    // Plays for Ms milliseconds what Play starts, and returns the peak of
    // the output.
    float PeakOfPlaying(const std::function<void(IAudio&)>& Play, int Ms)
    {
        {
            // This scope destroys the audio object before the file is read, so the reader does not
            // run beside the writer.
            std::unique_ptr<IAudio> audio = CreateSdlAudio();
            EXPECT_EQ(audio->GetVersion(), AudioVersion18);
            if (!audio->Init(44100)) {
                ADD_FAILURE() << "no disk audio device";
                return 0;
            }
            Play(*audio);
            audio->Start();
            std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
        }
        // The device wrote 32-bit float stereo at 44100 Hz.
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A stereo float frame is 8 bytes, so 100 ms is 4410 frames or 35280 bytes. Without this
        // check an empty recording would give peak 0 and pass as silence.
        EXPECT_GE(bytes.size(), size_t(44100 * 8 / 10)) << "less than 100 ms written";
        std::vector<float> frames(bytes.size() / sizeof(float));
        std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(float));
        float peak = 0;
        for (float v : frames)
            peak = std::max(peak, std::fabs(v));
        return peak;
    }

    fs::path file;
};

TEST_F(AudioSdlTest, OggSampleIsHeard)
{
    std::vector<uint8_t> ogg = MakeTestOgg(22050, 1, 300, 440);
    float peak = PeakOfPlaying(
        [&](IAudio& audio) {
            TAudioHandle sample = audio.SampleLoad(ogg.data(), ogg.size(), 5);
            // A failed ASSERT leaves just this lambda; PeakOfPlaying still starts the audio and
            // reads the file.
            ASSERT_NE(sample, 0u);
            audio.SamplePlay(sample, 100);
        },
        300);
    // The tone has amplitude 0.5; the tolerance leaves room for lossy coding and resampling.
    EXPECT_NEAR(peak, 0.5f, 0.05f);
}

TEST_F(AudioSdlTest, ModuleIsHeardAtItsVolume)
{
    std::vector<uint8_t> mod = MakeTestModule();
    float loud = PeakOfPlaying(
        [&](IAudio& audio) {
            TAudioHandle music = audio.MusicLoad(mod.data(), mod.size());
            ASSERT_NE(music, 0u);
            audio.MusicPlay(music, 0);
        },
        300);
    EXPECT_GT(loud, 0.05f);

    float silent = PeakOfPlaying(
        [&](IAudio& audio) {
            TAudioHandle music = audio.MusicLoad(mod.data(), mod.size());
            audio.SetGlobalVolumes(0, 100);
            audio.MusicPlay(music, 0);
        },
        200);
    EXPECT_EQ(silent, 0.0f);
}

TEST_F(AudioSdlTest, WithoutADeviceTheGameIsSilent)
{
    // Replaces the driver chosen in SetUp, and must come before Init.
    setenv("SDL_AUDIODRIVER", "no such driver", 1);
    std::unique_ptr<IAudio> audio = CreateSdlAudio();
    EXPECT_FALSE(audio->Init(44100));
    std::vector<uint8_t> ogg = MakeTestOgg(22050, 1, 100, 440);
    TAudioHandle sample = audio->SampleLoad(ogg.data(), ogg.size(), 5);
    EXPECT_EQ(sample, 0u);
    audio->Start();
    audio->SamplePlay(sample, 100);
    audio->Pause();
    audio->Stop();
}

} // namespace
