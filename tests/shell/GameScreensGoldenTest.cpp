// The sample game's screens as a player meets them, at 32 bits per pixel on
// the headless display, against golden pictures in tests/shell/golden
// ("screen_<name>.png" with its checksum in "screen_<name>.png.fnv").
//
// They follow the sample art: after a change of a picture, a window or the
// layout, write them afresh and look at them before committing:
//   QOR_UPDATE_GOLDEN=1 build/tests/test_shell --gtest_filter='GameScreensGolden*'
#include "SampleGameFixture.h"

#include "tests/graphics/GoldenImage.h"

namespace {

class GameScreensGolden : public SampleGameFixture {
protected:
    GameScreensGolden() { Seed = 20261213; }

    void ExpectScreen(const std::string& name)
    {
        const TSurface* screen = E().SurfEngine.Find("MemorySurface");
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->Surface->GetPixelFormat().RedMask, 0xFF0000u) << "not the 32-bit screen";
        ExpectGoldenFile(CaptureSurface(*screen), std::string(QOR_TEST_DATA) + "/shell/golden/screen_" + name + ".png");
    }

    void AtTitle()
    {
        StartGame();
        Dispatch();
        Frames(10);
    }
};

} // namespace

TEST_F(GameScreensGolden, Title)
{
    AtTitle();
    ExpectScreen("title");
}

TEST_F(GameScreensGolden, NewGameWindow)
{
    AtTitle();
    Click("WTitle_BNewGame");
    Frames(5);
    ExpectScreen("newgame");
}

TEST_F(GameScreensGolden, GameInPlay)
{
    StartPlaying();
    Frames(150);
    // The first piece of the belt taken and held over the board.
    const auto& belt = E().Rules->Steck;
    ASSERT_FALSE(belt.empty());
    const TFishka& first = E().Rules->Fishkas[size_t(belt.front())];
    const int32_t x = first.x + 20, y = first.y + 20;
    platform.PushEvent({.Kind = TEventKind::MouseMove, .X = x, .Y = y});
    platform.PushEvent({.Kind = TEventKind::MouseDown, .Button = TMouseButton::mbLeft, .X = x, .Y = y});
    platform.PushEvent({.Kind = TEventKind::MouseUp, .Button = TMouseButton::mbLeft, .X = x, .Y = y});
    Dispatch();
    Frames(5);
    platform.PushEvent({.Kind = TEventKind::MouseMove, .X = 300, .Y = 380});
    Dispatch();
    Frames(20);
    ExpectScreen("play");
}

TEST_F(GameScreensGolden, BetweenLevels)
{
    StartPlaying();
    // What the OK of the completed level's window does.
    ExecMethod(&E(), "WLevelComplete_BOk_MouseUp");
    Frames(5);
    ASSERT_EQ(E().Game().ScreenState, ssBetweenLevels);
    ExpectScreen("betweenlevels");
}

TEST_F(GameScreensGolden, OptionsWindow)
{
    AtTitle();
    Click("WTitle_BOptions");
    Frames(5);
    ExpectScreen("options");
}
