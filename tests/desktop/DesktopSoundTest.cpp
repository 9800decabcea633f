// The game's sound on a desktop with a real sound server (see Desktop.h): a
// server that starts after the game, and the stream as a desktop's sound mixer
// shows it.
#include "tests/desktop/Desktop.h"
#include "tests/desktop/SoundStreams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

using namespace desktop;

namespace {

// Quieter than this the speaker is silent for a person in a room.
constexpr double AudibleDb = -40;

class InputDesktopSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        d = std::make_unique<TDesktop>();
        ASSERT_TRUE(d->Ready());
    }
    void TearDown() override
    {
        game.Stop();
        d.reset();
    }

    // The game's log as it stands.
    std::string GameLog() const
    {
        std::ifstream in(d->GameFolder() / "Vellomir2.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Waits up to Ms for a stream of the game; the time it took, -1 when none came.
    int WaitForStream(int ms)
    {
        const auto from = Clock::now();
        int took = -1;
        WaitFor(ms, [&] {
            if (StreamNumbers(d->Sound()).empty())
                return false;
            took = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count());
            return true;
        });
        return took;
    }

    std::unique_ptr<TDesktop> d;
    TProcess game;
};

} // namespace

// No sound server while the game starts; one starts a few seconds later: the
// game opens it within a moment, the title music is heard from then on, and
// the log tells both.
TEST_F(InputDesktopSound, SoundStartsWhenTheSoundServerAppearsAfterTheGame)
{
    d->WriteOptions("");
    d->Sound().Stop();
    ASSERT_TRUE(d->StartGame(game)) << "no title on the screen";
    Sleep(2000);
    ASSERT_TRUE(game.Running());
    EXPECT_NE(GameLog().find("No sound device yet: the sound starts when one appears."), std::string::npos)
        << GameLog();

    ASSERT_TRUE(d->Sound().Start());
    const int back = WaitForStream(4000);
    std::printf("[desktop] the game's stream after the sound server started, ms: %d\n", back);
    ASSERT_GE(back, 0) << "no sound after the sound server started:\n" << GameLog();
    EXPECT_LE(back, 2000) << "the sound came late";
    const TRecording music = d->Sound().Record(2000);
    std::printf("[desktop] the title music once the server is there, dB RMS: %.1f\n", music.RmsDb());
    EXPECT_GT(music.RmsDb(0, 300), AudibleDb) << "the title music is not heard";
    EXPECT_GT(music.RmsDb(music.LengthMs() - 300, music.LengthMs()), AudibleDb) << "the title music did not stay";
    EXPECT_NE(GameLog().find("Sound device opened."), std::string::npos) << GameLog();
    EXPECT_TRUE(game.Running());
}

// A desktop's sound mixer lists the game's stream under the game's name, with
// its icon and as a game's sound.
TEST_F(InputDesktopSound, TheSoundStreamCarriesTheGamesNameIconAndRole)
{
    d->WriteOptions("");
    ASSERT_TRUE(d->StartGame(game));
    ASSERT_GE(WaitForStream(4000), 0) << "no stream of the game";
    const std::string streams = Pactl(d->Sound(), "list sink-inputs");
    for (const char* property : {"media.name = \"Vellomir 2\"", "application.name = \"Vellomir 2\"",
                                 "application.icon_name = \"vellomir2\"", "media.role = \"game\""})
        EXPECT_NE(streams.find(property), std::string::npos) << "no " << property << " in\n" << streams;
}

// The music at a setting of 50 (from the options file, as after a restart) is
// half as loud as at 100: -6 dB, the same law as the effects' slider.
TEST_F(InputDesktopSound, MusicAt50IsHalfAsLoud)
{
    auto titleMusic = [&](const char* options) {
        d->WriteOptions(options);
        EXPECT_TRUE(d->StartGame(game)) << "no title on the screen";
        EXPECT_GE(WaitForStream(4000), 0) << "no stream of the game";
        const double level = d->Sound().Record(6000).RmsDb();
        game.Stop();
        WaitFor(5000, [&] { return StreamNumbers(d->Sound()).empty(); });
        return level;
    };
    const double full = titleMusic("MusicVolume=100\r\nSoundVolume=0\r\n");
    const double half = titleMusic("MusicVolume=50\r\nSoundVolume=0\r\n");
    std::printf("[desktop] title music at 100: %.1f dB RMS, at 50: %.1f dB RMS\n", full, half);
    EXPECT_GT(half, AudibleDb) << "the music is not heard at 50";
    EXPECT_GE(full - half, 4.5);
    EXPECT_LE(full - half, 8.0);
}
