#pragma once
// The board: a fixed mesh of polygonal frags (15 per row, frag index =
// row x 15 + column), the connections between neighbouring frags, the cell
// types (which borders of a cell carry a connector) and the piece types built
// of one to sixteen cells. Read once from the board files and read-only after.
//
// Everything here comes from data files, so every index and count is checked
// while loading: a bad record is logged and made inert in place (records are
// addressed by position, so nothing is removed from the middle of an array),
// and a bad piece type is left out.
#include "rules/GameRecords.h"

#include "foundation/SFunctions.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TMemoryStream;
class TQorXMLTag;

using TRulesLog = std::function<void(const std::string&)>;

inline constexpr int BoardColumns = 15;
inline constexpr int MaxFragVertexes = 10;
inline constexpr int MaxFragBorders = 6;     // borders are numbered 1 to 6
inline constexpr int MaxFishkaCells = 16;
inline constexpr int MaxFishkaTypes = 256;   // TFishka::FishType is one byte

// Sizes of the records of the board files.
inline constexpr size_t FragTypeRecordSize = 78;
inline constexpr size_t PointRecordSize = 4;
inline constexpr size_t FragRecordSize = 22;
inline constexpr size_t ConnectRecordSize = 8;
inline constexpr size_t CellTypeRecordSize = 126;

struct TFragType {
    uint8_t VertexCount = 0;    // 1..10; 0 marks an unusable type
    uint8_t AnchorXVertex = 0;  // vertex whose x is the frag's anchor x
    uint8_t AnchorYVertex = 0;  // vertex whose y is the frag's anchor y
};
using TFragsTypes = std::vector<TFragType>;

struct TFrag {
    uint8_t FragType = 0;
    std::array<uint16_t, MaxFragVertexes> Vertexes{}; // indexes into Points, polygon order
    bool Usable = false;        // its type and vertexes passed the checks
};
using TFrags = std::vector<TFrag>;

// One half of a connection: a frag and the border of that frag that faces the
// other half's frag. Padding entries (both halves -1) keep the file's order.
struct TConnectHalf {
    int32_t Frag = -1;
    uint8_t Border = 0;
};
struct TConnect {
    std::array<TConnectHalf, 2> Halves;
};
using TConnects = std::vector<TConnect>;

// A cell type: Name lists the borders that carry a connector as digits in
// ascending order ("13"); cell type 0 is the blocked type without digits.
struct TFishkaType {
    std::string Name;
    std::string NextRotateName;
    std::string PictureSuffix;
};
using TFishkasTypes = std::vector<TFishkaType>;

struct TFishkaCell {
    int32_t CellType = 0;       // index into FishkasTypes
    int32_t FragOffset = 0;     // template frag: the cell's place relative to the piece
    TIntegers ConnectedBorders; // borders joining another cell of the same piece
};

struct TComplexFishkaType {
    std::string Name;
    std::string NextRotateName;
    int32_t Width = 1;
    int32_t Height = 1;
    int32_t CellCount = 0;
    std::string Image;          // at most 32 characters
    std::array<TFishkaCell, MaxFishkaCells> Cells;
};
using TCompFishkaTypes = std::vector<TComplexFishkaType>;

// One connection of a frag seen from that frag.
struct TConnection {
    int32_t MyBorder = 0;
    int32_t Neighbour = -1;
    int32_t ItsBorder = 0;
};
using TConnections = std::vector<TConnection>;

class TBoardGeometry {
public:
    TFragsTypes FragsTypes;
    TPoints Points;
    TFrags Frags;
    TConnects Connects;
    TFishkasTypes FishkasTypes;
    TCompFishkaTypes CompFishkaTypes;

    // Readers of the five board files (bare arrays of little-endian records;
    // a trailing partial record is ignored). Each replaces its array. Frags
    // are checked against the frag types and points, so read those first; the
    // connections are checked against the frags.
    void ReadFragsTypes(const TMemoryStream& stream, const TRulesLog& log);
    void ReadPoints(const TMemoryStream& stream);
    void ReadFrags(const TMemoryStream& stream, const TRulesLog& log);
    void ReadConnects(const TMemoryStream& stream, const TRulesLog& log);
    void ReadFishkasTypes(const TMemoryStream& stream, const TRulesLog& log);

    // Replaces the piece types with one one-cell type per cell type, in order.
    void BuildOneCellTypes();
    // Appends the piece types of a "ComplexFishkaTypes" document. Throws
    // QorException (entryName + "XML file does not has tags!") for a text
    // without any element.
    void LoadComplexFishkaTypes(const std::string& xmlText, const std::string& entryName, const TRulesLog& log);
    // Makes every rotation cycle safe to walk both ways: a piece type whose
    // next rotation names no type, or whose cycle never comes back to it,
    // turns into itself (logged).
    void CloseRotationCycles(const TRulesLog& log);

    int FragCount() const { return static_cast<int>(Frags.size()); }
    bool FragUsable(int f) const { return f >= 0 && f < FragCount() && Frags[f].Usable; }
    // Vertex 0 of a usable frag.
    TPoint FirstVertex(int f) const;
    // (x of the anchor-x vertex, y of the anchor-y vertex) of a usable frag.
    TPoint AnchorPoint(int f) const;
    // The frag's polygon with vertexCount vertexes (its own type's count when
    // negative); empty when the frag or the count is unusable.
    TPoints FragPolygon(int f, int vertexCount = -1) const;

    // The first usable frag from first on whose polygon holds the board point
    // (x, by); board y values are taken as 16-bit unsigned numbers here. -1 none.
    int FragAtBoardPoint(int32_t x, int64_t by, int first = 0) const;

    // The connections of frag f: the entries between 2f - 31 and 2f + 2 (cut
    // to the table) of which a half names f, half 0 before half 1.
    TConnections ConnectionsOf(int f) const;

    // Whether the cell type has a connector on the border (the border's digit
    // occurs in its Name). Unknown cell types have none.
    bool HasConnector(int cellType, int border) const;
    // Connectors of the cell type (the border digits of its Name).
    int ConnectorCount(int cellType) const;

    // First piece type / cell type whose Name equals the text exactly; -1 none.
    int FindFishkaTypeByName(const std::string& name) const;
    int FindCellTypeByBorders(const std::string& borders) const;

    // Piece type of index t, or nullptr.
    const TComplexFishkaType* FishkaType(int t) const;
};

// Convex polygon test: inside when, for every edge a->b, (y - a.y)(b.x - a.x)
// - (x - a.x)(b.y - a.y) is not negative; points on an edge are inside.
bool PointInPolygon(const TPoints& polygon, int32_t x, int32_t y);
// (smallest x - 5, smallest y, largest x - 5, largest y).
TRect PolygonBounds(const TPoints& polygon);
// Euclidean distance rounded to the nearest integer, ties to even.
int32_t GetDistance(const TPoint& a, const TPoint& b);

// The combinations of a combination file, read line by line: "<FishkaCombination>"
// starts a combination, "<Stamp>" a stamp of the last combination,
// "<FishkaInStamp" adds x, y and type to the last stamp. A stamp or cell line
// with nothing to belong to is skipped (logged).
std::vector<TFishCombination> ParseFishCombinations(std::string_view text, const TRulesLog& log);
