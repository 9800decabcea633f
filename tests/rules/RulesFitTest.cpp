/*
 * Tests the rules that decide whether a held piece may go onto the board, which open ends the
 * placed pieces leave and which piece lies under the pointer. A test builds a small position with
 * the sample board's helpers, calls a rule, and compares the returned value with the arrays it
 * filled and the fields it left on rules, such as ConflictBorder. Frags are numbered row by row,
 * 15 to a row. Borders count 1 up, 2 right, 3 down, 4 left, and a piece name made of digits lists
 * the borders that have a connector: "13" connects up and down.
 */
#include "SampleBoard.h"

#include "tools/BoardData.h"

#include "foundation/QorException.h"

#include <gmock/gmock.h>

#include <functional>

using ::testing::ElementsAre;

namespace {

class TRulesFitTest : public TSampleBoardTest {
public:
    // 5 * 15 + 5 = 80, far enough from the edges for all four neighbours to exist. One row is 15
    // frags, hence Up 65 and Down 95.
    static constexpr int T = 80;    // row 5, column 5
    static constexpr int Up = 65;
    static constexpr int Right = 81;
    static constexpr int Down = 95;
    static constexpr int Left = 79;

    // A two-cell type whose upper cell has a connector toward the lower one,
    // which has none back; the upper cell lists that border as joining the
    // piece when joined is set.
    void AddBrokenPair(bool joined)
    {
        // Offsets 0 and 15 put the second cell one row under the first. "3" connects down while
        // "2" connects only to the right, so the two cells disagree on the border between them.
        TComplexFishkaType t;
        t.Name = t.NextRotateName = t.Image = "Pair";
        t.Height = 2;
        t.CellCount = 2;
        t.Cells[0] = {Cell("3"), 0, joined ? TIntegers{3} : TIntegers{}};
        t.Cells[1] = {Cell("2"), 15, {}};
        rules->Board.CompFishkaTypes.push_back(t);
    }

    std::vector<int> OpenEndFrags() const
    {
        std::vector<int> frags;
        for (const TOpenEnd& e : rules->Level.OpenEnds)
            frags.push_back(e.Frag);
        return frags;
    }
};

} // namespace

TEST_F(TRulesFitTest, FitTestTable)
{
    struct TCase {
        const char* What;
        std::function<void(TRulesFitTest&)> Board;
        const char* Held;
        int At;
        bool Fits;
        // Border of the held cell whose connector is refused by its neighbour. It stays -1 in the
        // opposite case, where only the neighbour has a connector, and where a connector points
        // off the board.
        int ConflictBorder;
        // The blocked frag that refused the piece, whether it lies under a cell or next to one of
        // its connectors.
        int BlockedFrag;
        // A frag is entered before its neighbours are compared: {T} with a refusal means that a
        // neighbour objected, {} that the frag itself could not be taken.
        TIntegers Frags; // filled part of the output, the rest stays -1
    };
    const TCase cases[] = {
        {"free frag", [](auto&) {}, "13", T, true, -1, -1, {T}},
        {"agreeing neighbour", [](auto& t) { t.Place("3", Up); }, "13", T, true, -1, -1, {T}},
        {"neighbour without connector where the cell has none", [](auto& t) { t.Place("2", Right); }, "13", T, true,
         -1, -1, {T}},
        {"neighbour with a connector where the cell has none", [](auto& t) { t.Place("4", Right); }, "13", T, false,
         -1, -1, {T}},
        {"neighbour without connector where the cell has one", [](auto& t) { t.Place("2", Down); }, "13", T, false, 3,
         -1, {T}},
        {"blocked frag", [](auto& t) { t.Block(T); }, "13", T, false, -1, T, {}},
        {"connector toward a blocked frag", [](auto& t) { t.Block(Up); }, "13", T, false, 1, Up, {T}},
        {"frag taken by a piece", [](auto& t) { t.Place("13", T); }, "13", T, false, -1, -1, {}},
        {"connector off the left edge", [](auto&) {}, "4", Frag(5, 0), false, -1, -1, {Frag(5, 0)}},
        {"connector off the top edge", [](auto&) {}, "1", Frag(0, 4), false, -1, -1, {Frag(0, 4)}},
        {"cell below the last row", [](auto&) {}, "Domino1", Frag(SampleBoardRows - 1, 3), false, -1, -1,
         {Frag(SampleBoardRows - 1, 3)}},
        {"ghost of the same type", [](auto& t) { t.Ghost("13", T); }, "13", T, true, -1, -1, {T}},
        {"ghost of another type", [](auto& t) { t.Ghost("24", T); }, "13", T, false, -1, -1, {}},
        {"ghost neighbour without connector", [](auto& t) { t.Ghost("2", Down); }, "13", T, false, 3, -1, {T}},
        {"ghost frag whose ghost disagrees", [](auto& t) {
             // Makes the two entries for Down differ: "1" has the upward connector that the held
             // "13" needs, "2" has none. The ghost alone is enough to refuse, but ConflictBorder
             // stays -1, while the untouched ghost above gives 3.
             t.Ghost("2", Down);
             t.rules->Level.FishNum.back() = t.Cell("1"); // the piece on it now agrees, the ghost does not
         },
         "13", T, false, -1, -1, {T}},
        {"multi-cell piece", [](auto& t) { t.Place("4", Down + 2); }, "Corner1", T, true, -1, -1,
         {T, Down, Down + 1}},
        {"conflict on a joining border goes on", [](auto& t) {
             // The ghost "2" has no connector up toward the pair's upper cell. Since border 3 is
             // listed as joining, the misfit refuses the piece without being recorded, and the
             // second cell is still entered: frags holds 80 and 95.
             t.AddBrokenPair(true);
             t.Ghost("2", Down);
         },
         "Pair", T, false, -1, -1, {T, Down}},
        {"conflict on an outer border stops", [](auto& t) {
             // The same position without the joining mark: the check ends at the upper cell, so
             // border 3 is reported and Down is not entered.
             t.AddBrokenPair(false);
             t.Ghost("2", Down);
         },
         "Pair", T, false, 3, -1, {T}},
    };
    for (const TCase& c : cases) {
        // All rows share one fixture object, so the board is set up again; otherwise the pieces of
        // earlier rows would still occupy T and its neighbours.
        SetUp();
        c.Board(*this);
        const int p = Hold(c.Held, c.At);
        TSmallPoint anchor;
        TFragsOfFishka frags;
        // Entries the call does not write must show as -1, not as leftover memory.
        frags.fill(-1);
        const bool fits = rules->CanPutFishka(p, anchor, frags);
        EXPECT_EQ(fits, c.Fits) << c.What;
        EXPECT_EQ(rules->ConflictBorder, c.ConflictBorder) << c.What;
        EXPECT_EQ(rules->BlockedFrag, c.BlockedFrag) << c.What;
        TIntegers expected = c.Frags;
        expected.resize(MaxFishkaCells, -1);
        EXPECT_EQ(TIntegers(frags.begin(), frags.end()), expected) << c.What;
        // The anchor is compared only for a piece that fits; a refused one promises nothing about
        // it.
        if (fits) {
            EXPECT_EQ(anchor.x, rules->Board.AnchorPoint(c.At).X) << c.What;
            EXPECT_EQ(anchor.y, rules->Board.AnchorPoint(c.At).Y) << c.What;
        }
    }
}

TEST_F(TRulesFitTest, ConflictCellNamesTheCellThatStopped)
{
    Place("1", Down + 2); // no connector toward the connector of the corner's last cell
    const int p = Hold("Corner1", T);
    TSmallPoint anchor;
    TFragsOfFishka frags;
    frags.fill(-1);
    EXPECT_FALSE(rules->CanPutFishka(p, anchor, frags));
    // Cells count from 1 here: the third cell, on Down + 1 = 96, meets the piece on 97 with its
    // right border, 2. Its own frag is already entered by then.
    EXPECT_EQ(rules->ConflictCell, 3);
    EXPECT_EQ(rules->ConflictBorder, 2);
    EXPECT_THAT(TIntegers(frags.begin(), frags.begin() + 4), ElementsAre(T, Down, Down + 1, -1));
}

TEST_F(TRulesFitTest, TheHeldPieceFollowsTheScroll)
{
    // The scroll is 1245 - 245 = 1000. Row 25 starts at board y 25 * 40 = 1000, so the held piece
    // is at screen y 0, and the anchor must come back in board coordinates.
    rules->Level.CurrentY = 1245; // board y 1245 shows at screen y 245
    const int p = Hold("3", Frag(25, 2));
    EXPECT_EQ(rules->Fishkas[p].y, 0);
    TSmallPoint anchor;
    TFragsOfFishka frags;
    EXPECT_TRUE(rules->CanPutFishka(p, anchor, frags));
    EXPECT_EQ(frags[0], Frag(25, 2));
    EXPECT_EQ(anchor.y, 1000);
}

TEST_F(TRulesFitTest, OpenEndsWithGhostsAndTheFarthestRow)
{
    const int start = Frag(1, 5);
    Place("23", start);
    int farthest = -1;
    EXPECT_FALSE(rules->FindOpenEnds(farthest));
    EXPECT_EQ(farthest, start + 15);
    ASSERT_EQ(rules->Level.OpenEnds.size(), 2u);
    // An open end is the free frag next to a connector, and Border is seen from that frag: the
    // piece on 20 connects right, so frag 21 is open on its left side, 4.
    EXPECT_EQ(rules->Level.OpenEnds[0].Frag, start + 1);
    EXPECT_EQ(rules->Level.OpenEnds[0].Border, 4);
    EXPECT_FALSE(rules->Level.OpenEnds[0].OnFarthestRow);
    EXPECT_EQ(rules->Level.OpenEnds[1].Frag, start + 15);
    EXPECT_EQ(rules->Level.OpenEnds[1].Border, 1);
    EXPECT_TRUE(rules->Level.OpenEnds[1].OnFarthestRow);

    TFragsOfFishka frags;
    frags.fill(-1);
    // The count limits the search: frag 35 sits in the second entry, so it is found with a count
    // of 2 and missed with 1.
    frags[1] = start + 15;
    EXPECT_TRUE(rules->FragsTouchOpenEnd(frags, 2));
    EXPECT_FALSE(rules->FragsTouchOpenEnd(frags, 1));

    // A ghost piece still needs a real one; a blocked frag needs none.
    Ghost("4", start + 1);
    Block(start + 15);
    EXPECT_FALSE(rules->FindOpenEnds(farthest));
    EXPECT_EQ(OpenEndFrags(), std::vector<int>{start + 1});
    EXPECT_EQ(farthest, start + 1);
}

TEST_F(TRulesFitTest, CompletionNeedsNoOpenEndAndOneLink)
{
    int farthest = -1;
    Place("3", Frag(1, 5));
    Place("1", Frag(2, 5));
    EXPECT_TRUE(rules->FindOpenEnds(farthest));
    EXPECT_EQ(farthest, 0);
    EXPECT_TRUE(rules->Level.OpenEnds.empty());

    // A piece without connectors makes a link of its own.
    Place("Blocked", Frag(4, 4));
    // The new piece gets link number 2. Two links mean the board is not complete, although no open
    // end is left.
    EXPECT_EQ(rules->Level.Links.back(), 2);
    EXPECT_FALSE(rules->FindOpenEnds(farthest));
    EXPECT_TRUE(rules->Level.OpenEnds.empty());
    // ... unless its frag is exempt.
    rules->Level.ExemptFrags.push_back(Frag(4, 4));
    EXPECT_TRUE(rules->FindOpenEnds(farthest));
}

TEST_F(TRulesFitTest, OpenEndsOfExemptFragsMoveTheFarthestOnlyOnTheMainLink)
{
    // A bonus point waiting for the main link does not pull the board down
    // to it; once the main link runs through it, its far end is where the
    // link goes on, and the board must follow it there.
    Place("3", Frag(3, 5));
    rules->Level.ExemptFrags.push_back(Frag(3, 5));
    // Link 1 is the main link. While the exempt piece belongs to it, its open end at 65 counts for
    // the farthest row.
    ASSERT_EQ(rules->Level.Links[0], 1);
    int farthest = -1;
    EXPECT_FALSE(rules->FindOpenEnds(farthest));
    EXPECT_EQ(farthest, Frag(4, 5));
    EXPECT_EQ(OpenEndFrags(), std::vector<int>{Frag(4, 5)});
    EXPECT_TRUE(rules->Level.OpenEnds[0].OnFarthestRow);

    // Off the main link the open end is still listed and still prevents completion, but farthest
    // falls back to 0.
    rules->Level.Links[0] = 2;
    EXPECT_FALSE(rules->FindOpenEnds(farthest));
    EXPECT_EQ(farthest, 0);
    EXPECT_EQ(OpenEndFrags(), std::vector<int>{Frag(4, 5)});
    EXPECT_FALSE(rules->Level.OpenEnds[0].OnFarthestRow);
}

TEST_F(TRulesFitTest, GetFishkaFragsFillsWhatItCannotFindWithMinusOne)
{
    const int p = Place("Corner1", Frag(2, 3));
    TFragsOfFishka frags;
    rules->GetFishkaFrags(p, frags);
    EXPECT_THAT(TIntegers(frags.begin(), frags.begin() + 4), ElementsAre(33, 48, 49, -1));
    EXPECT_TRUE(host.Log.empty());

    const int last = NewPiece("Corner1", Frag(SampleBoardRows - 1, 3), fsBoard);
    // frags still holds 33, 48, 49 from the call before, so the two -1 show that old entries are
    // overwritten. Two cells miss the board, yet only one line is logged.
    rules->GetFishkaFrags(last, frags);
    EXPECT_THAT(TIntegers(frags.begin(), frags.begin() + 3), ElementsAre(Frag(SampleBoardRows - 1, 3), -1, -1));
    EXPECT_THAT(host.Log, ElementsAre("Error in GetFishkaFrags"));
}

TEST_F(TRulesFitTest, UnderMouseFishNum)
{
    // Board pieces are polygons of their template frags moved by (x, y).
    Place("13", T); // covers (210, 200) .. (250, 240)
    Place("24", T);
    // Both pieces cover the point and the later one wins. The right and bottom edges belong to the
    // piece: 250 hits, 251 does not.
    EXPECT_EQ(rules->UnderMouseFishNum(230, 220), 1);
    EXPECT_EQ(rules->UnderMouseFishNum(250, 240), 1);
    EXPECT_EQ(rules->UnderMouseFishNum(251, 220), -1);
    // A ghost is passed over, so the piece beneath it is found.
    rules->Fishkas[1].FishState = fsGhost;
    EXPECT_EQ(rules->UnderMouseFishNum(230, 220), 0);

    // A quest piece on the belt is hit within its picture and ends the search.
    host.PictureSizes["quest.png"] = {50, 60};
    rules->Level.QuestFishkaPicture = "quest.png";
    TFishka quest;
    quest.FishState = fsBelt;
    quest.Hiden = true;
    quest.x = 100;
    quest.y = 520;
    rules->Fishkas.push_back(std::move(quest));
    // Shares the quest piece's position but comes later in the list; index 2 must still be
    // returned, not 3.
    NewPiece("13", T, fsBelt);
    rules->Fishkas.back().x = 100;
    rules->Fishkas.back().y = 520;
    EXPECT_EQ(rules->UnderMouseFishNum(120, 530), 2);
    EXPECT_EQ(rules->UnderMouseFishNum(150, 580), 2);
    EXPECT_EQ(rules->UnderMouseFishNum(151, 530), -1);

    // A type number outside the type table must end in the named exception, even with the pointer
    // at (0, 0).
    rules->Fishkas.back().FishType = 250;
    try {
        rules->UnderMouseFishNum(0, 0);
        FAIL() << "no error";
    } catch (const QorException& e) {
        EXPECT_STREQ(e.what(), "Exception error in TQorGameEngine.UnderMouseFishNum!");
    }
}

TEST_F(TRulesFitTest, HalfSizeOfThePicture)
{
    host.PictureSizes["Corner1.png"] = {81, 80};
    const int p = Hold("Corner1", T);
    int32_t hw = 0, hh = 0;
    rules->GetFishkaHalfSize(p, hw, hh);
    // Halves are whole numbers: 81 / 2 gives 40.
    EXPECT_EQ(hw, 40);
    EXPECT_EQ(hh, 40);
}
