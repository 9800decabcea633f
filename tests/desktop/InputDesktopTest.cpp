// The game's window among other windows on a desktop as a user has it (see
// Desktop.h): where it opens, what comes above it in full screen, the boxes
// of a start that cannot go on, and a game that ends while a box shows.
#include "tests/desktop/Desktop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <regex>
#include <sstream>

using namespace desktop;

namespace {

constexpr int PictureWidth = 800;
constexpr int PictureHeight = 600;

std::string Describe(const TDesktop::TFrame& f)
{
    return "frame " + std::to_string(f.Width) + "x" + std::to_string(f.Height) + " at (" + std::to_string(f.X) + ", " +
           std::to_string(f.Y) + "), client " + std::to_string(f.ClientWidth) + "x" + std::to_string(f.ClientHeight) +
           " at (" + std::to_string(f.ClientX) + ", " + std::to_string(f.ClientY) + ")";
}

class InputDesktopTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (TProcess* p : {&first, &second, &other})
            p->Stop();
        d.reset();
    }

    void Open(int width = TDesktop::ScreenWidth, int height = TDesktop::ScreenHeight)
    {
        for (TProcess* p : {&first, &second, &other})
            p->Stop();
        d = std::make_unique<TDesktop>(width, height);
        ASSERT_TRUE(d->Ready());
    }

    std::string X(const std::string& command) { return Output("DISPLAY=" + d->Display() + " " + command + " 2>/dev/null"); }

    // The windows the window manager manages, from the bottom to the top.
    std::vector<unsigned long> Stacking()
    {
        std::vector<unsigned long> windows;
        const std::string text = X("xprop -root _NET_CLIENT_LIST_STACKING");
        const std::regex id("0x[0-9a-f]+");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it)
            windows.push_back(std::stoul(it->str(), nullptr, 16));
        return windows;
    }

    // Whether window Upper is stacked above window Lower.
    bool Above(unsigned long upper, unsigned long lower)
    {
        const std::vector<unsigned long> s = Stacking();
        const auto u = std::find(s.begin(), s.end(), upper), l = std::find(s.begin(), s.end(), lower);
        return u != s.end() && l != s.end() && u > l;
    }

    unsigned long ActiveWindow()
    {
        std::smatch m;
        const std::string text = X("xprop -root _NET_ACTIVE_WINDOW");
        return std::regex_search(text, m, std::regex("0x[0-9a-f]+")) ? std::stoul(m.str(), nullptr, 16) : 0;
    }

    // A message box of the game (a window named like the game without the
    // program's class); 0 when none shows within Ms.
    unsigned long WaitForBox(int ms, TProcess& owner)
    {
        unsigned long box = 0;
        WaitFor(ms, [&] {
            const std::string tree = X("xwininfo -root -tree");
            std::smatch m;
            if (std::regex_search(tree, m, std::regex("(0x[0-9a-f]+) \"Vellomir 2\": \\(\\)")) &&
                X("xwininfo -id " + m[1].str()).find("IsViewable") != std::string::npos)
                box = std::stoul(m[1], nullptr, 16);
            return box != 0 || !owner.Running();
        });
        return box;
    }

    bool BoxShows()
    {
        return std::regex_search(X("xwininfo -root -tree"), std::regex("\"Vellomir 2\": \\(\\)"));
    }

    // Whether any process of the group a TProcess started is alive (a box
    // the game forked runs in its group).
    static bool GroupAlive(pid_t group) { return group > 0 && kill(-group, 0) == 0; }

    // Starts the game and has the player switch to full screen (Alt+Enter);
    // waits until it covers the screen.
    void StartFullScreen()
    {
        d->WriteOptions("");
        ASSERT_TRUE(d->StartGame(first)) << "no title on the screen";
        d->Input("key alt+Return");
        ASSERT_TRUE(WaitFor(10000, [&] {
            TDesktop::TFrame f;
            return d->Frame(d->GameWindow(), f) && f.ClientWidth == TDesktop::ScreenWidth;
        })) << "the game is not in full screen";
    }

    std::unique_ptr<TDesktop> d;
    TProcess first, second, other;
};

} // namespace

// A second start while the first game covers the screen: its box comes above
// the game with the keyboard focus, so Enter closes it and the second program
// ends; the first game plays on.
TEST_F(InputDesktopTest, SecondStartOverAFullScreenGameShowsItsBoxOnTop)
{
    Open();
    StartFullScreen();
    const unsigned long game = d->GameWindow();
    ASSERT_TRUE(d->StartGame(second, false));
    const unsigned long box = WaitForBox(20000, second);
    ASSERT_NE(box, 0u) << "no box from the second start";
    EXPECT_TRUE(WaitFor(5000, [&] { return Above(box, game); })) << "the box is under the full-screen game";
    EXPECT_TRUE(WaitFor(5000, [&] { return ActiveWindow() == box; })) << "the box has not the focus";
    // The player presses Enter at once: the key goes to the box.
    d->Input("key Return");
    EXPECT_NE(second.Wait(5000), -1) << "the second program lingers";
    EXPECT_TRUE(first.Running());
}

// Full screen, then the player turns to another program: that program shows
// above the game; back in the game, the game covers the screen again.
TEST_F(InputDesktopTest, FullScreenGameGivesWayToTheProgramThatTakesTheFocus)
{
    Open();
    StartFullScreen();
    const unsigned long game = d->GameWindow();
    EXPECT_EQ(X("xprop -id " + std::to_string(game) + " _NET_WM_STATE").find("_NET_WM_STATE_ABOVE"),
              std::string::npos)
        << "the game is kept above the other windows";
    ASSERT_TRUE(other.Start({"xmessage", "-geometry", "+100+100", "another program"}, d->Env()));
    unsigned long note = 0;
    ASSERT_TRUE(WaitFor(10000, [&] {
        const std::vector<unsigned long> w = d->Windows("--class '^Xmessage$'");
        note = w.empty() ? 0 : w.front();
        return note != 0;
    })) << "the other program shows no window";
    d->Input("windowactivate --sync " + std::to_string(note));
    EXPECT_TRUE(WaitFor(5000, [&] { return ActiveWindow() == note && Above(note, game); }))
        << "the program with the focus is hidden under the full-screen game";
    d->Input("windowactivate --sync " + std::to_string(game));
    EXPECT_TRUE(WaitFor(5000, [&] { return Above(game, note); })) << "the game does not come back on top";
    TDesktop::TFrame f;
    EXPECT_TRUE(d->Frame(game, f) && f.ClientWidth == TDesktop::ScreenWidth) << "the game left full screen";
    EXPECT_TRUE(first.Running());
}

// A game that shows a box (here: its archive is damaged) ends on SIGTERM and
// takes its box along; one killed while the box shows leaves no box and no
// lock behind: the next start plays.
TEST_F(InputDesktopTest, AGameShowingABoxEndsWithItsBoxAndLeavesNoLock)
{
    Open();
    d->WriteOptions("");
    const fs::path archive = d->GameFolder() / "game.zxc";
    ASSERT_TRUE(CopyKeepingTime(archive, d->GameFolder() / "good.zxc"));
    fs::resize_file(archive, 20);

    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGKILL");
        ASSERT_TRUE(d->StartGame(first, false));
        const pid_t group = first.Pid();
        ASSERT_NE(WaitForBox(60000, first), 0u) << "no box about the damaged archive";
        first.Signal(signal);
        EXPECT_NE(first.Wait(5000), -1) << "the game does not end while its box shows";
        EXPECT_TRUE(WaitFor(5000, [&] { return !BoxShows(); })) << "the box lives on without the game";
        EXPECT_TRUE(WaitFor(5000, [&] { return !GroupAlive(group); })) << "a process of the game lives on";
        first.Stop();
    }
    fs::rename(d->GameFolder() / "good.zxc", archive);
    ASSERT_TRUE(d->StartGame(second)) << "no start after the game with the box was killed";
    EXPECT_FALSE(BoxShows());
}

// A data folder whose lock cannot be made: the start says so in a box and
// ends, and no game starts on the folder's files.
TEST_F(InputDesktopTest, AStartWhoseLockCannotBeMadeSaysSoAndDoesNotPlay)
{
    Open();
    d->WriteOptions("");
    // A link to nowhere: no user, root neither, can open it.
    fs::create_symlink("/nonexistent/qor/Vellomir2.lock", d->GameFolder() / "Vellomir2.lock");
    ASSERT_TRUE(d->StartGame(first, false));
    const unsigned long box = WaitForBox(60000, first);
    ASSERT_NE(box, 0u) << "the start does not say that it cannot lock its folder";
    EXPECT_EQ(d->GameWindow(), 0u) << "a game window without a lock";
    d->Input("windowactivate --sync " + std::to_string(box));
    d->Input("key Return");
    EXPECT_EQ(first.Wait(5000), 1) << "the start does not end after its box";
    EXPECT_EQ(d->GameWindow(), 0u) << "a game window without a lock";
    EXPECT_FALSE(fs::exists(d->GameFolder() / "Vellomir2.log")) << "the start wrote into the folder";
    EXPECT_FALSE(fs::exists(d->GameFolder() / "saves")) << "the start wrote into the folder";
}

// The window opens where its frame and picture are on the screen: in the
// middle when the player never placed it, and with the whole picture on a
// screen only 600 pixels tall (the title bar then past the top).
TEST_F(InputDesktopTest, TheWindowOpensOnTheScreen)
{
    struct TCase {
        int Width, Height;
        bool Placed;
        bool Centred; // a frame in the middle, whole on the screen
    };
    for (const TCase c : {TCase{1024, 768, false, true}, TCase{1024, 600, false, false}, TCase{1024, 600, true, false}}) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + (c.Placed ? ", at 0, 0" : ""));
        Open(c.Width, c.Height);
        d->WriteOptions("", c.Placed);
        ASSERT_TRUE(d->StartGame(first)) << "no title on the screen";
        TDesktop::TFrame f;
        // The window manager frames the window, then the game places it.
        const bool placed = WaitFor(10000, [&] {
            if (!d->Frame(d->GameWindow(), f) || f.Width == f.ClientWidth)
                return false;
            if (c.Centred)
                return f.Inside(c.Width, c.Height) && std::abs(f.X - (c.Width - f.X - f.Width)) <= 1 &&
                       std::abs(f.Y - (c.Height - f.Y - f.Height)) <= 1;
            return f.ClientX >= 0 && f.ClientY >= 0 && f.ClientX + f.ClientWidth <= c.Width &&
                   f.ClientY + f.ClientHeight <= c.Height;
        });
        std::printf("[desktop] %dx%d%s: %s\n", c.Width, c.Height, c.Placed ? " at 0, 0" : "", Describe(f).c_str());
        EXPECT_TRUE(placed) << Describe(f);
        EXPECT_EQ(f.ClientWidth, PictureWidth);
        EXPECT_EQ(f.ClientHeight, PictureHeight);
    }
}
