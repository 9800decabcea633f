// The sample game's windows used from the keyboard alone and their name
// boxes as a player types into them: the program on the headless platform
// with the sample data, driven by key events as the real backend sends them.
#include "SampleGameFixture.h"

#include "interface/QorEdit.h"
#include "interface/QorFont.h"
#include "interface/QorGrid.h"
#include "interface/QorHint.h"

#include "tests/graphics/GoldenImage.h"

namespace {

class GameKeyboard : public SampleGameFixture {
protected:
    void Key(uint16_t key, TShiftState shift = 0)
    {
        platform.PushEvent({.Kind = TEventKind::KeyDown, .Shift = shift, .Key = key});
        Dispatch();
        Frames(2);
    }

    // One key press per UTF-16 unit, as the backend sends typed text.
    void Type(const std::string& text)
    {
        for (char16_t c : Utf8ToWide(text))
            platform.PushEvent({.Kind = TEventKind::KeyPress, .Char = c});
        Dispatch();
        Frames(2);
    }

    std::string Top() { return UI().GetTopForm() ? UI().GetTopForm()->GetName() : std::string(); }
    std::string Caption(const std::string& edit) { return WideToUtf8(W<TQorEdit>(edit).Caption); }

    // The between-level screen after level 1 with its save window open.
    void SaveWindow()
    {
        AfterLevel(1);
        Click("WBetweenLevel_BSaveGame");
        Frames(3);
        ASSERT_EQ(Top(), "WSaveGame");
    }
};

// The game's end asks only for a name: its box has the keys as the window
// opens, Tab keeps them there, and Enter enters the name as the OK button
// does, with no click at all.
TEST_F(GameKeyboard, TheGamesEndTakesTheNameFromTheKeyboardAlone)
{
    StartPlaying();
    E().Game().CurLevel = 20;
    E().Game().TotalScore = 4321;
    ExecMethod(&E(), "WLevelComplete_BOk_MouseUp");
    Frames(3);
    ASSERT_EQ(Top(), "WGameComplete");
    Type("Ann");
    Key(VK_TAB);
    Type("e");
    EXPECT_EQ(Caption("WGameComplete_EName"), "Anne");
    Key(VK_RETURN);
    EXPECT_EQ(Top(), "WHighScores");
    ASSERT_FALSE(E().HighScores.empty());
    EXPECT_EQ(E().HighScores.front().Name, "Anne");
    EXPECT_EQ(E().HighScores.front().Score, 4321);
}

// Escape closes a window as its Cancel, Close or Back button (OK where it has
// only that) does; in play it keeps its own rule: it opens the game menu, and
// closes it again.
TEST_F(GameKeyboard, EscapeClosesAWindowThroughItsCancelButton)
{
    StartGame();
    Dispatch();
    Frames(3);
    for (const char* opener : {"WTitle_BOptions", "WTitle_BLoadGame", "WTitle_BHighScores", "WTitle_BLanguage",
                               "WTitle_BNewGame"}) {
        SCOPED_TRACE(opener);
        Click(opener);
        Frames(3);
        const std::string opened = Top();
        ASSERT_NE(opened, "WTitle");
        Key(VK_ESCAPE);
        // The language window has only OK: Escape leaves it through OK.
        EXPECT_EQ(Top(), "WTitle") << opened << " stays open";
        EXPECT_EQ(E().Game().ScreenState, ssTitle);
    }

    Click("WTitle_BNewGame");
    Click("WStartGame_BPlay");
    Frames(5);
    ASSERT_EQ(Top(), "WGame");
    Click("WGame_BQuit");
    Frames(2);
    ASSERT_EQ(Top(), "WQuit");
    Key(VK_ESCAPE);
    EXPECT_EQ(Top(), "WGame");
    EXPECT_EQ(E().Game().ScreenState, ssPlaying);
    Key(VK_ESCAPE);
    EXPECT_EQ(Top(), "WGameMenu");
    Key(VK_ESCAPE);
    EXPECT_EQ(Top(), "WGame");
    EXPECT_EQ(E().Game().ScreenState, ssPlaying);
}

// The save window from the keyboard: Tab reaches the name box and the list,
// Enter saves, Escape leaves.
TEST_F(GameKeyboard, TheSaveWindowWorksFromTheKeyboard)
{
    SaveWindow();
    Key(VK_TAB);
    EXPECT_TRUE(W<TQorEdit>("WSaveGame_ESaveFile").Focused);
    Type("Keys");
    Key(VK_TAB);
    EXPECT_TRUE(W<TQorGrid>("WSaveGame_GFiles").Focused);
    Key(VK_TAB);
    EXPECT_TRUE(W<TQorEdit>("WSaveGame_ESaveFile").Focused);
    Key(VK_RETURN);
    EXPECT_TRUE(fs::exists(dir / "saves" / "Keys.sav"));
    EXPECT_EQ(Top(), "WBetweenLevel");

    Click("WBetweenLevel_BSaveGame");
    Frames(3);
    Key(VK_ESCAPE);
    EXPECT_EQ(Top(), "WBetweenLevel");
}

// A save name shows in the box exactly as it is saved: characters a file
// name cannot hold do not appear as they are typed, nor does a character
// the font cannot draw; the name runs on until the box is full.
TEST_F(GameKeyboard, TheSaveNameInTheBoxIsTheNameSaved)
{
    SaveWindow();
    Click("WSaveGame_ESaveFile");
    // Ctrl+A: the name typed replaces whatever the box offers.
    Type("\x01" "After L2 <&> 'ä' 5€/*?:|\\\".");
    EXPECT_EQ(Caption("WSaveGame_ESaveFile"), "After L2 & 'ä' 5");
    Key(VK_RETURN);
    EXPECT_TRUE(fs::exists(dir / "saves" / "After L2 & 'ä' 5.sav"));

    Click("WBetweenLevel_BSaveGame");
    Frames(3);
    Click("WSaveGame_ESaveFile");
    Type("\x01" + std::string(50, 'a'));
    EXPECT_EQ(Caption("WSaveGame_ESaveFile"), std::string(50, 'a'));
    Type(std::string(100, 'M'));
    const TQorEdit& box = W<TQorEdit>("WSaveGame_ESaveFile");
    ASSERT_NE(box.Font, nullptr);
    const int32_t room = box.Width - 2 * box.TextShiftLeft;
    const int32_t width = box.Font->TextWidth(box.Caption);
    EXPECT_LE(width, room);
    EXPECT_GT(width, room - box.Font->TextWidth(u"M")) << "the box stops before it is full";
}

// A name selected with a double click stays readable: its letters stand out
// from the box as unselected letters do.
TEST_F(GameKeyboard, ASelectedNameStaysReadable)
{
    SaveWindow();
    Click("WSaveGame_ESaveFile");
    Type("\x01Readable");
    const TRect box = W("WSaveGame_ESaveFile").BoundsRect();
    // Lit pixels inside the box: letters drawn light over its dark face.
    const auto lit = [&] {
        const TSurface* screen = E().SurfEngine.Find("MemorySurface");
        EXPECT_NE(screen, nullptr);
        const TPngImage shot = CaptureSurface(*screen);
        int count = 0;
        for (int32_t y = box.Top + 2; y < box.Bottom - 2; ++y)
            for (int32_t x = box.Left + 2; x < box.Right - 2; ++x) {
                const uint8_t* p = &shot.Rgb[(size_t(y) * size_t(shot.Width) + size_t(x)) * 3];
                count += (p[0] * 3 + p[1] * 6 + p[2]) / 10 > 150;
            }
        return count;
    };
    Frames(30); // the caret blinks off in some frames: count without it
    const int plain = lit();
    ASSERT_GT(plain, 40);
    const int32_t x = (box.Left + box.Right) / 2, y = (box.Top + box.Bottom) / 2;
    platform.PushEvent({.Kind = TEventKind::MouseDown, .Button = TMouseButton::mbLeft, .Shift = ssLeft | ssDouble,
                        .X = x, .Y = y});
    platform.PushEvent({.Kind = TEventKind::MouseUp, .Button = TMouseButton::mbLeft, .X = x, .Y = y});
    Dispatch();
    Frames(30);
    const TQorEdit& edit = W<TQorEdit>("WSaveGame_ESaveFile");
    ASSERT_EQ(edit.SelStart, 1);
    ASSERT_EQ(edit.SelEnd, 9);
    EXPECT_GT(lit(), plain / 2) << "the selected letters hardly show";
    EXPECT_NE(edit.SelectColor, edit.Color) << "nothing shows what is selected";
}

// The Save button of the game screen says where the game went: a bubble
// under it names the quick save for a few seconds, and the button's
// caption turns to OK as before.
TEST_F(GameKeyboard, TheQuickSaveSaysUnderWhichNameTheGameIsKept)
{
    StartPlaying();
    const std::string caption = Prop("WGame_BSave", "Caption");
    Click("WGame_BSave");
    Frames(2);
    EXPECT_TRUE(fs::exists(dir / "saves" / "QuickSave.sav"));
    const TQorHint& bubble = W<TQorHint>("WGame_HSaved");
    EXPECT_TRUE(bubble.Visible);
    EXPECT_NE(WideToUtf8(bubble.Caption).find("QuickSave"), std::string::npos);
    EXPECT_EQ(Prop("WGame_BSave", "Caption"), Prop("WQuit_BOk", "Caption"));
    // Near the button, inside the screen.
    const TRect button = W("WGame_BSave").BoundsRect(), b = bubble.BoundsRect();
    EXPECT_TRUE(b.Left >= 0 && b.Right <= 800 && b.Top >= button.Top && b.Top <= button.Bottom + 40);
    Frames(160);
    EXPECT_FALSE(bubble.Visible);
    EXPECT_EQ(Prop("WGame_BSave", "Caption"), caption);
}

} // namespace
