// Start-up, the frame loop and the display switch of the main window over the
// headless platform, in a temporary program folder holding the sample archive.
#include "SampleGameFixture.h"

#include "foundation/Random.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <mutex>

namespace {

// Compares whole lines, with case: a log line that only starts with the text does not count, so
// the texts passed in must match to the last full stop.
bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

} // namespace

// Adds nothing to the fixture but the suite's name. GoogleTest builds a new fixture object for
// each test, so the steps of one test can't rely on members set in another.
class GameStartup : public SampleGameFixture {};

TEST_F(GameStartup, FirstStartInstallsTheArchiveWithTheProgressWindow)
{
    // UseInstalledCopy is not called here, unlike in the tests that skip the installation, so
    // FormCreate has to put the archive into temp itself and report on it.
    E().FormCreate();
    EXPECT_TRUE(fs::exists(dir / "temp" / "game.zxc"));
    // An assertion rather than an expectation, because front() and back() below are undefined on
    // an empty list.
    ASSERT_FALSE(platform.ProgressUpdates().empty());
    EXPECT_EQ(platform.ProgressUpdates().front().Caption, "Vellomir 2");
    EXPECT_EQ(platform.ProgressUpdates().front().Line1, "Installing game graphics ...");
    // The expected caption is built from the same report's percentage, so this checks the form of
    // the text, not how far the count got: a last report of 100 must read "Vellomir 2 (100%)".
    EXPECT_EQ(platform.ProgressUpdates().back().Caption,
              "Vellomir 2 (" + std::to_string(platform.ProgressUpdates().back().Percent) + "%)");
    EXPECT_FALSE(platform.ProgressShown());
    EXPECT_TRUE(E().FileFolder);
}

TEST_F(GameStartup, TheRandomSeedComesFromThePlatformsClock)
{
    // The headless clock, not the machine's, seeds the game: a run over the
    // headless platform draws the same pieces every time.
    platform.SetPerformanceCounter(0x0000'1234'0000'5678u);
    // A seed unlike the expected one is set first, so that a FormCreate that left the seed alone
    // would fail the check.
    SetRandSeed(99);
    E().FormCreate();
    // The upper and lower 32 bits of the counter are folded together by exclusive or: 0x1234 ^
    // 0x5678 gives 0x444C, that is 17484.
    EXPECT_EQ(GetRandSeed(), 0x1234u ^ 0x5678u);
}

TEST_F(GameStartup, MissingPackedArchiveFailsTheFirstStage)
{
    UseInstalledCopy();
    // Only the packed archive in the program folder goes. Start-up needs it even after
    // UseInstalledCopy.
    fs::remove(dir / "game.zxc");
    try {
        E().FormCreate();
        // ADD_FAILURE records the failure without leaving the function, so the state checks after
        // the catch still run.
        ADD_FAILURE() << "started without game.zxc";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Can not find file " + Path("game.zxc") + "! Reinstalling the game mends it.");
    }
    // The failed stage must leave no half-opened archive and no progress window behind.
    EXPECT_FALSE(E().FileFolder);
    EXPECT_FALSE(platform.ProgressShown());
}

TEST_F(GameStartup, StagesRunInOrderAndEndOnTheTitleWindow)
{
    StartGame();
    const std::vector<std::string> expected = {
        "Vellomir2 Pub. Version: 1.05", "System Information",         "Form Create Method runed.",
        "Bass init Ok...",              "File Folders morfed Ok...", "Qor Font Loaded Ok...",
        "Qor Interface Loaded Ok...",   "Prepare for Game run...",   "Init Direct Draw Ok...",
        "Pictures from Folder Load Ok...", "resource List Reinit Surfaces Ok...", "Changed Language Ok...",
        "Game Started...",
    };
    // One copy is kept for the whole search, because the iterators and the index below must belong
    // to the same vector.
    const std::vector<std::string> log = LogTexts();
    size_t at = 0;
    for (const std::string& line : expected) {
        // Each search starts just behind the previous match: a line found at index 4 sets the
        // start to 5. Other log lines may stand in between, but a line out of order or used twice
        // is not found. The assertion also keeps the end iterator out of the subtraction.
        auto found = std::find(log.begin() + static_cast<std::ptrdiff_t>(at), log.end(), line);
        ASSERT_NE(found, log.end()) << "missing or out of order: " << line;
        at = static_cast<size_t>(found - log.begin()) + 1;
    }

    EXPECT_EQ(E().Game().ScreenState, ssTitle);
    EXPECT_EQ(ShownWindows(), std::vector<std::string>{"WTitle"});
    EXPECT_TRUE(platform.HasDisplay());
    EXPECT_TRUE(platform.WindowExists());
    EXPECT_FALSE(platform.CursorShown());
    EXPECT_TRUE(platform.ScreenSaverAway());
    for (const char* work : {"MemorySurface", "MemoryBufer", "MemoryBuferAdd", "Background"})
        EXPECT_NE(E().SurfEngine.Find(work), nullptr) << work;
    // The interface's pictures were loaded and kept as permanent.
    EXPECT_TRUE(Contains(E().PermanentPictures, "BigButton.png"));
    EXPECT_GE(E().SurfEngine.IndexOf("BigButton.png"), 0);
    // The picture list of the archive names the font pictures.
    EXPECT_EQ(E().PermanentPictures.front(), "QorUnicode.png");
    EXPECT_GE(E().SurfEngine.IndexOf("QorUnicode.png"), 0);
    EXPECT_EQ(E().EffectPrototypes.size(), 13u);
    EXPECT_NE(E().FindEffectPrototype("efSparkle"), nullptr);
    EXPECT_TRUE(fs::is_directory(dir / "saves"));
    // Start-up leaves the whole screen queued, so the first frame presents everything and not just
    // the changed parts.
    EXPECT_EQ(E().UpdateRects, (TRects{WholeScreen}));
    // The title music and the sea shore.
    EXPECT_EQ(E().CurrentMusic, "sorvane.mo3");
    // Exactly one effect may be there, and the assertion guards the index 0 used below.
    ASSERT_EQ(E().SoundEffects.size(), 1u);
    EXPECT_EQ(E().SoundEffects[0].Name, "SeaShore.ogg");
    // The loading played the sea shore a moment ago (the clock stands still
    // here): the title's repeating one waits for its turn, never doubling it.
    EXPECT_GT(E().SoundEffects[0].NextTime - static_cast<int32_t>(E().FrameTime), 0)
        << "the title's sea shore starts over the one the loading plays";
}

TEST_F(GameStartup, PictureListLoadsEachPictureOnceAndLoosePicturesComeFirst)
{
    UseInstalledCopy();
    // Each picture has its own size, so a surface's size tells which source it came from. The list
    // also names pic3.jpeg, which gets no entry, and BigButton.png, which the interface uses as
    // well.
    AddToArchive({{"surfaces.dat", "pic1.png\r\nPIC2.PNG\r\nBigButton.png\r\nloose.png\r\npic3.jpeg\r\n"},
                  {"pic1.png", Png(2, 2)},
                  {"PIC2.PNG", Png(3, 3)},
                  {"loose.png", Png(4, 4)}});
    // The same name as the archive's 4 by 4 picture, but 5 by 5 pixels, so that the size shows
    // which of the two was taken.
    WriteFile("Loose.PNG", Png(5, 5));
    E().FormCreate();
    E().FormActivate();

    EXPECT_EQ(SurfaceSize("pic1.png"), (TPoint{2, 2}));
    EXPECT_EQ(SurfaceSize("PIC2.PNG"), (TPoint{3, 3}));
    // The loose file of the program folder, named in lower case, wins.
    EXPECT_EQ(SurfaceSize("loose.png"), (TPoint{5, 5}));
    // A name not ending in "png" is read as a JPEG; a missing entry loads nothing.
    EXPECT_EQ(E().SurfEngine.IndexOf("pic3.jpeg"), -1);
    // The picture list and the interface both ask for this picture; the second request must not
    // add the name again.
    EXPECT_EQ(std::count(E().PermanentPictures.begin(), E().PermanentPictures.end(), "BigButton.png"), 1);
    // The names keep the order of the list, ahead of those from the interface. pic3.jpeg stays
    // among them although no surface was loaded for it.
    EXPECT_EQ(std::vector<std::string>(E().PermanentPictures.begin(), E().PermanentPictures.begin() + 5),
              (std::vector<std::string>{"pic1.png", "PIC2.PNG", "BigButton.png", "loose.png", "pic3.jpeg"}));
    int named = 0;
    // The surfaces are counted one by one, since IndexOf gives a single position and would not
    // reveal a second surface of the same name.
    for (const TSurface& s : E().SurfEngine.Surfaces)
        named += s.Name == "BigButton.png";
    EXPECT_EQ(named, 1);
}

TEST_F(GameStartup, PictureListsReportProgressAfterTheFirstItemAndThenEveryTwentiethOfTheList)
{
    UseInstalledCopy();
    AddToArchive({{"surfaces.dat", "a.png\r\nb.png\r\nc.png\r\nd.png\r\n"},
                  {"a.png", Png(1, 1)},
                  {"b.png", Png(1, 1)},
                  {"c.png", Png(1, 1)},
                  {"d.png", Png(1, 1)}});
    E().FormCreate();
    E().FormActivate();
    std::vector<std::string> names = {"a.png", "b.png", "c.png", "d.png"};
    // The pictures the installed interface file names, each once.
    std::vector<std::string> interfacePictures;
    for (const std::string& line : SplitLines(UI().GetPictureNames()))
        if (!line.empty())
            interfacePictures.push_back(line);
    // With three or more pictures the loop below expects at least two reports for the interface,
    // so the step between reports is tested too.
    ASSERT_GE(interfacePictures.size(), 3u);
    names.insert(names.end(), interfacePictures.begin(), interfacePictures.end());
    // Start-up has already loaded these pictures. They are deleted so that LoadSurfaces has real
    // work to do and the final check proves that it brought them back.
    for (const std::string& name : names)
        E().SurfEngine.DeleteSurface(name);
    std::vector<int32_t> reports;
    // Set only after start-up, so that the list holds just the reports of the LoadSurfaces call
    // below.
    E().SurfEngine.OnProgress = [&reports](int32_t percent) { reports.push_back(percent); };
    E().LoadSurfaces("surfaces.dat");
    // Each pass reports after its second item and then every count div 20
    // items, so that a long list reports about twenty times: the four list
    // names (a short list) after every item past the first, then the pictures
    // of the interface.
    std::vector<int32_t> expected = {25, 50, 75};
    const size_t count = interfacePictures.size();
    // Fifty pictures give a step of 2, ten give 0, which is raised to 1; without that the loop
    // below would never end.
    const size_t step = std::max<size_t>(count / 20, 1);
    // The percentage is the item's index, counted from 0, over the count: with 50 pictures the
    // reports are 2, 6, 10 and so on, and 100 is never reached. nearbyint in its default mode
    // rounds halves to the even number, so 1 of 40, or 2.5, is expected as 2.
    for (size_t i = 1; i < count; i += step)
        expected.push_back(static_cast<int32_t>(std::nearbyint(i * 100.0 / count)));
    EXPECT_EQ(reports, expected) << count << " interface pictures";
    for (const std::string& name : names)
        EXPECT_GE(E().SurfEngine.IndexOf(name), 0) << name;
}

TEST_F(GameStartup, LoadingProgressShowsTheLoadingWindowWhenThePositionChanges)
{
    StartGame();
    LoadInterface(Window("WGameLoading", {{"Picture", "BigButton.png"}, {"Width", "800"}, {"Height", "600"}}) +
                  Widget("TQorProgressBar", "WGameLoading", "WGameLoading_PBGameLoading",
                         {{"Picture", "BigButtonOn.png"}, {"BarPicture", "BigButtonDown.png"}}));
    // The engine's two pointers are set only after LoadInterface, because the widgets they name
    // come from the interface text just loaded.
    E().LoadingBar = &W<TQorProgressBar>("WGameLoading_PBGameLoading");
    E().LoadingWindow = &W<TQorForm>("WGameLoading");
    // Start-up may have presented frames already, so the count is compared with this value and not
    // with zero.
    const size_t shown = platform.PresentedLists().size();
    E().LoadingProgress(40);
    EXPECT_EQ(E().LoadingBar->Position, 40);
    ASSERT_EQ(platform.PresentedLists().size(), shown + 1);
    EXPECT_EQ(platform.PresentedLists().back(), (TRects{TRect{0, 0, 800, 600}}));
    // The presented rectangle also stays queued after LoadingProgress has shown it at once.
    EXPECT_EQ(E().UpdateRects, (TRects{TRect{0, 0, 800, 600}}));
    // The same position again changes nothing on the screen, so no second present may follow.
    E().LoadingProgress(40);
    EXPECT_EQ(platform.PresentedLists().size(), shown + 1);
}

TEST_F(GameStartup, ShutDownWritesOptionsAndFreesTheDisplay)
{
    StartGame();
    E().FormDestroy();
    EXPECT_FALSE(platform.HasDisplay());
    EXPECT_FALSE(E().FileFolder);
    EXPECT_TRUE(E().SurfEngine.Surfaces.empty());
    EXPECT_TRUE(E().MusicList.empty());
    EXPECT_FALSE(platform.ScreenSaverAway());
    EXPECT_TRUE(fs::exists(dir / "options.cfg"));
    // Shutdown writes the average as its last log line. It is 0 here because no second of frames
    // was sampled before the game ended.
    EXPECT_EQ(LogTexts().back(), "Average FPS: 0");
    EXPECT_FALSE(audio.CallsNamed("Stop").empty());
    // A second call does nothing more.
    const size_t lines = LogTexts().size();
    // The unchanged number of log lines shows that the repeated call stops before it writes its
    // closing line again.
    E().FormDestroy();
    EXPECT_EQ(LogTexts().size(), lines);
}

TEST_F(GameStartup, SilentAudioStillStarts)
{
    // Set before StartGame, because the library's version decides during start-up whether Init is
    // called at all.
    audio.SetVersion(0x00090002);
    StartGame();
    EXPECT_TRUE(audio.CallsNamed("Init").empty());
    // The stage's line is logged even though Init was skipped, so this line alone does not prove
    // that sound works.
    EXPECT_TRUE(Contains(LogTexts(), "Bass init Ok..."));
    EXPECT_EQ(E().Game().ScreenState, ssTitle);
}

// Without a sound device the game runs silent, and its log says why.
TEST_F(GameStartup, NoSoundDeviceIsLogged)
{
    // A failing output is not the same case as an absent one: here the log says the game stays
    // silent, while SetOutputAbsent in the InputSoundDevice test leads to waiting for a device.
    audio.SetOutputFails(true);
    StartGame();
    EXPECT_TRUE(Contains(LogTexts(), "No sound device: the game plays without sound."));
    EXPECT_EQ(E().Game().ScreenState, ssTitle);
}

TEST_F(GameStartup, SoundDeviceIsNotReportedMissingWhenItOpens)
{
    StartGame();
    // The text must stay the same as in NoSoundDeviceIsLogged. If only one of them were changed,
    // this check would pass without testing anything.
    EXPECT_FALSE(Contains(LogTexts(), "No sound device: the game plays without sound."));
}

// The window carries the game's icon from the archive: a square picture of
// 48 pixels or more, opaque in its middle, see-through in its corner.
TEST_F(GameStartup, TheWindowGetsTheGamesIcon)
{
    StartGame();
    const TWindowIcon& icon = platform.WindowIcon();
    ASSERT_GE(icon.Width, 48);
    EXPECT_EQ(icon.Width, icon.Height);
    // One value per pixel. The assertion comes before the indexing below, which would read past
    // the end of a shorter list.
    ASSERT_EQ(icon.Pixels.size(), size_t(icon.Width) * size_t(icon.Height));
    // The pixels are stored row by row, so a 48 by 48 icon has its middle at 24 * 48 + 24 = 1176.
    const uint32_t middle = icon.Pixels[size_t(icon.Height / 2) * icon.Width + icon.Width / 2];
    // The top byte is the opacity and the lower three are the colour. The middle has to be fully
    // opaque and not black, while the corner may keep a faint trace below 0x40.
    EXPECT_EQ(middle >> 24, 0xFFu);
    EXPECT_NE(middle & 0xFFFFFF, 0u);
    EXPECT_LT(icon.Pixels[0] >> 24, 0x40u);
}

TEST_F(GameStartup, RefusedDisplayEndsTheProgramWithALogLine)
{
    UseInstalledCopy();
    WriteFile("options.cfg", "[Options]\r\nFullScreenMode=1\r\nBitsPerPixel=32\r\n");
    // Both the depth asked for and the 16-bit fallback are refused, which leaves the start nothing
    // to try.
    platform.RefuseDepth(32);
    platform.RefuseDepth(16);
    E().FormCreate();
    E().FormActivate();
    EXPECT_TRUE(E().Terminated);
    EXPECT_TRUE(E().Closed);
    EXPECT_FALSE(platform.HasDisplay());
    // This failure is told in the log alone; no box is shown.
    EXPECT_TRUE(platform.MessageBoxes().empty());
    EXPECT_TRUE(Contains(LogTexts(), "Error in init DirectX mode FullScreen=1"));
}

TEST_F(GameStartup, RefusedDepthFallsBackToSixteenBits)
{
    UseInstalledCopy();
    WriteFile("options.cfg", "[Options]\r\nFullScreenMode=1\r\nBitsPerPixel=32\r\n");
    // Only the configured depth is refused, so the second attempt with 16 bits succeeds and full
    // screen is kept.
    platform.RefuseDepth(32);
    E().FormCreate();
    E().FormActivate();
    EXPECT_FALSE(E().Terminated);
    EXPECT_EQ(platform.GetPixelFormat().BitsPerPixel, 16u);
    EXPECT_TRUE(platform.IsFullScreen());
}

TEST_F(GameStartup, ActivationResumesTheLoopWithAWholeScreenFrame)
{
    StartGame();
    // StartGame does not start the loop. The hook is installed only when Dispatch handles the
    // waiting messages, which is why many tests here call Dispatch before Frame.
    EXPECT_FALSE(E().IdleHookInstalled);
    Dispatch();
    EXPECT_TRUE(E().IdleHookInstalled);
    EXPECT_EQ(E().UpdateRects, (TRects{WholeScreen}));

    // The clock moves by hand on this platform; without this step the frame would carry the same
    // time as the start.
    platform.AdvanceTicks(16);
    Frame();
    EXPECT_EQ(E().FrameTime, platform.GetTickCount());
    // The frame stores its own time as the previous one when it ends, so both are equal once Frame
    // returns.
    EXPECT_EQ(E().PrevFrameTime, E().FrameTime);
    ASSERT_FALSE(platform.PresentedLists().empty());
    EXPECT_EQ(platform.PresentedLists().back().front(), WholeScreen);
    // Frame empties both lists after presenting. A rectangle left behind would be drawn and
    // presented again in the next frame.
    EXPECT_TRUE(E().UpdateRects.empty());
    EXPECT_TRUE(E().RedrawRects.empty());
}

TEST_F(GameStartup, DeactivationStopsTheLoopAndBothActivationsRedraw)
{
    StartGame();
    Dispatch();
    ASSERT_TRUE(E().IdleHookInstalled);

    // The calls made during start-up are dropped, so that the Pause found below can only come from
    // the deactivation.
    audio.ClearCalls();
    platform.PushEvent({.Kind = TEventKind::Deactivate});
    Dispatch();
    EXPECT_FALSE(E().IdleHookInstalled);
    // The system's pointer is given back while another program is in front, and hidden again on
    // activation.
    EXPECT_TRUE(platform.CursorShown());
    EXPECT_FALSE(audio.CallsNamed("Pause").empty());

    // While inactive the resume message does nothing.
    platform.PostUserMessage(WM_RESUME_LOOP);
    Dispatch();
    EXPECT_FALSE(E().IdleHookInstalled);

    // An activation posts the resume message twice: once from the message
    // hook, once from the activation hook; each arrival draws a frame.
    audio.ClearCalls();
    const int32_t frames = E().FrameCount;
    platform.PushEvent({.Kind = TEventKind::Activate});
    Dispatch();
    EXPECT_TRUE(E().IdleHookInstalled);
    EXPECT_FALSE(platform.CursorShown());
    EXPECT_EQ(E().FrameCount, frames + 2);
    // Each of the two resume messages starts the sound as well as drawing a frame, so the count of
    // Start calls is two like that of the frames.
    EXPECT_EQ(audio.CallsNamed("Start").size(), 2u);
}

TEST_F(GameStartup, LostScreenIsRestoredOnActivation)
{
    StartGame();
    // The surfaces are lost before the activation arrives, so the frame afterwards must cover the
    // whole screen again and not only what changed.
    platform.LoseSurfaces();
    platform.PushEvent({.Kind = TEventKind::Activate});
    Dispatch();
    Frame();
    ASSERT_FALSE(platform.PresentedLists().empty());
    EXPECT_EQ(platform.PresentedLists().back().front(), WholeScreen);
}

TEST_F(GameStartup, FrameRateIsSampledOnceASecond)
{
    StartGame();
    Dispatch();
    // The sample is started afresh here, so that frames drawn by start-up and Dispatch do not
    // enter the count.
    E().LastFPSTick = platform.GetTickCount();
    E().FrameCount = 0;
    // 300 frames in the first second wrap the byte; 40 in the second.
    for (int i = 0; i < 300; ++i)
        Frame();
    // The step is just over a second, and the frame after it closes the sample. That frame counts
    // itself: 300 + 1 = 301, which the byte stores as 301 - 256 = 45.
    platform.AdvanceTicks(1001);
    Frame();
    EXPECT_EQ(E().FPS, static_cast<uint8_t>(301));
    EXPECT_DOUBLE_EQ(E().AvgFPS, 301 % 256);
    EXPECT_EQ(E().FPSSeconds, 1);
    // The counter began again at the last sample, so 39 frames and the closing one make 40.
    for (int i = 0; i < 39; ++i)
        Frame();
    platform.AdvanceTicks(1001);
    Frame();
    EXPECT_EQ(E().FPS, 40);
    // The average is taken over the stored bytes and not the true counts: (45 + 40) / 2 = 42.5.
    EXPECT_DOUBLE_EQ(E().AvgFPS, (301 % 256 + 40) / 2.0);
}

TEST_F(GameStartup, DebugModeShowsTheFrameRateInTheCaption)
{
    UseInstalledCopy();
    WriteFile("options.cfg", "[Options]\r\nDebugMode=746\r\n");
    E().FormCreate();
    E().FormActivate();
    E().AppActivate();
    Dispatch();
    E().LastFPSTick = platform.GetTickCount();
    E().FrameCount = 0;
    // Eleven frames and the one that closes the second give the 12 in the caption.
    for (int i = 0; i < 11; ++i)
        Frame();
    platform.AdvanceTicks(1001);
    Frame();
    EXPECT_EQ(platform.Caption(), "FPS:12");
}

TEST_F(GameStartup, FrameClampsPresentedRectanglesToTheScreen)
{
    StartGame();
    E().UpdateRects = {TRect{790, 590, 810, 610}, TRect{-5, -5, 10, 10}};
    // DrawFrame is called directly, because Frame would empty the list and leave nothing to look
    // at.
    E().DrawFrame();
    // The rectangles are cut in place to 0..800 by 0..600: the first loses 10 pixels at its right
    // and bottom, the second 5 at its left and top.
    EXPECT_EQ(E().UpdateRects[0], (TRect{790, 590, 800, 600}));
    EXPECT_EQ(E().UpdateRects[1], (TRect{0, 0, 10, 10}));
}

TEST_F(GameStartup, FrameBeforeStartComposesNothing)
{
    // StartGame is not called, so there are no surfaces to draw on. The frame is still counted,
    // but the queued rectangle stays in the list and nothing is passed on for presenting.
    E().RedrawRects = {TRect{0, 0, 10, 10}};
    E().DrawFrame();
    EXPECT_EQ(E().FrameCount, 1);
    EXPECT_TRUE(E().UpdateRects.empty());
    EXPECT_EQ(E().RedrawRects.size(), 1u);
}

TEST_F(GameStartup, FrozenGamePresentsOnlyWhatWasQueuedBefore)
{
    StartGame();
    E().Game().ScreenState = ssFrozen;
    E().UpdateRects = {WholeScreen};
    E().RedrawRects = {TRect{10, 10, 20, 20}};
    E().DrawFrame();
    // The small redraw rectangle was not added: while the game is frozen, a queued change does not
    // reach the screen by itself.
    EXPECT_EQ(E().UpdateRects, (TRects{WholeScreen}));

    E().UpdateRects.clear();
    // A pending redraw of the board is the exception in a frozen game: one frame carries it out,
    // queues the result and takes the flag back.
    E().Game().BoardRedrawPending = true;
    E().DrawFrame();
    EXPECT_FALSE(E().Game().BoardRedrawPending);
    EXPECT_FALSE(E().UpdateRects.empty());
}

TEST_F(GameStartup, SwitchingModesRebuildsTheDisplayAndEveryPicture)
{
    StartGame();
    Dispatch();
    ASSERT_FALSE(platform.IsFullScreen());
    ASSERT_FALSE(E().Rules->GamePaused);
    E().ChangewindowMode();
    EXPECT_TRUE(platform.IsFullScreen());
    // The game clock stands still over the switch.
    EXPECT_TRUE(E().Rules->GamePaused);
    EXPECT_TRUE(platform.WindowStyle().FullScreen);
    // The back buffer exists in full screen only; after the switch back it must be gone.
    EXPECT_NE(platform.BackBuffer(), nullptr);
    EXPECT_EQ(E().FullScreenMode, 1);
    // The new mode is written to the options at the switch itself, not at shutdown.
    EXPECT_NE(ReadFile("options.cfg").find("FullScreenMode=1"), std::string::npos);
    // The display's surfaces do not outlive the switch, so both kinds have to be there again: a
    // picture loaded from a file and a work surface the engine creates.
    EXPECT_NE(E().SurfEngine.Find("BigButton.png"), nullptr);
    EXPECT_NE(E().SurfEngine.Find("MemorySurface"), nullptr);

    E().ChangewindowMode();
    EXPECT_FALSE(platform.IsFullScreen());
    EXPECT_EQ(platform.BackBuffer(), nullptr);
    EXPECT_NE(E().SurfEngine.Find("BigButton.png"), nullptr);
    // A frame still presents through the window.
    E().UpdateRects = {WholeScreen};
    Frame();
    EXPECT_EQ(platform.PresentedLists().back().front(), WholeScreen);
}

TEST_F(GameStartup, SwitchToARefusedDepthEndsInSixteenBitsWithTheColourBoxUnchecked)
{
    StartGame();
    // The switch also updates the options window, so its two check boxes must be loaded before
    // ChangewindowMode is called.
    LoadInterface(Window("WOptions") + Widget("TQorCheckBox", "WOptions", "WOptions_CBFullScreen") +
                  Widget("TQorCheckBox", "WOptions", "WOptions_CB32bitColor"));
    E().BitsPerPixel = 24;
    platform.RefuseDepth(24);
    E().ChangewindowMode();
    EXPECT_TRUE(platform.IsFullScreen());
    EXPECT_EQ(platform.GetPixelFormat().BitsPerPixel, 16u);
    EXPECT_TRUE(E().WidgetChecked("WOptions_CBFullScreen"));
    // The colour box is shown in full screen only. It is unchecked here because the display ended
    // up with 16 bits.
    EXPECT_TRUE(W("WOptions_CB32bitColor").Visible);
    EXPECT_FALSE(E().WidgetChecked("WOptions_CB32bitColor"));

    E().ChangewindowMode();
    EXPECT_FALSE(E().WidgetChecked("WOptions_CBFullScreen"));
    EXPECT_FALSE(W("WOptions_CB32bitColor").Visible);
}

TEST_F(GameStartup, SwitchThatFindsNoDisplayEndsTheProgram)
{
    StartGame();
    // Refused after StartGame, so the windowed start succeeds and only the switch meets the
    // refusal.
    platform.RefuseDepth(32);
    platform.RefuseDepth(16);
    E().ChangewindowMode();
    EXPECT_TRUE(E().Terminated);
    EXPECT_TRUE(E().Closed);
}

TEST_F(GameStartup, FullScreenFramePresentsTheWholeBackBuffer)
{
    StartGame();
    Dispatch();
    E().ChangewindowMode();
    // The 10 by 10 change grows to the full 800 by 600, because in full screen the whole back
    // buffer is presented when anything changed.
    E().UpdateRects = {TRect{0, 0, 10, 10}};
    Frame();
    EXPECT_EQ(platform.PresentedLists().back(), (TRects{TRect{0, 0, 800, 600}}));
    // An unchanged frame still reaches Present (with nothing to show), whose
    // wait for the display's refresh paces the loop. (State 0 composes
    // nothing, so the title's own animation does not count as a change.)
    E().Game().ScreenState = 0;
    const size_t presented = platform.PresentedLists().size();
    Frame();
    ASSERT_EQ(platform.PresentedLists().size(), presented + 1);
    EXPECT_EQ(platform.PresentedLists().back(), TRects{});
}

TEST_F(GameStartup, MovingTheWindowFollowsTheClientArea)
{
    StartGame();
    // The move only queues an event; the engine's stored rectangle follows when Dispatch handles
    // it.
    platform.MoveWindow(120, 80);
    Dispatch();
    EXPECT_EQ(E().ClientScreenRect.Left, 120);
    EXPECT_EQ(E().ClientScreenRect.Top, 80);
}

TEST_F(GameStartup, FailureReachingTheLoopShowsABoxAndResumes)
{
    StartGame();
    Dispatch();
    // The exception is handed to the handler directly. It must show the bare message once, flip to
    // the desktop for the box and leave the loop running.
    E().AppException(QorException("broken"));
    ASSERT_EQ(platform.MessageBoxes().size(), 1u);
    EXPECT_EQ(platform.MessageBoxes()[0].Text, "broken");
    EXPECT_EQ(platform.DesktopFlips(), 1);
    EXPECT_TRUE(E().IdleHookInstalled);
}

TEST_F(GameStartup, FatalErrorClosesTheWindowAtTheNextPass)
{
    StartGame();
    E().FatalError = true;
    bool done = true;
    // FatalError by itself closes nothing: the idle pass looks at it and then closes the window.
    E().AppIdle(done);
    EXPECT_TRUE(E().Closed);
}

TEST_F(GameStartup, CloseEventEndsTheLoop)
{
    UseInstalledCopy();
    E().FormCreate();
    // The close event waits before the loop begins, and FormActivate is not called here. Run still
    // brings the game to the title and then leaves by itself.
    platform.PushEvent({.Kind = TEventKind::Close});
    E().Run();
    EXPECT_TRUE(E().Closed);
    EXPECT_EQ(E().Game().ScreenState, ssTitle);
}

TEST_F(GameStartup, FailedSecondStageIsShownAndClosesTheWindow)
{
    UseInstalledCopy();
    // The text is a tag that never ends, so the effect file can't be parsed and loading stops in
    // the second stage.
    AddToArchive({{"efMove.xml", "<NotAnEffect"}});
    E().FormCreate();
    // The exception must not leave Run. It becomes one box and two log lines and sets FatalError,
    // which closes the window.
    E().Run();
    ASSERT_EQ(platform.MessageBoxes().size(), 1u);
    const std::string told = platform.MessageBoxes()[0].Text;
    // A search backwards from position 0 can match only there, so this asks whether the text
    // starts this way. The parser's own words after the bracket are left open.
    EXPECT_EQ(told.rfind("The game's data file " + Path("temp/game.zxc") + " cannot be used: efMove.xml cannot be read (",
                         0),
              0u)
        << told;
    EXPECT_TRUE(E().FatalError);
    EXPECT_TRUE(E().Closed);
    const std::vector<std::string> log = LogTexts();
    EXPECT_TRUE(Contains(log, "Exception error in TQorGameEngine.LoadGameEffects!"));
    EXPECT_TRUE(Contains(log, told));
}

TEST_F(GameStartup, UnknownArchiveEntryIsNamed)
{
    StartGame();
    try {
        E().GetFolderFile(*E().FileFolder, "Nothing.xml");
        // Reached only if no exception came; FAIL leaves the test function at once.
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Can not find Nothing.xmlin file folder");
    }
    // The case of the name does not matter: the entry is written "Vellomir2.li" elsewhere in these
    // tests and is found here all the same.
    EXPECT_GT(E().GetFolderFile(*E().FileFolder, "vellomir2.LI").Size(), 0u);
}

TEST(FormatFloatGeneral, WritesLikeTheGeneralFormat)
{
    const struct {
        double value;
        // Precision is the number of significant digits and digits the least width of the
        // exponent. 1000 needs four digits, more than the three allowed, so it turns into 1E+003
        // with three exponent digits; 1234.5 with two becomes 1.23E+03. Trailing zeros are
        // dropped.
        int precision, digits;
        const char* text;
    } cases[] = {
        {0, 3, 6, "0"},         {12, 3, 3, "12"},         {59.94, 3, 6, "59.9"},    {255, 3, 3, "255"},
        {1000, 3, 3, "1E+003"}, {0.5, 3, 6, "0.5"},       {1234.5, 3, 2, "1.23E+03"}, {0.000001, 3, 2, "1E-06"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloatGeneral(c.value, c.precision, c.digits), c.text) << c.value;
}

namespace {

// Pixels of a surface's rectangle that are not black.
int LitPixels(TQorGameEngine& engine, const std::string& surface, const TRect& r)
{
    // Right and bottom are outside the counted area. The surface must exist, since the result of
    // Find is used without a check.
    int lit = 0;
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x)
            if (engine.SurfEngine.Find(surface)->Surface->Pixel(x, y) != 0)
                ++lit;
    return lit;
}

} // namespace

TEST_F(GameStartup, TitleFrameDrawsTheTitleWindowsTextAndButton)
{
    StartGame();
    Dispatch();
    Frame();
    // The quit button's picture and the title's text reach the screen surface.
    EXPECT_GT(LitPixels(E(), "MemorySurface", W("WTitle_BQuit").BoundsRect()), 100);
    // The limits of 100 and 50 pixels only ask that something was clearly drawn, so the test does
    // not depend on the exact shapes.
    EXPECT_GT(LitPixels(E(), "MemorySurface", W("WTitle_LTitle").BoundsRect()), 50);
    // The pointer is the normal one from the start.
    EXPECT_NE(E().CursorEffect, nullptr);
}

TEST_F(GameStartup, ClickOnTheTitleQuitButtonClosesTheWindow)
{
    StartGame();
    Dispatch();
    Frame();
    const auto& quit = W("WTitle_BQuit");
    // A point inside the button, measured from its corner on the screen, so the test still works
    // if the window is moved.
    const int32_t x = quit.AbsLeft + 20, y = quit.AbsTop + 10;
    platform.PushEvent({.Kind = TEventKind::MouseMove, .X = x, .Y = y});
    platform.PushEvent({.Kind = TEventKind::MouseDown, .Button = TMouseButton::mbLeft, .X = x, .Y = y});
    platform.PushEvent({.Kind = TEventKind::MouseUp, .Button = TMouseButton::mbLeft, .X = x, .Y = y});
    // One Dispatch handles the move, the press and the release in the order they were pushed; the
    // button needs the press and the release on it to count as a click.
    Dispatch();
    EXPECT_TRUE(E().Closed);
}

TEST_F(GameStartup, MouseMovesReachTheRulesAndBecomeTheFramesPreviousPosition)
{
    StartGame();
    Dispatch();
    Frame();
    platform.PushEvent({.Kind = TEventKind::MouseMove, .X = 100, .Y = 120});
    Dispatch();
    EXPECT_EQ(E().Rules->MouseX, 100);
    EXPECT_EQ(E().Rules->MouseY, 120);
    // Dispatch sets only the current position. The frame then copies it to the previous one, in
    // the rules and in the engine.
    Frame();
    EXPECT_EQ(E().Rules->PrevMouseX, 100);
    EXPECT_EQ(E().Rules->PrevMouseY, 120);
    EXPECT_EQ(E().PrevMouseX, 100);
    // A click elsewhere on the title does not close it.
    platform.PushEvent({.Kind = TEventKind::MouseDown, .Button = TMouseButton::mbLeft, .X = 100, .Y = 120});
    platform.PushEvent({.Kind = TEventKind::MouseUp, .Button = TMouseButton::mbLeft, .X = 100, .Y = 120});
    Dispatch();
    EXPECT_FALSE(E().Closed);
}

TEST_F(GameStartup, SaveButtonCaptionComesBackWhenItsTimeIsOver)
{
    UseInstalledCopy();
    // The button starts out with "Saved", as if a game had just been saved, so a caption of "Save"
    // later can come only from the timer.
    AddToArchive({{"Vellomir2.li", "<QorInterface>" + Window("WTitle") + Window("WGame") +
                                       Widget("TQorLabel", "WGame", "WGame_BSave", {{"Caption", "Saved"}}) +
                                       "</QorInterface>"}});
    E().FormCreate();
    E().FormActivate();
    ASSERT_TRUE(E().GameStarted);
    E().SavedCaption = "Save";
    E().SaveCaptionEnd = 5000;
    // SaveCaptionEnd is a point in time: at 4000 it lies ahead and nothing changes, at 5001 it has
    // passed. The value -1 then means that no caption is waiting to be put back.
    E().TickTimer(4000);
    EXPECT_EQ(E().GetWidgetProperty("WGame_BSave", "Caption"), "Saved");
    EXPECT_EQ(E().SaveCaptionEnd, 5000);
    E().TickTimer(5001);
    EXPECT_EQ(E().GetWidgetProperty("WGame_BSave", "Caption"), "Save");
    EXPECT_EQ(E().SaveCaptionEnd, -1);
}

TEST_F(GameStartup, DeactivationOpensTheGameMenuInPlayAndPausesTheClockOtherwise)
{
    UseInstalledCopy();
    // The archive's interface needs the WGameMenu window, because a deactivation during play opens
    // it.
    AddToArchive({{"Vellomir2.li", "<QorInterface>" + Window("WTitle") + Window("WGame") + Window("WGameMenu") +
                                       "</QorInterface>"}});
    E().FormCreate();
    E().FormActivate();
    ASSERT_TRUE(E().GameStarted);

    // On the title only the clock is paused; the screen state stays as it was.
    E().AppDeactivate();
    EXPECT_TRUE(E().Rules->GamePaused);
    EXPECT_EQ(E().Game().ScreenState, ssTitle);

    // The pause is taken back by hand, so that the check after the second deactivation shows that
    // this one set it again.
    E().Rules->GamePaused = false;
    E().AppActivate();
    E().Game().ScreenState = ssPlaying;
    E().AppDeactivate();
    EXPECT_EQ(E().Game().ScreenState, ssFrozen);
    EXPECT_TRUE(E().Rules->GamePaused);
    ASSERT_FALSE(ShownWindows().empty());
    EXPECT_EQ(ShownWindows().back(), "WGameMenu");
}

TEST_F(GameStartup, FrozenGameFrameDrawsTheScreenEffects)
{
    StartGame();
    Dispatch();
    E().Game().ScreenState = ssFrozen;
    // A black background makes each lit pixel counted below belong to a window or an effect.
    E().SurfEngine.FillSurface("Background", 0);
    // The game frozen under a small window, not under the title's full screen.
    UI().HideModalList();
    UI().ShowModal("WQuit");
    Frame();
    // A place of the screen where the shown windows leave the frame dark.
    std::optional<TPoint> dark;
    // Each candidate is the centre of a 200 by 200 square inside the 800 by 600 screen: (700, 500)
    // covers 600..800 by 400..600. The first dark one is kept, as !dark skips the rest.
    for (const TPoint p : {TPoint{400, 300}, TPoint{100, 100}, TPoint{700, 100}, TPoint{100, 500}, TPoint{700, 500}})
        if (!dark && LitPixels(E(), "MemoryBufer", TRect{p.X - 100, p.Y - 100, p.X + 100, p.Y + 100}) == 0)
            dark = p;
    ASSERT_TRUE(dark.has_value());
    // Its particles show a picture of the archive.
    E().CreateQorEffect("Test", E().FindEffectPrototype("efSparkle"), dark->X, dark->Y, -1, "BigButton.png", false,
                        nullptr, false, true, 0);
    // Time has to pass before the update, so that the effect has 100 ms in which to bring out
    // particles; the Frame afterwards draws them.
    platform.AdvanceTicks(100);
    E().UpdateScreenEffects(platform.GetTickCount());
    Frame();
    // The same square was dark before the effect, so a single lit pixel is enough to prove that it
    // was drawn.
    EXPECT_GT(LitPixels(E(), "MemoryBufer", TRect{dark->X - 100, dark->Y - 100, dark->X + 100, dark->Y + 100}), 0);
}

TEST_F(GameStartup, CursorRectCoversTheOldPointerBoxAndOneOfItsSizeAtTheMouse)
{
    StartGame();
    Dispatch();
    E().RedrawRects.clear();
    // Never drawn: only the mouse point.
    E().Rules->MouseX = 50;
    E().Rules->MouseY = 60;
    E().AddCursorRect();
    ASSERT_EQ(E().RedrawRects.size(), 1u);
    EXPECT_EQ(E().RedrawRects[0], (TRect{50, 60, 51, 61}));

    E().RedrawRects.clear();
    // The box is 30 wide and 40 high. Placed at the mouse (100, 5) it reaches 130 and 45; joined
    // with the old place that gives 10, 5, 130, 60, and one more at the right and bottom makes 131
    // and 61.
    E().PointerBox = TRect{10, 20, 40, 60};
    E().Rules->MouseX = 100;
    E().Rules->MouseY = 5;
    E().AddCursorRect();
    ASSERT_EQ(E().RedrawRects.size(), 1u);
    // The box's last column and row are inside it: the changed area takes
    // them with its right and bottom one further.
    EXPECT_EQ(E().RedrawRects[0], (TRect{10, 5, 131, 61}));
}

// The gauge's place is queued while the belt is jammed, and once more in the
// frame after, so that its pips leave the screen.
TEST_F(GameStartup, PlayingFrameQueuesTheBeltJamGaugeUntilTheFrameAfterTheJam)
{
    StartGame();
    Dispatch();
    TGame& game = E().Game();
    game.ScreenState = ssPlaying;
    game.SteckJammed = true;
    game.JamGrace = 1000;
    // The jam began 500 ms ago with a grace of 1000, so it is half over and the gauge is still
    // wanted.
    game.JamStart = static_cast<int32_t>(E().FrameTime) - 500;
    const TRect gauge{784, 500, 795, 595};
    // The list is emptied before each DrawFrame, so a gauge found afterwards was queued by that
    // frame and not left from an earlier one.
    E().RedrawRects.clear();
    E().DrawFrame();
    EXPECT_NE(std::find(E().RedrawRects.begin(), E().RedrawRects.end(), gauge), E().RedrawRects.end());

    // Completing the level ends the jam for the gauge although SteckJammed stays set. The next
    // frame queues the place a last time, and the one after it no longer does.
    E().Rules->Level.LevComplete = true;
    E().RedrawRects.clear();
    E().DrawFrame();
    EXPECT_NE(std::find(E().RedrawRects.begin(), E().RedrawRects.end(), gauge), E().RedrawRects.end())
        << "the frame after the jam";
    E().RedrawRects.clear();
    E().DrawFrame();
    EXPECT_EQ(std::find(E().RedrawRects.begin(), E().RedrawRects.end(), gauge), E().RedrawRects.end());
}

// The game started while no sound device was there (a sound server started
// later, or a headset plugged in): the sounds load all the same, and once the
// device appears the frame loop opens it within a moment and the title music
// plays; a device lost during play comes back the same way.
class InputSoundDevice : public SampleGameFixture {};

TEST_F(InputSoundDevice, ADeviceThatAppearsAfterTheStartIsOpenedAndPlays)
{
    // Absent before the start, so loading the sounds has to work without an open device.
    audio.SetOutputAbsent(true);
    StartGame();
    EXPECT_TRUE(Contains(LogTexts(), "No sound device yet: the sound starts when one appears."));
    EXPECT_FALSE(Contains(LogTexts(), "No sound device: the game plays without sound."));
    const TAudioHandle music = GetMusicHandle("sorvane.mo3", E().MusicList);
    ASSERT_NE(music, 0u) << "the sounds were not loaded without a device";
    // Frames moves the clock by 20 ms a frame, so this is a second of looking for a device that
    // isn't there, and none may be reported open.
    Frames(50);
    EXPECT_FALSE(audio.OutputOpen());

    audio.SetOutputAbsent(false);
    Frames(11); // 220 ms
    EXPECT_TRUE(audio.OutputOpen()) << "the device that appeared was not opened";
    EXPECT_EQ(audio.OutputOpenings(), 1);
    EXPECT_TRUE(Contains(LogTexts(), "Sound device opened."));
    EXPECT_TRUE(audio.IsPlaying(music));
    // IsPlaying alone would be true for a silent mix, so half a second is mixed and its loudest
    // sample must rise above 0.01.
    const std::vector<float> sound = audio.MixFor(500);
    EXPECT_GT(*std::max_element(sound.begin(), sound.end()), 0.01f) << "the title music is not heard";

    // Lost during play, back when it is there again; a healthy device is
    // left alone.
    audio.SetOutputAbsent(true);
    // Losing the device must be noticed within 220 ms, the same time allowed for opening one.
    Frames(11);
    EXPECT_FALSE(audio.OutputOpen());
    EXPECT_TRUE(Contains(LogTexts(), "Sound device lost: the sound comes back when it does."));
    audio.SetOutputAbsent(false);
    Frames(11);
    EXPECT_TRUE(audio.OutputOpen());
    // Two more seconds with a working device: the count stays at 2, one opening for each time the
    // device appeared.
    Frames(100);
    EXPECT_EQ(audio.OutputOpenings(), 2) << "the device was opened again while it played";
}
