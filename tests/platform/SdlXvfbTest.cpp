// The SDL2 driver in a real window: a private X server (Xvfb) is started, a
// pattern is presented, a screenshot of the root window is taken from outside
// the program with xwd and compared with the pattern.
#include "tests/MissingTool.h"
#include "platform/SdlPlatform.h"

#include "foundation/Files.h"
#include "tests/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using xvfb::TakeScreenshot;
using xvfb::TShot;
using xvfb::TXvfb;

// Lets the window appear: events are read for a while.
void Settle(TPlatform& platform, int ms)
{
    // Events read here are thrown away, so a test must not call this between sending input and
    // checking it. The inner loop empties the queue before each 10 ms sleep.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    TPlatformEvent e;
    while (std::chrono::steady_clock::now() < end) {
        while (platform.PollEvent(e)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Holds the X server and the platform drawing on it. TearDown drops the platform first, while its
// server still runs; the server goes with the fixture.
class SdlXvfbTest : public ::testing::Test {
protected:
    // A skip or a failed ASSERT leaves only this function, so each caller has to look at IsSkipped
    // and HasFatalFailure before it uses platform, which may still be null.
    void Start(int width, int height)
    {
        server = std::make_unique<TXvfb>(width, height);
        if (server->Display().empty())
            QOR_SKIP_MISSING("Xvfb cannot start here");
        // Both variables have to be set before the platform is made, because SDL looks at them
        // when it picks and opens its video driver.
        setenv("DISPLAY", server->Display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        std::string err;
        platform = CreateSdlPlatform(err);
        ASSERT_NE(platform, nullptr) << err;
    }
    // The window (or full screen) of Style on a 1024 x 768 server, showing
    // a black picture, ready for input from xdotool; skips without xdotool.
    void StartForInput(const TWindowStyle& style)
    {
        Start(1024, 768);
        if (IsSkipped() || HasFatalFailure())
            return;
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            QOR_SKIP_MISSING("xdotool is not installed");
        std::string err;
        ASSERT_TRUE(platform->ApplyWindowStyle(style, err)) << err;
        ASSERT_TRUE(platform->InitDisplay({style.FullScreen, 800, 600, 32}, err)) << err;
        ASSERT_TRUE(platform->Present({{0, 0, 800, 600}}));
        // Also throws away the events that opening the window caused, so that a test starts with
        // its own input.
        Settle(*platform, 300);
    }
    void TearDown() override { platform.reset(); }
    std::unique_ptr<TXvfb> server;
    std::unique_ptr<TPlatform> platform;
};

// Derives a colour from the position, so a shifted picture or swapped channels show up as wrong
// pixels. Red runs from 0 to 255 over the width, green over the height, and blue changes in
// squares of 40 pixels: (40, 0) gives red 40 * 255 / 799 = 12, green 0 and blue 0xE0, thus
// 0x0C00E0.
uint32_t PatternRGB(int x, int y)
{
    uint32_t r = uint32_t(x * 255 / 799);
    uint32_t g = uint32_t(y * 255 / 599);
    uint32_t b = ((x / 40 + y / 40) % 2) ? 0xE0 : 0x20;
    return r << 16 | g << 8 | b;
}

} // namespace

TEST_F(SdlXvfbTest, WindowShowsThePresentedPattern)
{
    Start(1024, 768);
    if (IsSkipped() || HasFatalFailure())
        return;
    std::string err;
    ASSERT_TRUE(platform->ApplyWindowStyle({false, 60, 40, 800, 600}, err)) << err;
    ASSERT_TRUE(platform->InitDisplay({false, 800, 600, 32}, err)) << err;
    ASSERT_EQ(platform->GetPixelFormat(), PixelFormat32());
    EXPECT_TRUE(platform->HasClipper());
    Settle(*platform, 300);

    PPlatformSurface primary = platform->Primary();
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            uint32_t c = PatternRGB(x, y);
            TRect px{x, y, x + 1, y + 1};
            primary->Fill(PackColor(primary->GetPixelFormat(), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)), &px);
        }
    ASSERT_TRUE(platform->Present({{0, 0, 800, 600}}));
    // A changed rectangle alone: only it changes on the screen.
    TRect changed{100, 100, 200, 150};
    primary->Fill(PackColor(primary->GetPixelFormat(), 255, 255, 255), &changed);
    // Painted black in the primary but left out of the next Present, so the screen has to keep the
    // pattern there.
    TRect notPresented{300, 300, 310, 310};
    primary->Fill(0, &notPresented);
    ASSERT_TRUE(platform->Present({changed}));
    Settle(*platform, 200);

    TShot shot;
    ASSERT_TRUE(TakeScreenshot(server->Display(), shot));
    // Pixels are looked up from the corner that the platform reports, so the test also fails if
    // this rectangle is not where the window really is.
    TRect client = platform->ClientScreenRect();
    ASSERT_EQ(client.Right - client.Left, 800);
    ASSERT_GE(client.Left, 0);
    ASSERT_LE(client.Right, shot.Width);
    ASSERT_LE(client.Bottom, shot.Height);
    int wrong = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            uint32_t expected = (x >= 100 && x < 200 && y >= 100 && y < 150) ? 0xFFFFFF : PatternRGB(x, y);
            // The count goes up for each wrong pixel, but only the first five are printed; a
            // wholly wrong picture would give 480000 messages.
            if (shot.At(client.Left + x, client.Top + y) != expected && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << shot.At(client.Left + x, client.Top + y)
                              << " not " << expected;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(SdlXvfbTest, FullScreenScalesA16BitPictureToTheScreen)
{
    Start(1024, 768);
    if (IsSkipped() || HasFatalFailure())
        return;
    std::string err;
    ASSERT_TRUE(platform->ApplyWindowStyle({true, 0, 0, 800, 600}, err)) << err;
    EXPECT_FALSE(platform->InitDisplay({true, 800, 600, 24}, err)); // refused depth
    ASSERT_TRUE(platform->InitDisplay({true, 800, 600, 16}, err)) << err;
    ASSERT_EQ(platform->GetPixelFormat(), PixelFormat565());
    ASSERT_NE(platform->BackBuffer(), nullptr);
    EXPECT_FALSE(platform->HasClipper());
    Settle(*platform, 300);

    // Twelve blocks of 200 x 200, each its own colour, drawn in the back
    // buffer and copied whole to the primary as the frame loop does.
    auto colour = [](int bx, int by) -> uint32_t {
        // Row by row, four blocks to a row: block (1, 2) is entry 2 * 4 + 1 = 9, 0x004000.
        static const uint32_t c[12] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFFFF00, 0x00FFFF,
                                       0xFF00FF, 0x808080, 0x400000, 0x004000, 0x000040, 0x000000};
        return c[by * 4 + bx];
    };
    PPlatformSurface back = platform->BackBuffer();
    for (int by = 0; by < 3; ++by)
        for (int bx = 0; bx < 4; ++bx) {
            uint32_t c = colour(bx, by);
            TRect r{bx * 200, by * 200, bx * 200 + 200, by * 200 + 200};
            back->Fill(PackColor(back->GetPixelFormat(), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)), &r);
        }
    ASSERT_TRUE(platform->Primary()->BltFast(0, 0, *back));
    ASSERT_TRUE(platform->Present({{0, 0, 800, 600}}));
    Settle(*platform, 200);

    TShot shot;
    ASSERT_TRUE(TakeScreenshot(server->Display(), shot));
    ASSERT_EQ(shot.Width, 1024);
    for (int by = 0; by < 3; ++by)
        for (int bx = 0; bx < 4; ++bx) {
            uint32_t expected = colour(bx, by);
            // Samples the middle of a block, away from edges that scaling may blend, and converts
            // it to screen pixels: block (1, 0) has its middle at (300, 100), which is 300 * 1024
            // / 800 = 384 and 100 * 768 / 600 = 128.
            uint32_t got = shot.At((bx * 200 + 100) * 1024 / 800, (by * 200 + 100) * 768 / 600);
            for (int shift : {16, 8, 0}) {
                int e = int((expected >> shift) & 0xFF), g = int((got >> shift) & 0xFF);
                // 5-6-5 keeps 5 bits of red and blue, whose steps are about 255 / 31 = 8 apart, so
                // a colour may come back that much off.
                EXPECT_LE(std::abs(e - g), 8) << "block " << bx << "," << by << ": " << std::hex << got;
            }
        }
}

// Window, full screen and window again on one window: each mode shows what is
// presented (the window only its changed rectangles, full screen the whole
// picture scaled), and Present keeps to the display's rate also when there is
// nothing to show.
TEST_F(SdlXvfbTest, SwitchingModesKeepsBothPathsShowing)
{
    Start(1024, 768);
    if (IsSkipped() || HasFatalFailure())
        return;
    std::string err;
    // Takes 0xRRGGBB and packs it for the surface, so the same notation serves in each mode;
    // without a rectangle the whole surface is painted.
    auto fill = [](TPlatformSurface& s, uint32_t c, const TRect* r = nullptr) {
        s.Fill(PackColor(s.GetPixelFormat(), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)), r);
    };
    // Allows each channel to be off by 8. Only the scaled full screen picture is compared this
    // way; the window has to match exactly.
    auto near = [](uint32_t got, uint32_t want) {
        for (int shift : {16, 8, 0})
            if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 8)
                return false;
        return true;
    };
    TShot shot;

    ASSERT_TRUE(platform->ApplyWindowStyle({false, 60, 40, 800, 600}, err)) << err;
    ASSERT_TRUE(platform->InitDisplay({false, 800, 600, 32}, err)) << err;
    Settle(*platform, 300);
    fill(*platform->Primary(), 0x336699);
    ASSERT_TRUE(platform->Present({{0, 0, 800, 600}}));
    Settle(*platform, 100);
    ASSERT_TRUE(TakeScreenshot(server->Display(), shot));
    TRect client = platform->ClientScreenRect();
    EXPECT_EQ(shot.At(client.Left + 400, client.Top + 300), 0x336699u);

    ASSERT_TRUE(platform->ApplyWindowStyle({true, 0, 0, 800, 600}, err)) << err;
    ASSERT_TRUE(platform->InitDisplay({true, 800, 600, 32}, err)) << err;
    Settle(*platform, 300);
    fill(*platform->BackBuffer(), 0xC04020);
    ASSERT_TRUE(platform->Primary()->BltFast(0, 0, *platform->BackBuffer()));
    ASSERT_TRUE(platform->Present({{0, 0, 800, 600}}));
    Settle(*platform, 100);
    ASSERT_TRUE(TakeScreenshot(server->Display(), shot));
    EXPECT_TRUE(near(shot.At(512, 384), 0xC04020)) << std::hex << shot.At(512, 384);
    // Outside 800 x 600, so it has the colour only if the picture was really scaled up to the
    // whole screen.
    EXPECT_TRUE(near(shot.At(1000, 750), 0xC04020)) << std::hex << shot.At(1000, 750);

    ASSERT_TRUE(platform->ApplyWindowStyle({false, 60, 40, 800, 600}, err)) << err;
    ASSERT_TRUE(platform->InitDisplay({false, 800, 600, 32}, err)) << err;
    Settle(*platform, 300);
    PPlatformSurface primary = platform->Primary();
    fill(*primary, 0x20A040);
    ASSERT_TRUE(platform->Present({{0, 0, 800, 600}}));
    // changed takes in the last column and row of the picture; notPresented is painted black but
    // never named to Present.
    TRect changed{700, 500, 800, 600}, notPresented{10, 10, 50, 50};
    fill(*primary, 0xFFFF00, &changed);
    fill(*primary, 0x000000, &notPresented);
    ASSERT_TRUE(platform->Present({changed}));
    // Nothing to show: each call still waits for the next refresh.
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(platform->Present({}));
    // At 60 refreshes a second twelve waits take about 200 ms; calls that returned at once would
    // stay far below the limit.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    Settle(*platform, 100);
    ASSERT_TRUE(TakeScreenshot(server->Display(), shot));
    client = platform->ClientScreenRect();
    EXPECT_EQ(shot.At(client.Left + 400, client.Top + 300), 0x20A040u);
    // Inside notPresented: black here would mean that Present showed more than the rectangle it
    // was given.
    EXPECT_EQ(shot.At(client.Left + 30, client.Top + 30), 0x20A040u);
    EXPECT_EQ(shot.At(client.Left + 750, client.Top + 550), 0xFFFF00u);
    EXPECT_EQ(shot.At(client.Left + 799, client.Top + 599), 0xFFFF00u);
    // One pixel outside the changed rectangle, which starts at (700, 500), as (799, 599) above is
    // the last one inside.
    EXPECT_EQ(shot.At(client.Left + 699, client.Top + 499), 0x20A040u);
}

namespace {

// Input from outside the program, through the X server.
bool XInput(const std::string& display, const std::string& args)
{
    // The words form one xdotool command chain, run in order, and std::system returns only once it
    // has ended. Its output is dropped, so the exit status alone tells whether it worked.
    std::string cmd = "xdotool " + args + " >/dev/null 2>&1";
    setenv("DISPLAY", display.c_str(), 1);
    return std::system(cmd.c_str()) == 0;
}

// Events until Count events of the kind Last have come (or 5 s passed).
std::vector<TPlatformEvent> Collect(TPlatform& platform, TEventKind last, int count)
{
    std::vector<TPlatformEvent> events;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    TPlatformEvent e;
    // Events of other kinds are kept as well, so callers can look at what came before the last
    // one. Reading stops right at the last counted event and leaves later ones queued. After 5 s
    // the list is returned as it is, so the callers check its contents.
    while (count > 0 && std::chrono::steady_clock::now() < end) {
        while (count > 0 && platform.PollEvent(e)) {
            events.push_back(e);
            if (e.Kind == last)
                --count;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return events;
}

// Returns the first event of the kind or null. The pointer goes into the vector passed in, so it
// must not be used after that vector is assigned anew.
const TPlatformEvent* Find(const std::vector<TPlatformEvent>& events, TEventKind kind)
{
    for (const TPlatformEvent& e : events)
        if (e.Kind == kind)
            return &e;
    return nullptr;
}

} // namespace

TEST_F(SdlXvfbTest, MouseAndKeysArriveInPictureCoordinatesAndKeyCodes)
{
    StartForInput({true, 0, 0, 800, 600});
    if (IsSkipped() || HasFatalFailure())
        return;

    // The 800 x 600 picture fills the 1024 x 768 screen: screen (640, 384)
    // is picture (500, 300).
    ASSERT_TRUE(XInput(server->Display(), "mousemove 640 384 click --repeat 2 --delay 50 1"));
    // A click ends with MouseUp, so the second one marks the end of the double click.
    auto events = Collect(*platform, TEventKind::MouseUp, 2);
    const TPlatformEvent* move = Find(events, TEventKind::MouseMove);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->X, 500);
    EXPECT_EQ(move->Y, 300);
    std::vector<TShiftState> downs;
    for (const TPlatformEvent& e : events)
        if (e.Kind == TEventKind::MouseDown) {
            EXPECT_EQ(e.Button, TMouseButton::mbLeft);
            EXPECT_EQ(e.X, 500);
            EXPECT_EQ(e.Y, 300);
            downs.push_back(e.Shift);
        }
    EXPECT_EQ(downs, (std::vector<TShiftState>{ssLeft, ssLeft | ssDouble}));
    EXPECT_EQ(platform->GetCursorPos(), (TPoint{500, 300}));

    ASSERT_TRUE(XInput(server->Display(), "click 5")); // the wheel towards the user
    events = Collect(*platform, TEventKind::MouseWheel, 1);
    const TPlatformEvent* wheel = Find(events, TEventKind::MouseWheel);
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->WheelDelta, -120);

    ASSERT_TRUE(XInput(server->Display(), "key ctrl+c type x"));
    events = Collect(*platform, TEventKind::KeyPress, 2);
    std::vector<std::pair<TEventKind, int>> keys;
    // Releases and other kinds are filtered out. Key codes of letters are upper case while
    // characters keep theirs, so typing x gives KeyDown 'X' and then KeyPress 'x'.
    for (const TPlatformEvent& e : events)
        if (e.Kind == TEventKind::KeyDown || e.Kind == TEventKind::KeyPress)
            keys.push_back({e.Kind, e.Kind == TEventKind::KeyDown ? e.Key : e.Char});
    for (const TPlatformEvent& e : events) {
        if (e.Kind == TEventKind::KeyDown && e.Key == 'C') {
            EXPECT_EQ(e.Shift, ssCtrl);
        }
    }
    const std::vector<std::pair<TEventKind, int>> expected = {
        {TEventKind::KeyDown, VK_CONTROL}, {TEventKind::KeyDown, 'C'}, {TEventKind::KeyPress, 3},
        {TEventKind::KeyDown, 'X'},        {TEventKind::KeyPress, 'x'}};
    EXPECT_EQ(keys, expected);
}

TEST_F(SdlXvfbTest, DraggingOutsideTheWindowKeepsMovesComing)
{
    StartForInput({false, 100, 80, 800, 600});
    if (IsSkipped() || HasFatalFailure())
        return;
    // The targets are built from the real corner of the client area, so their picture coordinates
    // are known: Left + 900 arrives as X 900, beyond the width of 800, and Left - 50 as X -50.
    TRect client = platform->ClientScreenRect();

    // Pressed inside, moved past the right and bottom edges, then past the
    // left and top ones, released outside.
    std::string inside = std::to_string(client.Left + 200) + " " + std::to_string(client.Top + 200);
    std::string farOut = std::to_string(client.Left + 900) + " " + std::to_string(client.Top + 650);
    std::string before = std::to_string(client.Left - 50) + " " + std::to_string(client.Top - 30);
    ASSERT_TRUE(XInput(server->Display(), "mousemove " + inside + " sleep 0.1 mousedown 1 sleep 0.1 mousemove " +
                                              farOut + " sleep 0.1 mousemove " + before + " sleep 0.1 mouseup 1"));
    auto events = Collect(*platform, TEventKind::MouseUp, 1);
    bool right = false, left = false;
    for (const TPlatformEvent& e : events) {
        // Counts drags only: the move to the starting point comes before the press and has no
        // ssLeft.
        if (e.Kind != TEventKind::MouseMove || !(e.Shift & ssLeft))
            continue;
        right = right || (e.X == 900 && e.Y == 650);
        left = left || (e.X == -50 && e.Y == -30);
    }
    EXPECT_TRUE(right) << "no move beyond the right and bottom edges";
    EXPECT_TRUE(left) << "no move beyond the left and top edges";
    const TPlatformEvent* up = Find(events, TEventKind::MouseUp);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->X, -50);
    EXPECT_EQ(up->Y, -30);
    EXPECT_EQ(up->Shift & ssLeft, 0);
}

TEST_F(SdlXvfbTest, PostedMessageWakesAWaitingLoop)
{
    Start(320, 240);
    if (IsSkipped() || HasFatalFailure())
        return;
    // The clock starts far from 0, whenever the program started.
    EXPECT_GE(platform->GetTickCount(), ClockStartTicks);
    EXPECT_LT(platform->GetTickCount(), ClockStartTicks + 60000);
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        platform->PostUserMessage(WM_USER + 200);
    });
    // An inactive loop sleeps until the message comes.
    std::vector<TPlatformEvent> got;
    auto start = std::chrono::steady_clock::now();
    // The null idle function makes each pass wait, here for up to 10 s. The test allows 5 s in
    // all, so a message that did not wake the wait would fail the last check.
    while (got.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        RunLoopPass(*platform, [&](const TPlatformEvent& e) { got.push_back(e); }, nullptr, 10000);
    // Joined before the ASSERTs: one that failed would leave the function, and destroying a thread
    // still joinable ends the program.
    poster.join();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Kind, TEventKind::User);
    EXPECT_EQ(got[0].Message, 1224u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(SdlXvfbTest, ProgressWindowShowsItsBar)
{
    Start(1024, 768);
    if (IsSkipped() || HasFatalFailure())
        return;
    // The bar is the only navy blue on the screen; its inside is 316 x 16.
    auto barPixels = [this] {
        TShot shot;
        EXPECT_TRUE(TakeScreenshot(server->Display(), shot));
        return std::count(shot.Pixels.begin(), shot.Pixels.end(), 0x000080u);
    };
    platform->ShowProgress({"Vellomir 2 (0%)", "Installing game graphics ...", "", 0});
    Settle(*platform, 200);
    platform->ShowProgress({"Vellomir 2 (50%)", "Installing game graphics ...", "Title.png", 50});
    Settle(*platform, 200);
    // Half of 316 columns is 158, each 16 pixels high: 2528.
    EXPECT_EQ(barPixels(), 158 * 16);
    // Without a font, the title carries the caption and both lines.
    if (std::system("command -v xdotool >/dev/null 2>&1") == 0) {
        // xdotool takes the name as a regular expression, so round brackets and dots are put in
        // square brackets to stand for themselves, and ^ and $ demand the whole title.
        EXPECT_TRUE(XInput(server->Display(), "search --name '^Vellomir 2 [(]50%[)] - Installing game graphics "
                                              "[.][.][.] - Title[.]png$'"));
    }
    platform->ShowProgress({"Vellomir 2 (100%)", "Installing game graphics ...", "Sea.png", 100});
    Settle(*platform, 200);
    EXPECT_EQ(barPixels(), 316 * 16);
    platform->HideProgress();
    Settle(*platform, 200);
    EXPECT_EQ(barPixels(), 0);
}
