#include "tools/BoardData.h"

#include "tools/DataGen.h"

#include "foundation/QorParser.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace {

const char* const CellSuffix = "_fish";

// Every set of the four borders: the empty set (blocked) first, then by
// connector count and digits.
const std::vector<std::string>& CellTypeNames()
{
    static const std::vector<std::string> names = {"Blocked", "1",  "2",  "3",   "4",   "12",  "13",  "14",
                                                   "23",      "24", "34", "123", "124", "134", "234", "1234"};
    return names;
}

// Border b of a cell becomes border b + 1 (4 -> 1) when the piece turns
// clockwise.
std::string TurnBorders(const std::string& borders)
{
    if (borders == "Blocked")
        return borders;
    std::string turned;
    for (char d : borders)
        turned += static_cast<char>('1' + (d - '1' + 1) % 4);
    std::sort(turned.begin(), turned.end());
    return turned;
}

struct TShapeCell {
    int Row = 0;
    int Col = 0;
    std::string Borders;   // connectors of the cell
    std::string Connected; // borders toward other cells of the piece
    bool operator==(const TShapeCell&) const = default;
};

struct TShape {
    int Width = 1;
    int Height = 1;
    std::vector<TShapeCell> Cells;
    bool operator==(const TShape&) const = default;
};

TShape Turn(const TShape& s)
{
    TShape t;
    t.Width = s.Height;
    t.Height = s.Width;
    for (const TShapeCell& c : s.Cells)
        t.Cells.push_back({c.Col, s.Height - 1 - c.Row, TurnBorders(c.Borders), TurnBorders(c.Connected)});
    std::sort(t.Cells.begin(), t.Cells.end(),
              [](const TShapeCell& a, const TShapeCell& b) { return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col; });
    return t;
}

struct TNamedShape {
    std::string BaseName;
    TShape Shape;
};

// Multi-cell pieces in their first rotation; every connector between two cells
// is listed on both cells.
const std::vector<TNamedShape>& Shapes()
{
    static const std::vector<TNamedShape> shapes = {
        {"Domino", {1, 2, {{0, 0, "13", "3"}, {1, 0, "13", "1"}}}},
        {"Corner", {2, 2, {{0, 0, "13", "3"}, {1, 0, "12", "12"}, {1, 1, "24", "4"}}}},
        {"Square", {2, 2, {{0, 0, "123", "23"}, {0, 1, "34", "34"}, {1, 0, "12", "12"}, {1, 1, "14", "14"}}}},
    };
    return shapes;
}

struct TPieceType {
    std::string Name;
    std::string NextRotateName;
    std::string Image;
    TShape Shape;
};

// The rotations of every shape until it comes back to its first form.
std::vector<TPieceType> MultiCellTypes()
{
    std::vector<TPieceType> types;
    for (const TNamedShape& named : Shapes()) {
        std::vector<TShape> cycle{named.Shape};
        for (TShape next = Turn(named.Shape); !(next == named.Shape); next = Turn(next))
            cycle.push_back(next);
        for (size_t k = 0; k < cycle.size(); ++k) {
            const std::string name = named.BaseName + std::to_string(k + 1);
            types.push_back({name, named.BaseName + std::to_string((k + 1) % cycle.size() + 1), name + ".png", cycle[k]});
        }
    }
    return types;
}

int TypeIndex(const std::string& name)
{
    const std::vector<std::string> names = SampleFishkaTypeNames();
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end())
        throw std::logic_error("no sample piece type " + name);
    return static_cast<int>(it - names.begin());
}

void PutU8(std::vector<uint8_t>& b, int v) { b.push_back(static_cast<uint8_t>(v)); }
void PutU16(std::vector<uint8_t>& b, int v)
{
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void PutShortText(std::vector<uint8_t>& b, const std::string& text, size_t fieldSize)
{
    if (text.size() > fieldSize - 1)
        throw std::logic_error("text too long for its field: " + text);
    const size_t start = b.size();
    PutU8(b, static_cast<int>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
    b.resize(start + fieldSize, 0);
}

std::vector<uint8_t> FragTypesFile()
{
    // One frag type: a square of four vertexes, anchored at its first vertex.
    std::vector<uint8_t> b(78, 0);
    b[0] = 4;
    b[42] = 0;
    b[43] = 0;
    return b;
}

// Vertexes of the grid: (rows + 1) lines of 16 points.
std::vector<uint8_t> PointsFile(int rows)
{
    std::vector<uint8_t> b;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= 15; ++c) {
            PutU16(b, 5 + c * SampleCellSize);
            PutU16(b, r * SampleCellSize);
        }
    return b;
}

std::vector<uint8_t> FragsFile(int rows)
{
    std::vector<uint8_t> b;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 15; ++c) {
            const int topLeft = r * 16 + c;
            PutU8(b, 0);
            PutU8(b, 0);
            // Clockwise on screen: top left, top right, bottom right, bottom left.
            for (int v : {topLeft, topLeft + 1, topLeft + 17, topLeft + 16})
                PutU16(b, v);
            for (int unused = 4; unused < 10; ++unused)
                PutU16(b, 0);
        }
    return b;
}

// Entry 2f joins frag f to its right neighbour, entry 2f + 1 to the one below;
// where there is none, a padding entry keeps every connection of f inside the
// window 2f - 31 .. 2f + 2 that the game searches.
std::vector<uint8_t> ConnectsFile(int rows)
{
    std::vector<uint8_t> b;
    auto entry = [&b](int f0, int border0, int f1, int border1) {
        PutU16(b, f0);
        PutU8(b, border0);
        PutU8(b, 0);
        PutU16(b, f1);
        PutU8(b, border1);
        PutU8(b, 0);
    };
    const int frags = rows * 15;
    for (int f = 0; f < frags; ++f) {
        if (f % 15 < 14)
            entry(f, 2, f + 1, 4);
        else
            entry(-1, 0, -1, 0);
        if (f + 15 < frags)
            entry(f, 3, f + 15, 1);
        else
            entry(-1, 0, -1, 0);
    }
    return b;
}

std::vector<uint8_t> CellTypesFile()
{
    std::vector<uint8_t> b;
    for (const std::string& name : CellTypeNames()) {
        PutShortText(b, name, 33);
        PutShortText(b, TurnBorders(name), 33);
        PutShortText(b, CellSuffix, 60);
    }
    return b;
}

std::string ComplexTypesXml()
{
    TQorParser doc;
    doc.SetName("xml");
    doc.AddAttribute("version", "1.0");
    TQorXMLTag* root = doc.AddTag("ComplexFishkaTypes");
    for (const TPieceType& t : MultiCellTypes()) {
        TQorXMLTag* type = root->AddTag("FishkaType");
        type->AddAttribute("Name", t.Name);
        type->AddAttribute("NextRotateName", t.NextRotateName);
        type->AddAttribute("Width", std::to_string(t.Shape.Width));
        type->AddAttribute("Height", std::to_string(t.Shape.Height));
        type->AddAttribute("Image", t.Image);
        for (const TShapeCell& c : t.Shape.Cells) {
            TQorXMLTag* cell = type->AddTag("FishIn");
            cell->AddAttribute("Frag", std::to_string(c.Row * t.Shape.Width + c.Col));
            cell->AddAttribute("Type", c.Borders);
            cell->AddAttribute("ConnectedBorders", c.Connected);
        }
    }
    return doc.SaveToString();
}

// Pieces of a stamp: piece type and the position of its origin relative to
// the others, in pixels.
struct TStampPiece {
    const char* Type;
    int X;
    int Y;
};

std::string CombinationsFile()
{
    const int s = SampleCellSize;
    const std::vector<std::vector<std::vector<TStampPiece>>> combinations = {
        // A straight line of three: a domino with a cell below it, either way round.
        {{{"Domino1", 0, 0}, {"13", 0, 2 * s}}, {{"Domino2", 0, 0}, {"24", 2 * s, 0}}},
        // Two cells side by side joined by their connectors.
        {{{"24", 0, 0}, {"24", s, 0}}, {{"13", 0, 0}, {"13", 0, s}}},
        // A corner closed by a cell at its open side.
        {{{"Corner1", 0, 0}, {"4", 2 * s, s}}},
    };
    std::string text = "<FishCombinations>\n";
    for (const auto& combination : combinations) {
        text += "  <FishkaCombination>\n";
        for (const auto& stamp : combination) {
            text += "    <Stamp>\n";
            for (const TStampPiece& p : stamp)
                text += "      <FishkaInStamp x=\"" + std::to_string(p.X) + "\" y=\"" + std::to_string(p.Y) +
                        "\" type=\"" + std::to_string(TypeIndex(p.Type)) + "\"/>\n";
            text += "    </Stamp>\n";
        }
        text += "  </FishkaCombination>\n";
    }
    text += "</FishCombinations>\n";
    return text;
}

} // namespace

std::vector<std::string> SampleFishkaTypeNames()
{
    std::vector<std::string> names = CellTypeNames();
    for (const TPieceType& t : MultiCellTypes())
        names.push_back(t.Name);
    return names;
}

std::vector<std::string> SampleFishkaTypeImages()
{
    std::vector<std::string> images;
    for (const std::string& name : CellTypeNames())
        images.push_back(name + CellSuffix + ".png");
    for (const TPieceType& t : MultiCellTypes())
        images.push_back(t.Image);
    return images;
}

std::vector<TSamplePiecePicture> SampleFishkaTypePictures()
{
    std::vector<TSamplePiecePicture> pictures;
    for (const std::string& name : CellTypeNames())
        pictures.push_back({name + CellSuffix + ".png", 1, 1, {{0, 0, name == "Blocked" ? "" : name, ""}}});
    for (const TPieceType& t : MultiCellTypes()) {
        TSamplePiecePicture picture{t.Image, t.Shape.Width, t.Shape.Height, {}};
        for (const TShapeCell& c : t.Shape.Cells)
            picture.Cells.push_back({c.Row, c.Col, c.Borders, c.Connected});
        pictures.push_back(picture);
    }
    return pictures;
}

void GenerateBoardData(const TDataOutput& out, int rows)
{
    if (rows < 1 || rows > 800)
        throw std::invalid_argument("board rows out of range");
    out.WriteBytes("Squares_FragsTypes.dat", FragTypesFile());
    out.WriteBytes("Squares_Points.dat", PointsFile(rows));
    out.WriteBytes("Squares_Frags.dat", FragsFile(rows));
    out.WriteBytes("Squares_Connects.dat", ConnectsFile(rows));
    out.WriteBytes("Squares_FishkasTypes.dat", CellTypesFile());
    out.WriteText("ComplexFishkaTypes.xml", ComplexTypesXml());
    out.WriteText("FishCombinations.dat", CombinationsFile());
}

QOR_DATA_GENERATOR(Board, 10)
{
    GenerateBoardData(out);
}
