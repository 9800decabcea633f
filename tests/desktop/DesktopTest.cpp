// The built game on a desktop as a user has it (see Desktop.h): what a person
// hears from the speaker and sees of the window, through a real window
// manager and a real sound server.
#include "tests/desktop/Desktop.h"
#include "tests/desktop/SoundStreams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sys/stat.h>

using namespace desktop;

namespace {

// Quieter than this the speaker is silent for a person in a room.
constexpr double AudibleDb = -40;

// The picture's size: the window's client area.
constexpr int PictureWidth = 800;
constexpr int PictureHeight = 600;

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        d = std::make_unique<TDesktop>();
        ASSERT_TRUE(d->Ready());
    }
    void TearDown() override
    {
        for (TProcess* game : {&first, &second})
            game->Stop();
        d.reset();
    }

    // The game's window frame, failing the test when there is none.
    TDesktop::TFrame Frame()
    {
        TDesktop::TFrame frame;
        EXPECT_TRUE(d->Frame(d->GameWindow(), frame)) << "no game window";
        return frame;
    }

    // The middle of a slider's track at Percent of its way, in picture
    // coordinates (the options window's sliders).
    static void Say(const char* what, double value) { std::printf("[desktop] %s: %.1f\n", what, value); }

    std::unique_ptr<TDesktop> d;
    TProcess first;
    TProcess second;
};

std::string Describe(const TDesktop::TFrame& f)
{
    return "frame " + std::to_string(f.Width) + "x" + std::to_string(f.Height) + " at (" + std::to_string(f.X) + ", " +
           std::to_string(f.Y) + "), client at (" + std::to_string(f.ClientX) + ", " + std::to_string(f.ClientY) + ")";
}

// Name, size and bytes of every file under Folder.
std::map<std::string, std::string> FilesOf(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        struct stat st {};
        ::stat(e.path().c_str(), &st);
        files[e.path().lexically_relative(folder).string()] =
            std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

} // namespace

// The title music reaches the speaker, and the window carries the game's icon
// in the sizes a desktop shows.
TEST_F(DesktopTest, TitleMusicPlaysAndTheWindowShowsTheGamesIcon)
{
    d->WriteOptions("");
    ASSERT_TRUE(d->StartGame(first)) << "no title on the screen";
    const TRecording music = d->Sound().Record(2000);
    Say("title music, dB RMS over 2 s", music.RmsDb());
    EXPECT_GT(music.RmsDb(), AudibleDb) << "the title music is not heard";

    const std::string icon = Output("DISPLAY=" + d->Display() + " xprop -id " + std::to_string(d->GameWindow()) +
                                    " _NET_WM_ICON 2>/dev/null | head -c 300");
    // xprop draws the icon after its size.
    std::smatch size;
    ASSERT_TRUE(std::regex_search(icon, size, std::regex("Icon \\((\\d+) x (\\d+)\\)")))
        << "the window has no icon: " << icon;
    EXPECT_GE(std::stoi(size[1]), 48);
    EXPECT_EQ(size[1], size[2]);
    EXPECT_TRUE(Frame().Inside(TDesktop::ScreenWidth, TDesktop::ScreenHeight)) << Describe(Frame());
}

// The sound server dies during play and comes back: the music is heard again
// within two seconds, and the game never stopped.
TEST_F(DesktopTest, SoundComesBackAfterTheSoundServerRestarts)
{
    d->WriteOptions("");
    ASSERT_TRUE(d->StartGame(first));
    ASSERT_GT(d->Sound().Record(1000).RmsDb(), AudibleDb) << "no title music to begin with";

    d->Sound().Kill();
    Sleep(500);
    ASSERT_TRUE(d->Sound().Start());
    // The game's stream plays into the server again: timed by asking the
    // server, which answers at once, where a recorder needs a while to begin.
    const auto restarted = Clock::now();
    int streamBack = -1;
    WaitFor(4000, [&] {
        if (d->Sound().PlayingStreams() == 0)
            return false;
        streamBack = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - restarted).count());
        return true;
    });
    Say("the game's stream back after the server restarted, ms", streamBack);
    EXPECT_GE(streamBack, 0) << "no stream after the sound server restarted";
    EXPECT_LE(streamBack, 2000) << "the sound came back late";
    const std::vector<int> stream = StreamNumbers(d->Sound());

    // And it is heard, from the recorder's first moment to its last.
    const TRecording after = d->Sound().Record(2000);
    ASSERT_GT(after.LengthMs(), 500) << "the recorder caught too little";
    Say("the music after the restart, dB RMS", after.RmsDb());
    EXPECT_GT(after.RmsDb(0, 300), AudibleDb) << "silent after the sound server restarted";
    EXPECT_GT(after.RmsDb(after.LengthMs() - 300, after.LengthMs()), AudibleDb) << "the sound did not stay";
    // All along the one stream that came back: a device closed and opened
    // again while it plays comes back as a new stream each time, with a gap.
    EXPECT_EQ(stream.size(), 1u);
    EXPECT_EQ(StreamNumbers(d->Sound()), stream) << "the game opened its sound device again while it played";
    EXPECT_TRUE(first.Running());
}

// Full screen on and off twice, then once more after the player moved the
// window: the window's frame with its title bar is on the screen each time,
// where it was before.
TEST_F(DesktopTest, WindowFrameComesBackWhereItWasAfterFullScreen)
{
    d->WriteOptions("");
    ASSERT_TRUE(d->StartGame(first));
    const TDesktop::TFrame start = Frame();
    EXPECT_TRUE(start.Inside(TDesktop::ScreenWidth, TDesktop::ScreenHeight)) << Describe(start);
    EXPECT_EQ(start.ClientWidth, PictureWidth);
    EXPECT_EQ(start.ClientHeight, PictureHeight);

    // One round trip: full screen covers the screen, then the window comes
    // back; each time the game's picture settles before the next key.
    const TInterfaceBox whole{0, 0, PictureWidth, PictureHeight};
    auto roundTrip = [&](const char* when) {
        d->Input("key alt+Return");
        EXPECT_TRUE(WaitFor(6000, [&] {
            TDesktop::TFrame f;
            return d->Frame(d->GameWindow(), f) && f.ClientWidth == TDesktop::ScreenWidth;
        })) << "no full screen " << when;
        d->WaitForChange({}, whole, 0);
        d->Input("key alt+Return");
        EXPECT_TRUE(WaitFor(6000, [&] {
            TDesktop::TFrame f;
            return d->Frame(d->GameWindow(), f) && f.ClientWidth == PictureWidth && f.Width > PictureWidth;
        })) << "the window does not come back " << when;
        d->WaitForChange({}, whole, 0);
    };
    roundTrip("the first time");
    roundTrip("the second time");
    const TDesktop::TFrame twice = Frame();
    std::printf("[desktop] at start %s; after two round trips %s\n", Describe(start).c_str(), Describe(twice).c_str());
    EXPECT_TRUE(twice.Inside(TDesktop::ScreenWidth, TDesktop::ScreenHeight)) << Describe(twice);
    EXPECT_EQ(twice.X, start.X);
    EXPECT_EQ(twice.Y, start.Y);

    // The player drags the window by its title bar.
    const int toX = 150, toY = 90;
    d->Input("mousemove " + std::to_string(twice.X + 200) + " " + std::to_string(twice.Y + 8));
    d->Input("mousedown 1");
    d->Input("mousemove_relative --sync -- 50 30");
    d->Input("mousemove_relative --sync -- " + std::to_string(toX - twice.X - 50) + " " + std::to_string(toY - twice.Y - 30));
    d->Input("mouseup 1");
    TDesktop::TFrame moved;
    ASSERT_TRUE(WaitFor(3000, [&] { return d->Frame(d->GameWindow(), moved) && moved.X == toX && moved.Y == toY; }))
        << "the window could not be moved: " << Describe(moved);
    roundTrip("after the move");
    const TDesktop::TFrame back = Frame();
    std::printf("[desktop] moved %s; after full screen %s\n", Describe(moved).c_str(), Describe(back).c_str());
    EXPECT_EQ(back.X, toX) << Describe(back);
    EXPECT_EQ(back.Y, toY) << Describe(back);
}

// A second start while the game runs: a message box says so, the running
// game's files stay as they were; once the first game has crashed, a start
// works again.
TEST_F(DesktopTest, SecondStartIsRefusedAndAStartAfterACrashWorks)
{
    d->WriteOptions("");
    ASSERT_TRUE(d->StartGame(first));
    // The first game's files once it has stopped writing them at start.
    std::map<std::string, std::string> before = FilesOf(d->GameFolder());
    ASSERT_TRUE(WaitFor(10000, [&] {
        auto now = FilesOf(d->GameFolder());
        const bool still = now == before;
        before = std::move(now);
        return still;
    }));
    const int streams = d->Sound().PlayingStreams();

    ASSERT_TRUE(d->StartGame(second, false));
    // The refusal is a box of the game's name, not a second game window.
    unsigned long box = 0;
    WaitFor(10000, [&] {
        // A window of that name without the program's class.
        const std::string tree = Output("DISPLAY=" + d->Display() + " xwininfo -root -tree 2>/dev/null");
        std::smatch m;
        if (std::regex_search(tree, m, std::regex("(0x[0-9a-f]+) \"Vellomir 2\": \\(\\)")))
            box = std::stoul(m[1], nullptr, 16);
        return box != 0 || !second.Running();
    });
    ASSERT_NE(box, 0u) << "no message box from the second start";
    EXPECT_EQ(d->Windows("--class '^vellomir2$'").size(), 1u) << "a second game window";
    TDesktop::TFrame boxFrame;
    ASSERT_TRUE(d->Frame(box, boxFrame));
    EXPECT_LT(boxFrame.ClientWidth, PictureWidth) << "a second game window: " << Describe(boxFrame);
    // The box comes before the second start opens anything else.
    EXPECT_EQ(d->Sound().PlayingStreams(), streams) << "the second start plays sound";
    const auto during = FilesOf(d->GameFolder());
    EXPECT_EQ(during.size(), before.size());
    for (const auto& [name, content] : before)
        EXPECT_TRUE(during.count(name) && during.at(name) == content) << name << " changed by the second start";

    // The box closes with Enter; the second program ends, the first plays on.
    d->Input("windowactivate --sync " + std::to_string(box));
    d->Input("key Return");
    EXPECT_NE(second.Wait(5000), -1) << "the second program does not end with its box";
    EXPECT_TRUE(first.Running());

    first.Signal(SIGKILL);
    first.Wait(3000);
    ASSERT_TRUE(d->StartGame(second)) << "no start after the first game crashed";
}

// The sound volume slider of the options window at 50: the title's sea-shore
// sound, the same sound every 6 s, is heard clearly quieter, and still heard.
TEST_F(DesktopTest, SoundVolumeSliderAt50LowersTheEffects)
{
    // Music off: the sea-shore sound alone.
    d->WriteOptions("MusicVolume=0\r\nSoundVolume=100\r\n");
    ASSERT_TRUE(d->StartGame(first));
    // Long enough for one whole sound (2.6 s, every 6 s).
    const int span = 9000;
    // The loudest second of the sound: a shorter window follows the sound's
    // own swell and a stray underrun of the server more than the setting.
    const double full = d->Sound().Record(span).PeakRmsDb(1000);

    // The options window opens over the title.
    const TInterfaceBox options = Control("WOptions");
    const xvfb::TShot title = d->Shot();
    ASSERT_TRUE(d->ClickControl("WTitle_BOptions"));
    ASSERT_TRUE(d->WaitForChange(title, options, options.Width * options.Height / 2)) << "no options window";
    // Each click on the track left of the knob moves it 10 down: 100 to 50.
    const TInterfaceBox slider = Control("WOptions_SSoundVolume");
    for (int i = 0; i < 5; ++i) {
        const xvfb::TShot before = d->Shot();
        ASSERT_TRUE(d->ClickClient(slider.Left + slider.Width / 10, slider.CentreY()));
        ASSERT_TRUE(d->WaitForChange(before, slider, 1)) << "the knob does not move at click " << i + 1;
    }
    const double half = d->Sound().Record(span).PeakRmsDb(1000);
    Say("sea shore at sound volume 100, loudest second, dB RMS", full);
    Say("sea shore at sound volume 50, loudest second, dB RMS", half);
    EXPECT_GT(full, AudibleDb) << "the sea shore is not heard";
    EXPECT_GT(half, AudibleDb) << "the sea shore is not heard at 50";
    // Half the setting, half the level (-6 dB); the setting applied twice
    // would make it a quarter (-12 dB).
    EXPECT_GE(full - half, 4.5);
    EXPECT_LE(full - half, 8.0);
    EXPECT_TRUE(first.Running());
}

// The title's Demo: the recorded play takes and puts pieces, and each action's
// sound is heard (the music is off, the title's sea shore has stopped with the
// level's start); the sounds that overlap never reach full scale.
TEST_F(DesktopTest, DemoActionsAreHeardWithoutClipping)
{
    d->WriteOptions("MusicVolume=0\r\nSoundVolume=100\r\n");
    ASSERT_TRUE(d->StartGame(first));
    // The demo's level replaces the title: the game window's Menu button shows.
    const TInterfaceBox menu = Control("WGame_BMenu");
    const xvfb::TShot title = d->Shot();
    ASSERT_TRUE(d->ClickControl("WTitle_BDemo"));
    ASSERT_TRUE(d->WaitForChange(title, menu, menu.Width * menu.Height / 2)) << "no demo level";
    const TRecording play = d->Sound().Record(8000);
    int sounds = 0;
    for (int at = 0; at + 100 <= play.LengthMs(); at += 100)
        sounds += play.RmsDb(at, at + 100) > AudibleDb;
    Say("demo: loudest 100 ms, dB RMS", play.PeakRmsDb(100));
    Say("demo: 100 ms stretches heard of 80", sounds);
    Say("demo: full-scale frames", play.FullScaleFrames());
    EXPECT_GT(play.PeakRmsDb(100), AudibleDb) << "the demo's actions are not heard";
    EXPECT_GE(sounds, 3) << "too few sounds in 8 s of the demo";
    EXPECT_EQ(play.FullScaleFrames(), 0) << "the sounds clip";
    EXPECT_TRUE(first.Running());
}
