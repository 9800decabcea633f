/*
 * Works out how well a level's belt weights serve the board it starts with. ComputeLevelNeeds lays
 * out a TBoard from the level's XML, collects the open ends next to the started cells, and asks
 * FitsAnyWay which weighted piece types could go on each. The share at an end is the weight of the
 * fitting types over the total weight. The layout order matters: started pieces and points must be
 * placed before the pictures, because Block leaves busy frags alone.
 */
#include "tools/LevelNeeds.h"

#include "tools/BoardData.h"
#include "tools/LevelData.h"

#include "foundation/Files.h"
#include "foundation/QorException.h"
#include "foundation/QorParser.h"
#include "foundation/SFunctions.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace {

constexpr int Columns = 15;
constexpr int Cell = SampleCellSize;

// A frag's state: free, blocked, or busy with a cell of these connectors.
struct TFrag {
    bool Busy = false;
    // Set together with Busy: the frag can still be covered, but only by a cell with the same
    // connectors.
    bool Ghost = false;
    std::string Borders; // connector digits; empty for a blocked frag
};

// Sides run clockwise from '1' at the top, as in Step, so the opposite is two further on: '1'
// gives '3', and '4' gives (3 + 2) % 4 = 1, which is '2'.
char Opposite(char border) { return char('1' + (border - '1' + 2) % 4); }

class TBoard {
public:
    explicit TBoard(int rows) : m_rows(rows), m_frags(size_t(rows) * Columns) {}

    int Rows() const { return m_rows; }
    bool Exists(int row, int col) const { return row >= 0 && row < m_rows && col >= 0 && col < Columns; }
    // Does not check its arguments; callers test Exists first.
    TFrag& At(int row, int col) { return m_frags[size_t(row) * Columns + col]; }
    const TFrag& At(int row, int col) const { return m_frags[size_t(row) * Columns + col]; }
    // Ignores places off the board and frags already busy, so callers may pass any cell and a
    // started piece keeps its connectors.
    void Block(int row, int col)
    {
        if (Exists(row, col) && !At(row, col).Busy)
            At(row, col) = {true, false, ""};
    }

private:
    int m_rows;
    std::vector<TFrag> m_frags;
};

// May lead off the board, so the result needs an Exists test before At.
void Step(char border, int& row, int& col)
{
    if (border == '1')
        --row;
    else if (border == '2')
        ++col;
    else if (border == '3')
        ++row;
    else
        --col;
}

bool Has(const std::string& borders, char b) { return borders.find(b) != std::string::npos; }

// Whether the piece fits with its cell `anchor` on (row, col), every cell
// agreeing with its busy neighbours as the fit test demands.
bool Fits(const TBoard& board, const TSamplePiecePicture& piece, size_t anchor, int row, int col)
{
    const TSamplePieceCell& a = piece.Cells[anchor];
    for (const TSamplePieceCell& c : piece.Cells) {
        // Shifts the piece so that its anchor lands on (row, col): with the anchor in piece row 1
        // and row = 5, a cell of piece row 0 comes to row 4.
        const int r = row + c.Row - a.Row;
        const int k = col + c.Col - a.Col;
        if (!board.Exists(r, k))
            return false;
        const TFrag& here = board.At(r, k);
        if (here.Busy && !(here.Ghost && here.Borders == c.Borders))
            return false;
        for (char b : std::string("1234")) {
            // Sides listed in Connected are left out of the comparison with the neighbours.
            if (Has(c.Connected, b))
                continue;
            int nr = r;
            int nk = k;
            Step(b, nr, nk);
            if (!board.Exists(nr, nk)) {
                // At the board's edge a closed side is fine, but a connector would point outside.
                if (Has(c.Borders, b))
                    return false;
                continue;
            }
            const TFrag& n = board.At(nr, nk);
            // Two touching sides must both have a connector or both have none. A blocked frag has
            // none, so it refuses a connector but accepts a closed side. A free neighbour sets no
            // condition.
            if (n.Busy && Has(c.Borders, b) != Has(n.Borders, Opposite(b)))
                return false;
        }
    }
    return true;
}

// Tries each cell of the piece on the frag in turn, so a two-cell piece gets two positions. The
// piece is not rotated.
bool FitsAnyWay(const TBoard& board, const TSamplePiecePicture& piece, int row, int col)
{
    for (size_t anchor = 0; anchor < piece.Cells.size(); ++anchor)
        if (Fits(board, piece, anchor, row, col))
            return true;
    return false;
}

// A missing attribute counts as 0; a PictureMap without z is therefore taken as depth 0.
int Attribute(const TQorXMLTag& tag, const char* name)
{
    const TQorParserAttribute* a = tag.FindAttribute(name);
    return a ? TextToInt(a->Value) : 0;
}

// Rows and columns of a depth-0 picture, from its SVG source's size.
void PictureCells(const std::string& artFolder, const std::string& image, int& width, int& height)
{
    // One cell is the answer when neither source file exists.
    width = height = 1;
    const std::string base = image.substr(0, image.rfind('.'));
    // For "a.png" this looks for "a.svg" and then "a.png.svg"; the first one found decides.
    for (const std::string& name : {base + ".svg", image + ".svg"}) {
        const std::string path = JoinPath(JoinPath(artFolder, "levels"), name);
        if (!FileExists(path))
            continue;
        const std::vector<uint8_t> bytes = ReadWholeFile(path);
        const std::string svg(bytes.begin(), bytes.end());
        const std::string head = svg.substr(svg.find("<svg"), svg.find('>', svg.find("<svg")) - svg.find("<svg"));
        const auto number = [&](const std::string& key) {
            // The leading blank keeps "stroke-width" from matching "width". The 3 added to the
            // key's length covers that blank, the equals sign and the opening quote.
            const size_t at = head.find(" " + key + "=\"");
            return at == std::string::npos ? Cell : TextToInt(head.substr(at + key.size() + 3,
                                                                             head.find('"', at + key.size() + 3) -
                                                                                 at - key.size() - 3));
        };
        // Rounds up, so a picture one pixel wider than a cell takes two columns.
        width = std::max(1, (number("width") + Cell - 1) / Cell);
        height = std::max(1, (number("height") + Cell - 1) / Cell);
        return;
    }
}

} // namespace

TLevelNeeds ComputeLevelNeeds(const std::string& text, const std::string& fileName, const std::string& artFolder)
{
    const TLevelFigures figures = ReadLevelFigures(text, fileName);
    TQorParser doc;
    doc.LoadFromString(text);
    // ReadLevelFigures has already thrown for a text without this element, so the pointer is not
    // null here.
    const TQorXMLTag& root = *doc.FindTag("VellomirII_Level");
    // Both lists are read with the same type number, so they must stay in the same order.
    const std::vector<std::string> names = SampleFishkaTypeNames();
    const std::vector<TSamplePiecePicture> pieces = SampleFishkaTypePictures();
    const auto typeBorders = [&](int type) {
        if (type < 0 || type >= int(pieces.size()) || pieces[type].Cells.size() != 1)
            throw StandardException("The level \"" + fileName + "\" puts a piece of no one-cell type " +
                                    std::to_string(type));
        return pieces[type].Cells[0].Borders;
    };

    TBoard board(SampleBoardRows);
    if (const TQorXMLTag* map = root.FindTag("PictureMap")) {
        if (Attribute(*map, "z") == 0)
            if (const TQorXMLTag* lines = map->FindTag("MapLines"))
                for (size_t r = 0; r < lines->Tags.size(); ++r) {
                    std::istringstream words(lines->Tags[r]->Value);
                    int value = 0;
                    // Reading a line stops at the first word that is no number. Block drops
                    // columns and rows beyond the board.
                    for (int c = 0; words >> value; ++c)
                        if (value > 0)
                            board.Block(int(r), c);
                }
    }
    // Pieces and bonus points first: a depth-0 picture under them (a bonus
    // point's own picture) does not block them.
    std::vector<std::pair<int, int>> started;
    // A ghost or bonus point: a board point 15 pixels below its frag's top.
    const auto putAtPoint = [&](const TQorXMLTag& tag, const char* typeName, bool ghost) {
        // Undoes the offset of a point within its frag: y = 3 * Cell + 15 gives row 3, and x = 2 *
        // Cell + 5 gives column 2.
        const int row = (Attribute(tag, "y") - 15) / Cell;
        const int col = (Attribute(tag, "x") - 5) / Cell;
        if (board.Exists(row, col)) {
            // Assigns directly instead of calling Block, so a point also takes a frag that the map
            // has blocked.
            board.At(row, col) = {true, ghost, typeBorders(Attribute(tag, typeName))};
            started.emplace_back(row, col);
        }
    };
    if (const TQorXMLTag* fishkas = root.FindTag("Fishkas"))
        for (const auto& f : fishkas->Tags) {
            if (f->Name != "Fishka")
                continue;
            const int frag = Attribute(*f, "frag");
            const int type = Attribute(*f, "type");
            // Frags are numbered row by row: frag 32 is row 2, column 2.
            const int row = frag / Columns;
            const int col = frag % Columns;
            if (!board.Exists(row, col))
                continue;
            if (type == 0) {
                board.Block(row, col);
            } else {
                board.At(row, col) = {true, false, typeBorders(type)};
                started.emplace_back(row, col);
            }
        }
    if (const TQorXMLTag* ghosts = root.FindTag("GhostFishkas"))
        for (const auto& g : ghosts->Tags)
            putAtPoint(*g, "type", true);
    if (const TQorXMLTag* elements = root.FindTag("BonusElements"))
        for (const auto& e : elements->Tags)
            if (const TQorXMLTag* points = e->FindTag("Points"))
                for (const auto& p : points->Tags)
                    putAtPoint(*p, "Border", false);
    if (const TQorXMLTag* pictures = root.FindTag("Pictures"))
        for (const auto& p : pictures->Tags) {
            const TQorXMLTag* image = p->FindTag("Image");
            const TQorParserAttribute* z = p->FindAttribute("z");
            // Unlike the map, a picture must state its z; without one it is skipped.
            if (!image || !z || TextToInt(z->Value) != 0 || !image->FindAttribute("Name"))
                continue;
            int width = 1;
            int height = 1;
            PictureCells(artFolder, image->FindAttribute("Name")->Value, width, height);
            const int row = Attribute(*p, "y") / Cell;
            const int col = (Attribute(*p, "x") - 5) / Cell;
            for (int r = row; r < row + height; ++r)
                for (int c = col; c < col + width; ++c)
                    board.Block(r, c);
        }

    std::vector<double> weights(names.size(), 0);
    TLevelNeeds needs;
    for (const auto& [name, weight] : figures.Weights) {
        const auto it = std::find(names.begin(), names.end(), name);
        // Unknown names are dropped, and for a repeated name the first weight other than 0 counts.
        if (it != names.end() && weights[size_t(it - names.begin())] == 0)
            weights[size_t(it - names.begin())] = weight;
    }
    for (double w : weights)
        needs.TotalWeight += w;
    // Leaves before the divisions below, which need a total above 0.
    if (needs.TotalWeight <= 0)
        return needs;

    // Open ends: free or ghost frags a started cell points a connector to.
    std::set<std::pair<int, int>> ends;
    // The set holds a frag once even if several started cells point to it. Blocked frags and those
    // with ordinary pieces are not open ends.
    for (const auto& [row, col] : started)
        for (char b : board.At(row, col).Borders) {
            int r = row;
            int c = col;
            Step(b, r, c);
            if (board.Exists(r, c) && (!board.At(r, c).Busy || board.At(r, c).Ghost))
                ends.emplace(r, c);
        }
    std::vector<bool> fitsSome(names.size(), false);
    double sum = 0;
    needs.LeastOpenEndShare = ends.empty() ? 0 : 1;
    for (const auto& [row, col] : ends) {
        // A ghost's frag takes a piece of the ghost's type: test it as free.
        TBoard probe = board;
        // Only this frag is cleared; other ghosts stay and still constrain the fit. Since Fits can
        // no longer see this ghost, the condition below compares its connectors itself.
        probe.At(row, col) = {};
        double share = 0;
        for (size_t t = 1; t < names.size(); ++t)
            if (weights[t] > 0 && FitsAnyWay(probe, pieces[t], row, col) &&
                (!board.At(row, col).Ghost ||
                 (pieces[t].Cells.size() == 1 && pieces[t].Cells[0].Borders == board.At(row, col).Borders))) {
                // With a total weight of 200, fitting types of weight 30 and 20 give a share of
                // 0.15 + 0.10 = 0.25.
                share += weights[t] / needs.TotalWeight;
                fitsSome[t] = true;
            }
        needs.LeastOpenEndShare = std::min(needs.LeastOpenEndShare, share);
        sum += share;
    }
    needs.OpenEnds = int(ends.size());
    needs.MeanOpenEndShare = ends.empty() ? 0 : sum / double(ends.size());
    // Counts each type once, however many ends it fits, so this is not the sum of the shares
    // above.
    for (size_t t = 0; t < names.size(); ++t)
        if (fitsSome[t])
            needs.AnyOpenEndShare += weights[t] / needs.TotalWeight;

    // The scarcest one-cell type: a pocket closed on every side needs one
    // exact type, whichever it is.
    needs.ScarcestShare = 1;
    // A one-cell type without a weight has the share 0 and so becomes the scarcest. The strict
    // comparison keeps the first of equal types, and ScarcestType stays unset if no share is below
    // 1.
    for (size_t t = 1; t < names.size(); ++t)
        if (pieces[t].Cells.size() == 1 && weights[t] / needs.TotalWeight < needs.ScarcestShare) {
            needs.ScarcestShare = weights[t] / needs.TotalWeight;
            needs.ScarcestType = names[t];
        }
    return needs;
}
