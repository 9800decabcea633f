/*
 * Decodes the board's binary tables and piece descriptions into arrays, and answers geometry
 * questions from them. The tables refer to one another by index, so frag types and points must be
 * read before frags, and frags before connections; a rejected record of these tables keeps its
 * slot, so later indexes still match. After the cell types are read, BuildOneCellTypes starts the
 * list of piece types, LoadComplexFishkaTypes appends to it, and CloseRotationCycles checks the
 * rotation links of the finished list. Bad records are mostly logged and set aside rather than
 * ending the load, and the lookups lean on those checks.
 */
#include "rules/BoardGeometry.h"

#include "foundation/MemoryStream.h"
#include "foundation/NumText.h"
#include "foundation/QorException.h"
#include "foundation/QorParser.h"

#include <algorithm>
#include <cmath>

namespace {

// Put together byte by byte, low byte first, so neither the alignment of p nor the machine's byte
// order matters: 0x34 0x12 gives 0x1234.
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The same two bytes as a signed value: 0xFF 0xFF gives -1, which ReadConnects meets in padding
// entries.
int16_t ReadS16(const uint8_t* p) { return static_cast<int16_t>(ReadU16(p)); }

// A length-prefixed text in a field of fieldSize bytes (the length byte
// included); a length beyond the field is cut to it.
std::string ReadShortText(const uint8_t* p, size_t fieldSize, bool& cut)
{
    // A 33-byte field holds at most 32 characters, so a length byte of 40 is cut to 32 and
    // reported through cut.
    size_t len = p[0];
    cut = len > fieldSize - 1;
    if (cut)
        len = fieldSize - 1;
    return std::string(reinterpret_cast<const char*>(p + 1), len);
}

// Calls read(record, index) for every whole record of the stream.
template <class F>
void ForEachRecord(const TMemoryStream& stream, size_t recordSize, F read)
{
    const size_t count = stream.Size() / recordSize;
    for (size_t i = 0; i < count; ++i)
        read(stream.Memory() + i * recordSize, i);
}

std::string Num(int64_t value) { return IntToText(value); }

} // namespace

void TBoardGeometry::ReadFragsTypes(const TMemoryStream& stream, const TRulesLog& log)
{
    FragsTypes.assign(stream.Size() / FragTypeRecordSize, {});
    ForEachRecord(stream, FragTypeRecordSize, [&](const uint8_t* r, size_t i) {
        TFragType t{r[0], r[42], r[43]};
        // Both anchors are indexes into the frag's vertexes. AnchorPoint uses them without a test
        // of its own, so they must be below VertexCount here.
        if (t.VertexCount < 1 || t.VertexCount > MaxFragVertexes || t.AnchorXVertex >= t.VertexCount ||
            t.AnchorYVertex >= t.VertexCount) {
            log("Bad frag type " + Num(i) + ": " + Num(t.VertexCount) + " vertexes, anchor vertexes " +
                Num(t.AnchorXVertex) + " and " + Num(t.AnchorYVertex));
            // The emptied type stays in its slot, and ReadFrags refuses frags whose type has a
            // VertexCount of 0.
            t = {};
        }
        FragsTypes[i] = t;
    });
}

void TBoardGeometry::ReadPoints(const TMemoryStream& stream)
{
    Points.assign(stream.Size() / PointRecordSize, {});
    ForEachRecord(stream, PointRecordSize, [&](const uint8_t* r, size_t i) {
        Points[i] = Point(ReadS16(r), ReadS16(r + 2));
    });
}

void TBoardGeometry::ReadFrags(const TMemoryStream& stream, const TRulesLog& log)
{
    Frags.assign(stream.Size() / FragRecordSize, {});
    ForEachRecord(stream, FragRecordSize, [&](const uint8_t* r, size_t i) {
        TFrag& frag = Frags[i];
        frag.FragType = r[0];
        // All vertex slots are read, but only the first VertexCount of them are checked below and
        // may be used as point indexes.
        for (int v = 0; v < MaxFragVertexes; ++v)
            frag.Vertexes[v] = ReadU16(r + 2 + 2 * v);
        if (frag.FragType >= FragsTypes.size() || FragsTypes[frag.FragType].VertexCount == 0) {
            log("Bad frag " + Num(i) + ": unusable frag type " + Num(frag.FragType));
            return;
        }
        const int count = FragsTypes[frag.FragType].VertexCount;
        for (int v = 0; v < count; ++v) {
            if (frag.Vertexes[v] >= Points.size()) {
                log("Bad frag " + Num(i) + ": vertex " + Num(v) + " names point " + Num(frag.Vertexes[v]));
                return;
            }
        }
        // Set last, after every check has passed. FirstVertex and AnchorPoint index Points with no
        // checks, so callers must ask FragUsable first.
        frag.Usable = true;
    });
}

void TBoardGeometry::ReadConnects(const TMemoryStream& stream, const TRulesLog& log)
{
    Connects.assign(stream.Size() / ConnectRecordSize, {});
    ForEachRecord(stream, ConnectRecordSize, [&](const uint8_t* r, size_t i) {
        TConnect c;
        c.Halves[0] = {ReadS16(r), r[2]};
        c.Halves[1] = {ReadS16(r + 4), r[6]};
        if (c.Halves[0].Frag == -1 && c.Halves[1].Frag == -1)
            return; // padding
        // A connection must join two different frags, so at most one of its halves can match a
        // given frag in ConnectionsOf.
        bool good = c.Halves[0].Frag != c.Halves[1].Frag;
        for (const TConnectHalf& h : c.Halves)
            good = good && h.Frag >= 0 && h.Frag < FragCount() && h.Border >= 1 && h.Border <= MaxFragBorders;
        if (!good) {
            log("Bad connection " + Num(i) + ": frags " + Num(c.Halves[0].Frag) + " and " + Num(c.Halves[1].Frag) +
                ", borders " + Num(c.Halves[0].Border) + " and " + Num(c.Halves[1].Border));
            return;
        }
        // Neighbour searches only look at a window of entries around 2f, so
        // an entry outside the window of either frag would never be found.
        for (const TConnectHalf& h : c.Halves) {
            const int64_t f = h.Frag;
            // These bounds must stay equal to those in ConnectionsOf. Entry 50, for example, can
            // serve only frags 24 to 40, because 2 * 24 + 2 is 50 and 2 * 40 - 31 is 49.
            if (static_cast<int64_t>(i) < 2 * f - 31 || static_cast<int64_t>(i) > 2 * f + 2) {
                log("Bad connection " + Num(i) + ": outside the search window of frag " + Num(f));
                return;
            }
        }
        Connects[i] = c;
    });
}

void TBoardGeometry::ReadFishkasTypes(const TMemoryStream& stream, const TRulesLog& log)
{
    size_t count = stream.Size() / CellTypeRecordSize;
    if (count > MaxFishkaTypes) {
        log("Too many cell types: " + Num(count) + ", only the first " + Num(MaxFishkaTypes) + " are used");
        count = MaxFishkaTypes;
    }
    FishkasTypes.assign(count, {});
    ForEachRecord(stream, CellTypeRecordSize, [&](const uint8_t* r, size_t i) {
        // ForEachRecord still visits the records past the cap, and FishkasTypes has no slot for
        // them.
        if (i >= count)
            return;
        bool cut1 = false, cut2 = false, cut3 = false;
        TFishkaType& t = FishkasTypes[i];
        // The record holds three text fields one after another, at offsets 0, 33 and 66, each
        // starting with its own length byte.
        t.Name = ReadShortText(r, 33, cut1);
        t.NextRotateName = ReadShortText(r + 33, 33, cut2);
        t.PictureSuffix = ReadShortText(r + 66, 60, cut3);
        if (cut1 || cut2 || cut3)
            log("Bad cell type " + Num(i) + ": a text is longer than its field");
    });
}

// Makes one piece type of a single cell for every cell type, at the same index. It clears the list
// first, so it has to run before LoadComplexFishkaTypes or the pieces loaded there are lost.
void TBoardGeometry::BuildOneCellTypes()
{
    CompFishkaTypes.clear();
    for (size_t i = 0; i < FishkasTypes.size(); ++i) {
        const TFishkaType& cell = FishkasTypes[i];
        TComplexFishkaType t;
        t.Name = cell.Name;
        t.NextRotateName = cell.NextRotateName;
        t.Width = t.Height = t.CellCount = 1;
        t.Cells[0].CellType = static_cast<int32_t>(i);
        t.Cells[0].FragOffset = 0;
        // The last cut comes after the extension is added, so ".png" stays whole only when the
        // name and suffix together have at most 28 characters.
        t.Image = ((cell.Name + cell.PictureSuffix).substr(0, 37) + ".png").substr(0, 32);
        CompFishkaTypes.push_back(std::move(t));
    }
}

// Makes sure that turning a piece again and again leads back to it. With A to B, B to C and C to
// B, the walk from A never meets A, so A is made to turn into itself, while B and C keep their
// links. A link to an unknown name gives -1, ends the walk and is treated the same way.
void TBoardGeometry::CloseRotationCycles(const TRulesLog& log)
{
    const int n = static_cast<int>(CompFishkaTypes.size());
    std::vector<int> next(n);
    for (int t = 0; t < n; ++t)
        next[t] = FindFishkaTypeByName(CompFishkaTypes[t].NextRotateName);
    for (int t = 0; t < n; ++t) {
        // Walk forward at most n steps; the walk must meet a type of the same
        // Name as t, since rotating back looks for exactly that.
        int at = next[t];
        bool closes = false;
        // A cycle through all n types comes back on the n-th step, so a longer walk could find
        // nothing new.
        for (int step = 0; step < n && at >= 0; ++step) {
            if (CompFishkaTypes[at].Name == CompFishkaTypes[t].Name) {
                closes = true;
                break;
            }
            at = next[at];
        }
        if (!closes) {
            log("Rotation of piece type " + CompFishkaTypes[t].Name + " does not come back to it; it does not turn");
            CompFishkaTypes[t].NextRotateName = CompFishkaTypes[t].Name;
            // Kept in step with the changed name, because the walks of later types read this
            // table.
            next[t] = FindFishkaTypeByName(CompFishkaTypes[t].Name);
        }
    }
}

TPoint TBoardGeometry::FirstVertex(int f) const
{
    return Points[Frags[f].Vertexes[0]];
}

TPoint TBoardGeometry::AnchorPoint(int f) const
{
    const TFrag& frag = Frags[f];
    const TFragType& type = FragsTypes[frag.FragType];
    // X and Y may come from two different vertexes, so the anchor need not be a corner of the
    // frag.
    return Point(Points[frag.Vertexes[type.AnchorXVertex]].X, Points[frag.Vertexes[type.AnchorYVertex]].Y);
}

TPoints TBoardGeometry::FragPolygon(int f, int vertexCount) const
{
    TPoints polygon;
    if (!FragUsable(f))
        return polygon;
    const TFrag& frag = Frags[f];
    const int own = FragsTypes[frag.FragType].VertexCount;
    // A negative count asks for the whole outline; 0 or more than the frag has gives an empty
    // polygon.
    if (vertexCount < 0)
        vertexCount = own;
    if (vertexCount < 1 || vertexCount > own)
        return polygon;
    for (int v = 0; v < vertexCount; ++v)
        polygon.push_back(Points[frag.Vertexes[v]]);
    return polygon;
}

// Returns the lowest usable frag from index first on that holds the point, or -1. Passing the last
// answer plus 1 as first continues the search to further frags.
int TBoardGeometry::FragAtBoardPoint(int32_t x, int64_t by, int first) const
{
    // Only the low 16 bits of the height count: 65636 is looked up as 100.
    const int32_t y = static_cast<uint16_t>(by);
    for (int f = std::max(0, first); f < FragCount(); ++f) {
        if (!FragUsable(f))
            continue;
        const int32_t ay = static_cast<uint16_t>(AnchorPoint(f).Y);
        // The cheap height test spares most polygon tests. Both ends are exclusive: an anchor at
        // 100 lets through heights 101 to 159.
        if (ay < y && y < ay + 60 && PointInPolygon(FragPolygon(f), x, y))
            return f;
    }
    return -1;
}

// Lists the neighbours of f as seen from f: its own border, the other frag and that frag's border.
// Only the window that ReadConnects enforces is scanned, so frag 20 looks at entries 9 to 42, cut
// to the table's size.
TConnections TBoardGeometry::ConnectionsOf(int f) const
{
    TConnections result;
    if (Connects.empty() || f < 0)
        return result;
    const int64_t last = static_cast<int64_t>(Connects.size()) - 1;
    const int64_t from = std::max<int64_t>(0, 2 * int64_t(f) - 31);
    const int64_t to = std::min<int64_t>(last, 2 * int64_t(f) + 2);
    for (int64_t i = from; i <= to; ++i) {
        const TConnect& c = Connects[i];
        for (int h = 0; h < 2; ++h) {
            if (c.Halves[h].Frag == f)
                result.push_back({c.Halves[h].Border, c.Halves[1 - h].Frag, c.Halves[1 - h].Border});
        }
    }
    return result;
}

// The name of a cell type doubles as its list of borders: "13" has connectors on borders 1 and 3.
// The index is into FishkasTypes, not the piece types.
bool TBoardGeometry::HasConnector(int cellType, int border) const
{
    if (cellType < 0 || cellType >= static_cast<int>(FishkasTypes.size()) || border < 1 || border > 9)
        return false;
    return FishkasTypes[cellType].Name.find(static_cast<char>('0' + border)) != std::string::npos;
}

int TBoardGeometry::ConnectorCount(int cellType) const
{
    if (cellType < 0 || cellType >= static_cast<int>(FishkasTypes.size()))
        return 0;
    const std::string& name = FishkasTypes[cellType].Name;
    // Counts digits, not distinct borders, so a name with a repeated digit counts it twice.
    return static_cast<int>(std::count_if(name.begin(), name.end(), [](char c) { return c >= '1' && c <= '9'; }));
}

// Finds the first piece type of that name; with duplicates the later ones are not reached by name,
// which also decides where rotation leads.
int TBoardGeometry::FindFishkaTypeByName(const std::string& name) const
{
    for (size_t i = 0; i < CompFishkaTypes.size(); ++i)
        if (CompFishkaTypes[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

int TBoardGeometry::FindCellTypeByBorders(const std::string& borders) const
{
    for (size_t i = 0; i < FishkasTypes.size(); ++i)
        if (FishkasTypes[i].Name == borders)
            return static_cast<int>(i);
    return -1;
}

const TComplexFishkaType* TBoardGeometry::FishkaType(int t) const
{
    if (t < 0 || t >= static_cast<int>(CompFishkaTypes.size()))
        return nullptr;
    // The pointer goes into the vector, so it is valid only until the list of piece types is
    // changed.
    return &CompFishkaTypes[t];
}

// The point must lie on the same side of every edge, which works for convex outlines listed
// clockwise on a screen whose y grows downwards. For the square (0,0), (10,0), (10,10), (0,10),
// the point (15,5) gives -50 at the second edge and is outside. Points on an edge give 0 and count
// as inside. An empty polygon contains every point, so unusable frags must be filtered out
// beforehand.
bool PointInPolygon(const TPoints& polygon, int32_t x, int32_t y)
{
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const TPoint& a = polygon[i];
        const TPoint& b = polygon[(i + 1) % n];
        // 32-bit arithmetic as in the board files' coordinate range.
        const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(y - a.Y) * static_cast<uint32_t>(b.X - a.X) -
                                                   static_cast<uint32_t>(x - a.X) * static_cast<uint32_t>(b.Y - a.Y));
        if (value < 0)
            return false;
    }
    return true;
}

TRect PolygonBounds(const TPoints& polygon)
{
    if (polygon.empty())
        return {};
    TRect r{polygon[0].X, polygon[0].Y, polygon[0].X, polygon[0].Y};
    for (const TPoint& p : polygon) {
        r.Left = std::min(r.Left, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X);
        r.Bottom = std::max(r.Bottom, p.Y);
    }
    r.Left -= 5;
    r.Right -= 5;
    return r;
}

int32_t GetDistance(const TPoint& a, const TPoint& b)
{
    // Doubles keep the differences and squares from overflowing 32 bits; (0,0) to (3,4) gives 5.
    const double dx = double(a.X) - b.X;
    const double dy = double(a.Y) - b.Y;
    return RoundToInt32(std::sqrt(dx * dx + dy * dy));
}

// Works line by line without a full XML parse. The tags are tested from the outermost inwards, so
// one line may open a combination, a stamp and a piece together. At most one piece is taken from a
// line, and closing tags are not looked at: a new piece goes to the latest stamp of the latest
// combination.
std::vector<TFishCombination> ParseFishCombinations(std::string_view text, const TRulesLog& log)
{
    std::vector<TFishCombination> result;
    size_t lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        if (line.find("<FishkaCombination>") != std::string::npos)
            result.emplace_back();
        if (line.find("<Stamp>") != std::string::npos) {
            if (result.empty())
                log("Combination file line " + Num(lineNo) + ": a stamp outside any combination");
            else
                result.back().Stamps.emplace_back();
        }
        if (line.find("<FishkaInStamp") != std::string::npos) {
            if (result.empty() || result.back().Stamps.empty()) {
                log("Combination file line " + Num(lineNo) + ": a piece outside any stamp");
            } else {
                TFishkaInStamp cell{TextToInt(GetQuotedValue(line, "x")), TextToInt(GetQuotedValue(line, "y")),
                                    TextToInt(GetQuotedValue(line, "type"))};
                result.back().Stamps.back().Fishkas.push_back(cell);
            }
        }
    }
    return result;
}

void TBoardGeometry::LoadComplexFishkaTypes(const std::string& xmlText, const std::string& entryName,
                                            const TRulesLog& log)
{
    TQorParser doc;
    doc.LoadFromString(xmlText);
    // Text without any element throws, while a wrong root element is only logged and leaves the
    // list as it was.
    if (doc.Tags.empty())
        throw QorException(entryName + "XML file does not has tags!");
    const TQorXMLTag& root = *doc.Tags[0];
    if (root.Name != "ComplexFishkaTypes") {
        log(entryName + ": the first element is " + root.Name + ", not ComplexFishkaTypes");
        return;
    }
    auto attribute = [](const TQorXMLTag& tag, const char* name) {
        const TQorParserAttribute* a = tag.FindAttribute(name);
        return a ? a->Value : std::string();
    };
    for (const auto& item : root.Tags) {
        if (item->Name != "FishkaType")
            continue;
        TComplexFishkaType t;
        t.Name = attribute(*item, "Name");
        t.NextRotateName = attribute(*item, "NextRotateName");
        t.Width = TextToInt(attribute(*item, "Width"));
        t.Height = TextToInt(attribute(*item, "Height"));
        t.Image = item->FindAttribute("Image") ? attribute(*item, "Image").substr(0, 32) : t.Name.substr(0, 32);
        const std::string what = entryName + ": piece type " + t.Name + " left out: ";
        // The one-cell types already in the list count towards this limit too.
        if (CompFishkaTypes.size() >= MaxFishkaTypes) {
            log(what + "more than " + Num(MaxFishkaTypes) + " piece types");
            continue;
        }
        if (item->Tags.empty() || item->Tags.size() > MaxFishkaCells) {
            log(what + Num(item->Tags.size()) + " cells");
            continue;
        }
        // A piece wider than the board would spill into the next row when its places are turned
        // into frag offsets.
        if (t.Width < 1 || t.Width > BoardColumns || t.Height < 1) {
            log(what + "size " + Num(t.Width) + " x " + Num(t.Height));
            continue;
        }
        t.CellCount = static_cast<int32_t>(item->Tags.size());
        bool good = true;
        for (int k = 0; k < t.CellCount && good; ++k) {
            const TQorXMLTag& cellTag = *item->Tags[k];
            if (cellTag.Name != "FishIn")
                continue;
            TFishkaCell& cell = t.Cells[k];
            const int64_t frag = TextToInt(attribute(cellTag, "Frag"));
            if (frag < 0 || frag >= int64_t(t.Width) * t.Height) {
                log(what + "cell " + Num(k) + " at place " + Num(frag) + " outside its grid");
                good = false;
                break;
            }
            // Converts a place in the piece's own grid to a frag offset from the board's first
            // frag. In a piece 2 wide, place 3 is row 1, column 1, so the offset is BoardColumns +
            // 1.
            cell.FragOffset = static_cast<int32_t>((frag / t.Width) * BoardColumns + frag % t.Width);
            if (!FragUsable(cell.FragOffset)) {
                log(what + "cell " + Num(k) + " lies on no frag of the board");
                good = false;
                break;
            }
            const std::string typeName = attribute(cellTag, "Type");
            // There is no break, so the last cell type of that name wins, whereas
            // FindCellTypeByBorders takes the first.
            for (size_t i = 0; i < FishkasTypes.size(); ++i)
                if (FishkasTypes[i].Name == typeName)
                    cell.CellType = static_cast<int32_t>(i);
            // Characters other than 1 to 9 are skipped, so "1,3" gives borders 1 and 3.
            for (char digit : attribute(cellTag, "ConnectedBorders"))
                if (digit >= '1' && digit <= '9')
                    cell.ConnectedBorders.push_back(digit - '0');
        }
        // A piece with one bad cell is dropped whole, so no half-filled type reaches the list.
        if (good)
            CompFishkaTypes.push_back(std::move(t));
    }
}
