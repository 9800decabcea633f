/*
 * Keeps a scrollable table of cells in one flat, row-by-row vector, fills it from description
 * texts and draws it. Columns have to be added before cells, because a new cell copies its
 * column's settings. With FixedRow on, cell row 0 is a header that does not scroll: Position and
 * TopRow count data rows, while RowCount includes the header. Keys and the wheel change Position
 * and TopRow, pull both back into range, run the selection script and then pass Position on to the
 * linked slider.
 */
#include "interface/QorGrid.h"

#include "foundation/NumText.h"
#include "foundation/QorParser.h"
#include "interface/QorFontEngine.h"
#include "interface/QorInterfaceEngine.h"
#include "interface/QorSlider.h"

#include <algorithm>
#include <limits>

// Sums of widget coordinates, which come from files, wrap instead of
// overflowing.
static int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// ---------------------------------------------------------------------------
// Description texts.

// Calls apply with the "Cell" element of each entry of a description text.
template <class F> static void ForEachEntry(const std::string& text, F apply)
{
    // An empty entry still becomes an element without attributes and so counts as one cell or
    // column. The element belongs to holder, which is gone after each round, so apply must not
    // keep pointers into it.
    for (const std::string& entry : SplitQuotedEntries(text)) {
        TQorXMLTag holder;
        apply(*holder.AddTagByString(entry.empty() ? std::string("Cell") : "Cell " + entry));
    }
}

static int32_t IntValue(const std::string& text)
{
    int64_t value = 0;
    if (!TryTextToIntStrict(text, value) || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        throw StandardException("'" + text + "' is not a valid integer value");
    return static_cast<int32_t>(value);
}

// The value named exactly by text; an unknown name leaves field as it was.
template <class E> static void SetEnumValue(E& field, const std::string& text)
{
    // The null pointer only carries the type E, which picks the matching QorEnumTypeOf. The index
    // of the matching name becomes the enum value.
    const TQorEnumType& type = QorEnumTypeOf(static_cast<E*>(nullptr));
    for (int i = 0; i < type.Count(); ++i)
        if (type.ValueName(i) == text) {
            field = static_cast<E>(i);
            return;
        }
}

// The attributes that columns and cells share; false for any other name.
template <class T> static bool SetSharedAttribute(T& item, const std::string& name, const std::string& value)
{
    // A malformed number raises StandardException through IntValue, while an unknown enum name is
    // ignored and the attribute still counts as handled.
    if (name == "FontName")
        item.FontName = value;
    else if (name == "Color")
        item.Color = static_cast<TColor>(IntValue(value));
    else if (name == "Alignment")
        SetEnumValue(item.Alignment, value);
    else if (name == "Layout")
        SetEnumValue(item.Layout, value);
    else if (name == "TextShiftLeft")
        item.TextShiftLeft = IntValue(value);
    else if (name == "TextShiftTop")
        item.TextShiftTop = IntValue(value);
    else if (name == "PictureHAlign")
        SetEnumValue(item.PictureHAlign, value);
    else if (name == "PictureVAlign")
        SetEnumValue(item.PictureVAlign, value);
    else if (name == "PictureShiftLeft")
        item.PictureShiftLeft = IntValue(value);
    else if (name == "PictureShiftTop")
        item.PictureShiftTop = IntValue(value);
    else
        return false;
    return true;
}

static void SetCellAttributes(TCell& cell, const TQorXMLTag& tag)
{
    for (const auto& attr : tag.Attributes) {
        if (SetSharedAttribute(cell, attr->Name, attr->Value))
            continue;
        if (attr->Name == "Text")
            cell.Text = Utf8ToWide(attr->Value);
        else if (attr->Name == "Picture")
            cell.Picture = attr->Value;
    }
}

// A copy, not a link: a later change to the column does not reach cells already made from it.
static TCell CellOfColumn(const TColumn& column)
{
    TCell cell;
    cell.FontName = column.FontName;
    cell.Color = column.Color;
    cell.Alignment = column.Alignment;
    cell.Layout = column.Layout;
    cell.TextShiftLeft = column.TextShiftLeft;
    cell.TextShiftTop = column.TextShiftTop;
    cell.PictureHAlign = column.PictureHAlign;
    cell.PictureVAlign = column.PictureVAlign;
    cell.PictureShiftLeft = column.PictureShiftLeft;
    cell.PictureShiftTop = column.PictureShiftTop;
    return cell;
}

// ---------------------------------------------------------------------------
// TQorGrid.

QOR_PUBLISH(TQorGrid)
{
    return {QOR_PROP(LinkedObjectName, SetLinkedObjectName),
            QOR_PROP(AddCells, SetAddCells),
            QOR_PROP(AddColumns, SetAddColumns),
            QorUtf8Prop<Self>("Cells", &Self::GetCells, &Self::SetCells),
            QorProp<Self>("Position", &Self::Position, static_cast<void (Self::*)(int32_t)>(&Self::SetPosition)),
            QOR_PROP(CursorPicture),
            QOR_PROP(NotActiveCursorAlpha),
            QOR_PROP(RowsHeight),
            QOR_PROP(BorderWidth),
            QOR_PROP(FixedRow, SetFixedRow),
            QOR_PROP(FixedFontName),
            QOR_PROP(FixedColor),
            QOR_PROP(DivisorHeight),
            QOR_PROP(RowMouseOverColor)};
}

void TQorGrid::ForgetObject(const TQorObject* gone)
{
    // The other methods only test this pointer for null before they call through it, so it has to
    // be cleared when the slider goes.
    if (gone == LinkedSlider)
        LinkedSlider = nullptr;
    TQorFocusedObject::ForgetObject(gone);
}

// Without the max, an empty grid with FixedRow on would give -1.
int32_t TQorGrid::DataRowCount() const { return std::max(0, FixedRow ? RowCount - 1 : RowCount); }

// The data lines the widget's height holds, before the cap to the data rows.
static int64_t LinesInHeight(const TQorGrid& grid)
{
    if (grid.RowsHeight <= 0)
        return 0;
    // Height 110, BorderWidth 5 and RowsHeight 20 give 100 / 20 = 5 lines; a header with
    // DivisorHeight 4 leaves 76, so 3. A widget too low for its borders and header can give a
    // negative count, which VisibleRows raises to 0.
    int64_t space = int64_t(grid.Height) - 2 * int64_t(grid.BorderWidth);
    if (grid.FixedRow)
        space -= int64_t(grid.RowsHeight) + grid.DivisorHeight;
    return space / grid.RowsHeight;
}

int32_t TQorGrid::VisibleRows() const
{
    return static_cast<int32_t>(std::clamp<int64_t>(LinesInHeight(*this), 0, DataRowCount()));
}

int64_t TQorGrid::FirstDataLineTop() const
{
    int64_t top = int64_t(AbsTop) + BorderWidth;
    if (FixedRow)
        top += int64_t(RowsHeight) + DivisorHeight;
    return top;
}

void TQorGrid::SetAddColumns(const std::string& value)
{
    AddColumns = value;
    ForEachEntry(value, [this](const TQorXMLTag& tag) {
        TColumn column;
        // The default is the inner width at this moment, so Width and BorderWidth have to be set
        // before the columns are added.
        column.Width = Wrap(int64_t(Width) - 2 * int64_t(BorderWidth));
        const std::string* fontName = nullptr;
        for (const auto& attr : tag.Attributes) {
            if (SetSharedAttribute(column, attr->Name, attr->Value)) {
                if (attr->Name == "FontName")
                    fontName = &attr->Value;
            } else if (attr->Name == "Width") {
                column.Width = IntValue(attr->Value);
            }
        }
        // The grid draws all its texts with one Font, and the last column entry that names a font
        // decides it. A name that is not found sets nullptr, and DrawCell then paints no text.
        if (fontName) {
            TQorInterfaceEngine* engine = GetEngine();
            Font = engine && engine->FontEngine ? engine->FontEngine->FindFont(*fontName) : nullptr;
        }
        Columns.push_back(std::move(column));
        // Kept in step after each entry, so a malformed later entry still leaves ColCount equal to
        // the number of columns.
        ColCount = static_cast<int32_t>(Columns.size());
    });
}

void TQorGrid::SetAddCells(const std::string& value)
{
    AddCells = value;
    if (ColCount <= 0 || Columns.empty())
        return;
    // A malformed entry ends the text; the cells before it stay, and the
    // slider and the screen learn of them all the same.
    auto finish = [this] {
        if (LinkedSlider)
            LinkedSlider->SetMax(LastSelectableRow());
        Invalidate();
    };
    try {
        ForEachEntry(value, [this](const TQorXMLTag& tag) {
            const size_t columns = std::min<size_t>(size_t(ColCount), Columns.size());
            // Cells are stored row by row, so the number of cells so far gives the next column:
            // with 3 columns and 7 cells, 7 % 3 = 1, the second column.
            TCell cell = CellOfColumn(Columns[Cells.size() % columns]);
            SetCellAttributes(cell, tag);
            Cells.push_back(std::move(cell));
            // A row counts once its last cell is there.
            if (Cells.size() % size_t(ColCount) == 0)
                ++RowCount;
        });
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TQorGrid::SetCells(const std::string& value)
{
    // GetCells gives back this text, not the present content of Cells. It is stored before the
    // entries are read, so it stays even when one of them is malformed.
    CellsText = Utf8ToWide(value);
    size_t index = 0;
    try {
        ForEachEntry(value, [this, &index](const TQorXMLTag& tag) {
            // Changes cells that exist and adds none; entries beyond the last cell are read
            // without effect.
            if (index < Cells.size())
                SetCellAttributes(Cells[index], tag);
            ++index;
        });
    } catch (...) {
        Invalidate();
        throw;
    }
    Invalidate();
}

std::string TQorGrid::GetCells() const { return WideToUtf8(CellsText); }

void TQorGrid::RunSelectionScript() { RunEventScript(OnMouseDown, SoundMouseDown); }

void TQorGrid::SetPosition(int32_t value)
{
    // RowsHeight has to be positive before a new position takes effect.
    if (RowsHeight <= 0)
        return;
    // The selection stays within the data rows (row 0 when there are none),
    // also when a slider still allows more rows than there are.
    const int32_t row = std::clamp(value, 0, std::max(0, LastSelectableRow()));
    const int32_t lines = VisibleRows();
    if (row >= Position) {
        // Scrolls just far enough for the row to become the last visible line: with TopRow 0 and 5
        // lines, row 7 gives TopRow 3, which shows rows 3 to 7.
        if (int64_t(TopRow) + lines <= row)
            TopRow = row - lines + 1;
        Position = row;
    } else {
        // On the way up, a row above the view becomes its first line; a row still in view moves
        // only the selection.
        if (TopRow > 0 && row < TopRow)
            TopRow = row;
        if (Position > TopRow)
            Position = row;
    }
    RunSelectionScript();
    Invalidate();
}

void TQorGrid::SetFixedRow(bool value)
{
    const bool switchedOn = value && !FixedRow;
    FixedRow = value;
    if (LinkedSlider)
        LinkedSlider->SetMax(LastSelectableRow());
    // Cell row 0 has just become the header, so data rows are numbered one lower: Position 3 stood
    // for cell row 3, and Position 2 now stands for that same row. A selection on the first
    // visible line keeps its number.
    if (switchedOn && Position > TopRow)
        --Position;
    Invalidate();
}

void TQorGrid::SetLinkedObjectName(const std::string& value)
{
    LinkedObjectName = value;
    TQorInterfaceEngine* engine = GetEngine();
    // The slider must already be in the engine. When the name finds none, an earlier link stays in
    // place.
    if (auto* slider = engine ? dynamic_cast<TQorSlider*>(engine->FindObject(value)) : nullptr) {
        LinkedSlider = slider;
        slider->LinkedGrid = this;
        slider->SetMax(LastSelectableRow());
    }
    Invalidate();
}

void TQorGrid::ClearRows()
{
    if (FixedRow) {
        // Keeps the header's cells. The min stops resize from adding cells when the header is
        // incomplete, and the max keeps a negative ColCount from becoming a huge size.
        Cells.resize(std::min(Cells.size(), size_t(std::max(ColCount, 0))));
        RowCount = 1;
    } else {
        Cells.clear();
        RowCount = 0;
    }
    TopRow = 0;
    Position = 0;
    if (LinkedSlider)
        LinkedSlider->Position = 0;
    Invalidate();
}

std::string TQorGrid::GetSelectedText() const
{
    if (ColCount <= 0 || Position < 0 || Position >= DataRowCount())
        return {};
    // Skips the header: with FixedRow on, 3 columns and Position 2, the index is (2 + 1) * 3 = 9,
    // the first cell of that row.
    const size_t index = (size_t(Position) + (FixedRow ? 1 : 0)) * size_t(ColCount);
    return index < Cells.size() ? WideToUtf8(Cells[index].Text) : std::string();
}

std::string TQorGrid::GetPictureNames() const
{
    if (CursorPicture.empty())
        return Picture;
    return Picture.empty() ? CursorPicture : Picture + QorLineBreak + CursorPicture;
}

void TQorGrid::StepUp()
{
    // Scrolls first, so that the second test then takes the selection along: TopRow 3 and Position
    // 3 become 2 and 2, while TopRow 3 and Position 5 only give Position 4. At row 0 neither test
    // holds.
    if (TopRow > 0 && Position == TopRow)
        --TopRow;
    if (Position > TopRow)
        --Position;
}

void TQorGrid::StepDown()
{
    const int32_t last = LastSelectableRow();
    const int32_t lines = VisibleRows();
    // Scrolling first makes room for the step below: with 5 lines, TopRow 0 and Position 4 become
    // TopRow 1, then 4 - 1 < 4 holds and Position becomes 5. At the last row both tests fail.
    if (Position < last && Position == TopRow + lines - 1)
        ++TopRow;
    if (Position - TopRow < lines - 1 && Position < last)
        ++Position;
}

void TQorGrid::KeepInRows()
{
    // Catches what the key arithmetic can leave behind, such as Position -1 after End in an empty
    // grid. The upper limit for TopRow keeps the last page full.
    if (Position < 0 || Position > LastSelectableRow())
        Position = 0;
    TopRow = std::clamp(TopRow, 0, std::max(0, DataRowCount() - VisibleRows()));
}

void TQorGrid::AfterNavigation()
{
    if (LinkedSlider)
        LinkedSlider->SetPosition(Position);
    Invalidate();
}

void TQorGrid::KeyDown(uint16_t& key, TShiftState)
{
    if (Focused && RowsHeight > 0) {
        // n includes the header and v does not, which is why the header cases below subtract one
        // more.
        const int32_t n = RowCount;
        const int32_t v = VisibleRows();
        // Under a header the last row is one further down.
        const int32_t header = FixedRow ? 1 : 0;
        switch (key) {
        case VK_PRIOR:
            if (TopRow == 0)
                Position = 0;
            // Near the top the view goes to row 0 and the selection keeps its line. Otherwise both
            // move by v - 1, which leaves one line of overlap: with 5 lines and no header, TopRow
            // 10 and Position 12 become 6 and 8.
            if ((FixedRow ? TopRow - v - 1 : TopRow - v + 1) < 1) {
                Position -= TopRow;
                TopRow = 0;
            } else {
                TopRow -= v - 1;
                Position -= v - 1;
            }
            break;
        case VK_NEXT:
            // On the last page the selection goes to the last data row: n 20 and v 5 with a header
            // give a last TopRow of 14 and Position 18.
            if (FixedRow ? n - v - 1 <= TopRow : n - v == TopRow)
                Position = n - 1 - header;
            // A step that would pass the last page is cut to it, and Position moves by as much as
            // TopRow. Without a header, n 20, v 5 and TopRow 12 give TopRow 15 and a Position 3
            // higher.
            if (FixedRow && n - 2 * v + 1 <= TopRow && n != v) {
                Position += n - v - TopRow - 1;
                TopRow = n - v - 1;
            } else if (n - 2 * v + 1 <= TopRow) {
                Position += n - v - TopRow;
                TopRow = n - v;
            } else {
                TopRow += v - 1;
                Position += v - 1;
            }
            break;
        case VK_END:
            TopRow = n > v ? n - v - header : 0;
            Position = n - 1 - header;
            break;
        case VK_HOME:
            TopRow = 0;
            Position = 0;
            break;
        case VK_UP:
            StepUp();
            break;
        case VK_DOWN:
            StepDown();
            break;
        default:
            break;
        }
        KeepInRows();
        RunSelectionScript();
    }
    AfterNavigation();
}

void TQorGrid::MouseWheel(TShiftState, int32_t wheelDelta, TPoint mousePos, bool&)
{
    // The wheel scrolls the focused list, and the list under the pointer
    // without a click first.
    if ((Focused || PointInside(mousePos.X, mousePos.Y)) && RowsHeight > 0) {
        if (wheelDelta >= 0)
            StepUp();
        else
            StepDown();
        KeepInRows();
        RunSelectionScript();
    }
    AfterNavigation();
}

void TQorGrid::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TQorFocusedObject::MouseDown(button, shift, x, y);
    if (!PointInside(x, y) || RowsHeight <= 0 || button != TMouseButton::mbLeft)
        return;
    const int64_t top = FirstDataLineTop();
    if (top < y && y < top + int64_t(VisibleRows()) * RowsHeight) {
        // The line under the pointer plus the scroll offset: 45 pixels below top, with rows of 20
        // and TopRow 3, gives 2 + 3 = 5.
        const int64_t row = (y - top) / RowsHeight + TopRow;
        if (row <= LastSelectableRow())
            Position = static_cast<int32_t>(row);
    }
    if (LinkedSlider)
        LinkedSlider->SetPosition(Position);
    Invalidate();
}

void TQorGrid::MouseMove(TShiftState, int32_t x, int32_t y)
{
    MouseOverRow = -1;
    if (!PointInside(x, y) || RowsHeight < 1) {
        // Redraws once as the pointer leaves; with MouseOver cleared, further moves outside cause
        // no redraw.
        if (MouseOver)
            Invalidate();
        MouseOver = false;
        return;
    }
    const int64_t top = int64_t(AbsTop) + BorderWidth;
    const int64_t first = FirstDataLineTop();
    if (first < y && y < first + LinesInHeight(*this) * RowsHeight)
        MouseOverRow = static_cast<int32_t>((y - top - (FixedRow ? DivisorHeight : 0)) / RowsHeight);
    Invalidate();
    MouseOver = true;
}

void TQorGrid::Draw()
{
    TQorFocusedObject::Draw();
    IQorGraphic* graphic = Graphic();
    if (!graphic || ColCount <= 0 || RowCount <= 0 || RowsHeight < 1 || Cells.empty())
        return;
    const int64_t header = FixedRow ? int64_t(DivisorHeight) + RowsHeight : 0;
    // Painted before the cells, so that they lie over the cursor picture. Position counts data
    // rows, hence the added header height.
    if (!CursorPicture.empty()) {
        int32_t cw = 0, ch = 0;
        GetPictureSize(CursorPicture, cw, ch);
        const int32_t x = Wrap(int64_t(AbsLeft) + BorderWidth);
        const int32_t y = Wrap(int64_t(AbsTop) + BorderWidth + (int64_t(Position) - TopRow) * RowsHeight +
                               (int64_t(RowsHeight) - ch) / 2 + header);
        if (Focused)
            graphic->Draw(CursorPicture, BumpMapPicture, BlendingMode, x, y, PictureAlpha, nullptr);
        else
            graphic->DrawColoredAlpha(CursorPicture, "", x, y, 0, NotActiveCursorAlpha);
    }
    const size_t columns = std::min<size_t>(size_t(ColCount), Columns.size());
    auto drawRow = [&](int64_t row) {
        if (row < 0)
            return;
        for (size_t c = 0; c < columns; ++c) {
            const uint64_t k = uint64_t(row) * uint64_t(ColCount) + c;
            if (k >= Cells.size())
                return;
            DrawCell(size_t(k));
        }
    };
    if (FixedRow)
        drawRow(0);
    const int64_t lines = VisibleRows();
    for (int64_t line = 0; line < lines; ++line)
        drawRow(int64_t(TopRow) + line + (FixedRow ? 1 : 0));
}

// Relies on Draw for a drawing interface, a positive ColCount and a k whose column exists.
void TQorGrid::DrawCell(size_t k)
{
    IQorGraphic* graphic = Graphic();
    const TCell& cell = Cells[k];
    const size_t row = k / size_t(ColCount);
    const size_t column = k % size_t(ColCount);
    const int64_t line = int64_t(row) - TopRow;

    int64_t x0 = int64_t(AbsLeft) + BorderWidth;
    for (size_t c = 0; c < column; ++c)
        x0 += Columns[c].Width;
    int64_t y0 = int64_t(AbsTop) + BorderWidth;
    if (row != 0)
        y0 += line * RowsHeight + (FixedRow ? DivisorHeight : 0);
    const int64_t width = Columns[column].Width;

    if (!cell.Picture.empty()) {
        int32_t pw = 0, ph = 0;
        GetPictureSize(cell.Picture, pw, ph);
        // The shift is added to the aligned place: a picture 40 wide, centred in a column of 100
        // with a shift of 5, starts at 35.
        int64_t px = cell.PictureShiftLeft;
        if (cell.PictureHAlign == phaCenter)
            px += (width - pw) / 2;
        else if (cell.PictureHAlign == phaRight)
            px += width - pw;
        int64_t py = cell.PictureShiftTop;
        if (cell.PictureVAlign == pvaCenter)
            py += (int64_t(RowsHeight) - ph) / 2;
        else if (cell.PictureVAlign == pvaBottom)
            py += int64_t(RowsHeight) - ph;
        graphic->Draw(cell.Picture, BumpMapPicture, BlendingMode, Wrap(x0 + px), Wrap(y0 + py), PictureAlpha,
                      nullptr);
    }

    if (!Font || cell.Text.empty())
        return;
    const int64_t textWidth = Font->TextWidth(cell.Text);
    int64_t tx = cell.TextShiftLeft;
    // Text is placed like the picture, except that taJustify starts at 0 and ignores
    // TextShiftLeft.
    if (cell.Alignment == taCenter)
        tx += (width - textWidth) / 2;
    else if (cell.Alignment == taRight)
        tx += width - textWidth;
    else if (cell.Alignment == taJustify)
        tx = 0;
    int64_t ty = cell.TextShiftTop;
    if (cell.Layout == tlCenter)
        ty += (int64_t(RowsHeight) - Font->Height) / 2;
    else if (cell.Layout == tlBottom)
        ty += int64_t(RowsHeight) - Font->Height;
    TColor color = cell.Color;
    // The header has to be tested first: with TopRow 1 its line is -1, the same value MouseOverRow
    // has while no row is marked.
    if (FixedRow && k < size_t(ColCount))
        color = static_cast<TColor>(FixedColor);
    else if (line == MouseOverRow)
        color = static_cast<TColor>(RowMouseOverColor);
    Font->TextOut(Wrap(x0 + tx), Wrap(y0 + ty), color, 255, cell.Text);
}
