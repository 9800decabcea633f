/*
 * Exercises the platform that needs no real screen: display setup, surfaces, presenting, the event
 * queue, the manual clock and the records it keeps of dialogs and clipboard. Drawing tests take a
 * platform from WithWindow, call InitDisplay, paint Primary or BackBuffer and call Present, whose
 * result is read from Screen. Failures are switched on by calls on the platform object, and input
 * scripted through Input, PostUserMessage and PushEvent comes out of PollEvent in the order it
 * went in.
 */
#include "platform/HeadlessPlatform.h"

#include "foundation/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Returns a platform with its window style applied but no display yet, so the caller still has to
// run InitDisplay. The client area starts at (40, 30) and is 800 x 600, hence the rectangle {40,
// 30, 840, 630} checked below.
std::unique_ptr<THeadlessPlatform> WithWindow(bool fullScreen = false)
{
    auto p = std::make_unique<THeadlessPlatform>();
    std::string err;
    EXPECT_TRUE(p->ApplyWindowStyle({fullScreen, 40, 30, 800, 600}, err));
    return p;
}

} // namespace

TEST(HeadlessPlatformTest, DisplayNeedsAWindow)
{
    THeadlessPlatform p;
    std::string err;
    EXPECT_FALSE(p.InitDisplay({}, err));
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(p.HasDisplay());
    EXPECT_EQ(p.CreateSurface(10, 10), nullptr);
    EXPECT_FALSE(p.Present({{0, 0, 10, 10}}));
}

TEST(HeadlessPlatformTest, DepthsAndFormatsOfTheDisplayModes)
{
    struct Case {
        bool FullScreen;
        int32_t Depth;
        bool Use555;
        bool Ok;
        // For a refused depth this is a default-constructed format, which the platform has to
        // report while it has no display.
        TPixelFormat Format;
    };
    const Case cases[] = {
        {false, 16, false, true, PixelFormat32()}, // a window takes the desktop's depth
        {false, 24, false, true, PixelFormat32()},
        {true, 32, false, true, PixelFormat32()},
        {true, 16, false, true, PixelFormat565()},
        {true, 16, true, true, PixelFormat555()},
        {true, 24, false, false, {}},
        {true, 8, false, false, {}},
    };
    for (const Case& c : cases) {
        auto p = WithWindow(c.FullScreen);
        // Set before InitDisplay, as the format is checked right after it; the one case that turns
        // it on expects 5-5-5 where 16 bits otherwise give 5-6-5.
        p->SetUse555(c.Use555);
        std::string err;
        EXPECT_EQ(p->InitDisplay({c.FullScreen, 800, 600, c.Depth}, err), c.Ok) << c.Depth;
        EXPECT_EQ(err.empty(), c.Ok);
        EXPECT_EQ(p->HasDisplay(), c.Ok);
        EXPECT_EQ(p->GetPixelFormat(), c.Format);
        // Without a display CreateSurface returns null, as DisplayNeedsAWindow checks, so the
        // lines below would dereference null for a refused depth.
        if (!c.Ok)
            continue;
        EXPECT_EQ(p->Primary()->GetPixelFormat(), c.Format);
        EXPECT_EQ(p->CreateSurface(7, 3)->GetPixelFormat(), c.Format);
        EXPECT_EQ(p->Primary()->Width(), 800);
        EXPECT_EQ(p->Primary()->Height(), 600);
    }
}

TEST(HeadlessPlatformTest, RefusedDepthFallsBackLikeARefusedMode)
{
    auto p = WithWindow(true);
    p->RefuseDepth(32);
    std::string err;
    EXPECT_FALSE(p->InitDisplay({true, 800, 600, 32}, err));
    EXPECT_TRUE(p->InitDisplay({true, 800, 600, 16}, err));
    EXPECT_EQ(p->GetPixelFormat(), PixelFormat565());
}

TEST(HeadlessPlatformTest, FullScreenHasABackBufferAndWindowAClipList)
{
    auto p = WithWindow(true);
    std::string err;
    ASSERT_TRUE(p->InitDisplay({true, 800, 600, 32}, err));
    ASSERT_NE(p->BackBuffer(), nullptr);
    EXPECT_EQ(p->BackBuffer()->Width(), 800);
    EXPECT_FALSE(p->HasClipper());
    EXPECT_FALSE(p->IsClipListChanged());
    EXPECT_TRUE(p->GetClipList().empty());

    ASSERT_TRUE(p->ApplyWindowStyle({false, 40, 30, 800, 600}, err));
    ASSERT_TRUE(p->InitDisplay({false, 800, 600, 32}, err));
    EXPECT_EQ(p->BackBuffer(), nullptr);
    EXPECT_TRUE(p->HasClipper());
    EXPECT_EQ(p->ClientScreenRect(), (TRect{40, 30, 840, 630}));
    // The size stays: 100 + 800 = 900 and 50 + 600 = 650. The move also queues one event with the
    // new corner and marks the clip list as changed.
    p->MoveWindow(100, 50);
    EXPECT_EQ(p->ClientScreenRect(), (TRect{100, 50, 900, 650}));
    TPlatformEvent moved;
    ASSERT_TRUE(p->PollEvent(moved));
    EXPECT_EQ(moved.Kind, TEventKind::Move);
    EXPECT_EQ(moved.X, 100);
    EXPECT_EQ(moved.Y, 50);
    EXPECT_TRUE(p->IsClipListChanged());
    EXPECT_FALSE(p->IsClipListChanged()); // reported once
    EXPECT_EQ(p->GetClipList(), (TRects{{0, 0, 800, 600}}));
    // Leaves out x 400 to 800 for y 0 to 300, as if another window covered the upper right
    // quarter.
    p->SetClipList({{0, 0, 400, 600}, {400, 300, 800, 600}});
    EXPECT_TRUE(p->IsClipListChanged());
    EXPECT_EQ(p->GetClipList().size(), 2u);
}

TEST(HeadlessPlatformTest, SurfaceCreationFailsAfterN)
{
    auto p = WithWindow();
    std::string err;
    ASSERT_TRUE(p->InitDisplay({}, err));
    // Counts from this call: two more surfaces are made, then creation returns null until a
    // negative number ends the failing.
    p->FailSurfacesAfter(2);
    EXPECT_NE(p->CreateSurface(4, 4), nullptr);
    EXPECT_NE(p->CreateSurface(4, 4), nullptr);
    EXPECT_EQ(p->CreateSurface(4, 4), nullptr);
    EXPECT_EQ(p->CreateSurface(0, 4), nullptr);
    p->FailSurfacesAfter(-1);
    EXPECT_NE(p->CreateSurface(4, 4), nullptr);
}

TEST(HeadlessPlatformTest, LostScreenSurfacesComeBackWithRestore)
{
    auto p = WithWindow(true);
    std::string err;
    ASSERT_TRUE(p->InitDisplay({true, 800, 600, 16}, err));
    // An intact source, so the failing BltFast below can only be due to its target, the lost back
    // buffer.
    auto memory = p->CreateSurface(800, 600);
    p->LoseSurfaces();
    uint8_t* bits;
    int32_t pitch;
    EXPECT_FALSE(p->Primary()->Lock(bits, pitch));
    EXPECT_FALSE(p->BackBuffer()->BltFast(0, 0, *memory));
    EXPECT_FALSE(p->Present({{0, 0, 800, 600}}));
    EXPECT_FALSE(memory->IsLost()); // system memory is never lost
    EXPECT_TRUE(p->RestoreSurfaces());
    EXPECT_TRUE(p->Primary()->BltFast(0, 0, *p->BackBuffer()));
    EXPECT_TRUE(p->Present({{0, 0, 800, 600}}));
}

TEST(HeadlessPlatformTest, PresentShowsOnlyTheNamedRectangles)
{
    auto p = WithWindow();
    std::string err;
    ASSERT_TRUE(p->InitDisplay({}, err));
    const uint32_t red = PackColor(p->GetPixelFormat(), 255, 0, 0);
    p->Primary()->Fill(red);
    // Right and bottom are exclusive: the first rectangle shows pixels 10 to 19, so (19, 19) is
    // red and (20, 20) is not. The second is cut to x 790 to 799 and y 590 to 599.
    ASSERT_TRUE(p->Present({{10, 10, 20, 20}, {790, 590, 900, 700}}));
    auto screen = p->Screen();
    EXPECT_EQ(screen->Pixel(10, 10), red);
    EXPECT_EQ(screen->Pixel(19, 19), red);
    EXPECT_EQ(screen->Pixel(20, 20), 0u);
    EXPECT_EQ(screen->Pixel(9, 10), 0u);
    EXPECT_EQ(screen->Pixel(799, 599), red); // cut to the primary, not refused
    EXPECT_EQ(screen->Pixel(500, 300), 0u);
    ASSERT_EQ(p->PresentedLists().size(), 1u);
    EXPECT_EQ(p->PresentedLists()[0].size(), 2u);
}

TEST(HeadlessPlatformTest, ScreenSavesAsPNG)
{
    auto p = WithWindow(true);
    std::string err;
    ASSERT_TRUE(p->InitDisplay({true, 4, 3, 16}, err));
    p->Primary()->Fill(PackColor(p->GetPixelFormat(), 255, 255, 255));
    p->Present({{0, 0, 4, 3}});
    std::string path = (fs::temp_directory_path() / ("qor_screen_" + std::to_string(getpid()) + ".png")).string();
    p->SaveScreenPNG(path);
    auto png = ReadWholeFile(path);
    fs::remove(path);
    const uint8_t sig[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature takes 8 bytes and the IHDR chunk 25, so a longer file surely holds the bytes
    // read below.
    ASSERT_GT(png.size(), 33u);
    EXPECT_TRUE(std::equal(sig, sig + 8, png.begin()));
    // Width and height are stored as 4 bytes, highest first, from offsets 16 and 20, so a value
    // below 256 shows in the last byte alone.
    EXPECT_EQ(png[19], 4);  // width
    EXPECT_EQ(png[23], 3);  // height
    EXPECT_EQ(png[24], 8);  // 8 bits per channel
    EXPECT_EQ(png[25], 2);  // RGB
    // The stored image rows: a filter byte then 4 white pixels, full 255
    // channels from 5-6-5.
    std::vector<uint8_t> row = {0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    // Searching the raw file works only because the rows are stored uncompressed; a compressing
    // writer would fail here with correct pixels.
    EXPECT_NE(std::search(png.begin(), png.end(), row.begin(), row.end()), png.end());
}

TEST(HeadlessPlatformTest, ScriptedEventsArriveInOrder)
{
    THeadlessPlatform p;
    p.Input().MouseMove(5, 6);
    p.PostUserMessage(WM_USER + 200);
    p.Input().SetModifiers(ssCtrl);
    // With Ctrl held this queues KeyDown and KeyPress, while SetModifiers queues nothing: move,
    // user, down, press and close make five.
    p.Input().KeyDown('V');
    TPlatformEvent close;
    close.Kind = TEventKind::Close;
    p.PushEvent(close);
    EXPECT_EQ(p.PendingEvents(), 5u);

    std::vector<TEventKind> kinds;
    TPlatformEvent e;
    while (p.PollEvent(e)) {
        kinds.push_back(e.Kind);
        if (e.Kind == TEventKind::User) {
            // WM_USER is 1024, so the posted number comes out as 1224.
            EXPECT_EQ(e.Message, 1224u);
        }
    }
    EXPECT_EQ(kinds, (std::vector<TEventKind>{TEventKind::MouseMove, TEventKind::User, TEventKind::KeyDown,
                                              TEventKind::KeyPress, TEventKind::Close}));
    // An empty queue: the wait takes its whole time, as on a real display.
    const uint32_t before = p.GetTickCount();
    EXPECT_FALSE(p.WaitEvent(e, 1000));
    EXPECT_EQ(p.GetTickCount() - before, 1000u);
}

TEST(HeadlessPlatformTest, LoopPassDispatchesEventsThenIdlesOrWaits)
{
    THeadlessPlatform p;
    std::vector<std::string> log;
    // Logs the enum value of each kind, so the expected texts depend on the values in TEventKind.
    auto dispatch = [&](const TPlatformEvent& e) { log.push_back("event " + std::to_string(int(e.Kind))); };
    p.Input().Window(TEventKind::Activate);
    p.Input().Window(TEventKind::Paint);
    RunLoopPass(p, dispatch, [&] { log.push_back("idle"); });
    EXPECT_EQ(log, (std::vector<std::string>{"event 0", "event 2", "idle"}));

    log.clear();
    RunLoopPass(p, dispatch, nullptr); // inactive, nothing waiting: returns
    EXPECT_TRUE(log.empty());
}

TEST(HeadlessPlatformTest, ManualClockStartsFarFromZeroAndWraps)
{
    THeadlessPlatform p;
    EXPECT_EQ(p.GetTickCount(), ClockStartTicks);
    // Seen as a signed number, the start value leaves room to subtract a span of 100000 ticks
    // without falling to zero or below.
    EXPECT_GT(int32_t(p.GetTickCount()) - 100000, 0);
    p.AdvanceTicks(250);
    EXPECT_EQ(p.GetTickCount(), ClockStartTicks + 250);
    EXPECT_EQ(p.GetPerformanceCounter(), ClockStartTicks + 250u);
    p.SetPerformanceCounter(42);
    EXPECT_EQ(p.GetPerformanceCounter(), 42u);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, and 32 bits keep 0x10 of it.
    p.SetTickCount(0xFFFFFFF0u);
    p.AdvanceTicks(0x20);
    EXPECT_EQ(p.GetTickCount(), 0x10u);
}

TEST(HeadlessPlatformTest, RecordsDialogsPointerCaptionAndClipboard)
{
    THeadlessPlatform p;
    p.ShowErrorBox("Vellomir 2", "Something failed");
    ASSERT_EQ(p.MessageBoxes().size(), 1u);
    EXPECT_EQ(p.MessageBoxes()[0].Text, "Something failed");
    p.ShowProgress({"Vellomir 2 (40%)", "Installing", "pic.png", 40});
    EXPECT_TRUE(p.ProgressShown());
    p.HideProgress();
    EXPECT_FALSE(p.ProgressShown());
    EXPECT_EQ(p.ProgressUpdates().back().Percent, 40);
    p.MessageBeep();
    EXPECT_EQ(p.Beeps(), 1);
    p.ShowSystemCursor(false);
    EXPECT_FALSE(p.CursorShown());
    p.KeepScreenSaverAway(true);
    EXPECT_TRUE(p.ScreenSaverAway());
    p.SetWindowCaption("FPS:60");
    EXPECT_EQ(p.Caption(), "FPS:60");

    // Filled beforehand, so that a failed read which changed the caller's string would show.
    std::string text = "unchanged";
    EXPECT_FALSE(p.GetClipboardText(text)); // empty clipboard
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(p.SetClipboardText("bc"));
    EXPECT_TRUE(p.GetClipboardText(text));
    EXPECT_EQ(text, "bc");
    p.SetClipboardFails(true);
    EXPECT_FALSE(p.SetClipboardText("x"));
    EXPECT_FALSE(p.GetClipboardText(text));
    EXPECT_EQ(text, "bc");
}
