#pragma once
// The grid: the list and table widget. Rows of cells under fixed-width
// columns, an optional fixed header row, a selected row (Position) shown by
// a cursor picture, a first visible row (TopRow) that scrolls, a mouse-over
// row highlight, and keyboard and wheel navigation (the keys while it has the
// focus, the wheel also while the pointer is over it). A linked slider
// scrolls it (see QorSlider.h).
//
// Columns and cells are described by text: a list of entries, each ended by
// a ";" outside double quotes, each holding attributes as in an XML tag:
//
//     grid.SetAddColumns("Width=\"200\" Alignment=\"taLeft\";Width=\"100\" Alignment=\"taRight\";");
//     grid.SetAddCells("Text=\"1\";Text=\"Anna\";");
//
// AddColumns appends columns, AddCells appends cells row by row (each new
// cell starts as a copy of its column), Cells overwrites the attributes of
// the existing cells. Every cell is drawn with the grid's one Font, the font
// named by the last column "FontName" given.
//
// Data row p is row p, or row p + 1 under a header row (FixedRow).
#include "interface/QorTextTypes.h"
#include "interface/QorWidget.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TQorFont;
class TQorSlider;

struct TColumn {
    int32_t Width = 0;
    std::string FontName;
    TColor Color = 0;
    TTextAlignment Alignment = taLeft;
    TTextLayout Layout = tlTop;
    int32_t TextShiftLeft = 0;
    int32_t TextShiftTop = 0;
    TPictureHAlignType PictureHAlign = phaLeft;
    TPictureVAlignType PictureVAlign = pvaTop;
    int32_t PictureShiftLeft = 0;
    int32_t PictureShiftTop = 0;
};

struct TCell {
    std::string FontName;
    TColor Color = 0;
    std::u16string Text;
    TTextAlignment Alignment = taLeft;
    TTextLayout Layout = tlTop;
    int32_t TextShiftLeft = 0;
    int32_t TextShiftTop = 0;
    std::string Picture;
    TPictureHAlignType PictureHAlign = phaLeft;
    TPictureVAlignType PictureVAlign = pvaTop;
    int32_t PictureShiftLeft = 0;
    int32_t PictureShiftTop = 0;
};

using TColumns = std::vector<TColumn>;
using TCells = std::vector<TCell>;

class TQorGrid : public TQorFocusedObject {
    QOR_OBJECT(TQorGrid, TQorFocusedObject)
public:
    TQorFont* Font = nullptr;          // of all cell text; not owned
    TQorSlider* LinkedSlider = nullptr; // not owned
    std::string LinkedObjectName;
    std::string AddCells;   // the last text given to SetAddCells
    std::string AddColumns; // the last text given to SetAddColumns
    TColumns Columns;
    TCells Cells; // row-major: cell k is in row k / ColCount, column k % ColCount
    std::u16string CellsText; // the last text given to SetCells
    int32_t MouseOverRow = -1; // the line under the pointer; -1 for none
    int32_t Position = 0;      // the selected data row
    int32_t TopRow = 0;        // the first data row shown
    std::string CursorPicture; // drawn behind the selected row
    uint8_t NotActiveCursorAlpha = 0; // of the cursor while the grid has no focus
    int32_t ColCount = 0;
    int32_t RowCount = 0; // the header row included
    int32_t RowsHeight = 0;
    int32_t BorderWidth = 0; // inner margin on all four sides
    bool FixedRow = false;   // row 0 is a header: it does not scroll and cannot be selected
    std::string FixedFontName; // kept; the header is drawn with Font
    int32_t FixedColor = 0;    // text colour of the header cells
    int32_t DivisorHeight = 0; // gap between the header and the first data row
    int32_t RowMouseOverColor = 0;

    void ForgetObject(const TQorObject* gone) override;

    // ---- Rows and lines
    // The number of data rows.
    int32_t DataRowCount() const;
    // The last selectable data row (DataRowCount() - 1).
    int32_t LastSelectableRow() const { return DataRowCount() - 1; }
    // The number of data lines the widget shows, at most DataRowCount().
    int32_t VisibleRows() const;

    // ---- Property writers
    // Appends one column per entry; a malformed entry or number raises after
    // the entries before it were applied.
    void SetAddColumns(const std::string& value);
    // Appends one cell per entry (nothing without columns); rows count once
    // all their cells are there.
    void SetAddCells(const std::string& value);
    // Entry i overwrites the attributes it names in cell i (UTF-8 text).
    void SetCells(const std::string& value);
    std::string GetCells() const;
    // Selects a data row, scrolling it into view, and runs the selection
    // script. A row outside the data rows selects the nearest one.
    using TQorInterfaceObject::SetPosition;
    void SetPosition(int32_t value);
    void SetFixedRow(bool value);
    // Links the slider of that name when the engine holds one.
    void SetLinkedObjectName(const std::string& value);

    // ---- Operations the game calls
    // Removes every row but the header; the selection goes back to row 0.
    void ClearRows();
    // The text of the selected row's first cell; empty when there is none.
    std::string GetSelectedText() const;

    // Picture, then CursorPicture.
    std::string GetPictureNames() const override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    // A left click on a data line selects it.
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseWheel(TShiftState shift, int32_t wheelDelta, TPoint mousePos, bool& handled) override;
    void Draw() override;

private:
    // The OnMouseDown script, preceded by SoundMouseDown.
    void RunSelectionScript();
    // Moves the selection one row up or down, scrolling at the view's edge.
    void StepUp();
    void StepDown();
    // A selection outside the data rows goes back to row 0 (only possible
    // without data rows); the view stays within the rows.
    void KeepInRows();
    // After a key or a wheel turn: a linked slider is told, the grid
    // invalidated.
    void AfterNavigation();
    void DrawCell(size_t k);
    // The screen y of the first data line.
    int64_t FirstDataLineTop() const;
};
