/*
 * Checks how board files and XML piece types become a TBoardGeometry, and how the rules then
 * answer questions about it. One group of tests reads a full sample board with 15 frags to a row;
 * the other builds tiny board files byte by byte, spoils one of them and loads the result. Bad
 * records are expected to be logged and made harmless while the rest still loads. The hand-made
 * tests must fill host.Resources before Load, because Load creates the rules object and reads
 * everything at once.
 */
#include "SampleBoard.h"

#include "tools/BoardData.h"

#include "foundation/MemoryStream.h"
#include "foundation/QorException.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Little-endian record bytes for hand-made board files.
struct TBytes {
    std::string Data;
    // Returns the object itself so that a record can be written as one chain of calls. The mask
    // keeps the low byte, so -1 is stored as 0xFF.
    TBytes& U8(int v)
    {
        Data += static_cast<char>(v & 0xFF);
        return *this;
    }
    // The low byte goes first: 300 becomes 0x2C, 0x01. A frag number of -1 becomes 0xFF, 0xFF.
    TBytes& U16(int v) { return U8(v).U8(v >> 8); }
    TBytes& Zero(size_t n)
    {
        Data.append(n, '\0');
        return *this;
    }
    // The field size includes the length byte, so a field of 33 holds at most 32 characters. The
    // resize pads with zeros, and would cut a longer text while its length byte still gave the
    // full size.
    TBytes& Text(const std::string& s, size_t field)
    {
        const size_t start = Data.size();
        U8(static_cast<int>(s.size()));
        Data += s;
        Data.resize(start + field, '\0');
        return *this;
    }
};

// One record is 1 + 41 + 1 + 1 + 34 = 78 bytes. The vertex count is not checked here, which lets
// tests write impossible ones such as 0 or 11.
TBytes FragType(int vertexes, int anchorX, int anchorY)
{
    TBytes b;
    return b.U8(vertexes).Zero(41).U8(anchorX).U8(anchorY).Zero(34);
}

// A record has room for ten vertexes and is 22 bytes long whatever the number given. Pass no more
// than ten: the subtraction below is unsigned and would wrap to a huge padding size.
TBytes Frag(int type, std::initializer_list<int> vertexes)
{
    TBytes b;
    b.U8(type).U8(0);
    for (int v : vertexes)
        b.U16(v);
    return b.Zero(2 * (10 - vertexes.size()));
}

// Eight bytes: each side is a 16-bit frag number, a border and one zero byte. A frag number of -1
// on both sides makes an entry that connects nothing.
TBytes Connect(int f0, int b0, int f1, int b1)
{
    TBytes b;
    return b.U16(f0).U8(b0).U8(0).U16(f1).U8(b1).U8(0);
}

// One record is 33 + 33 + 60 = 126 bytes: the name, the name after one turn, and the picture
// suffix.
TBytes CellType(const std::string& name, const std::string& next, const std::string& suffix = "")
{
    TBytes b;
    return b.Text(name, 33).Text(next, 33).Text(suffix, 60);
}

// A board of 2 x 2 square frags of 40 pixels (borders 1 top, 2 right, 3 bottom,
// 4 left) in rows of 15 frags, of which only columns 0 and 1 exist; the cell
// types "Blocked", "1", "2", "3", "4" turning clockwise.
class THandMadeBoardTest : public ::testing::Test {
protected:
    // Some tests call this again to put back the board files a previous case replaced. It rewrites
    // only the entries named here; the log and other resources, such as the XML piece types, stay
    // as they were.
    void SetUp() override
    {
        auto& r = host.Resources;
        r["tiny_fragstypes.dat"] = FragType(4, 0, 0).Data;
        TBytes points;
        // Points are numbered row by row, three to a row, so point 4 is row 1, column 1 at (45,
        // 40).
        for (int row = 0; row <= 2; ++row)
            for (int col = 0; col <= 2; ++col)
                points.U16(5 + 40 * col).U16(40 * row);
        r["tiny_points.dat"] = points.Data;
        // Vertexes run clockwise from the top left. The two frags share points 1 and 4, which form
        // the right edge of frag 0 and the left edge of frag 1.
        r["tiny_frags.dat"] = (Frag(0, {0, 1, 4, 3}).Data + Frag(0, {1, 2, 5, 4}).Data);
        // Border 2 of frag 0 meets border 4 of frag 1. This single entry serves both frags.
        r["tiny_connects.dat"] = Connect(0, 2, 1, 4).Data;
        r["tiny_fishkastypes.dat"] = CellType("Blocked", "Blocked").Data + CellType("1", "2", "_x").Data +
                                     CellType("2", "3").Data + CellType("3", "4").Data + CellType("4", "1").Data;
    }

    // Makes a new rules object each time, so nothing from an earlier load survives. Until the
    // first call the rules pointer is null.
    bool Load()
    {
        rules = std::make_unique<TQorGameRules>(host);
        return rules->LoadBoardGeometry("Tiny");
    }

    // Ends each line with a newline, so a test can compare the complete log exactly or search it
    // for a part of a message.
    std::string Logged() const
    {
        std::string all;
        for (const std::string& line : host.Log)
            all += line + "\n";
        return all;
    }

    // Declared before the rules, which are built on it, so that it is destroyed after them.
    TFakeGameHost host;
    std::unique_ptr<TQorGameRules> rules;
};

} // namespace

class TBoardGeometryTest : public TSampleBoardTest {};

TEST_F(TBoardGeometryTest, SampleBoardHasItsFragsTypesAndCombinations)
{
    const TBoardGeometry& b = rules->Board;
    EXPECT_EQ(b.FragCount(), SampleBoardRows * 15);
    EXPECT_EQ(b.FishkasTypes.size(), 16u);
    EXPECT_EQ(b.CompFishkaTypes.size(), SampleFishkaTypeNames().size());
    for (size_t t = 0; t < b.CompFishkaTypes.size(); ++t) {
        EXPECT_EQ(b.CompFishkaTypes[t].Name, SampleFishkaTypeNames()[t]);
        EXPECT_EQ(b.CompFishkaTypes[t].Image, SampleFishkaTypeImages()[t]);
    }
    // Frag 16 (row 1, column 1): a 40-pixel square anchored at its top-left.
    EXPECT_EQ(b.AnchorPoint(16), Point(45, 40));
    EXPECT_EQ(b.FragPolygon(16), (TPoints{{45, 40}, {85, 40}, {85, 80}, {45, 80}}));
    EXPECT_EQ(PolygonBounds(b.FragPolygon(16)), Rect(40, 40, 80, 80));
    // Its four neighbours, right and bottom first as the file orders them.
    std::vector<std::tuple<int, int, int>> links;
    for (const TConnection& c : b.ConnectionsOf(16))
        links.emplace_back(c.MyBorder, c.Neighbour, c.ItsBorder);
    // With 15 frags to a row, the frag above 16 is 16 - 15 = 1 and the one below is 16 + 15 = 31.
    // Facing borders pair up as 1 with 3 and 2 with 4. The order of the links is not compared.
    EXPECT_THAT(links, ::testing::UnorderedElementsAre(std::make_tuple(1, 1, 3), std::make_tuple(2, 17, 4),
                                                       std::make_tuple(3, 31, 1), std::make_tuple(4, 15, 2)));
    // Corner frags have two neighbours; the window of frag 0 is cut at 0.
    EXPECT_EQ(b.ConnectionsOf(0).size(), 2u);
    // Frag 14 ends the first row: it has a left and a lower neighbour, and must not be joined to
    // frag 15, which starts the next row.
    EXPECT_EQ(b.ConnectionsOf(14).size(), 2u);
    EXPECT_EQ(b.ConnectionsOf(b.FragCount() - 1).size(), 2u);

    ASSERT_EQ(rules->Game.FishCombinations.size(), 3u);
    const TOneStamp& first = rules->Game.FishCombinations[0].Stamps[0];
    ASSERT_EQ(first.Fishkas.size(), 2u);
    EXPECT_EQ(first.Fishkas[0].type, Type("Domino1"));
    EXPECT_EQ(first.Fishkas[1].type, Type("13"));
    EXPECT_EQ(first.Fishkas[1].y, 80);
}

TEST_F(TBoardGeometryTest, OneCellTypesCarryTheirCellType)
{
    const TBoardGeometry& b = rules->Board;
    // The cell types open the list of piece types in the same order, so index i means the same
    // type in both lists and the single cell points back to i.
    for (int i = 0; i < 16; ++i) {
        const TComplexFishkaType& t = b.CompFishkaTypes[i];
        EXPECT_EQ(t.Name, b.FishkasTypes[i].Name);
        EXPECT_EQ(t.NextRotateName, b.FishkasTypes[i].NextRotateName);
        EXPECT_EQ(t.Image, b.FishkasTypes[i].Name + b.FishkasTypes[i].PictureSuffix + ".png");
        EXPECT_EQ(t.CellCount, 1);
        EXPECT_EQ(t.Width, 1);
        EXPECT_EQ(t.Cells[0].CellType, i);
        EXPECT_EQ(t.Cells[0].FragOffset, 0);
        EXPECT_EQ(b.FindCellTypeByBorders(t.Name), i);
    }
    // Connectors are the digits of the Name; the blocked type has none.
    for (int border = 1; border <= 6; ++border) {
        EXPECT_EQ(b.HasConnector(Cell("24"), border), border == 2 || border == 4) << border;
        EXPECT_FALSE(b.HasConnector(0, border));
    }
    EXPECT_EQ(b.ConnectorCount(Cell("134")), 3);
    EXPECT_EQ(b.ConnectorCount(0), 0);
    EXPECT_EQ(b.FindCellTypeByBorders(""), -1);
    // Names are matched as text, not as sets of borders: "13" exists, but the same digits in
    // another order find nothing.
    EXPECT_EQ(b.FindFishkaTypeByName("31"), -1);
}

TEST_F(TBoardGeometryTest, EveryRotationCycleClosesBothWays)
{
    const TBoardGeometry& b = rules->Board;
    for (size_t t = 0; t < b.CompFishkaTypes.size(); ++t) {
        const int next = b.FindFishkaTypeByName(b.CompFishkaTypes[t].NextRotateName);
        // The assertion has to stop the test here, because a -1 would turn into type 255 in the
        // cast below.
        ASSERT_GE(next, 0) << b.CompFishkaTypes[t].Name;
        TFishka piece;
        piece.FishType = static_cast<uint8_t>(next);
        // Leaves the piece under test alone in the list, so that index 0 names it.
        rules->Fishkas.clear();
        rules->Fishkas.push_back(std::move(piece));
        // The piece is given the type that follows t, so one turn back has to arrive at t again.
        EXPECT_EQ(rules->RotateFishkaBack(0), static_cast<int>(t)) << b.CompFishkaTypes[t].Name;
    }
    // Turning a cell moves each connector one border on.
    EXPECT_EQ(b.CompFishkaTypes[Type("13")].NextRotateName, "24");
    // Each digit goes up by one and 4 wraps to 1: 2, 3, 4 become 3, 4, 1, and the name lists them
    // in ascending order as "134".
    EXPECT_EQ(b.CompFishkaTypes[Type("234")].NextRotateName, "134");
    EXPECT_EQ(b.CompFishkaTypes[Type("1234")].NextRotateName, "1234");
    EXPECT_EQ(b.CompFishkaTypes[Type("Domino2")].NextRotateName, "Domino1");
    EXPECT_EQ(b.CompFishkaTypes[Type("Corner4")].NextRotateName, "Corner1");
}

TEST_F(TBoardGeometryTest, MultiCellTypesPlaceTheirCellsOnTemplateFrags)
{
    struct TCase {
        const char* Name;
        // Frag numbers relative to the first cell: 1 is one column to the right and 15 is one row
        // down.
        std::vector<int> Offsets;
        std::vector<const char*> CellTypes;
        // Only the borders that join another cell of the same piece. The first cell of Corner1 is
        // a "13" joined through border 3 to the cell below, which leaves its connector on border 1
        // free.
        std::vector<TIntegers> Connected;
    };
    const TCase cases[] = {
        {"Domino1", {0, 15}, {"13", "13"}, {{3}, {1}}},
        {"Domino2", {0, 1}, {"24", "24"}, {{2}, {4}}},
        {"Corner1", {0, 15, 16}, {"13", "12", "24"}, {{3}, {1, 2}, {4}}},
        {"Corner2", {0, 1, 15}, {"23", "24", "13"}, {{2, 3}, {4}, {1}}},
        {"Square1", {0, 1, 15, 16}, {"123", "34", "12", "14"}, {{2, 3}, {3, 4}, {1, 2}, {1, 4}}},
    };
    for (const TCase& c : cases) {
        const TComplexFishkaType& t = rules->Board.CompFishkaTypes[Type(c.Name)];
        ASSERT_EQ(t.CellCount, static_cast<int>(c.Offsets.size())) << c.Name;
        EXPECT_EQ(t.Image, std::string(c.Name) + ".png");
        for (int k = 0; k < t.CellCount; ++k) {
            EXPECT_EQ(t.Cells[k].FragOffset, c.Offsets[k]) << c.Name << " cell " << k;
            EXPECT_EQ(t.Cells[k].CellType, Cell(c.CellTypes[k])) << c.Name << " cell " << k;
            EXPECT_EQ(t.Cells[k].ConnectedBorders, c.Connected[k]) << c.Name << " cell " << k;
        }
    }
}

TEST_F(TBoardGeometryTest, FragNearPointLooksFromTheFirstBusyFrag)
{
    struct TCase {
        TPoint At;
        int FirstBusyFrag;
        int Expected;
    };
    // Only the distance to a frag's first vertex counts, not whether the point lies within the
    // frag. The limit falls between 22.6 and 24.0 pixels. Frag 14 starts at x = 5 + 14 * 40 = 565,
    // so x = 605 is 40 pixels away from it although it touches the frag's right edge.
    const TCase cases[] = {
        {{5, 0}, 0, 0},       // on the first vertex
        {{21, 16}, 0, 0},     // 22.6 pixels away
        {{22, 17}, 0, -1},    // 24.0 pixels from frag 0, farther from the others
        {{5, 39}, 0, 15},     // 39 below frag 0 is too far; frag 15 is 1 away
        {{5, 40}, 0, 15},     // frag 0 is 40 above: never taken
        {{605, 0}, 0, -1},    // the right edge has no frag vertex
        {{-100, 0}, 0, -1},
        {{45, 40}, 16, 16},
        {{5, 0}, 15, -1},     // frags before FirstBusyFrag are never found
        {{5, 3999}, 0, -1},   // below the last row
        {{5, 3960}, 0, 1485}, // first vertex of the last row
    };
    for (const TCase& c : cases) {
        rules->Level.FirstBusyFrag = c.FirstBusyFrag;
        EXPECT_EQ(rules->FragNearPoint(c.At), c.Expected) << c.At.X << "," << c.At.Y;
    }
}

TEST_F(TBoardGeometryTest, FragAtPointTakesScreenPointsEdgesInside)
{
    struct TCase {
        // The scroll position, where 245 means not scrolled. The board y is the screen y +
        // CurrentY - 245, so 265 at 1245 gives 1265.
        int32_t CurrentY;
        TPoint At;
        int Expected;
    };
    // Columns start at x = 5 and are 40 wide, so frag 14 ends at x = 605. Row 31 starts at frag 31
    // * 15 = 465. Where frags share an edge or a corner, the lowest number is expected.
    const TCase cases[] = {
        {245, {6, 1}, 0},
        {245, {5, 0}, -1},     // on the anchor's own row: the board y must lie below it
        {245, {45, 1}, 0},     // shared edge: the first frag wins
        {245, {45, 40}, 0},    // shared corner
        {245, {46, 41}, 16},
        {245, {604, 10}, 14},
        {245, {606, 10}, -1},  // right of the board
        {245, {4, 10}, -1},    // left of the board
        {1245, {25, 265}, 465}, // scrolled: board y 1265 is row 31
        {245, {25, -10}, -1},   // above the board: board y taken unsigned
    };
    for (const TCase& c : cases) {
        rules->Level.CurrentY = c.CurrentY;
        EXPECT_EQ(rules->FragAtPoint(c.At.X, c.At.Y), c.Expected) << c.At.X << "," << c.At.Y;
    }
}

TEST(PointInPolygon, CountsEdgesAsInside)
{
    const TPoints square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(PointInPolygon(square, 5, 5));
    EXPECT_TRUE(PointInPolygon(square, 0, 0));
    EXPECT_TRUE(PointInPolygon(square, 10, 7));
    EXPECT_FALSE(PointInPolygon(square, 11, 5));
    EXPECT_FALSE(PointInPolygon(square, 5, -1));
    EXPECT_EQ(GetDistance({0, 0}, {3, 4}), 5);
    // Distances are whole numbers: the square root of 2, about 1.41, comes back as 1.
    EXPECT_EQ(GetDistance({0, 0}, {1, 1}), 1);
}

TEST(ParseFishCombinations, ReadsLinesAndSkipsPiecesWithoutAPlace)
{
    std::vector<std::string> log;
    const TRulesLog logger = [&log](const std::string& line) { log.push_back(line); };

    // Covers CRLF line ends, attributes in any order, a negative number, a comment behind a cell
    // and two closing tags on one line.
    auto combos = ParseFishCombinations("<FishkaCombination>\r\n<Stamp>\r\n"
                                        "  <FishkaInStamp x=\"0\" y=\"40\" type=\"3\"/>\r\n"
                                        "<FishkaInStamp type=\"17\" y=\"-40\" x=\"80\" /> <!-- note -->\r\n"
                                        "</Stamp></FishkaCombination>",
                                        logger);
    ASSERT_EQ(combos.size(), 1u);
    ASSERT_EQ(combos[0].Stamps.size(), 1u);
    const auto& cells = combos[0].Stamps[0].Fishkas;
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(std::make_tuple(cells[0].x, cells[0].y, cells[0].type), std::make_tuple(0, 40, 3));
    EXPECT_EQ(std::make_tuple(cells[1].x, cells[1].y, cells[1].type), std::make_tuple(80, -40, 17));
    EXPECT_TRUE(log.empty());

    // A combination, a stamp and a cell on one line all count, in that order.
    combos = ParseFishCombinations("<FishkaCombination><Stamp><FishkaInStamp x=\"1\" y=\"2\" type=\"3\"/>", logger);
    ASSERT_EQ(combos.size(), 1u);
    EXPECT_EQ(combos[0].Stamps.at(0).Fishkas.size(), 1u);

    // Three things have no place here: the stamp before any combination, the cell after it, and
    // the cell in a combination that has no stamp yet. Each costs one log line, while the
    // combination itself is kept without stamps.
    combos = ParseFishCombinations("<Stamp>\n<FishkaInStamp x=\"1\" y=\"2\" type=\"3\"/>\n<FishkaCombination>\n"
                                   "<FishkaInStamp x=\"1\" y=\"2\" type=\"3\"/>\n",
                                   logger);
    ASSERT_EQ(combos.size(), 1u);
    EXPECT_TRUE(combos[0].Stamps.empty());
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(THandMadeBoardTest, LoadsAndIgnoresATrailingPartialRecord)
{
    // A point takes four bytes and a frag 22, so these two and 21 bytes are incomplete records.
    // The counts below must stay at 9 and 2.
    host.Resources["tiny_points.dat"] += "\x01\x02";
    host.Resources["tiny_frags.dat"] += std::string(21, '\0');
    ASSERT_TRUE(Load());
    // Compared as a whole, so neither partial record may add a message. A missing combination file
    // is logged but does not make Load fail.
    EXPECT_EQ(Logged(), "Combination file FishCombinations.dat is missing\n");
    EXPECT_EQ(rules->Board.Points.size(), 9u);
    EXPECT_EQ(rules->Board.FragCount(), 2);
    EXPECT_EQ(rules->Board.CompFishkaTypes.size(), 5u);
    EXPECT_EQ(rules->Board.CompFishkaTypes[1].Image, "1_x.png");
    EXPECT_EQ(rules->Board.AnchorPoint(1), Point(45, 0));
}

TEST_F(THandMadeBoardTest, BadRecordsAreLoggedAndMadeInert)
{
    struct TCase {
        const char* Entry;
        std::string Data;
        // Part of the message expected in the log.
        const char* Logged;
        int UsableFrags;
        size_t Connections; // of frag 0
    };
    // A frag type with 0 or 11 vertexes, or with anchor vertex 4 out of 0 to 3, makes both frags
    // unusable since they share it, yet their connection stays. A bad frag spoils only itself:
    // point 9 is one past the nine points 0 to 8. A bad connection is dropped and leaves both
    // frags usable, whether it names a frag that does not exist, border 0 or 7, or the same frag
    // twice.
    const TCase cases[] = {
        {"tiny_fragstypes.dat", FragType(0, 0, 0).Data, "Bad frag type 0: 0 vertexes", 0, 1},
        {"tiny_fragstypes.dat", FragType(11, 0, 0).Data, "Bad frag type 0: 11 vertexes", 0, 1},
        {"tiny_fragstypes.dat", FragType(4, 4, 0).Data, "anchor vertexes 4 and 0", 0, 1},
        {"tiny_frags.dat", Frag(0, {0, 1, 4, 3}).Data + Frag(0, {1, 2, 9, 4}).Data,
         "Bad frag 1: vertex 2 names point 9", 1, 1},
        {"tiny_frags.dat", Frag(0, {0, 1, 4, 3}).Data + Frag(3, {1, 2, 5, 4}).Data,
         "Bad frag 1: unusable frag type 3", 1, 1},
        {"tiny_connects.dat", Connect(0, 2, 1, 4).Data + Connect(0, 3, 2, 1).Data,
         "Bad connection 1: frags 0 and 2", 2, 1},
        {"tiny_connects.dat", Connect(0, 2, 1, 0).Data, "borders 2 and 0", 2, 0},
        {"tiny_connects.dat", Connect(0, 7, 1, 4).Data, "borders 7 and 4", 2, 0},
        {"tiny_connects.dat", Connect(0, 2, 0, 4).Data, "Bad connection 0: frags 0 and 0", 2, 0},
        {"tiny_connects.dat", Connect(-1, 0, -1, 0).Data + Connect(0, 2, 1, 4).Data, "", 2, 1},
    };
    for (const TCase& c : cases) {
        // Puts back the file that the previous row replaced, so that each row has one bad file
        // only.
        SetUp();
        // SetUp keeps old log lines; without this, a message from an earlier row could satisfy the
        // check below.
        host.Log.clear();
        host.Resources["fishcombinations.dat"] = "";
        host.Resources[c.Entry] = c.Data;
        Load();
        EXPECT_THAT(Logged(), HasSubstr(c.Logged)) << c.Entry;
        // Adds two truth values to count the usable frags.
        EXPECT_EQ(rules->Board.FragUsable(0) + rules->Board.FragUsable(1), c.UsableFrags) << c.Logged;
        EXPECT_EQ(rules->Board.ConnectionsOf(0).size(), c.Connections) << c.Logged;
    }
}

TEST_F(THandMadeBoardTest, AConnectionOutsideItsSearchWindowIsLeftOut)
{
    // Entry 3 names frag 0, whose window ends at entry 2.
    host.Resources["tiny_connects.dat"] =
        Connect(-1, 0, -1, 0).Data + Connect(-1, 0, -1, 0).Data + Connect(-1, 0, -1, 0).Data + Connect(0, 2, 1, 4).Data;
    Load();
    EXPECT_THAT(Logged(), HasSubstr("Bad connection 3: outside the search window of frag 0"));
    // The entry names frag 1 too, and must not be found from that side either.
    EXPECT_TRUE(rules->Board.ConnectionsOf(1).empty());
}

TEST_F(THandMadeBoardTest, CellTypeTextsAreCutToTheirFields)
{
    TBytes overlong;
    // Written without Text, which would store the real length. The length byte claims 200
    // characters, but the field still takes 1 + 32 = 33 bytes, so the fields behind it stay in
    // place.
    overlong.U8(200).Data += std::string(32, '7');
    overlong.Text("1", 33).Text("", 60);
    host.Resources["tiny_fishkastypes.dat"] = CellType("Blocked", "Blocked").Data + overlong.Data;
    Load();
    EXPECT_THAT(Logged(), HasSubstr("Bad cell type 1: a text is longer than its field"));
    // Cut to the 32 characters the field can hold, not dropped, so the type keeps its index.
    EXPECT_EQ(rules->Board.FishkasTypes[1].Name, std::string(32, '7'));
}

TEST_F(THandMadeBoardTest, BadPieceTypesAreLeftOut)
{
    // Adds the root element the loader expects. The last row below brings its own root to show
    // that another one is refused.
    auto xml = [](const std::string& types) { return "<ComplexFishkaTypes>" + types + "</ComplexFishkaTypes>"; };
    std::string seventeen;
    for (int k = 0; k < 17; ++k)
        seventeen += "<FishIn Frag=\"0\" Type=\"1\"/>";
    struct TCase {
        std::string Xml;
        const char* Logged;
        // The five cell types count as piece types as well, so 5 means the XML type was left out
        // and 6 that it was added.
        size_t Types;
    };
    // A Frag value is a place in the shape's own grid, counted row by row. A 2 x 1 shape has
    // places 0 and 1, so 2 is outside. In a 1 x 2 shape place 1 is one row down, which is frag 15
    // on the board.
    const TCase cases[] = {
        {xml("<FishkaType Name=\"A\" NextRotateName=\"A\" Width=\"2\" Height=\"1\">"
             "<FishIn Frag=\"0\" Type=\"2\" ConnectedBorders=\"2\"/><FishIn Frag=\"1\" Type=\"4\" ConnectedBorders=\"04\"/>"
             "</FishkaType><Other/>"),
         "", 6},
        {xml("<FishkaType Name=\"A\" NextRotateName=\"A\" Width=\"0\" Height=\"1\"><FishIn Frag=\"0\"/></FishkaType>"),
         "size 0 x 1", 5},
        {xml("<FishkaType Name=\"A\" NextRotateName=\"A\" Width=\"1\" Height=\"1\">" + seventeen + "</FishkaType>"),
         "17 cells", 5},
        {xml("<FishkaType Name=\"A\" NextRotateName=\"A\" Width=\"2\" Height=\"1\"><FishIn Frag=\"2\"/></FishkaType>"),
         "outside its grid", 5},
        // Frag 15 (row 1) does not exist on this board.
        {xml("<FishkaType Name=\"A\" NextRotateName=\"A\" Width=\"1\" Height=\"2\"><FishIn Frag=\"1\"/></FishkaType>"),
         "lies on no frag", 5},
        {"<Other><FishkaType Name=\"A\" Width=\"1\" Height=\"1\"><FishIn/></FishkaType></Other>",
         "not ComplexFishkaTypes", 5},
    };
    for (const TCase& c : cases) {
        SetUp();
        host.Resources["fishcombinations.dat"] = "";
        host.Resources["complexfishkatypes.xml"] = c.Xml;
        Load();
        EXPECT_THAT(Logged(), HasSubstr(c.Logged)) << c.Xml;
        EXPECT_EQ(rules->Board.CompFishkaTypes.size(), c.Types) << c.Xml;
    }
    // The good one: places, cell types by name and connected borders.
    SetUp();
    // The loop ends with a refused document loaded, so the accepted one has to be loaded again
    // before its details can be read.
    host.Resources["complexfishkatypes.xml"] = cases[0].Xml;
    Load();
    // Cell types take indexes 0 to 4, so the first XML type is number 5.
    const TComplexFishkaType& good = rules->Board.CompFishkaTypes.at(5);
    // Without an Image attribute the name is used as it is; unlike for cell types, no ".png" is
    // added.
    EXPECT_EQ(good.Image, "A");
    EXPECT_EQ(good.Cells[1].FragOffset, 1);
    EXPECT_EQ(good.Cells[1].CellType, 4);
    // The text "04" yields border 4 alone: the digit 0 names no border and is skipped.
    EXPECT_EQ(good.Cells[1].ConnectedBorders, TIntegers{4});
}

TEST_F(THandMadeBoardTest, AtMost256PieceTypes)
{
    // A piece's type is one byte: 300 cell types keep 256, and no multi-cell
    // type fits after them.
    std::string cells = CellType("Blocked", "Blocked").Data;
    // Together with "Blocked" this makes 300 types. Each names itself as its next rotation, so no
    // rotation message is caused by the cut at 256.
    for (int i = 1; i < 300; ++i)
        cells += CellType("X" + std::to_string(i), "X" + std::to_string(i)).Data;
    host.Resources["tiny_fishkastypes.dat"] = cells;
    host.Resources["complexfishkatypes.xml"] = "<ComplexFishkaTypes><FishkaType Name=\"M\" NextRotateName=\"M\" "
                                               "Width=\"1\" Height=\"1\"><FishIn Frag=\"0\"/></FishkaType>"
                                               "</ComplexFishkaTypes>";
    Load();
    EXPECT_EQ(rules->Board.FishkasTypes.size(), 256u);
    EXPECT_EQ(rules->Board.CompFishkaTypes.size(), 256u);
    EXPECT_THAT(Logged(), HasSubstr("Too many cell types: 300"));
    EXPECT_THAT(Logged(), HasSubstr("piece type M left out: more than 256 piece types"));
}

TEST_F(THandMadeBoardTest, AFragPlaceCountsRowsOfTheShapesWidth)
{
    // A 3-wide shape: place 4 is row 1, column 1, which is frag 16 of the board.
    TBytes points;
    for (int row = 0; row <= 2; ++row)
        for (int col = 0; col <= 2; ++col)
            points.U16(5 + 40 * col).U16(40 * row);
    std::string frags;
    // Seventeen frags, so that frag 16 exists. They all use the same corners, because only their
    // numbers matter here.
    for (int f = 0; f <= 16; ++f)
        frags += Frag(0, {0, 1, 4, 3}).Data;
    host.Resources["tiny_frags.dat"] = frags;
    host.Resources["complexfishkatypes.xml"] = "<ComplexFishkaTypes><FishkaType Name=\"W\" NextRotateName=\"W\" "
                                               "Width=\"3\" Height=\"2\" Image=\"w.png\"><FishIn Frag=\"4\" Type=\"3\"/>"
                                               "</FishkaType></ComplexFishkaTypes>";
    Load();
    // 4 / 3 = row 1 and 4 % 3 = column 1, and a board row has 15 frags: 1 * 15 + 1 = 16. The place
    // number taken directly as a frag number would have given 4.
    EXPECT_EQ(rules->Board.CompFishkaTypes.at(5).Cells[0].FragOffset, 16);
    EXPECT_EQ(rules->Board.CompFishkaTypes.at(5).Cells[0].CellType, 3);
    EXPECT_EQ(rules->Board.CompFishkaTypes.at(5).Image, "w.png");
}

TEST_F(THandMadeBoardTest, RotationsThatDoNotComeBackStopTurning)
{
    // "1" -> "2" -> "3" -> "4" -> "9" (no such type); and "B" -> "C" -> "B" never reaches "A".
    host.Resources["tiny_fishkastypes.dat"] = CellType("Blocked", "Blocked").Data + CellType("1", "2").Data +
                                              CellType("2", "3").Data + CellType("3", "4").Data +
                                              CellType("4", "9").Data;
    host.Resources["complexfishkatypes.xml"] =
        "<ComplexFishkaTypes>"
        "<FishkaType Name=\"A\" NextRotateName=\"B\" Width=\"1\" Height=\"1\"><FishIn Frag=\"0\" Type=\"1\"/></FishkaType>"
        "<FishkaType Name=\"B\" NextRotateName=\"C\" Width=\"1\" Height=\"1\"><FishIn Frag=\"0\" Type=\"1\"/></FishkaType>"
        "<FishkaType Name=\"C\" NextRotateName=\"B\" Width=\"1\" Height=\"1\"><FishIn Frag=\"0\" Type=\"1\"/></FishkaType>"
        "</ComplexFishkaTypes>";
    Load();
    const TCompFishkaTypes& types = rules->Board.CompFishkaTypes;
    // All four cell types fail, not just "4": following the names from any of them ends at the
    // missing "9". "A" fails because it leads into a loop that it is not part of.
    for (const char* name : {"1", "2", "3", "4", "A"}) {
        const int t = rules->FindFishkaTypeByName(name);
        // A type that cannot come back is made its own next rotation, a cycle of length one, so
        // turning it leaves it unchanged.
        EXPECT_EQ(types[t].NextRotateName, name);
        EXPECT_THAT(Logged(), HasSubstr("Rotation of piece type " + std::string(name) + " does not come back"));
    }
    // "B" and "C" lead to each other and so form a proper cycle, which is kept even though "A"
    // points into it.
    EXPECT_EQ(types[rules->FindFishkaTypeByName("B")].NextRotateName, "C");
    for (const TComplexFishkaType& t : types) {
        rules->Fishkas.clear();
        rules->Fishkas.emplace_back();
        rules->Fishkas[0].FishType = static_cast<uint8_t>(rules->FindFishkaTypeByName(t.Name));
        rules->RotateFishkaBack(0); // comes back at all
    }
}

TEST_F(THandMadeBoardTest, MissingFilesAndEmptyDocuments)
{
    host.Resources.erase("tiny_connects.dat");
    EXPECT_FALSE(Load());
    EXPECT_THAT(Logged(), HasSubstr("Board file Tiny_Connects.dat is missing"));
    // With one board file missing Load reports false and leaves the connections empty, but the
    // piece types are still read.
    EXPECT_TRUE(rules->Board.Connects.empty());
    EXPECT_EQ(rules->Board.CompFishkaTypes.size(), 5u);

    // Puts the erased connection file back, so that the second part fails for its own reason only.
    SetUp();
    host.Resources["complexfishkatypes.xml"] = "<!-- nothing -->";
    // Caught by hand instead of with EXPECT_THROW, so that the message can be compared as well.
    try {
        Load();
        FAIL() << "no error";
    } catch (const QorException& e) {
        // The file name and the message are joined without a space, and the text has to match
        // character for character.
        EXPECT_STREQ(e.what(), "ComplexFishkaTypes.xmlXML file does not has tags!");
    }
}
