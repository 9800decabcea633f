#include "SampleBoard.h"

#include "tools/BoardData.h"

#include "foundation/Random.h"

#include <gmock/gmock.h>

#include <functional>
#include <numbers>

using ::testing::ElementsAre;

namespace {

class TRulesLinksTest : public TSampleBoardTest {
public:
    void SetLink(int p, int link)
    {
        for (size_t i = 0; i < rules->Level.FishArrInd.size(); ++i)
            if (rules->Level.FishArrInd[i] == p)
                rules->Level.Links[i] = link;
        rules->Fishkas[p].FishLink = link;
    }

    int LinkOf(int f) const { return rules->Level.Links.at(rules->BusyIndex(f)); }

    // Busy frags joined by connectors carry the same link.
    void ExpectLinksFollowConnectors()
    {
        const TLevel& level = rules->Level;
        for (size_t i = 0; i < level.FragsBusy.size(); ++i) {
            TIntegers joined;
            rules->CollectLinkedNeighbours(level.FragsBusy[i], joined);
            for (int g : joined)
                EXPECT_EQ(LinkOf(g), LinkOf(level.FragsBusy[i])) << level.FragsBusy[i] << " and " << g;
        }
    }
};

} // namespace

TEST_F(TRulesLinksTest, AMergeKeepsTheSmallerNumber)
{
    const int left = Place("2", 79);
    const int right = Place("4", 81);
    SetLink(left, 3);
    SetLink(right, 5);
    TIntegers merged;
    const int middle = Place("24", 80);
    EXPECT_THAT(rules->Level.Links, ElementsAre(3, 3, 3));
    EXPECT_EQ(rules->Fishkas[right].FishLink, 3);
    EXPECT_EQ(rules->Fishkas[middle].FishLink, 3);
    ExpectBusyListsConsistent();

    // Joining link 4 to the main link takes every frag of link 4 along.
    SetUp();
    Place("2", 79);
    const int a = Place("24", 81);
    const int b = Place("4", 82);
    SetLink(a, 4);
    SetLink(b, 4);
    rules->Level.BonusPoints.clear();
    Place("24", 80);
    EXPECT_EQ(LinkOf(81), 1);
    EXPECT_EQ(LinkOf(82), 1);
    EXPECT_EQ(rules->Fishkas[b].FishLink, 1);
    ExpectBusyListsConsistent();

    // The merged numbers are handed back for the placement's effects.
    SetUp();
    SetLink(Place("2", 79), 2);
    SetLink(Place("4", 81), 6);
    rules->Level.FragsBusy.push_back(80);
    rules->Level.FishNum.push_back(Cell("24"));
    rules->Level.FishArrInd.push_back(-1);
    EXPECT_EQ(rules->LinkNewBusyEntry(80, &merged), 2);
    EXPECT_EQ(merged, TIntegers{6});
}

TEST_F(TRulesLinksTest, NewLinkNumberSkipsNumbersInUse)
{
    SetLink(Place("3", 10), 1);
    SetLink(Place("3", 12), 2);
    SetLink(Place("3", 14), 4);
    EXPECT_EQ(rules->NewLinkNumber(), 3);

    SetUp();
    Block(5);
    SetLink(Place("3", 20), 2);
    EXPECT_EQ(rules->NewLinkNumber(), 1); // blocked frags hold no number
    Place("3", 40);
    EXPECT_EQ(LinkOf(40), 1);
    EXPECT_EQ(rules->Level.NewLink, 1);
    ExpectBusyListsConsistent();
}

TEST_F(TRulesLinksTest, RecalcLinksNumbersGroupsInListOrder)
{
    Block(5);
    const int b1 = Place("3", 200);
    const int b2 = Place("1", 215);
    const int a1 = Place("2", 79);
    const int a2 = Place("4", 80);
    SetLink(b1, 7);
    SetLink(b2, 7);
    SetLink(a1, 3);
    SetLink(a2, 3);
    rules->RecalcLinks();
    EXPECT_THAT(rules->Level.Links, ElementsAre(1, 1, 1, 2, 2));
    EXPECT_EQ(rules->Fishkas[b2].FishLink, 1);
    EXPECT_EQ(rules->Fishkas[a1].FishLink, 2);
    EXPECT_EQ(rules->Level.NewLink, 2);
    ExpectBusyListsConsistent();

    // A board of blocked frags alone stays as it is.
    SetUp();
    Block(5);
    Block(6);
    rules->RecalcLinks();
    EXPECT_THAT(rules->Level.Links, ElementsAre(1, 1));
}

TEST_F(TRulesLinksTest, ClosedLinks)
{
    EXPECT_FALSE(rules->IsLinkClosed(-1));
    EXPECT_FALSE(rules->IsLinkClosed(1)); // an empty board

    Place("3", 20);                       // link 1, open toward 35
    EXPECT_FALSE(rules->IsLinkClosed(1)); // every busy frag is on link 1
    const int lone = Place("2", 50);      // link 2, open toward 51
    EXPECT_EQ(rules->Fishkas[lone].FishLink, 2);
    EXPECT_FALSE(rules->IsLinkClosed(2));
    EXPECT_FALSE(rules->IsLinkClosed(1));
    Ghost("4", 51); // joins link 2; its only open connector now points at a ghost
    EXPECT_EQ(LinkOf(51), 2);
    EXPECT_TRUE(rules->IsLinkClosed(2));
    EXPECT_FALSE(rules->IsLinkClosed(1));
    ExpectBusyListsConsistent();
}

TEST_F(TRulesLinksTest, PendingBombs)
{
    Place("3", 20); // link 1, its connector points at the bonus point's frag 35
    TBonusPoint point{35, Cell("1"), false};
    rules->Level.BonusPoints = {point, {140, Cell("1"), true}};
    TBonusElement element;
    element.Points = {0, 1};
    element.Bombs.push_back({35, 2, false, false, 0, 0, "", ""});
    rules->Level.BonusElements.push_back(std::move(element));
    EXPECT_TRUE(rules->IsBombPending()); // a reached point with a piece bomb

    rules->Level.BonusElements[0].Bombs[0].Frag = 200; // the element fires once all points are reached
    EXPECT_TRUE(rules->IsBombPending());
    EXPECT_FALSE(rules->Level.BonusPoints[0].Done);

    rules->Level.BonusElements[0].Bombs[0].picturebomb = true;
    EXPECT_FALSE(rules->IsBombPending());
    rules->Level.BonusElements[0].Bombs[0].picturebomb = false;
    rules->Level.BonusElements[0].Done = true;
    EXPECT_FALSE(rules->IsBombPending());
    rules->Level.BonusElements[0].Done = false;

    SetLink(0, 2); // the point is no longer reached by the main link
    EXPECT_FALSE(rules->IsBombPending());
}

TEST_F(TRulesLinksTest, LinkedNeighboursNeedConnectorsOnBothSides)
{
    Place("24", 80);
    Place("2", 79);  // joins
    Place("2", 81);  // no connector back
    Place("3", 65);  // the middle piece has none toward it
    TIntegers list{79};
    rules->CollectLinkedNeighbours(80, list);
    EXPECT_EQ(list, TIntegers{79});
    list.clear();
    rules->CollectLinkedNeighbours(80, list);
    EXPECT_EQ(list, TIntegers{79});
}

TEST_F(TRulesLinksTest, TakingAPieceOffAGhostFragBringsTheGhostBack)
{
    Place("3", 65);
    const int ghost = Ghost("13", 80);
    // A real piece goes on the ghost frag, then the ghost piece goes as a
    // placement does it.
    const int real = Place("13", 80);
    EXPECT_THAT(rules->Level.FragsBusy, ElementsAre(65, 80, 80));
    rules->TakeFishka(ghost);
    EXPECT_EQ(rules->Fishkas.size(), 3u); // no second ghost while the real piece stands there
    rules->DeleteFishka(ghost);
    EXPECT_THAT(rules->Level.FragsBusy, ElementsAre(65, 80));
    EXPECT_THAT(rules->Level.FishArrInd, ElementsAre(0, real - 1));
    ExpectBusyListsConsistent();

    host.ScriptedRandomReal = {0.5};
    rules->TakeFishka(real - 1);
    rules->DeleteFishka(real - 1);
    ASSERT_EQ(rules->Fishkas.size(), 2u);
    const TFishka& back = rules->Fishkas[1];
    EXPECT_EQ(back.FishState, fsGhost);
    EXPECT_EQ(back.FishType, Type("13"));
    EXPECT_EQ(back.x, 205);
    EXPECT_EQ(back.y, 200);
    EXPECT_DOUBLE_EQ(back.Phase, std::numbers::pi);
    EXPECT_THAT(rules->Level.FragsBusy, ElementsAre(65, 80));
    EXPECT_EQ(rules->Level.FishNum[1], Cell("13"));
    EXPECT_EQ(LinkOf(80), 1);
    EXPECT_EQ(back.FishLink, 1);
    ExpectBusyListsConsistent();
    EXPECT_TRUE(host.Log.empty());
}

TEST_F(TRulesLinksTest, TakingARefusedPieceOffAGhostFragLeavesTheGhostInPlace)
{
    // A placement refused after its cells went into the lists: the domino's
    // lower cell stands on a ghost frag whose ghost entry comes first.
    Place("3", 65);
    const int ghost = Ghost("13", 95);
    const int domino = Place("Domino1", 80);
    EXPECT_THAT(rules->Level.FragsBusy, ElementsAre(65, 95, 80, 95));
    rules->TakeFishka(domino);
    EXPECT_THAT(rules->Level.FragsBusy, ElementsAre(65, 95));
    EXPECT_THAT(rules->Level.FishArrInd, ElementsAre(0, ghost));
    EXPECT_EQ(rules->Fishkas.size(), 3u); // the ghost never left, so none comes back
    rules->Fishkas[domino].FishState = fsHeld;
    ExpectBusyListsConsistent();
    EXPECT_TRUE(host.Log.empty());
}

TEST_F(TRulesLinksTest, TakingAPieceNeverTakesTheCellOfAnother)
{
    const int there = Place("13", 80);
    const int stray = NewPiece("13", 80, fsBoard); // over the same frag, not in the lists
    rules->TakeFishka(stray);
    rules->RemoveFishkaFrags(stray);
    EXPECT_THAT(rules->Level.FragsBusy, ElementsAre(80));
    EXPECT_THAT(rules->Level.FishArrInd, ElementsAre(there));
    EXPECT_THAT(host.Log, ElementsAre("Frag 80 of piece 1 holds another piece", "Frag 80 of piece 1 holds another piece"));
    rules->Fishkas[stray].FishState = fsBelt;
    ExpectBusyListsConsistent();
}

TEST_F(TRulesLinksTest, RemovingCellsThatAreNotThereIsLogged)
{
    const int p = Place("Domino1", 80);
    const int stray = NewPiece("13", 300, fsBoard); // on the board by position, not in the lists
    const TIntegers before = rules->Level.FragsBusy;
    rules->RemoveFishkaFrags(stray);
    EXPECT_EQ(rules->Level.FragsBusy, before);
    EXPECT_THAT(host.Log, ElementsAre("Frag 300 of piece 1 is not busy"));

    host.Log.clear();
    rules->Fishkas[p].y = 4000; // below the board
    rules->TakeFishka(p);
    EXPECT_EQ(rules->Level.FragsBusy, before);
    EXPECT_THAT(host.Log, ElementsAre("Error in TakeFishka"));

    rules->Fishkas[p].y = 200;
    rules->RemoveFishkaFrags(p);
    EXPECT_TRUE(rules->Level.FragsBusy.empty());
    EXPECT_TRUE(rules->Level.Links.empty());
    ExpectBusyListsConsistent();
}

TEST_F(TRulesLinksTest, DeletingAPieceKeepsEveryReferenceOnItsPiece)
{
    for (int i = 0; i < 9; ++i)
        rules->Fishkas.emplace_back();
    rules->FishkaUnderCursor = 3;
    rules->HoverFishka = 8;
    rules->Level.LastPutFishka = 2;
    rules->Level.FishkaInOtb = 5;
    rules->Steck = {7, 3, 1};
    rules->Level.FragsBusy = {10, 11, 12};
    rules->Level.FishNum = {0, 1, 1};
    rules->Level.Links = {1, 1, 1};
    rules->Level.FishArrInd = {-1, 4, 3};
    rules->Fishkas[4].Phase = 4;

    rules->DeleteFishka(3);
    EXPECT_EQ(rules->Fishkas.size(), 8u);
    EXPECT_EQ(rules->Fishkas[3].Phase, 4);
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    EXPECT_EQ(rules->HoverFishka, 7);
    EXPECT_EQ(rules->Level.LastPutFishka, 2);
    EXPECT_EQ(rules->Level.FishkaInOtb, 4);
    EXPECT_THAT(rules->Steck, ElementsAre(6, 1));
    EXPECT_THAT(rules->Level.FishArrInd, ElementsAre(-1, 3, -1));
    EXPECT_THAT(host.Log, ElementsAre("DeleteFishka: piece 3 was still on the board"));

    rules->DeleteFishka(8);
    EXPECT_EQ(rules->Fishkas.size(), 8u);
}

TEST_F(TRulesLinksTest, DeletingAPieceClearsEveryReferenceToIt)
{
    // Each reference names the deleted piece 2 in turn; pieces 0, 1 and 3 stay.
    struct TCase {
        const char* What;
        std::function<int32_t&(TQorGameRules&)> Ref;
    };
    const TCase cases[] = {
        {"held", [](TQorGameRules& r) -> int32_t& { return r.FishkaUnderCursor; }},
        {"hovered", [](TQorGameRules& r) -> int32_t& { return r.HoverFishka; }},
        {"last put", [](TQorGameRules& r) -> int32_t& { return r.Level.LastPutFishka; }},
        {"drop section", [](TQorGameRules& r) -> int32_t& { return r.Level.FishkaInOtb; }},
    };
    for (const TCase& c : cases) {
        SetUp();
        for (int i = 0; i < 4; ++i)
            rules->Fishkas.emplace_back();
        rules->Fishkas[2].BonusEffect = host.MakePieceEffect({});
        rules->Fishkas[2].SmoulderEffect = host.MakePieceEffect({});
        rules->Steck = {3, 2, 0};
        c.Ref(*rules) = 2;
        const int live = FakeLiveEffects();
        rules->DeleteFishka(2);
        EXPECT_EQ(c.Ref(*rules), -1) << c.What;
        EXPECT_THAT(rules->Steck, ElementsAre(2, 0)) << c.What;
        EXPECT_EQ(rules->Fishkas.size(), 3u);
        EXPECT_EQ(FakeLiveEffects(), live - 2) << "the piece's effects are freed";
    }
}

// Pieces put where they fit and cover an open end, taken back, hammered and
// turned into ghosts, in a long random run: the busy lists stay consistent and
// links follow the connectors.
TEST_F(TRulesLinksTest, PlacementsAndRemovalsKeepTheListsConsistent)
{
    SetRandSeed(12345);
    const int types = static_cast<int>(rules->Board.CompFishkaTypes.size());
    Place("3", Frag(0, 7));
    int puts = 0, removals = 0, ghosts = 0, putsOnGhosts = 0;
    for (int step = 0; step < 400; ++step) {
        const int action = Random(10);
        int farthest = 0;
        rules->FindOpenEnds(farthest);
        if (action < 6 && !rules->Level.OpenEnds.empty()) {
            // Hold a random piece over a random open end and put it when it may go there.
            const TOpenEnd end = rules->Level.OpenEnds[Random(static_cast<int>(rules->Level.OpenEnds.size()))];
            const int first = 1 + Random(types - 1);
            int p = -1;
            TSmallPoint anchor;
            TFragsOfFishka frags;
            for (int k = 0; k < types - 1 && p < 0; ++k) {
                p = Hold(rules->Board.CompFishkaTypes[1 + (first - 1 + k) % (types - 1)].Name, end.Frag);
                frags.fill(-1);
                if (!rules->CanPutFishka(p, anchor, frags) ||
                    !rules->FragsTouchOpenEnd(frags, rules->TypeOf(p)->CellCount)) {
                    rules->FishkaUnderCursor = -1;
                    rules->DeleteFishka(p);
                    p = -1;
                }
            }
            if (p < 0)
                continue;
            const int cells = rules->TypeOf(p)->CellCount;
            TFishka& piece = rules->Fishkas[p];
            piece.x = anchor.x;
            piece.y = anchor.y;
            piece.FishState = fsBoard;
            rules->FishkaUnderCursor = -1;
            for (int c = 0; c < cells; ++c) {
                rules->Level.FragsBusy.push_back(frags[c]);
                rules->Level.FishNum.push_back(rules->TypeOf(p)->Cells[c].CellType);
                rules->Level.FishArrInd.push_back(p);
                rules->LinkNewBusyEntry(frags[c]);
            }
            // Ghost pieces under it go, as after a placement.
            for (int c = 0; c < cells; ++c) {
                const int first = rules->BusyIndex(frags[c]);
                const int under = rules->Level.FishArrInd[first];
                if (under != p && rules->Fishkas[under].FishState == fsGhost) {
                    ++putsOnGhosts;
                    rules->TakeFishka(under);
                    rules->DeleteFishka(under);
                }
            }
            ++puts;
        } else if (action < 9) {
            // Take a board piece off (the hammer, or taking the last put back).
            TIntegers onBoard;
            for (size_t p = 1; p < rules->Fishkas.size(); ++p)
                if (rules->Fishkas[p].FishState == fsBoard)
                    onBoard.push_back(static_cast<int>(p));
            if (onBoard.empty())
                continue;
            const int p = onBoard[Random(static_cast<int>(onBoard.size()))];
            rules->TakeFishka(p);
            rules->DeleteFishka(p);
            rules->RecalcLinks();
            ++removals;
        } else {
            // A one-cell board piece becomes a ghost, as a ghost bomb does it.
            for (size_t p = 1; p < rules->Fishkas.size(); ++p) {
                TFishka& piece = rules->Fishkas[p];
                if (piece.FishState == fsBoard && rules->TypeOf(static_cast<int>(p))->CellCount == 1) {
                    TFragsOfFishka frags;
                    rules->GetFishkaFrags(static_cast<int>(p), frags);
                    piece.FishState = fsGhost;
                    rules->Level.GhostFragsBusy.push_back(frags[0]);
                    rules->Level.GhostFishTypes.push_back(rules->TypeOf(static_cast<int>(p))->Cells[0].CellType);
                    ++ghosts;
                    break;
                }
            }
        }
        ExpectBusyListsConsistent();
        ExpectLinksFollowConnectors();
        if (HasFailure()) {
            ADD_FAILURE() << "after step " << step;
            return;
        }
    }
    EXPECT_GT(puts, 50);
    EXPECT_GT(removals, 20);
    EXPECT_GT(ghosts, 5);
    EXPECT_GT(putsOnGhosts, 0);
    EXPECT_TRUE(host.Log.empty()) << host.Log.front();
}
