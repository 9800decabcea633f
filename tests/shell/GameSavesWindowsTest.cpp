// The sample game's load and save windows as a player uses them with the
// mouse: a click on a listed save chooses it, shows it chosen and puts its
// name in the name box; a long list scrolls.
#include "SampleGameFixture.h"

#include "interface/QorEdit.h"
#include "interface/QorGrid.h"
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
            EXPECT_EQ(Caption(c.Edit), WideToUtf8(grid.Cells[size_t(row)].Text)) << "row " << row;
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
        EXPECT_EQ(Caption(edit), WideToUtf8(grid.Cells[2].Text));
        // Away from the list the wheel leaves it alone.
        const TRect box = W(edit).BoundsRect();
        platform.PushEvent({.Kind = TEventKind::MouseWheel, .X = box.Left + 5, .Y = box.Top + 5, .WheelDelta = 120});
        Dispatch();
        EXPECT_EQ(grid.Position, 2);
    }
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
    EXPECT_EQ(Caption("WSaveGame_ESaveFile"), WideToUtf8(grid.Cells[size_t(grid.Position)].Text));
}

} // namespace
