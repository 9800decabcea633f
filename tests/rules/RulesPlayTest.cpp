/*
 * Drives FormMouseDown with scripted clicks and checks what each one does to the pieces, the
 * board's busy lists, the belt (Steck), the drop section, the tools and the score. A test sets up
 * pieces, refreshes the open ends where a put needs them, puts a piece in hand and clicks. It then
 * reads the outcome from rules and from the fake host, which records sounds, effects, path scripts
 * and redrawn rectangles in order. Pieces are named by their index in rules->Fishkas, so deleting
 * one shifts the later indices down. The clock stands still at 10000, which makes the expected
 * deadlines exact.
 */
#include "SampleBoard.h"

#include "foundation/QorException.h"

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

// Clicks during play on the sample board, seen at the top (screen y = board y).
class TRulesPlayTest : public TSampleBoardTest {
public:
    // The base SetUp runs first because the lines after it change the rules object and the level.
    // The three rectangles at the end give the clicks known targets: both tool icons lie to the
    // right of the board, while GenerateFishRect (y 540 to 560) overlaps the upper part of the
    // belt pieces, which a later test depends on.
    void SetUp() override
    {
        TSampleBoardTest::SetUp();
        // Pieces measure 40 pixels a cell.
        MeasurePieces();
        host.PictureSizes["ashes1.png"] = {34, 12};
        host.PictureSizes["quest.png"] = {30, 30};
        rules->Level.QuestFishkaPicture = "quest.png";
        PlayLevel();
        rules->Game.AttackIconRect = Rect(700, 200, 740, 240);
        rules->Game.MagicIconRect = Rect(750, 200, 790, 240);
        rules->Game.GenerateFishRect = Rect(760, 540, 800, 560);
        // Expected times are offsets from this value: 11000 is a one-second highlight, 25000 a
        // drop lock of 15000, and 70000 a hammer recharge of 60000.
        host.Now = host.PrevNow = 10000;
    }

    // The position is stored in rules as well as passed on, because code such as
    // PutFishkaBackInSteck takes no arguments and reads MouseX and MouseY. The leading true marks
    // a click by the user; a click replayed by a demo passes false. When a held piece is put on
    // the board, its own x and y choose the frag, so the tests can click at an unrelated point
    // such as (300, 300).
    void Click(int32_t x, int32_t y, TMouseButton button = TMouseButton::mbLeft, TShiftState shift = 0)
    {
        rules->MouseX = x;
        rules->MouseY = y;
        rules->FormMouseDown(true, button, shift, x, y);
    }

    std::vector<std::string> Sounds() const { return host.CallsStartingWith("PlaySound "); }
    std::vector<std::string> EffectNames() const
    {
        std::vector<std::string> names;
        for (const TEffectRequest& e : host.Effects)
            names.push_back(e.Name);
        return names;
    }
    // Lets a test check the next click by itself. Widget captions, picture sizes and piece effects
    // are not cleared, and neither is any state in rules.
    void ClearHost()
    {
        host.Calls.clear();
        host.Effects.clear();
        host.PathScripts.clear();
        host.Rects.clear();
    }


    // Call this after placing, blocking or ghosting frags and before a click that puts a piece,
    // since puts are judged against the open ends known at that time. The farthest end it reports
    // is not needed here.
    void FindOpenEnds()
    {
        int farthest = 0;
        rules->FindOpenEnds(farthest);
    }

    // The four lists are parallel: one position in each describes the same occupied frag, with its
    // type, its link number and its piece index. The defaulted comparison also checks the order,
    // so a refused put has to restore the lists exactly, not just their contents.
    struct TBusyLists {
        TIntegers FragsBusy, FishNum, Links, FishArrInd;
        bool operator==(const TBusyLists&) const = default;
    };
    // Returns copies, so a snapshot taken before a click stays unchanged while the click works on
    // the level.
    TBusyLists Busy() const
    {
        const TLevel& l = rules->Level;
        return {l.FragsBusy, l.FishNum, l.Links, l.FishArrInd};
    }
};

const TRect WholeScreen = {0, 0, 800, 600};

} // namespace

// Digits in a type name are its open sides: 1 up, 2 right, 3 down, 4 left. The "3" in row 1 opens
// down onto row 2, where "13" fits and leaves a new open end in row 3. That keeps the level going,
// so the put is scored and the view moves on.
TEST_F(TRulesPlayTest, APutThatLeavesOpenEndsScoresAndScrolls)
{
    Place("3", Frag(1, 5));
    FindOpenEnds();
    const int p = Hold("13", Frag(2, 5));
    Click(300, 300);

    const TFishka& piece = rules->Fishkas[p];
    // Link 1 is the main link; the new piece takes the number of the link it touches.
    EXPECT_EQ(piece.FishState, fsBoard);
    EXPECT_EQ(piece.FishLink, 1);
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    EXPECT_EQ(rules->Level.LastPutFishka, p);
    EXPECT_EQ(rules->Game.TotalScore, rules->FishkaValue(p));
    EXPECT_THAT(Sounds(), ElementsAre("PlaySound PutFishka.ogg"));
    EXPECT_THAT(host.Calls, Contains("RedrawBackground"));
    EXPECT_THAT(host.Rects, ElementsAre(WholeScreen));
    EXPECT_FALSE(rules->Level.LevComplete);
    // The view heads for 80 pixels above the farthest open end.
    EXPECT_EQ(rules->ScrollTarget, rules->Board.AnchorPoint(Frag(3, 5)).Y - 80);
    // Row 3 starts at board y 120, so the target is 120 - 80 = 40, and the middle of the scroll
    // lies halfway between that and the current position.
    EXPECT_EQ(rules->ScrollMid, (rules->ScrollTarget + rules->Level.CurrentY) / 2);
    ExpectBusyListsConsistent();

    // It is the one board piece that may be taken back, and its score goes.
    ClearHost();
    Click(225, 65);  // over the first piece
    // Only the piece named by LastPutFishka can be lifted from the board, so the older neighbour
    // stays where it is although nothing is in hand.
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    Click(225, 105);
    EXPECT_EQ(rules->FishkaUnderCursor, p);
    EXPECT_EQ(rules->Fishkas[p].FishState, fsHeld);
    // The take subtracts what the put added. Clearing LastPutFishka as well means that no board
    // piece can be taken until another put succeeds.
    EXPECT_EQ(rules->Game.TotalScore, 0);
    EXPECT_EQ(rules->Level.LastPutFishka, -1);
    EXPECT_EQ(rules->Level.FragsBusy.size(), 1u);
    EXPECT_THAT(Sounds(), ElementsAre("PlaySound TakeFishka.ogg"));
    // Centred on the mouse.
    EXPECT_EQ(rules->Fishkas[p].x, 225 - 20);
    EXPECT_EQ(rules->Fishkas[p].y, 105 - 20);
    EXPECT_THAT(rules->HeldFishkaFrags, Contains(-1));
}

// The allowed targets run from ScrollMinY + 245 to ScrollMaxY - 240, here 445 to 660. Row 2 asks
// for 80 - 80 = 0 and is raised to 445; row 30 asks for 1200 - 80 = 1120 and is lowered to 660.
TEST_F(TRulesPlayTest, ScrollTargetStaysWithinTheLevel)
{
    rules->Level.CurrentY = 1000;
    rules->Level.ScrollMinY = 200;
    rules->Level.ScrollMaxY = 900;
    rules->SetScrollTarget(Frag(2, 5));  // 80 above row 2 is above the lowest target
    EXPECT_EQ(rules->ScrollTarget, 200 + 245);
    rules->SetScrollTarget(Frag(30, 5));
    EXPECT_EQ(rules->ScrollTarget, 900 - 240);
    EXPECT_EQ(rules->ScrollMid, (660 + 1000) / 2);
}

// "1" opens only upward and meets the "3" above it, so the main link has no open end left. The
// click then returns early, with the piece on the board but no score added and no put sound
// played.
TEST_F(TRulesPlayTest, APutThatCompletesTheLevelEndsBeforeSoundAndScore)
{
    Place("3", Frag(1, 5));
    FindOpenEnds();
    const int p = Hold("1", Frag(2, 5));
    Click(300, 300);
    EXPECT_TRUE(rules->Level.LevComplete);
    EXPECT_EQ(rules->ScrollVelocity, 2);
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    EXPECT_EQ(rules->Fishkas[p].FishState, fsBoard);
    EXPECT_EQ(rules->Game.TotalScore, 0);
    EXPECT_THAT(Sounds(), Not(Contains("PlaySound PutFishka.ogg")));
    EXPECT_THAT(Sounds(), Contains("PlaySound LevelDone.ogg"));

    // The left button does nothing more; the right one still answers.
    ClearHost();
    // This is the point that took the last piece back in the first test; once LevComplete is set
    // it takes nothing.
    Click(225, 105);
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    EXPECT_TRUE(Sounds().empty());
}

// Two refusals that differ in what the player notices. In both, the piece stays in hand and the
// busy lists keep their exact contents.
TEST_F(TRulesPlayTest, RefusedPutsKeepThePieceAndTheBoard)
{
    Place("3", Frag(1, 5));
    FindOpenEnds();
    const TBusyLists before = Busy();

    // Away from every open end: silently nothing.
    const int p = Hold("13", Frag(7, 7));
    Click(300, 300);
    EXPECT_EQ(rules->FishkaUnderCursor, p);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_TRUE(host.Rects.empty());
    EXPECT_EQ(Busy(), before);

    // Not fitting: the error sound; the screen is redrawn.
    rules->Fishkas[p].FishType = static_cast<uint8_t>(Type("24"));
    const TPoint a = rules->Board.AnchorPoint(Frag(2, 5));
    rules->Fishkas[p].x = a.X;
    rules->Fishkas[p].y = a.Y;
    Click(300, 300);
    EXPECT_EQ(rules->FishkaUnderCursor, p);
    EXPECT_THAT(Sounds(), ElementsAre("PlaySound Error.ogg"));
    EXPECT_THAT(host.Rects, ElementsAre(WholeScreen));
    // No picture covers this frag, so the refusal starts no highlight.
    EXPECT_EQ(rules->HighlightEndTime, -1);
    EXPECT_EQ(Busy(), before);
}

// Picture 0 has no frags, so index 1 shows that the pictures are searched for the one covering the
// blocked frag. This refusal sounds the error twice, unlike a plain misfit.
TEST_F(TRulesPlayTest, ABlockedFragHighlightsThePictureOverIt)
{
    Place("3", Frag(1, 5));
    Block(Frag(2, 5));
    rules->Level.Pictures.resize(2);
    rules->Level.Pictures[1].Frags = {Frag(2, 4), Frag(2, 5)};
    FindOpenEnds();
    Hold("1", Frag(2, 5));
    Click(300, 300);
    EXPECT_THAT(Sounds(), ElementsAre("PlaySound Error.ogg", "PlaySound Error.ogg"));
    EXPECT_EQ(rules->HighlightPicture, 1);
    EXPECT_EQ(rules->HighlightEndTime, 11000);
}

// "4" beside "2" would leave link 2 with no open side while the main link is still open, which
// would cut those pieces off for good. The piece is placed, the closed link is noticed, and the
// put is rolled back.
TEST_F(TRulesPlayTest, APutThatWouldCloseItsLinkIsUndone)
{
    Place("3", Frag(1, 5));      // the main link, open below
    const int other = Place("2", Frag(5, 5));  // link 2, open to the right
    FindOpenEnds();
    ASSERT_EQ(rules->Fishkas[other].FishLink, 2);
    const TBusyLists before = Busy();

    const int p = Hold("4", Frag(5, 6));
    Click(300, 300);
    EXPECT_EQ(rules->FishkaUnderCursor, p);
    EXPECT_EQ(rules->Fishkas[p].FishState, fsHeld);
    // The undo has to clear the link number too, since a held piece belongs to no link. It is also
    // centred on the mouse again: 300 - 20 for a piece 40 wide.
    EXPECT_EQ(rules->Fishkas[p].FishLink, -1);
    EXPECT_EQ(rules->Fishkas[p].x, 300 - 20);
    EXPECT_EQ(Busy(), before);
    EXPECT_EQ(rules->Fishkas[other].FishLink, 2);
    // One red flash for each piece of the link that would have closed: the one on the board and
    // the one being put.
    EXPECT_THAT(EffectNames(), ElementsAre("ClosedLink", "ClosedLink"));
    EXPECT_EQ(host.Effects[0].Prototype, "efColorRed");
    EXPECT_TRUE(host.Effects[0].Scrollable);
    EXPECT_THAT(Sounds(), ElementsAre("PlaySound Error.ogg"));
    EXPECT_EQ(rules->Level.LastPutFishka, -1);
    EXPECT_EQ(rules->Game.TotalScore, 0);
    EXPECT_THAT(host.Rects, ElementsAre(WholeScreen));
    ExpectBusyListsConsistent();
}

// The only open end is at row 2, far from the ghost at row 8, so the put is accepted for covering
// the ghost with a matching type.
TEST_F(TRulesPlayTest, APutOnGhostsNeedsNoOpenEndAndTakesTheGhostsAway)
{
    Place("3", Frag(1, 5));
    const int ghost = Ghost("13", Frag(8, 8));
    FindOpenEnds();
    const int p = Hold("13", Frag(8, 8));
    Click(300, 300);
    EXPECT_THAT(Sounds(), ElementsAre("PlaySound PutGhostFishka.ogg"));
    // The ghost piece is gone: the held piece moved down the list.
    EXPECT_EQ(rules->Level.LastPutFishka, p - 1);
    EXPECT_EQ(rules->Fishkas[p - 1].FishState, fsBoard);
    EXPECT_EQ(rules->Fishkas.size(), 2u);
    // The frag remains listed as a ghost frag after its ghost piece is gone, while FragsBusy must
    // hold it once, for the real piece.
    EXPECT_THAT(rules->Level.GhostFragsBusy, ElementsAre(Frag(8, 8)));
    EXPECT_EQ(std::count(rules->Level.FragsBusy.begin(), rules->Level.FragsBusy.end(), Frag(8, 8)), 1);
    (void)ghost;
    ExpectBusyListsConsistent();
}

// The cross meets the main link above, link 2 below and link 3 on its right. Only pieces that
// change over to link 1 sparkle, hence two effects and none for the cross or the first piece. Open
// sides remain at the left of the cross and below "34", so the level is not completed.
TEST_F(TRulesPlayTest, TheMergeSparklesOnPiecesJoiningTheMainLink)
{
    Place("3", Frag(1, 5));
    const int a = Place("1", Frag(3, 5));   // link 2, open above
    const int b = Place("34", Frag(2, 6));  // link 3, open below and to the left
    ASSERT_EQ(rules->Fishkas[b].FishLink, 3);
    FindOpenEnds();
    // A cross joins all three.
    Hold("1234", Frag(2, 5));
    Click(300, 300);
    EXPECT_EQ(rules->Fishkas[a].FishLink, 1);
    EXPECT_EQ(rules->Fishkas[b].FishLink, 1);
    EXPECT_THAT(EffectNames(), ElementsAre("ConnectLink", "ConnectLink"));
    EXPECT_THAT(Sounds(), Contains("PlaySound LinkFishka.ogg"));
    ExpectBusyListsConsistent();
}

TEST_F(TRulesPlayTest, ABonusPieceGivesItsBonusWhenPut)
{
    Place("3", Frag(1, 5));
    FindOpenEnds();
    const int p = Hold("13", Frag(2, 5));
    rules->Fishkas[p].BonusFishka = true;
    rules->Fishkas[p].BonusEffect = host.MakePieceEffect(TPieceEffectRequest{});
    // Counted after the effect is made, so the drop by one below proves that the put destroys it
    // and does not merely clear the flag.
    const int live = FakeLiveEffects();
    Click(300, 300);
    EXPECT_FALSE(rules->Fishkas[p].BonusFishka);
    EXPECT_EQ(FakeLiveEffects(), live - 1);
    EXPECT_THAT(Sounds(), Contains("PlaySound PutBonusFishka.ogg"));
}

// The piece at x 60 covers x 60 to 100, so the click at 70 hits the second piece. Taking it
// removes its index from Steck, but the piece keeps its place in Fishkas.
TEST_F(TRulesPlayTest, TakingFromTheBelt)
{
    const int a = BeltPiece("13", 5);
    const int b = BeltPiece("24", 60);
    Click(70, 570);
    EXPECT_EQ(rules->FishkaUnderCursor, b);
    EXPECT_EQ(rules->Fishkas[b].FishState, fsHeld);
    EXPECT_THAT(rules->Steck, ElementsAre(a));
    EXPECT_EQ(rules->Fishkas[b].x, 70 - 20);
    EXPECT_THAT(Sounds(), ElementsAre("PlaySound TakeFishka.ogg"));
    EXPECT_THAT(host.Rects, ElementsAre(WholeScreen));
}

TEST_F(TRulesPlayTest, TakesThatAreRefused)
{
    const int burnt = BeltPiece("13", 5);
    rules->Fishkas[burnt].Fired = true;
    Click(15, 570);
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    EXPECT_THAT(Sounds(), ElementsAre("PlaySound Error.ogg"));

    // The speed button lies over the belt's right end.
    ClearHost();
    BeltPiece("13", 760);
    // This point is inside both the button and the belt piece; the button wins. The later click at
    // y 570 is below the button's lower edge of 560 and reaches the same piece.
    Click(770, 550);
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_THAT(host.Rects, ElementsAre(WholeScreen));

    // In the tutorial's first step only the first belt piece.
    ClearHost();
    // The burn is lifted so that only the tutorial decides here. Taking the first piece also moves
    // the tutorial to step 2.
    rules->Fishkas[burnt].Fired = false;
    rules->Game.CurLevel = 0;
    rules->Game.TutorialStep = 1;
    Click(770, 570);
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    Click(15, 570);
    EXPECT_EQ(rules->FishkaUnderCursor, burnt);
    EXPECT_EQ(rules->Game.TutorialStep, 2);
}

// A piece with Hiden set is measured by the quest picture, 30 by 30, not by its type. Its effect
// is therefore centred at 100 + 15 = 115 and 555 + 15 = 570.
TEST_F(TRulesPlayTest, AQuestPieceShowsItselfWhenTaken)
{
    const int p = BeltPiece("13", 100);
    rules->Fishkas[p].Hiden = true;
    rules->Fishkas[p].y = 585 - 30;
    Click(110, 570);
    EXPECT_EQ(rules->FishkaUnderCursor, p);
    EXPECT_THAT(EffectNames(), ElementsAre("TakeQuestFishka"));
    EXPECT_EQ(host.Effects[0].Prototype, "efQuestFishka");
    EXPECT_EQ(host.Effects[0].Picture, "quest.png");
    EXPECT_EQ(host.Effects[0].X, 115);
    EXPECT_EQ(host.Effects[0].Y, 570);
    EXPECT_THAT(Sounds(), ElementsAre("PlaySound TakeQuestFishka.ogg"));
}

TEST_F(TRulesPlayTest, ABoardPieceUnderTheBeltIsNotTakenForTheBeltPiece)
{
    // Board coordinates of a piece low on the board and screen coordinates of
    // a belt piece name the same point; the belt is meant.
    const int belt = BeltPiece("13", 200);
    const int board = Place("13", Frag(13, 5));
    // Makes the board piece one that may be taken back; otherwise it would be refused anyway and
    // the test would prove nothing.
    rules->Level.LastPutFishka = board;
    ASSERT_EQ(rules->UnderMouseFishNum(225, 550), board);
    Click(225, 550);
    EXPECT_EQ(rules->FishkaUnderCursor, belt);
    EXPECT_EQ(rules->Fishkas[board].FishState, fsBoard);
}

// A dropped piece stands on the section's floor at y 488, whatever its height, with its left edge
// at x 615. The section is then locked for DropCooldown, but the piece in it can still be taken
// out.
TEST_F(TRulesPlayTest, Dropping)
{
    rules->Level.DropCooldown = 15000;
    const int p = Hold("Domino1", Frag(2, 5));
    Click(700, 450);
    EXPECT_EQ(rules->Level.FishkaInOtb, p);
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    EXPECT_EQ(rules->Fishkas[p].FishState, fsDropSection);
    EXPECT_EQ(rules->Fishkas[p].x, 615);
    EXPECT_EQ(rules->Fishkas[p].y, 488 - rules->TypeOf(p)->Height * 40);
    EXPECT_EQ(rules->Level.DropUnlockTime, 25000);
    EXPECT_THAT(Sounds(), ElementsAre("PlaySound DropFishka.ogg"));

    // Taking it out unlocks; dropping again during the cooldown does nothing.
    Click(630, 470);
    EXPECT_EQ(rules->FishkaUnderCursor, p);
    EXPECT_EQ(rules->Level.FishkaInOtb, -1);
    EXPECT_EQ(rules->Level.DropUnlockTime, 0);
    // One unit after the present time, the shortest lock that still counts.
    rules->Level.DropUnlockTime = 10001;
    ClearHost();
    Click(700, 450);
    EXPECT_EQ(rules->FishkaUnderCursor, p);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_TRUE(host.Rects.empty());

    // The tutorial keeps the drop section closed before its fifth step.
    rules->Level.DropUnlockTime = 0;
    rules->Game.CurLevel = 0;
    rules->Game.TutorialStep = 4;
    Click(700, 450);
    EXPECT_EQ(rules->FishkaUnderCursor, p);
}

TEST_F(TRulesPlayTest, WithFullSpeedADroppedPieceMayFlyAway)
{
    rules->Game.SkillLevels[skSpeed] = 4;
    Hold("13", Frag(2, 5));
    // Fixes the random draw, so that the piece flies away each time the test runs.
    host.ScriptedRandomReal = {0.1};
    Click(700, 450);
    EXPECT_TRUE(rules->Fishkas.empty());
    EXPECT_EQ(rules->Level.FishkaInOtb, -1);
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    // The piece leaves the section at once, so there is nothing to wait for and no lock starts.
    EXPECT_EQ(rules->Level.DropUnlockTime, 0);
    ASSERT_EQ(host.Effects.size(), 1u);
    EXPECT_EQ(host.Effects[0].Prototype, "efMove");
    EXPECT_EQ(host.Effects[0].Picture, rules->Board.CompFishkaTypes[Type("13")].Image);
    // Centre of the piece in the drop section: (615 + 20, 448 + 20).
    EXPECT_THAT(host.PathScripts,
                ElementsAre("FContour Set Linear; Set Timing 0.2; Path (635,468) (835,468); Ending Stop;"));
    EXPECT_THAT(Sounds(), ElementsAre("PlaySound DropFishka.ogg"));
}

// A gap starts 50 past the left edge of the piece before it, 40 of width and 10 of spacing, and
// ends at the next piece. The mouse at 120 is in the gap from 55 to 200, so the piece is centred
// there at 55 + 52 = 107.
TEST_F(TRulesPlayTest, ReturningToTheBeltFindsTheNearestGapThatTakesThePiece)
{
    // Gaps: (5, 5), (55, 200), and after the last piece (250, 795).
    const int a = BeltPiece("13", 5);
    const int b = BeltPiece("13", 200);
    const int p = Hold("13", Frag(2, 5));
    Click(120, 560);
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    EXPECT_THAT(rules->Steck, ElementsAre(a, p, b));
    EXPECT_EQ(rules->Fishkas[p].FishState, fsBelt);
    EXPECT_EQ(rules->Fishkas[p].x, 55 + (145 - 40) / 2);
    EXPECT_EQ(rules->Fishkas[p].y, 585 - 40);
    // The piece appears after 300, matching the 0.3 seconds of its flight from the mouse to its
    // centre at (107 + 20, 545 + 20).
    EXPECT_EQ(rules->Fishkas[p].AppearTime, 10300);
    EXPECT_THAT(host.PathScripts,
                ElementsAre("FContour Set Linear; Set Timing 0.3; Path (120,560) (127,565); Ending Stop;"));
    EXPECT_EQ(host.Effects[0].Clip, Rect(0, 0, 799, 599));
    EXPECT_THAT(Sounds(), ElementsAre("PlaySound DropFishka.ogg"));
}

TEST_F(TRulesPlayTest, ReturningToTheBeltTable)
{
    struct TCase {
        const char* What;
        std::vector<int32_t> Belt; // x of 40-pixel pieces
        int32_t MouseX;
        bool Taken;
        int Position;              // in the belt
        int32_t X;
    };
    // On an empty belt the piece is centred on the mouse but kept at x 5 or more: 300 - 20 = 280,
    // while 10 - 20 becomes 5. Otherwise a gap must hold 40 pixels. In the fourth row the gap from
    // 55 to 90 is only 35 wide and the next only 10, so the piece goes between 200 and 500. Space
    // after the last piece is used when the mouse is over it, as at 760, but not from farther
    // left, as the last row shows.
    const TCase cases[] = {
        {"empty belt", {}, 300, true, 0, 280},
        {"empty belt at the left end", {}, 10, true, 0, 5},
        {"the gap before the first piece", {100, 300}, 20, true, 0, 5 + (95 - 40) / 2},
        {"too small nearby: the next one to the right", {5, 90, 150, 500}, 60, true, 3, 200 + (300 - 40) / 2},
        {"too small nearby: the next one to the left", {5, 300, 385, 430, 475}, 470, true, 1,
         55 + (245 - 40) / 2},
        // The gap after the last piece starts at that piece's right edge.
        {"after the last piece", {5, 50, 700}, 760, true, 3, 750 + (45 - 40) / 2},
        {"no end gap right of 775", {5, 50, 780}, 790, true, 2, 100 + (680 - 40) / 2},
        {"no gap at all", {5, 55, 105, 155}, 120, false, -1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Steck holds indices into Fishkas, so both must be emptied together before each case.
        rules->Fishkas.clear();
        rules->Steck.clear();
        host.Calls.clear();
        for (int32_t x : c.Belt)
            BeltPiece("13", x);
        const int p = Hold("13", Frag(2, 5));
        rules->MouseX = c.MouseX;
        rules->MouseY = 560;
        EXPECT_EQ(rules->PutFishkaBackInSteck(), c.Taken);
        if (!c.Taken) {
            EXPECT_EQ(rules->FishkaUnderCursor, p);
            EXPECT_EQ(rules->Steck.size(), c.Belt.size());
            EXPECT_THAT(Sounds(), ElementsAre("PlaySound Error.ogg"));
            continue;
        }
        ASSERT_EQ(rules->Steck.size(), c.Belt.size() + 1);
        EXPECT_EQ(rules->Steck[c.Position], p);
        EXPECT_EQ(rules->Fishkas[p].x, c.X);
    }
}

// A quest piece does not come back as the piece the player has already seen: its type is drawn
// again, here to the weighted "24", and its bonus and bonus effect are dropped.
TEST_F(TRulesPlayTest, AReturnedQuestPieceHidesAnotherType)
{
    rules->Level.FishkaWeights[Type("24")] = 5;
    const int p = Hold("13", Frag(2, 5));
    rules->Fishkas[p].Hiden = true;
    rules->Fishkas[p].BonusFishka = true;
    rules->Fishkas[p].BonusEffect = host.MakePieceEffect(TPieceEffectRequest{});
    rules->MouseX = 300;
    rules->MouseY = 560;
    ASSERT_TRUE(rules->PutFishkaBackInSteck());
    EXPECT_EQ(rules->Fishkas[p].FishType, Type("24"));
    EXPECT_FALSE(rules->Fishkas[p].BonusFishka);
    EXPECT_FALSE(rules->Fishkas[p].BonusEffect);
    EXPECT_EQ(rules->Fishkas[p].y, 585 - 30);  // the quest picture's height
    EXPECT_EQ(host.Effects[0].Picture, "quest.png");

    // The tutorial refuses returns in its second step.
    Hold("13", Frag(2, 5));
    rules->Game.CurLevel = 0;
    rules->Game.TutorialStep = 2;
    EXPECT_FALSE(rules->PutFishkaBackInSteck());
}

// The three pieces form one column at x 205, and the first is marked as belonging to the level's
// start. Refused blows cost no charge: the count goes 3, 2, 1, 0 over the three successful ones.
TEST_F(TRulesPlayTest, TheHammer)
{
    rules->Game.MaxAttack = 3;
    rules->Game.AttackCount = 3;
    Place("3", Frag(1, 5));
    const int second = Place("13", Frag(2, 5));
    Place("1", Frag(3, 5));
    rules->Fishkas[0].LevelStartLink = 1;

    Click(720, 220);  // the hammer icon
    EXPECT_EQ(rules->Game.CursorTool, ctHammer);
    EXPECT_THAT(Sounds(), ElementsAre("PlaySound GetWeapon.ogg"));

    // The level's start pieces resist, and flash red.
    ClearHost();
    Click(225, 65);
    EXPECT_EQ(rules->Fishkas.size(), 3u);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_THAT(EffectNames(), ElementsAre("Refused"));
    ClearHost();

    Click(225, 105);
    EXPECT_EQ(rules->Fishkas.size(), 2u);
    EXPECT_FALSE(rules->IsBusy(Frag(2, 5)));
    EXPECT_EQ(rules->Game.AttackCount, 2);
    // The clock starts because the hammer was full before this blow: 10000 + 60000.
    EXPECT_EQ(rules->Game.AttackRechargeTime, 70000);
    EXPECT_EQ(host.GetWidgetProperty("WGame_LAttackCount", "Caption"), "2/3");
    EXPECT_THAT(EffectNames(), ElementsAre("HammerFishka"));
    EXPECT_EQ(host.Effects[0].X, 230);
    EXPECT_EQ(host.Effects[0].Y, 105);
    EXPECT_THAT(Sounds(), ElementsAre("PlaySound HammerFishka.ogg"));
    // The pieces apart are two links now.
    EXPECT_NE(rules->Fishkas[0].FishLink, rules->Fishkas[1].FishLink);
    ExpectBusyListsConsistent();
    (void)second;

    // On the belt: a burnt piece resists, another breaks.
    const int burnt = BeltPiece("13", 5);
    rules->Fishkas[burnt].Fired = true;
    BeltPiece("13", 100);
    ClearHost();
    Click(15, 570);
    EXPECT_THAT(Sounds(), ElementsAre("PlaySound Error.ogg"));
    EXPECT_EQ(rules->Steck.size(), 2u);
    Click(110, 570);
    EXPECT_EQ(rules->Steck.size(), 1u);
    EXPECT_EQ(rules->Game.AttackCount, 1);
    EXPECT_THAT(host.Rects, ElementsAre(Rect(0, 0, 800, 600)));

    // The last blow puts the hammer back.
    BeltPiece("13", 200);
    Click(210, 570);
    EXPECT_EQ(rules->Game.AttackCount, 0);
    EXPECT_EQ(rules->Game.CursorTool, ctNormal);
}

// A tool goes back on a second click on its icon, on the right button, or, for the wand, on a
// click beside the board. With MagicCount at 0 the icon gives nothing, so the cursor list has no
// seventh entry.
TEST_F(TRulesPlayTest, ToolsArePickedUpAndPutBack)
{
    Click(760, 220);
    EXPECT_EQ(rules->Game.CursorTool, ctMagicWand);
    Click(760, 220);
    EXPECT_EQ(rules->Game.CursorTool, ctNormal);
    Click(720, 220);
    EXPECT_EQ(rules->Game.CursorTool, ctHammer);
    Click(300, 300, TMouseButton::mbRight);
    EXPECT_EQ(rules->Game.CursorTool, ctNormal);
    Click(760, 220);
    Click(650, 50);  // the wand goes back wherever else it is clicked off the board
    EXPECT_EQ(rules->Game.CursorTool, ctNormal);
    rules->Game.MagicCount = 0;
    Click(760, 220);
    EXPECT_EQ(rules->Game.CursorTool, ctNormal);
    EXPECT_THAT(host.CallsStartingWith("Cursor "),
                ElementsAre("Cursor 3", "Cursor 1", "Cursor 2", "Cursor 1", "Cursor 3", "Cursor 1"));
}

TEST_F(TRulesPlayTest, TheRightButtonTurnsTheHeldPiece)
{
    const TComplexFishkaType& corner = rules->Board.CompFishkaTypes[Type("Corner1")];
    const int p = Hold("Corner1", Frag(2, 5));
    rules->Fishkas[p].BonusEffect = host.MakePieceEffect(TPieceEffectRequest{});
    rules->Fishkas[p].SmoulderEffect = host.MakePieceEffect(TPieceEffectRequest{});
    Click(300, 300, TMouseButton::mbRight);
    EXPECT_EQ(rules->TypeOf(p)->Name, corner.NextRotateName);
    // Copied, because the later turns change the piece's type. Both effects on the piece must
    // switch to this picture, or they would keep the outline of the previous orientation.
    const std::string image = rules->TypeOf(p)->Image;
    EXPECT_THAT(Sounds(), ElementsAre("PlaySound RotateFishka.ogg"));
    EXPECT_THAT(host.CallsStartingWith("Effect"),
                ElementsAre("EffectPicture SFire " + image, "EffectPicture SPic " + image,
                            "EffectPicture SPic " + image, "EffectOffset SAshes 0,0,0"));
    EXPECT_EQ(rules->Fishkas[p].x, 300 - rules->TypeOf(p)->Width * 20);
    EXPECT_THAT(host.Rects, ElementsAre(WholeScreen));

    // Shift turns it back.
    Click(300, 300, TMouseButton::mbRight, ssShift);
    EXPECT_EQ(rules->TypeOf(p)->Name, corner.Name);

    // An upright domino's ashes lie lower.
    rules->Fishkas[p].FishType = static_cast<uint8_t>(Type("Domino1"));
    // Turns until the domino is one cell wide and two high, so the test does not depend on which
    // way Domino1 lies. Clearing the calls on each turn leaves only the offset of the upright
    // position to check.
    for (int turn = 0; turn < 4; ++turn) {
        host.Calls.clear();
        Click(300, 300, TMouseButton::mbRight);
        if (rules->TypeOf(p)->Width == 1 && rules->TypeOf(p)->Height == 2)
            break;
    }
    EXPECT_THAT(host.Calls, Contains("EffectOffset SAshes 0,20,0"));
}

TEST_F(TRulesPlayTest, ClicksOutsidePlay)
{
    const int p = BeltPiece("13", 5);
    // The user's click while a demo plays only stops it.
    rules->DemoPlaying = true;
    Click(15, 570);
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    EXPECT_FALSE(rules->DemoPlaying);
    EXPECT_EQ(rules->Game.ScreenState, ssTitle);
    // A click the demo plays back does take.
    rules->DemoPlaying = true;
    rules->Game.ScreenState = ssPlaying;
    // The false argument makes this a replayed click, so it plays the game and does not stop the
    // demo. The interface receives both clicks, including the one that ended the demo.
    rules->FormMouseDown(false, TMouseButton::mbLeft, 0, 15, 570);
    EXPECT_EQ(rules->FishkaUnderCursor, p);
    EXPECT_THAT(host.CallsStartingWith("InterfaceMouseDown"),
                ElementsAre("InterfaceMouseDown left 0 15,570", "InterfaceMouseDown left 0 15,570"));

    rules->DemoPlaying = false;
    rules->FishkaUnderCursor = -1;
    rules->Fishkas[p].FishState = fsBelt;
    rules->Game.ScreenState = ssFrozen;
    Click(15, 570);
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
}

// Type 250 makes the work inside the click fail, and the caller must see the error under
// FormMouseDown's own text, whatever failed deeper down.
TEST_F(TRulesPlayTest, FailuresInsideAClickAreReported)
{
    const int p = BeltPiece("13", 5);
    rules->Fishkas[p].FishType = 250;  // no such type
    try {
        Click(15, 570);
        FAIL() << "no error";
    } catch (const QorException& e) {
        EXPECT_STREQ(e.what(), "Exception error in TQorGameEngine.FormMouseDown");
    }
}
