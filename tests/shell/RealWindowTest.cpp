// The program folder as built, started in a real window on a private X
// server and used as a person does: pointer and keys reach it as X input
// events (xdotool), and what it shows is read from screenshots of the
// server's screen, never from the game's own records.
#include "tests/InterfacePlace.h"
#include "tests/MissingTool.h"
#include "tests/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Places on the 800 x 600 picture, from the sample interface file.
struct TPoint2 {
    int X, Y;
};
constexpr TPoint2 StartGamePlay{290, 440};
constexpr TPoint2 BetweenLevelSaveGame{695, 464};
constexpr TPoint2 SaveNameBox{280, 429};
constexpr TPoint2 SaveButton{240, 485};
struct TBox {
    int Left, Top, Right, Bottom; // right and bottom excluded
};
constexpr TBox SaveNameInside{186, 419, 614, 441};
constexpr TBox Board{5, 5, 605, 490};
// The belt moves only as the demo moves it; the board also scrolls by itself.
constexpr TBox Belt{5, 500, 795, 595};
constexpr TBox DemoBubble{30, 30, 70, 60};

// The middle of a title button (the 160 x 40 "BigButton" picture), at the
// place the sample interface file gives it: the buttons move as the title
// gains or loses one, and a click at a stale place presses its neighbour.
TPoint2 TitleButton(const std::string& name)
{
    const TInterfacePlace place =
        InterfacePlaceIn((fs::path(QOR_TEST_DATA) / ".." / "data" / "Vellomir2.li").string(), name);
    return {place.Left + 80, place.Top + 20};
}

int Luma(uint32_t rgb)
{
    return int((rgb >> 16 & 0xFF) * 3 + (rgb >> 8 & 0xFF) * 6 + (rgb & 0xFF)) / 10;
}

int ChannelDistance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        d = std::max(d, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return d;
}

// Pixels of Box that differ by more than a blend's rounding between two shots.
int Differing(const xvfb::TShot& a, const xvfb::TShot& b, const TBox& box)
{
    int n = 0;
    for (int y = box.Top; y < box.Bottom; ++y)
        for (int x = box.Left; x < box.Right; ++x)
            n += ChannelDistance(a.At(x, y), b.At(x, y)) > 24;
    return n;
}

int Area(const TBox& box) { return (box.Right - box.Left) * (box.Bottom - box.Top); }

int MeanLuma(const xvfb::TShot& shot, const TBox& box)
{
    int64_t sum = 0;
    for (int y = box.Top; y < box.Bottom; ++y)
        for (int x = box.Left; x < box.Right; ++x)
            sum += Luma(shot.At(x, y));
    return int(sum / Area(box));
}

class RealWindowTest : public ::testing::Test {
protected:
    // Starts the server (1024 x 768, the window at its top left corner) and
    // the program in a copy of the program folder; returns once the title
    // is on the screen. DebugMode gives the program its test keys.
    void Start(bool debugMode)
    {
        const fs::path built = fs::path(QOR_BINARY_DIR) / "game";
        if (!fs::exists(built / "vellomir2"))
            QOR_SKIP_MISSING("the program folder is not built");
        if (std::system("command -v xdotool >/dev/null 2>&1 && command -v xwd >/dev/null 2>&1") != 0)
            QOR_SKIP_MISSING("xdotool or xwd is not installed");
        server = std::make_unique<xvfb::TXvfb>(1024, 768);
        if (server->Display().empty())
            QOR_SKIP_MISSING("Xvfb cannot start here");

        folder = fs::temp_directory_path() / ("qor_realwindow_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::copy(built, folder, fs::copy_options::recursive);
        std::ofstream options(folder / "options.cfg", std::ios::binary);
        options << "[Options]\r\nFullScreenMode=0\r\nWindowModeX=0\r\nWindowModeY=0\r\n"
                << (debugMode ? "DebugMode=746\r\n" : "");
        options.close();

        // The pointer starts away from every button.
        Input("mousemove 1000 760");
        game = fork();
        if (game == 0) {
            if (chdir(folder.c_str()) != 0)
                _exit(127);
            setenv("DISPLAY", server->Display().c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            execl("./vellomir2", "vellomir2", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(game, 0);
        // The title is up once the screen shows a picture that holds still
        // for a moment (its windows fade in).
        xvfb::TShot previous;
        const bool up = WaitFor(20000, [&] {
            xvfb::TShot shot = Shot();
            const bool steady = !previous.Pixels.empty() && MeanLuma(shot, {0, 0, 800, 600}) > 20 &&
                                Differing(previous, shot, {300, 180, 500, 540}) < 200;
            previous = std::move(shot);
            return steady;
        });
        ASSERT_TRUE(up) << "no title on the screen";
        // Without a window manager the keys go to the window under the
        // pointer: it rests on the title's background.
        ASSERT_TRUE(Input("mousemove 780 300"));
    }

    void TearDown() override
    {
        if (game > 0) {
            kill(game, SIGTERM);
            int status = 0;
            const auto end = Clock::now() + std::chrono::seconds(5);
            while (waitpid(game, &status, WNOHANG) == 0) {
                if (Clock::now() > end) {
                    kill(game, SIGKILL);
                    waitpid(game, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        server.reset();
        if (!folder.empty())
            fs::remove_all(folder);
    }

    // Whether the program is still running.
    bool Running()
    {
        int status = 0;
        if (game <= 0 || waitpid(game, &status, WNOHANG) == 0)
            return game > 0;
        game = -1;
        return false;
    }

    bool Input(const std::string& args)
    {
        std::string display = server ? server->Display() : std::string();
        if (display.empty())
            return false;
        const std::string cmd = "DISPLAY=" + display + " xdotool " + args + " >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }

    void Click(TPoint2 p)
    {
        ASSERT_TRUE(Input("mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y)));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(Input("click 1"));
    }

    xvfb::TShot Shot()
    {
        xvfb::TShot shot;
        if (!xvfb::TakeScreenshot(server->Display(), shot) || shot.Width < 1024 || shot.Height < 768) {
            ADD_FAILURE() << "no screenshot";
            shot.Width = 1024;
            shot.Height = 768;
            shot.Pixels.assign(size_t(1024) * 768, 0);
        }
        return shot;
    }

    // Asks Done every 50 ms until it holds or Ms milliseconds have passed.
    static bool WaitFor(int ms, const std::function<bool()>& done)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        do {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (Clock::now() < end);
        return done();
    }

    static int MsSince(Clock::time_point start)
    {
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    }

    std::unique_ptr<xvfb::TXvfb> server;
    fs::path folder;
    pid_t game = -1;
};

} // namespace

// The title's Demo button: the game window with its board shows at once and
// the recorded play goes on in it: the belt moves and its pieces come.
TEST_F(RealWindowTest, DemoShowsTheBoardAndPlays)
{
    Start(false);
    if (IsSkipped() || HasFatalFailure())
        return;
    const xvfb::TShot title = Shot();
    Click(TitleButton("WTitle_BDemo"));
    const auto clicked = Clock::now();

    xvfb::TShot first;
    int shownAfter = -1;
    int changed = 0;
    // Shots until the demo's window has gone again, or 8 s.
    WaitFor(8000, [&] {
        xvfb::TShot shot = Shot();
        const bool gameShown = MeanLuma(shot, DemoBubble) > 180 && Differing(title, shot, Board) > Area(Board) / 2;
        if (!gameShown)
            return shownAfter >= 0;
        if (shownAfter < 0) {
            shownAfter = MsSince(clicked);
            first = std::move(shot);
        } else {
            changed = std::max(changed, Differing(first, shot, Belt));
        }
        return false;
    });
    ASSERT_TRUE(Running()) << "the program ended after the click on Demo";
    ASSERT_GE(shownAfter, 0) << "the Demo button showed no game window";
    // Start() returned once the title was drawn and held still, so the time
    // counts from a click on a title the program had shown, also on a busy
    // machine.
    EXPECT_LE(shownAfter, 2000) << "the game window came " << shownAfter << " ms after the click";
    std::printf("[realwindow] the demo's game window came %d ms after the click\n", shownAfter);
    EXPECT_GT(changed, Area(Belt) / 50) << "the demo's belt stood still";
}

// A name typed into the save window's box shows in it, and the game is saved
// under that name.
TEST_F(RealWindowTest, TypedSaveNameShowsInTheBoxAndNamesTheSave)
{
    Start(true);
    if (IsSkipped() || HasFatalFailure())
        return;
    Click(TitleButton("WTitle_BNewGame"));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Click(StartGamePlay);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The test key that ends the level: the between-level screen.
    ASSERT_TRUE(Input("key F4"));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Click(BetweenLevelSaveGame);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const xvfb::TShot empty = Shot();
    ASSERT_LT(MeanLuma(empty, SaveNameInside), 90) << "no empty name box on the screen";

    Click(SaveNameBox);
    ASSERT_TRUE(Input("type --delay 40 Ravenwood"));
    // The text is drawn: light pixels over the dark box, wider than a caret.
    int lit = 0;
    WaitFor(2000, [&] {
        const xvfb::TShot typed = Shot();
        lit = 0;
        for (int y = SaveNameInside.Top; y < SaveNameInside.Bottom; ++y)
            for (int x = SaveNameInside.Left; x < SaveNameInside.Right; ++x)
                lit += Luma(typed.At(x, y)) > 150 && ChannelDistance(typed.At(x, y), empty.At(x, y)) > 80;
        return lit > 150;
    });
    EXPECT_GT(lit, 150) << "the typed name does not show in the box";

    Click(SaveButton);
    EXPECT_TRUE(WaitFor(3000, [&] { return fs::exists(folder / "saves" / "Ravenwood.sav"); }))
        << "no save under the typed name";
}

// Alt+Enter: full screen fills the whole screen with the picture, and the
// window comes back at its size.
TEST_F(RealWindowTest, FullScreenGoesOnAndOff)
{
    Start(false);
    if (IsSkipped() || HasFatalFailure())
        return;
    const TBox outside{900, 650, 1024, 768}; // beyond the window's 800 x 600
    const TBox picture{300, 180, 500, 540};  // the title's buttons
    const xvfb::TShot window = Shot();
    ASSERT_LT(MeanLuma(window, outside), 5);
    ASSERT_GT(MeanLuma(window, picture), 20);

    // Without a window manager SDL waits for its answers during a switch:
    // allow for that.
    ASSERT_TRUE(Input("key alt+Return"));
    EXPECT_TRUE(WaitFor(6000, [&] { return MeanLuma(Shot(), outside) > 20; }))
        << "full screen does not fill the screen";

    ASSERT_TRUE(Input("key alt+Return"));
    EXPECT_TRUE(WaitFor(6000, [&] {
        const xvfb::TShot back = Shot();
        return MeanLuma(back, outside) < 5 && Differing(window, back, picture) < Area(picture) / 10;
    })) << "the window does not come back";
}
