// The sample game's load and save windows as a player uses them with the
// mouse: a click on a listed save chooses it, shows it chosen and puts its
// name in the name box; a long list scrolls.
#include "SampleGameFixture.h"

#include "interface/QorEdit.h"
#include "interface/QorGrid.h"
#include "interface/QorHint.h"
#include "interface/QorSlider.h"

namespace {

class GameSavesWindows : public SampleGameFixture {
protected:
    // The between-level screen after level 1, with saves of these names.
    void BetweenLevelsWithSaves(const std::vector<std::string>& names)
    {
        AfterLevel(1);
        fs::create_directories(dir / "saves");
        for (const std::string& name : names)
            E().Rules->SaveGame(E().SaveFilePath(name));
    }

    // From the between-level screen: the save window; from the save window:
    // the title's load window.
    void OpenSavesWindow(bool save)
    {
        if (save) {
            Click("WBetweenLevel_BSaveGame");
        } else {
            Click("WSaveGame_BCancel");
            Click("WBetweenLevel_BMainMenu");
            Click("WExitToMainMenu_BOk");
            Frames(5);
            Click("WTitle_BLoadGame");
        }
        Frames(3);
    }

    // A left click at the point through the event queue, with the button
    // held in the shift state as the real backend reports it, then a few frames.
    void ClickAt(int32_t x, int32_t y)
    {
        platform.PushEvent({.Kind = TEventKind::MouseMove, .X = x, .Y = y});
        platform.PushEvent(
            {.Kind = TEventKind::MouseDown, .Button = TMouseButton::mbLeft, .Shift = ssLeft, .X = x, .Y = y});
        platform.PushEvent({.Kind = TEventKind::MouseUp, .Button = TMouseButton::mbLeft, .X = x, .Y = y});
        Dispatch();
        Frames(3);
    }

    // The middle of the listed row (0 the first shown) of the grid.
    TPoint Row(const std::string& grid, int row)
    {
        const auto& g = W<TQorGrid>(grid);
        const TRect r = g.BoundsRect();
        return {r.Left + 60, r.Top + g.BorderWidth + row * g.RowsHeight + g.RowsHeight / 2};
    }

    std::string Caption(const std::string& edit) { return VarToStr(UI().GetProperty(edit, "Caption")); }

    // What a player sees of the chosen row: the grid draws a cursor over it.
    bool DrawsACursor(const std::string& grid)
    {
        const auto& g = W<TQorGrid>(grid);
        int32_t w = 0, h = 0;
        E().GetPictureSize(w, h, g.CursorPicture);
        return !g.CursorPicture.empty() && w > 0 && h > 0 && g.NotActiveCursorAlpha > 0;
    }
};

TEST_F(GameSavesWindows, AClickOnAListedSaveChoosesItInBothWindows)
{
    BetweenLevelsWithSaves({"Alpha", "Beta", "Gamma"});
    struct TCase {
        const char* Window;
        const char* Grid;
        const char* Edit;
    };
    for (const TCase& c : {TCase{"save", "WSaveGame_GFiles", "WSaveGame_ESaveFile"},
                           TCase{"load", "WLoadGame_GFiles", "WLoadGame_ELoadFile"}}) {
        SCOPED_TRACE(c.Window);
        OpenSavesWindow(std::string(c.Window) == "save");
        const auto& grid = W<TQorGrid>(c.Grid);
        ASSERT_EQ(grid.DataRowCount(), 3);
        const std::string first = Caption(c.Edit);
        for (int row : {2, 1, 0}) {
            const TPoint at = Row(c.Grid, row);
            ClickAt(at.X, at.Y);
            EXPECT_EQ(grid.Position, row);
            EXPECT_EQ(Caption(c.Edit), WideToUtf8(grid.Cells[size_t(row * grid.ColCount)].Text)) << "row " << row;
        }
        EXPECT_EQ(Caption(c.Edit), first);
        EXPECT_TRUE(DrawsACursor(c.Grid)) << "the chosen row does not show";
    }
}

// The wheel over a list moves through it with no click on the list first,
// in both windows; the chosen save's name goes into the name box.
TEST_F(GameSavesWindows, TheWheelOverAListMovesThroughItWithoutAClick)
{
    BetweenLevelsWithSaves({"Alpha", "Beta", "Gamma"});
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "load");
        OpenSavesWindow(save);
        const std::string gridName = save ? "WSaveGame_GFiles" : "WLoadGame_GFiles";
        const std::string edit = save ? "WSaveGame_ESaveFile" : "WLoadGame_ELoadFile";
        const auto& grid = W<TQorGrid>(gridName);
        ASSERT_FALSE(grid.Focused);
        const TPoint at = Row(gridName, 1);
        platform.PushEvent({.Kind = TEventKind::MouseMove, .X = at.X, .Y = at.Y});
        for (int i = 0; i < 2; ++i)
            platform.PushEvent({.Kind = TEventKind::MouseWheel, .X = at.X, .Y = at.Y, .WheelDelta = -120});
        Dispatch();
        Frames(2);
        EXPECT_EQ(grid.Position, 2);
        EXPECT_EQ(Caption(edit), WideToUtf8(grid.Cells[size_t(2 * grid.ColCount)].Text));
        // Away from the list the wheel leaves it alone.
        const TRect box = W(edit).BoundsRect();
        platform.PushEvent({.Kind = TEventKind::MouseWheel, .X = box.Left + 5, .Y = box.Top + 5, .WheelDelta = 120});
        Dispatch();
        EXPECT_EQ(grid.Position, 2);
    }
}

// The lists show the newest save first, each with the level it goes on with
// and when it was written; a file that is no save still shows, without a
// level.
TEST_F(GameSavesWindows, TheListsShowTheNewestSaveFirstWithItsLevelAndTime)
{
    setenv("TZ", "UTC", 1);
    tzset();
    BetweenLevelsWithSaves({"Alpha", "Beta"});
    WriteFile("saves/Broken.sav", "not a saved game");
    const auto at = [](int64_t seconds) {
        return fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds)));
    };
    fs::last_write_time(dir / "saves" / "Alpha.sav", at(1767349800)); // 2026-01-02 10:30
    fs::last_write_time(dir / "saves" / "Beta.sav", at(1772623800));  // 2026-03-04 11:30
    fs::last_write_time(dir / "saves" / "Broken.sav", at(1764547200)); // 2025-12-01 00:00
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "load");
        OpenSavesWindow(save);
        const auto& grid = W<TQorGrid>(save ? "WSaveGame_GFiles" : "WLoadGame_GFiles");
        ASSERT_EQ(grid.ColCount, 3);
        std::vector<std::string> texts;
        for (const TCell& cell : grid.Cells)
            texts.push_back(WideToUtf8(cell.Text));
        // Saved in level 1.
        EXPECT_EQ(texts, (std::vector<std::string>{"Beta", "Level 1", "2026-03-04 11:30", "Alpha", "Level 1",
                                                   "2026-01-02 10:30", "Broken", "", "2025-12-01 00:00"}));
        EXPECT_EQ(Caption(save ? "WSaveGame_ESaveFile" : "WLoadGame_ELoadFile"), "Beta");
    }
    unsetenv("TZ");
    tzset();
}

// In German the game's own saves are listed, offered and named by the quick
// save's bubble in German, and load as before from their files.
TEST_F(GameSavesWindows, TheGamesOwnSavesAreNamedInThePlayersLanguage)
{
    UseSampleLanguages();
    StartGame();
    Dispatch();
    Frame();
    Click("WTitle_BLanguage");
    Click("WLanguage_RBDEU");
    Click("WLanguage_BOk");
    ASSERT_EQ(E().CurrentLanguage, "DEU");
    Click("WTitle_BNewGame");
    Click("WStartGame_BPlay");
    Frames(5);
    Click("WGame_BSave");
    Frames(2);
    EXPECT_NE(WideToUtf8(W<TQorHint>("WGame_HSaved").Caption).find("Schnellsicherung"), std::string::npos);
    ASSERT_TRUE(fs::exists(dir / "saves" / "QuickSave.sav"));
    Click("WGame_BMenu");
    Click("WGameMenu_BExitToMainMenu");
    Click("WExitToMainMenu_BOk");
    Frames(5);
    Click("WTitle_BLoadGame");
    Frames(3);
    const auto& grid = W<TQorGrid>("WLoadGame_GFiles");
    ASSERT_EQ(grid.DataRowCount(), 1);
    EXPECT_EQ(WideToUtf8(grid.Cells[0].Text), "Schnellsicherung");
    EXPECT_EQ(WideToUtf8(grid.Cells[1].Text), "\u00dcbung"); // the tutorial
    EXPECT_EQ(Caption("WLoadGame_ELoadFile"), "Schnellsicherung");
    Click("WLoadGame_BLoad");
    Frames(3);
    EXPECT_EQ(E().Game().ScreenState, ssPlaying);
    EXPECT_EQ(UI().GetTopForm()->GetName(), "WGame");
}

TEST_F(GameSavesWindows, ALongListScrollsToItsLastSave)
{
    std::vector<std::string> names;
    for (int i = 0; i < 14; ++i)
        names.push_back("Save " + std::to_string(10 + i));
    BetweenLevelsWithSaves(names);
    Click("WBetweenLevel_BSaveGame");
    Frames(3);
    const auto& grid = W<TQorGrid>("WSaveGame_GFiles");
    ASSERT_EQ(grid.DataRowCount(), 14);
    ASSERT_NE(grid.LinkedSlider, nullptr) << "no scroll bar beside the list";
    const TQorSlider& slider = *grid.LinkedSlider;
    EXPECT_TRUE(slider.Visible);
    EXPECT_EQ(slider.Max, 13);
    // The slider lies inside the window, beside the names, not over them.
    const TRect s = slider.BoundsRect(), g = grid.BoundsRect(), w = W("WSaveGame").BoundsRect();
    EXPECT_TRUE(w.Left <= s.Left && s.Right <= w.Right && w.Top <= s.Top && s.Bottom <= w.Bottom);
    EXPECT_LE(g.Left + grid.BorderWidth + grid.Columns[0].Width, s.Left);

    // A click at the bottom of the track steps down the list.
    ClickAt((s.Left + s.Right) / 2, s.Bottom - 2);

    EXPECT_GT(grid.Position, 0);
    EXPECT_EQ(Caption("WSaveGame_ESaveFile"), WideToUtf8(grid.Cells[size_t(grid.Position * grid.ColCount)].Text));
}

} // namespace

namespace {

// The saves windows with the keyboard and the wheel as a person uses them.
class InputSavesWindows : public GameSavesWindows {
protected:
    void TypeText(const std::string& utf8)
    {
        platform.Input().Text(utf8);
        Dispatch();
        Frames(1);
    }
    void WheelOver(const TPoint& at, int notches)
    {
        platform.PushEvent({.Kind = TEventKind::MouseMove, .X = at.X, .Y = at.Y});
        for (int i = 0; i < notches; ++i)
            platform.PushEvent({.Kind = TEventKind::MouseWheel, .X = at.X, .Y = at.Y, .WheelDelta = -120});
        Dispatch();
        Frames(2);
    }
    void ClearEdit(const std::string& edit)
    {
        UI().SetProperty(edit, "Caption", "");
        const TRect box = W(edit).BoundsRect();
        ClickAt(box.Left + 10, box.Top + 5);
    }
};

} // namespace

// A name typed into the box stays while the wheel turns over the list; a
// click on a row then still chooses that save.
TEST_F(InputSavesWindows, TheWheelOverTheListKeepsATypedName)
{
    BetweenLevelsWithSaves({"Alpha", "Beta", "Gamma"});
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "load");
        OpenSavesWindow(save);
        const std::string gridName = save ? "WSaveGame_GFiles" : "WLoadGame_GFiles";
        const std::string edit = save ? "WSaveGame_ESaveFile" : "WLoadGame_ELoadFile";
        const auto& grid = W<TQorGrid>(gridName);
        ClearEdit(edit);
        TypeText("Mein Spiel");
        ASSERT_EQ(Caption(edit), "Mein Spiel");
        WheelOver(Row(gridName, 1), 2);
        EXPECT_EQ(Caption(edit), "Mein Spiel");
        const TPoint at = Row(gridName, 2);
        ClickAt(at.X, at.Y);
        EXPECT_EQ(grid.Position, 2);
        EXPECT_EQ(Caption(edit), WideToUtf8(grid.Cells[size_t(2 * grid.ColCount)].Text));
    }
}

// A character no save name holds, typed into the name box, is refused with
// a sign: the error sound and the bubble that names those characters.
TEST_F(InputSavesWindows, ACharacterASaveNameCannotHoldIsRefusedWithASign)
{
    BetweenLevelsWithSaves({"Alpha"});
    OpenSavesWindow(true);
    ClearEdit("WSaveGame_ESaveFile");
    TypeText("Ab");
    const auto& hint = W<TQorHint>("WSaveGame_HName");
    EXPECT_FALSE(hint.Visible);
    size_t sounds = audio.CallsNamed("SamplePlay").size();
    TypeText("c");
    EXPECT_EQ(audio.CallsNamed("SamplePlay").size(), sounds) << "a taken character sounds";
    TypeText("<");
    EXPECT_EQ(Caption("WSaveGame_ESaveFile"), "Abc");
    EXPECT_TRUE(hint.Visible) << "no bubble says why the character is not taken";
    EXPECT_EQ(audio.CallsNamed("SamplePlay").size(), sounds + 1) << "no sound for the refused character";
    EXPECT_NE(WideToUtf8(hint.Caption).find("< >"), std::string::npos) << WideToUtf8(hint.Caption);
}

// A save whose file name is not valid UTF-8 is listed and loads.
TEST_F(InputSavesWindows, ASaveNamedInBytesThatAreNoUtf8Loads)
{
    BetweenLevelsWithSaves({});
    const std::string name = "Spiel\xe4\xfc";
    E().Rules->SaveGame(E().SaveFilePath(name));
    OpenSavesWindow(true);
    OpenSavesWindow(false);
    const auto& grid = W<TQorGrid>("WLoadGame_GFiles");
    int row = -1;
    for (int r = 0; r < grid.DataRowCount(); ++r)
        if (grid.Cells[size_t(r * grid.ColCount)].Text.rfind(u"Spiel", 0) == 0)
            row = r;
    ASSERT_NE(row, -1) << "not listed";
    const TPoint at = Row("WLoadGame_GFiles", row);
    ClickAt(at.X, at.Y);
    const size_t boxes = platform.MessageBoxes().size();
    Click("WLoadGame_BLoad");
    Frames(3);
    EXPECT_EQ(platform.MessageBoxes().size(), boxes)
        << platform.MessageBoxes().back().Text;
    EXPECT_NE(E().Game().ScreenState, ssTitle);
}
