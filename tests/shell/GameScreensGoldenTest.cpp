// The sample game's screens as a player meets them, at 32 bits per pixel on
// the headless display, against golden pictures in tests/shell/golden
// ("screen_<name>.png" with its checksum in "screen_<name>.png.fnv").
//
// They follow the sample art: after a change of a picture, a window or the
// layout, write them afresh and look at them before committing:
//   QOR_UPDATE_GOLDEN=1 build/tests/test_shell --gtest_filter='GameScreensGolden*'
//
// The art is rendered from SVG by whatever librsvg and cairo the machine has,
// and another release anti-aliases edges a few levels differently; so a
// screen is compared within a small tolerance (TGoldenTolerance), which a
// missing piece, text or panel still exceeds (see the last tests).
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
        ExpectGoldenFile(CaptureSurface(*screen), GoldenPath(name), &Tolerance);
    }

    static std::string GoldenPath(const std::string& name)
    {
        return std::string(QOR_TEST_DATA) + "/shell/golden/screen_" + name + ".png";
    }

    TPngImage Screen()
    {
        const TSurface* screen = E().SurfEngine.Find("MemorySurface");
        return screen ? CaptureSurface(*screen) : TPngImage{};
    }

    // Types the text into the focused edit box, one key press per character.
    void Type(const std::string& text)
    {
        for (char c : text)
            platform.PushEvent({.Kind = TEventKind::KeyPress, .Char = static_cast<char16_t>(c)});
        Dispatch();
        Frames(3);
    }

    // Saves under the names, as the save window would write them, the
    // first written first; the lists show the times as in UTC, a day apart
    // from 2026-01-02 10:30 on.
    void SaveAs(const std::vector<std::string>& names)
    {
        setenv("TZ", "UTC", 1);
        tzset();
        fs::create_directories(dir / "saves");
        int64_t seconds = 1767349800;
        for (const std::string& name : names) {
            E().Rules->SaveGame(E().SaveFilePath(name));
            fs::last_write_time(E().SaveFilePath(name), fs::file_time_type::clock::from_sys(
                                                            std::chrono::sys_seconds(std::chrono::seconds(seconds))));
            seconds += 86400;
        }
    }

    void TearDown() override
    {
        unsetenv("TZ");
        tzset();
        SampleGameFixture::TearDown();
    }

    const TGoldenTolerance Tolerance;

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

TEST_F(GameScreensGolden, BetweenLevelsAfterTheSecondLevel)
{
    AfterLevel(2);
    ExpectScreen("betweenlevels_after2");
}

TEST_F(GameScreensGolden, LevelLostWindow)
{
    StartPlaying();
    E().Rules->StartLevel(1);
    Frames(2);
    Click("WType_BOK");
    for (int i = 0; i < 6000 && UI().GetTopForm()->GetName() != "WGameOver"; ++i)
        Frames(1);
    ASSERT_EQ(UI().GetTopForm()->GetName(), "WGameOver") << "the belt never jammed";
    Frames(5);
    ExpectScreen("levellost");
}

TEST_F(GameScreensGolden, LoadWindowWithAChosenSave)
{
    AfterLevel(1);
    SaveAs({"Morning", "Evening"});
    Click("WBetweenLevel_BMainMenu");
    Click("WExitToMainMenu_BOk");
    Frames(5);
    Click("WTitle_BLoadGame");
    Frames(3);
    const TRect grid = W("WLoadGame_GFiles").BoundsRect();
    const int32_t x = grid.Left + 60, y = grid.Top + 16;
    platform.PushEvent({.Kind = TEventKind::MouseMove, .X = x, .Y = y});
    platform.PushEvent({.Kind = TEventKind::MouseDown, .Button = TMouseButton::mbLeft, .X = x, .Y = y});
    platform.PushEvent({.Kind = TEventKind::MouseUp, .Button = TMouseButton::mbLeft, .X = x, .Y = y});
    Dispatch();
    Frames(5);
    ExpectScreen("load_chosen");
}

TEST_F(GameScreensGolden, SaveWindowWithATypedName)
{
    AfterLevel(1);
    SaveAs({"Morning"});
    Click("WBetweenLevel_BSaveGame");
    Frames(3);
    Click("WSaveGame_ESaveFile");
    // The box offers the listed save's name; a new name replaces it.
    for (int i = 0; i < 7; ++i)
        platform.PushEvent({.Kind = TEventKind::KeyDown, .Key = VK_BACK});
    Type("Evening");
    ExpectScreen("save_typed");
}

TEST_F(GameScreensGolden, OptionsWindow)
{
    AtTitle();
    Click("WTitle_BOptions");
    Frames(5);
    ExpectScreen("options");
}

// The tolerance lets edge pixels differ by a few levels, but a screen that
// lacks a piece, a text or a panel fails against its golden picture.
TEST_F(GameScreensGolden, ToleranceAcceptsAntiAliasingButNotAMissingPieceTextOrPanel)
{
    AtTitle();
    const TPngImage golden = ReadGolden(GoldenPath("title"));
    TPngImage frame = Screen();
    ASSERT_TRUE(CompareGolden(golden, frame, Tolerance).Within(Tolerance)) << "the title differs already";

    // Another renderer: every 150th pixel a few levels off.
    TPngImage antiAliased = frame;
    for (size_t i = 0; i < antiAliased.Rgb.size(); i += 450)
        antiAliased.Rgb[i] = static_cast<uint8_t>(antiAliased.Rgb[i] > 128 ? antiAliased.Rgb[i] - 5 : antiAliased.Rgb[i] + 5);
    EXPECT_TRUE(CompareGolden(golden, antiAliased, Tolerance).Within(Tolerance));

    struct TCase {
        const char* What;
        const char* Widget;
    };
    for (const TCase& c : {TCase{"a button (its panel and text)", "WTitle_BQuit"},
                           TCase{"the title's text", "WTitle_LTitle"},
                           TCase{"the link's text", "WTitle_LKestruneLink"}}) {
        W(c.Widget).SetVisible(false);
        E().RefreshBackground();
        Frames(3);
        EXPECT_FALSE(CompareGolden(golden, Screen(), Tolerance).Within(Tolerance)) << "without " << c.What;
        W(c.Widget).SetVisible(true);
        E().RefreshBackground();
        Frames(3);
    }
}

TEST_F(GameScreensGolden, ToleranceDoesNotHideAMissingBeltPiece)
{
    StartPlaying();
    Frames(150);
    const TPngImage golden = Screen();
    // The screen as it would be without the first belt piece: its place
    // painted with the belt's colour beside it.
    const auto& rules = *E().Rules;
    ASSERT_FALSE(rules.Steck.empty());
    const TFishka& piece = rules.Fishkas[size_t(rules.Steck.front())];
    TPngImage frame = golden;
    const size_t w = size_t(frame.Width);
    const size_t belt = (size_t(piece.y + 20) * w + size_t(piece.x - 3)) * 3;
    for (int32_t y = piece.y; y < piece.y + 40; ++y)
        for (int32_t x = piece.x; x < piece.x + 40 && x < frame.Width; ++x)
            for (size_t c = 0; c < 3; ++c)
                frame.Rgb[(size_t(y) * w + size_t(x)) * 3 + c] = golden.Rgb[belt + c];
    EXPECT_FALSE(CompareGolden(golden, frame, Tolerance).Within(Tolerance)) << "without a belt piece";
}
