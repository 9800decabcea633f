/*
 * Checks a grid that turns text descriptions into columns and cells, keeps a selected row and a
 * first visible row, and can share its selection with a slider. Tests load a window with one grid,
 * add cells with SetAddCells and then send keys, clicks, wheel turns or property writes. Results
 * are read from the grid's fields, from the scripts queued in the engine and from the drawing
 * calls recorded by the graphic. Position and TopRow count data rows and leave out a header, while
 * MouseOverRow counts lines of the view. Columns must exist before cells are added, because a cell
 * takes its defaults from its column.
 */
#include "interface/QorGrid.h"

#include "InterfaceFixture.h"
#include "QueuedScripts.h"
#include "interface/QorFontEngine.h"
#include "interface/QorSlider.h"

#include <gtest/gtest.h>

namespace {

using TStrings = std::vector<std::string>;

// A 400 x 300 window at (0, 0) holding grid "G" at (10, 20), 200 wide, with
// rows of 20 pixels. The font "F" draws every character 8 pixels wide and 10
// high.
class QorGrid : public TInterfaceFixture {
protected:
    TQorFontEngine Fonts;

    // Joins the engine, the font engine and the recording graphic, and shares the batch so that
    // drawn text can be inspected character by character. The picture sizes matter to later sums:
    // the cursor is 16 high, p.png is 10 by 6.
    QorGrid()
    {
        Engine.FontEngine = &Fonts;
        Fonts.Graphic = &Graphic;
        Graphic.Batch = &Fonts.Batch;
        Graphic.PictureSizes["F.png"] = {100, 10};
        Graphic.PictureSizes["cur.png"] = {180, 16};
        Graphic.PictureSizes["p.png"] = {10, 6};
        TMemoryStream font("<Font><Name>F</Name><Height>10</Height><Picture>F.png</Picture>"
                           "<Metrics>65:0:0:0:8:0</Metrics></Font>");
        Fonts.LoadFontFromStream(font);
    }

    // The grid's properties come after its size; "Columns" is the AddColumns
    // text (one column of the whole width by default).
    void LoadGrid(TProps props, int32_t height = 100, const std::string& columns = "FontName=\"F\";")
    {
        // The sizes go in front because properties are applied in order, and the columns go last:
        // a column without a width takes it from the grid's Width and BorderWidth, which must be
        // set by then.
        props.insert(props.begin(), {{"Left", "10"}, {"Top", "20"}, {"Width", "200"}, {"Height", std::to_string(height)},
                                     {"RowsHeight", "20"}, {"Visible", "true"}});
        props.push_back({"AddColumns", columns});
        Load(Widget("TQorForm", "root", "W", {{"Width", "400"}, {"Height", "300"}}) +
             Widget("TQorGrid", "W", "G", props));
        // Throws away the calls made while loading, so that tests see just their own.
        TakeCalls();
    }

    TQorGrid& G() { return W<TQorGrid>("G"); }

    // Adds rows "r0", "r1"... of one cell each.
    void AddRows(int count, int first = 0)
    {
        std::string text;
        for (int i = first; i < first + count; ++i)
            text += "Text=\"r" + std::to_string(i) + "\";";
        G().SetAddCells(text);
    }

    void Key(uint16_t key)
    {
        G().KeyDown(key, 0);
    }

    // Empties the queue after reading it, so an expectation covers just the scripts queued since
    // the last call.
    TStrings TakeScripts()
    {
        TStrings scripts = QueuedScripts(Engine);
        Engine.ClearScripts();
        return scripts;
    }
};

std::u16string U(const char* text) { return Utf8ToWide(text); }

TEST_F(QorGrid, PublishesItsPropertiesAfterTheFocusableBase)
{
    // Inherited properties come first in the list, so the grid's own start at the size of the base
    // list. The comparison fixes their order as well as their names.
    const auto& all = TQorGrid::StaticClass().Properties();
    const size_t base = TQorFocusedObject::StaticClass().Properties().size();
    TStrings added;
    for (size_t i = base; i < all.size(); ++i)
        added.push_back(all[i].Name);
    EXPECT_EQ(added, (TStrings{"LinkedObjectName", "AddCells", "AddColumns", "Cells", "Position", "CursorPicture",
                               "NotActiveCursorAlpha", "RowsHeight", "BorderWidth", "FixedRow", "FixedFontName",
                               "FixedColor", "DivisorHeight", "RowMouseOverColor"}));
    TQorGrid fresh;
    // -1 stands for no line under the pointer, since 0 is a valid line.
    EXPECT_EQ(fresh.MouseOverRow, -1);
    EXPECT_EQ(fresh.Position, 0);
}

TEST_F(QorGrid, DescriptionEntriesEndAtSemicolonsOutsideQuotes)
{
    LoadGrid({{"BorderWidth", "5"}}, 100, "Width=\"100\";Width=\"50\"");
    // Text after the last ";" is ignored.
    ASSERT_EQ(G().ColCount, 1);
    EXPECT_EQ(G().Columns[0].Width, 100);
    // The property reads back the text as it was given, including the part that made no column.
    EXPECT_EQ(Prop("G", "AddColumns"), "Width=\"100\";Width=\"50\"");

    // An empty entry is a column of defaults: the grid's width less the border.
    G().SetAddColumns(";Color=\"255\" Alignment=\"taRight\" Layout=\"tlBottom\" PictureHAlign=\"phaCenter\" "
                      "PictureVAlign=\"pvaBottom\" TextShiftLeft=\"-2\" TextShiftTop=\"3\" PictureShiftLeft=\"4\" "
                      "PictureShiftTop=\"-5\" FontName=\"F\";");
    ASSERT_EQ(G().ColCount, 3);
    EXPECT_EQ(G().Columns[1].Width, 190);
    EXPECT_EQ(G().Columns[1].Alignment, taLeft);
    const TColumn& c = G().Columns[2];
    EXPECT_EQ(c.Width, 190);
    EXPECT_EQ(c.Color, 255u);
    EXPECT_EQ(c.Alignment, taRight);
    EXPECT_EQ(c.Layout, tlBottom);
    EXPECT_EQ(c.PictureHAlign, phaCenter);
    EXPECT_EQ(c.PictureVAlign, pvaBottom);
    EXPECT_EQ(c.TextShiftLeft, -2);
    EXPECT_EQ(c.TextShiftTop, 3);
    EXPECT_EQ(c.PictureShiftLeft, 4);
    EXPECT_EQ(c.PictureShiftTop, -5);
    EXPECT_EQ(c.FontName, "F");
    // Naming a font in a column also sets the grid's own Font.
    EXPECT_EQ(G().Font, Fonts.FindFont("F"));

    // Unknown names and values are passed over; both compare exactly.
    G().SetAddColumns("Alignment=\"center\" alignment=\"taRight\" Text=\"x\" Foo=\"1\";");
    EXPECT_EQ(G().Columns[3].Alignment, taLeft);

    // A bad number raises after the entries before it.
    try {
        // Column 4 is made from the first entry before the second one throws; the third is never
        // reached, so the count becomes 5 and not 6.
        G().SetAddColumns("Width=\"5\";Width=\"x\";Width=\"6\";");
        FAIL();
    } catch (const StandardException& e) {
        EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
    }
    EXPECT_EQ(G().ColCount, 5);
    EXPECT_THROW(G().SetAddColumns("Width=5;"), StandardException);
    // A quote that is never closed holds the rest: no entry ends.
    G().SetAddColumns("Width=\"5;");
    // A space between the closing quote and the semicolon is an error, and the failed entry adds
    // no column.
    EXPECT_THROW(G().SetAddColumns("Width=\"5\" ;"), StandardException);
    EXPECT_EQ(G().ColCount, 5);
}

TEST_F(QorGrid, NewCellsStartFromTheirColumnAndRowsCountWhenComplete)
{
    LoadGrid({}, 100, "Color=\"7\" Alignment=\"taCenter\" TextShiftLeft=\"2\";Color=\"9\" Layout=\"tlCenter\";");
    // Five cells over two columns fill two rows and start a third, which is not counted yet. The
    // semicolon inside "a;b" is part of the text.
    G().SetAddCells("Text=\"a;b\";Text=\"x\" Color=\"1\" Picture=\"p.png\";Text=\"c\";Layout=\"tlBottom\";Text=\"e\";");
    ASSERT_EQ(G().Cells.size(), 5u);
    EXPECT_EQ(G().RowCount, 2);
    EXPECT_EQ(G().Cells[0].Text, U("a;b"));
    EXPECT_EQ(G().Cells[0].Color, 7u);
    EXPECT_EQ(G().Cells[0].Alignment, taCenter);
    EXPECT_EQ(G().Cells[0].TextShiftLeft, 2);
    EXPECT_EQ(G().Cells[1].Color, 1u);
    EXPECT_EQ(G().Cells[1].Layout, tlCenter);
    EXPECT_EQ(G().Cells[1].Picture, "p.png");
    EXPECT_EQ(G().Cells[3].Layout, tlBottom);
    EXPECT_EQ(G().Cells[3].Text, u"");
    // Cell 4 opens the third row in column 0, as 4 % 2 = 0, so it takes that column's colour 7.
    EXPECT_EQ(G().Cells[4].Color, 7u);
    // The fifth cell's row counts once the next text completes it.
    G().SetAddCells("Text=\"f\";");
    EXPECT_EQ(G().RowCount, 3);
    // Cells 6 to 8 bring the total to 9, which is four full rows and one cell over.
    G().SetAddCells("Text=\"g\";Text=\"h\";Text=\"i\";");
    EXPECT_EQ(G().RowCount, 4);
    EXPECT_EQ(G().Cells.size(), 9u);
    // AddCells reads back the last text written, not everything added so far.
    EXPECT_EQ(Prop("G", "AddCells"), "Text=\"g\";Text=\"h\";Text=\"i\";");

    // A bad entry keeps the cells before it.
    EXPECT_THROW(G().SetAddCells("Text=\"j\";Color=\"red\";"), StandardException);
    EXPECT_EQ(G().Cells.size(), 10u);
    EXPECT_EQ(G().RowCount, 5);
}

TEST_F(QorGrid, CellsBeforeAnyColumnAreNotAdded)
{
    LoadGrid({}, 100, "");
    // With no columns a cell has no place in a row and nothing to take defaults from, so it is
    // dropped, but the property still keeps the text.
    G().SetAddCells("Text=\"a\";");
    EXPECT_TRUE(G().Cells.empty());
    EXPECT_EQ(G().RowCount, 0);
    EXPECT_EQ(Prop("G", "AddCells"), "Text=\"a\";");
}

TEST_F(QorGrid, CellsOverwritesTheNamedAttributesOfExistingCells)
{
    LoadGrid({}, 100, "Color=\"3\";Color=\"4\";");
    G().SetAddCells("Text=\"a\";Text=\"b\";Text=\"c\";Text=\"d\";");
    // Clears the flags left by the additions, so that Changed at the end proves that writing Cells
    // marks the grid.
    Engine.ClearChanges();
    // Entries are matched to cells by their place in the text. The empty third entry leaves cell 2
    // alone, attributes that are not named keep their values, and the fifth entry has no cell and
    // is ignored instead of adding one.
    Engine.SetProperty("G", "Cells", "Text=\"Zo\xC3\xAB\";Color=\"8\";;Text=\"x\" Picture=\"p.png\";Text=\"past the end\";");
    EXPECT_EQ(G().Cells[0].Text, u"Zo\u00EB");
    EXPECT_EQ(G().Cells[0].Color, 3u);
    EXPECT_EQ(G().Cells[1].Text, u"b");
    EXPECT_EQ(G().Cells[1].Color, 8u);
    EXPECT_EQ(G().Cells[2].Text, u"c");
    EXPECT_EQ(G().Cells[3].Text, u"x");
    EXPECT_EQ(G().Cells[3].Picture, "p.png");
    EXPECT_EQ(G().Cells.size(), 4u);
    EXPECT_EQ(Prop("G", "Cells"), "Text=\"Zo\xC3\xAB\";Color=\"8\";;Text=\"x\" Picture=\"p.png\";Text=\"past the end\";");
    EXPECT_TRUE(G().Changed);
}

TEST_F(QorGrid, SelectingARowScrollsItIntoViewAndRunsTheSelectionScript)
{
    LoadGrid({{"OnMouseDown", "ExecMethod Method=\"Pick\";"}, {"SoundMouseDown", "click"}}, 200);
    AddRows(20);
    ASSERT_EQ(G().VisibleRows(), 10);
    // Ten lines are visible, so row 12 becomes the bottom line when the view starts at 12 - 9 = 3.
    Engine.SetProperty("G", "Position", "12");
    EXPECT_EQ(G().TopRow, 3);
    EXPECT_EQ(G().Position, 12);
    EXPECT_EQ(TakeScripts(), (TStrings{"G:PlaySound ExecMethod"}));
    // Row 5 is already within rows 3 to 12, so the view stays; row 1 below lies above it and
    // becomes the new top row.
    G().SetPosition(5);
    EXPECT_EQ(G().TopRow, 3);
    G().SetPosition(1);
    EXPECT_EQ(G().TopRow, 1);
    EXPECT_EQ(G().Position, 1);
    // The same row again still runs the script.
    G().SetPosition(1);
    // The queue was emptied after the first selection, so the three are those for 5, 1 and 1
    // again.
    EXPECT_EQ(TakeScripts().size(), 3u);
    // Rows outside the data rows select the nearest one.
    G().SetPosition(50);
    EXPECT_EQ(G().Position, 19);
    EXPECT_EQ(G().TopRow, 10);
    G().SetPosition(-3);
    EXPECT_EQ(G().Position, 0);
    EXPECT_EQ(G().TopRow, 0);
}

TEST_F(QorGrid, WithoutRowHeightPositionIsIgnored)
{
    LoadGrid({{"OnMouseDown", "ExecMethod Method=\"Pick\";"}});
    AddRows(3);
    // Written straight to the field after loading, because LoadGrid sets 20. Without a row height
    // the number of visible lines cannot be worked out, so SetPosition returns before it selects
    // or queues anything.
    G().RowsHeight = 0;
    G().SetPosition(2);
    EXPECT_EQ(G().Position, 0);
    EXPECT_TRUE(QueuedScripts(Engine).empty());
}

TEST_F(QorGrid, AClickSelectsTheDataLineUnderThePointer)
{
    // Border 2, header 20 and divisor 4: data lines start at 20 + 2 + 24 = 46;
    // (100 - 4 - 24) / 20 = 3 lines.
    LoadGrid({{"BorderWidth", "2"}, {"FixedRow", "true"}, {"DivisorHeight", "4"},
              {"OnMouseDown", "ExecMethod Method=\"Pick\";"}});
    AddRows(10);
    ASSERT_EQ(G().VisibleRows(), 3);
    struct Case {
        int32_t y;
        int32_t want;
    } cases[] = {{47, 0}, {65, 0}, {66, 1}, {105, 2}, {46, 2}, {30, 2}, {106, 2}, {0, 2}};
    G().Position = 2;
    for (const Case& c : cases) {
        G().MouseDown(TMouseButton::mbLeft, ssLeft, 50, c.y);
        EXPECT_EQ(G().Position, c.want) << c.y;
        G().Position = 2;
    }
    // The line under the pointer is added to the top row: (70 - 46) / 20 = 1, and 4 + 1 = 5.
    G().TopRow = 4;
    G().MouseDown(TMouseButton::mbLeft, ssLeft, 50, 70);
    EXPECT_EQ(G().Position, 5);
    G().MouseDown(TMouseButton::mbRight, ssRight, 50, 50);
    EXPECT_EQ(G().Position, 5);
    // Without a slider the click runs no script; it takes the focus.
    EXPECT_TRUE(QueuedScripts(Engine).empty());
    EXPECT_TRUE(G().Focused);
}

TEST_F(QorGrid, MouseOverMarksTheLineUnderThePointer)
{
    // The height holds (140 - 4 - 24) / 20 = 5 data lines, from 46 to just before 146, though just
    // two rows exist. At y 145 the line is 1 + (145 - 46) / 20 = 5.
    LoadGrid({{"BorderWidth", "2"}, {"FixedRow", "true"}, {"DivisorHeight", "4"}}, 140);
    AddRows(2);
    // Lines are counted from the top border with the header as line 0; the
    // data lines are those the height holds, whether filled or not.
    struct Case {
        int32_t y;
        int32_t want;
    } cases[] = {{47, 1}, {65, 1}, {66, 2}, {145, 5}, {146, -1}, {46, -1}, {30, -1}};
    for (const Case& c : cases) {
        G().MouseMove(0, 50, c.y);
        EXPECT_EQ(G().MouseOverRow, c.want) << c.y;
        // MouseOver concerns the whole grid, so it is true over the header too, where no line is
        // marked.
        EXPECT_TRUE(G().MouseOver);
    }
    Engine.ClearChanges();
    G().MouseMove(0, 300, 50);
    EXPECT_EQ(G().MouseOverRow, -1);
    EXPECT_FALSE(G().MouseOver);
    EXPECT_TRUE(G().Changed);
    Engine.ClearChanges();
    // A second move outside alters nothing and must not mark the grid as changed.
    G().MouseMove(0, 300, 50);
    EXPECT_FALSE(G().Changed);
}

// One key press: the grid's set-up, the view and selection before it, and those expected after it.
// The row count leaves out the header.
struct KeyCase {
    bool fixed;
    int rows;
    uint16_t key;
    int32_t top, position;         // before
    int32_t wantTop, wantPosition; // after
};

class QorGridKeys : public QorGrid, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(QorGridKeys, KeysMoveTheSelectionAndScroll)
{
    const KeyCase& c = GetParam();
    // Five data lines either way: 100 / 20, or (124 - 20 - 4) / 20.
    if (c.fixed)
        LoadGrid({{"FixedRow", "true"}, {"DivisorHeight", "4"}, {"Focused", "true"}}, 124);
    else
        LoadGrid({{"Focused", "true"}}, 100);
    // The header is simply the first row of cells, so it has to be added before the data rows.
    if (c.fixed)
        G().SetAddCells("Text=\"head\";");
    AddRows(c.rows);
    // The number of visible rows is limited by the data as well as by the height: with 3 rows it
    // is 3, not 5.
    ASSERT_EQ(G().VisibleRows(), std::min(5, c.rows));
    // Set directly instead of through SetPosition, which would scroll the view and so spoil the
    // chosen starting state.
    G().TopRow = c.top;
    G().Position = c.position;
    Key(c.key);
    EXPECT_EQ(G().TopRow, c.wantTop);
    EXPECT_EQ(G().Position, c.wantPosition);
}

INSTANTIATE_TEST_SUITE_P(
    Table, QorGridKeys,
    ::testing::Values(
        // Without a header: 20 data rows, 5 lines.
        KeyCase{false, 20, VK_NEXT, 0, 0, 4, 4}, KeyCase{false, 20, VK_NEXT, 12, 13, 15, 16},
        KeyCase{false, 20, VK_NEXT, 15, 16, 15, 19}, KeyCase{false, 20, VK_PRIOR, 15, 16, 11, 12},
        KeyCase{false, 20, VK_PRIOR, 5, 7, 1, 3}, KeyCase{false, 20, VK_PRIOR, 3, 5, 0, 2},
        KeyCase{false, 20, VK_PRIOR, 0, 3, 0, 0}, KeyCase{false, 20, VK_END, 2, 3, 15, 19},
        KeyCase{false, 20, VK_HOME, 9, 12, 0, 0}, KeyCase{false, 20, VK_UP, 3, 3, 2, 2},
        KeyCase{false, 20, VK_UP, 3, 5, 3, 4}, KeyCase{false, 20, VK_UP, 0, 0, 0, 0},
        KeyCase{false, 20, VK_DOWN, 0, 4, 1, 5}, KeyCase{false, 20, VK_DOWN, 0, 2, 0, 3},
        KeyCase{false, 20, VK_DOWN, 15, 19, 15, 19}, KeyCase{false, 20, VK_RETURN, 4, 6, 4, 6},
        // Fewer rows than lines: the view never scrolls.
        KeyCase{false, 3, VK_NEXT, 0, 0, 0, 2}, KeyCase{false, 3, VK_END, 0, 0, 0, 2},
        KeyCase{false, 3, VK_DOWN, 0, 2, 0, 2},
        // No rows: the selection stays at 0.
        KeyCase{false, 0, VK_END, 0, 0, 0, 0}, KeyCase{false, 0, VK_NEXT, 0, 0, 0, 0},
        // With a header: 20 data rows under it, 5 lines.
        KeyCase{true, 20, VK_NEXT, 0, 0, 4, 4}, KeyCase{true, 20, VK_NEXT, 12, 12, 15, 15},
        KeyCase{true, 20, VK_NEXT, 15, 15, 15, 19}, KeyCase{true, 20, VK_PRIOR, 10, 12, 6, 8},
        KeyCase{true, 20, VK_PRIOR, 5, 7, 0, 2}, KeyCase{true, 20, VK_END, 0, 0, 15, 19},
        KeyCase{true, 20, VK_HOME, 15, 19, 0, 0}, KeyCase{true, 20, VK_DOWN, 15, 19, 15, 19},
        KeyCase{true, 3, VK_END, 0, 0, 0, 2}));

TEST_F(QorGrid, EveryKeyOfTheFocusedGridRunsTheSelectionScript)
{
    LoadGrid({{"OnMouseDown", "ExecMethod Method=\"Pick\";"}, {"SoundMouseDown", "click"}});
    AddRows(8);
    // Unfocused: keys and the wheel do nothing.
    Key(VK_DOWN);
    bool handled = false;
    // The empty point is (0, 0), outside the grid at (10, 20), so neither the focus nor the
    // pointer lets the wheel through.
    G().MouseWheel(0, -120, {}, handled);
    EXPECT_EQ(G().Position, 0);
    EXPECT_TRUE(QueuedScripts(Engine).empty());

    G().SetFocused(true);
    // Return does not move the selection, yet the sound and the script are queued as one item.
    Key(VK_RETURN);
    EXPECT_EQ(G().Position, 0);
    EXPECT_EQ(TakeScripts(), (TStrings{"G:PlaySound ExecMethod"}));
    // Through the engine: the focused grid of the top window gets the key,
    // the script runs after it.
    Engine.ShowModal("W");
    TakeCalls();
    // Eight rows over five lines: the end key selects row 7 with the view starting at 8 - 5 = 3.
    uint16_t key = VK_END;
    Engine.KeyDown(key, 0);
    EXPECT_EQ(G().Position, 7);
    EXPECT_EQ(G().TopRow, 3);
    EXPECT_EQ(TakeCalls(), (TStrings{"PlaySound(click)"}));
}

TEST_F(QorGrid, TheWheelStepsTheSelectionOfTheFocusedGrid)
{
    LoadGrid({{"Focused", "true"}, {"OnMouseDown", "ExecMethod Method=\"Pick\";"}});
    AddRows(7);
    bool handled = false;
    // Negative turns go down. Six steps lead from row 0 to the last row, 6, with 6 - 4 = 2 on top.
    for (int i = 0; i < 6; ++i)
        G().MouseWheel(0, -120, {}, handled);
    EXPECT_EQ(G().Position, 6);
    EXPECT_EQ(G().TopRow, 2);
    // On the last row the wheel down does nothing.
    G().MouseWheel(0, -120, {}, handled);
    EXPECT_EQ(G().Position, 6);
    EXPECT_EQ(G().TopRow, 2);
    // Puts the selection on the top line, so the next step up has to scroll as well.
    G().TopRow = 2;
    G().Position = 2;
    G().MouseWheel(0, 120, {}, handled);
    EXPECT_EQ(G().TopRow, 1);
    EXPECT_EQ(G().Position, 1);
    G().MouseWheel(0, 0, {}, handled); // a zero turn counts as up
    EXPECT_EQ(G().Position, 0);
    // Nine turns give nine scripts, 6 + 1 + 1 + 1: the turn on the last row counts too, although
    // the selection did not move.
    EXPECT_EQ(QueuedScripts(Engine).size(), 9u);
}

// The wheel over a list scrolls it without a click first; away from the
// list it leaves an unfocused list alone. The grid is at (10, 20), 200 x 100.
TEST_F(QorGrid, TheWheelStepsTheSelectionOfTheGridUnderThePointer)
{
    LoadGrid({{"OnMouseDown", "ExecMethod Method=\"Pick\";"}});
    AddRows(7);
    ASSERT_FALSE(G().Focused);
    bool handled = false;
    // One point just beyond each edge: left, right, top and bottom. The grid covers x 10 to 209
    // and y 20 to 119, so 210 and 120 are already outside, and the two corners used further down
    // are the first and last points inside.
    for (const TPoint away : {TPoint{9, 50}, TPoint{210, 50}, TPoint{100, 19}, TPoint{100, 120}})
        G().MouseWheel(0, -120, away, handled);
    EXPECT_EQ(G().Position, 0);
    EXPECT_TRUE(QueuedScripts(Engine).empty());
    for (int i = 0; i < 6; ++i)
        G().MouseWheel(0, -120, {10, 20}, handled);
    EXPECT_EQ(G().Position, 6);
    EXPECT_EQ(G().TopRow, 2);
    G().MouseWheel(0, 120, {209, 119}, handled);
    EXPECT_EQ(G().Position, 5);
    EXPECT_EQ(QueuedScripts(Engine).size(), 7u);
    // Unlike a click, turning the wheel over the grid does not take the focus.
    EXPECT_FALSE(G().Focused);
}

TEST_F(QorGrid, DrawsTheCursorBehindTheSelectedRowAndTheCellsOfTheView)
{
    LoadGrid({{"BorderWidth", "2"}, {"CursorPicture", "cur.png"}, {"NotActiveCursorAlpha", "60"},
              {"PictureAlpha", "200"}},
             100,
             "Width=\"100\" FontName=\"F\" TextShiftLeft=\"3\" Color=\"17\";"
             "Width=\"80\" Alignment=\"taRight\" Layout=\"tlCenter\" Color=\"18\";");
    // Two columns make three rows here: AB and C, then D and a cell with a picture but no text,
    // then E and an empty cell that draws nothing. The second column starts at 12 + 100 = 112, so
    // the picture is at x 112 + 80 - 10 = 182 and y 42 + (20 - 6) / 2 = 49.
    G().SetAddCells("Text=\"AB\";Text=\"C\";Text=\"D\" Alignment=\"taCenter\" Layout=\"tlBottom\";"
                    "Picture=\"p.png\" PictureHAlign=\"phaRight\" PictureVAlign=\"pvaCenter\";");
    G().SetAddCells("Text=\"E\" Alignment=\"taJustify\" TextShiftTop=\"1\";;");
    G().SetPosition(1);
    TakeCalls();
    G().Draw();
    // Unfocused: the cursor tinted, at y 20 + 2 + 20 + (20 - 16) / 2.
    EXPECT_EQ(Graphic.Calls, (TStrings{"DrawColoredAlpha(cur.png,,12,44,0,60)", "ExtDraw(F.png,2)",
                                       "ExtDraw(F.png,1)", "ExtDraw(F.png,1)",
                                       "Draw(p.png,,bmNormal,182,49,200,whole)", "ExtDraw(F.png,1)"}));
    struct Where {
        int32_t x, y;
        TColor color;
    } want[] = {
        {15, 22, 17},  // left, top, shifted by 3
        {184, 27, 18}, // 12 + 100 + 80 - 8, centred: 22 + (20 - 10) / 2
        {61, 52, 17},  // 12 + 3 + (100 - 8) / 2, bottom: 42 + 20 - 10
        {12, 63, 17},  // justified: no shift across
    };
    ASSERT_EQ(Graphic.Batches.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Graphic.Batches[i][0].X, want[i].x) << i;
        EXPECT_EQ(Graphic.Batches[i][0].Y, want[i].y) << i;
        EXPECT_EQ(Graphic.Batches[i][0].Color, want[i].color) << i;
        // The grid's PictureAlpha of 200 applies to pictures, not to text.
        EXPECT_EQ(Graphic.Batches[i][0].Alpha, 255) << i;
    }

    // Focused: the cursor drawn plainly; the row under the pointer in its
    // colour; the view scrolled by one row.
    G().SetFocused(true);
    G().RowMouseOverColor = 99;
    // This is the first line of the view, not row 0. With the top row at 1, it is the row of D
    // that gets colour 99.
    G().MouseOverRow = 0;
    G().TopRow = 1;
    TakeCalls();
    Graphic.Batches.clear();
    G().Draw();
    EXPECT_EQ(Graphic.Calls.front(), "Draw(cur.png,,bmNormal,12,24,200,whole)");
    ASSERT_EQ(Graphic.Batches.size(), 2u);
    // Scrolling by one row lifts the text by 20: D from 52 to 32 and E from 63 to 43. The cursor
    // moves from 44 to 24 in the same way.
    EXPECT_EQ(Graphic.Batches[0][0].Y, 32);
    EXPECT_EQ(Graphic.Batches[0][0].Color, 99u);
    EXPECT_EQ(Graphic.Batches[1][0].Y, 43);
    EXPECT_EQ(Graphic.Batches[1][0].Color, 17u);
}

TEST_F(QorGrid, HomeUnderAHeaderSelectsTheFirstDataRowBelowTheDivisor)
{
    LoadGrid({{"FixedRow", "true"}, {"DivisorHeight", "4"}, {"FixedColor", "5"}, {"CursorPicture", "cur.png"},
              {"Focused", "true"}, {"RowMouseOverColor", "99"}},
             124);
    G().SetAddCells("Text=\"Name\";");
    AddRows(9);
    G().SetPosition(7);
    Key(VK_HOME);
    EXPECT_EQ(G().Position, 0);
    EXPECT_EQ(G().TopRow, 0);
    // Row 0 is the first row under the header, so the text is "r0" and not "Name".
    EXPECT_EQ(G().GetSelectedText(), "r0");
    G().MouseOverRow = 0;
    TakeCalls();
    Graphic.Batches.clear();
    G().Draw();
    // Cursor: 20 + 0 + (20 - 16) / 2 + 4 + 20.
    EXPECT_EQ(Graphic.Calls.front(), "Draw(cur.png,,bmNormal,10,46,255,whole)");
    // One header and five data lines, (124 - 20 - 4) / 20; the other four of the nine rows are
    // below the view.
    ASSERT_EQ(Graphic.Batches.size(), 6u);
    EXPECT_EQ(Graphic.Batches[0][0].Y, 20); // the header, in its own colour
    EXPECT_EQ(Graphic.Batches[0][0].Color, 5u);
    EXPECT_EQ(Graphic.Batches[1][0].Y, 44); // data row 0: 20 + 20 + 4
    EXPECT_EQ(Graphic.Batches[1][0].Color, 0u);
}

TEST_F(QorGrid, ClearRowsKeepsOnlyTheHeader)
{
    LoadGrid({{"FixedRow", "true"}}, 124, "FontName=\"F\";Width=\"50\";");
    G().SetAddCells("Text=\"Rank\";Text=\"Name\";Text=\"1\";Text=\"Ann\";Text=\"2\";Text=\"Bo\";");
    G().SetPosition(1);
    // The selected text is the first cell of the row. Position 1 is the second data row, whose
    // cells are "2" and "Bo".
    EXPECT_EQ(G().GetSelectedText(), "2");
    G().ClearRows();
    EXPECT_EQ(G().Cells.size(), 2u);
    EXPECT_EQ(G().RowCount, 1);
    EXPECT_EQ(G().Position, 0);
    EXPECT_EQ(G().TopRow, 0);
    EXPECT_EQ(G().GetSelectedText(), "");

    // With the header switched off, the row that was kept becomes a data row, so the next
    // ClearRows removes it too.
    G().SetFixedRow(false);
    G().ClearRows();
    EXPECT_TRUE(G().Cells.empty());
    EXPECT_EQ(G().RowCount, 0);
    EXPECT_EQ(G().GetSelectedText(), "");
    // With no rows left there is no nearest row, and the selection rests at 0.
    G().SetPosition(3);
    EXPECT_EQ(G().Position, 0);
    // Drawing an empty grid draws only its picture.
    TakeCalls();
    G().Draw();
    EXPECT_TRUE(Graphic.Calls.empty());
}

TEST_F(QorGrid, SwitchingTheHeaderOnMovesTheSelectionUpOnce)
{
    LoadGrid({});
    AddRows(6);
    G().SetPosition(3);
    // Row 0 becomes the header, so the selected row keeps its text but is now data row 2. Setting
    // the same value again must not shift it once more, and switching the header off leaves the
    // number as it is.
    G().SetFixedRow(true);
    EXPECT_EQ(G().Position, 2);
    G().SetFixedRow(true);
    EXPECT_EQ(G().Position, 2);
    G().SetFixedRow(false);
    EXPECT_EQ(G().Position, 2);
}

TEST_F(QorGrid, AGridShorterThanOneLineKeepsItsSelectionInTheRows)
{
    // The header takes 20 of the 30 pixels, and the 10 that remain hold no full line. Paging and
    // scrolling count with a view of zero lines here, which must not push the selection or the top
    // row out of range.
    LoadGrid({{"Focused", "true"}, {"CursorPicture", "cur.png"}, {"FixedRow", "true"}}, 30);
    G().SetAddCells("Text=\"head\";");
    AddRows(4);
    ASSERT_EQ(G().VisibleRows(), 0);
    for (uint16_t key : {VK_NEXT, VK_END, VK_DOWN, VK_PRIOR, VK_UP, VK_HOME}) {
        Key(key);
        EXPECT_GE(G().Position, 0) << key;
        EXPECT_LE(G().Position, 3) << key;
        EXPECT_GE(G().TopRow, 0) << key;
    }
    G().SetPosition(3);
    EXPECT_EQ(G().Position, 3);
    // The point is below the header, in the space too small for a line, so the click selects
    // nothing.
    G().MouseDown(TMouseButton::mbLeft, ssLeft, 50, 45);
    EXPECT_EQ(G().Position, 3);
    EXPECT_EQ(G().GetSelectedText(), "r3");
    // Only the header is drawn.
    Graphic.Batches.clear();
    G().Draw();
    EXPECT_EQ(Graphic.Batches.size(), 1u);
}

TEST_F(QorGrid, PictureNamesAreThePictureAndTheCursor)
{
    LoadGrid({{"Picture", "back.png"}, {"CursorPicture", "cur.png"}});
    EXPECT_EQ(G().GetPictureNames(), "back.png\r\ncur.png");
    // Without a picture the list starts with the cursor, with no empty name before it.
    G().Picture = "";
    EXPECT_EQ(G().GetPictureNames(), "cur.png");
}

// ---------------------------------------------------------------------------
// A grid and its slider.

class QorGridSlider : public QorGrid {
protected:
    // Just one side names the other. The slider is loaded before the grid, so when the slider does
    // the naming, its grid does not exist yet and the link has to be made later.
    void LoadLinked(const std::string& linkFrom)
    {
        TProps grid = {{"OnMouseDown", "ExecMethod Method=\"Pick\";"}, {"FixedRow", "true"}};
        TProps slider = {{"Width", "20"}, {"Height", "100"}, {"OnChange", "PlaySound Sound=\"s\";"}};
        (linkFrom == "grid" ? grid : slider).push_back({"LinkedObjectName", linkFrom == "grid" ? "S" : "G"});
        grid.insert(grid.begin(), {{"Left", "10"}, {"Top", "20"}, {"Width", "200"}, {"Height", "124"},
                                   {"RowsHeight", "20"}, {"Visible", "true"}, {"AddColumns", "FontName=\"F\";"}});
        Load(Widget("TQorForm", "root", "W", {{"Width", "400"}, {"Height", "300"}}) +
             Widget("TQorSlider", "W", "S", slider) + Widget("TQorGrid", "W", "G", grid));
        // The rows are added after the link exists, so the slider's range has to follow them. The
        // height of 124 less the header leaves five full lines.
        G().SetAddCells("Text=\"head\";");
        AddRows(12);
        Engine.ClearScripts();
    }
    TQorSlider& S() { return W<TQorSlider>("S"); }
};

TEST_F(QorGridSlider, EitherSideLinksBoth)
{
    for (const char* side : {"grid", "slider"}) {
        Engine.Clear();
        LoadLinked(side);
        EXPECT_EQ(G().LinkedSlider, &S()) << side;
        EXPECT_EQ(S().LinkedGrid, &G()) << side;
        // The slider's range follows the rows added: 12 data rows under the header.
        EXPECT_EQ(S().Max, 11) << side;
        // A Max written to a linked slider is the grid's last row all the same.
        S().SetMax(40);
        EXPECT_EQ(S().Max, 11);
    }
    EXPECT_EQ(Prop("G", "LinkedObjectName"), "S");
    // The header row turns into a data row: 13 rows, so the last one is 12.
    G().SetFixedRow(false);
    EXPECT_EQ(S().Max, 12);
}

TEST_F(QorGridSlider, MovingTheSliderSelectsInTheGrid)
{
    LoadLinked("slider");
    // Row 9 has to be the bottom one of five lines, so the view starts at 9 - 4 = 5. The slider's
    // own script is queued before the grid's.
    S().SetPosition(9);
    EXPECT_EQ(G().Position, 9);
    EXPECT_EQ(G().TopRow, 5);
    EXPECT_EQ(TakeScripts(), (TStrings{"S:PlaySound", "G:ExecMethod"}));
    // The same value again: no OnChange, but the grid is told.
    S().SetPosition(9);
    EXPECT_EQ(TakeScripts(), (TStrings{"G:ExecMethod"}));
}

TEST_F(QorGridSlider, SelectingInTheGridMovesTheSlider)
{
    LoadLinked("grid");
    // A click on data line 2: y in 20 + 20 + 40 .. 20 + 20 + 60.
    G().MouseDown(TMouseButton::mbLeft, ssLeft, 50, 85);
    EXPECT_EQ(G().Position, 2);
    EXPECT_EQ(S().Position, 2);
    EXPECT_EQ(TakeScripts(), (TStrings{"S:PlaySound", "G:ExecMethod"}));
    // Keys and the wheel of the focused grid: the selection script runs, and
    // once more through the slider.
    Key(VK_END);
    EXPECT_EQ(S().Position, 11);
    EXPECT_EQ(TakeScripts(), (TStrings{"G:ExecMethod", "S:PlaySound", "G:ExecMethod"}));
    // Clearing moves the slider back to 0 without running the scripts of either side.
    G().ClearRows();
    EXPECT_EQ(S().Position, 0);
    EXPECT_TRUE(QueuedScripts(Engine).empty());
    // The slider still allows 11 rows; the grid has none left to select.
    S().SetPosition(8);
    EXPECT_EQ(G().Position, 0);
    EXPECT_EQ(G().GetSelectedText(), "");
}

TEST_F(QorGridSlider, DeletingOneSideUnlinksTheOther)
{
    LoadLinked("grid");
    // The slider must drop its pointer to the deleted grid, since both calls below would otherwise
    // use it.
    Engine.DeleteObjectByName("G");
    EXPECT_EQ(S().LinkedGrid, nullptr);
    S().SetPosition(3);
    // With no grid to dictate the range, the slider keeps the Max it is given.
    S().SetMax(2);
    EXPECT_EQ(S().Max, 2);

    Engine.Clear();
    LoadLinked("grid");
    Engine.DeleteObjectByName("S");
    EXPECT_EQ(G().LinkedSlider, nullptr);
    Key(VK_DOWN);
    // ClearRows resets a linked slider, so it has to manage without one after the slider is
    // deleted.
    G().ClearRows();
}

} // namespace
