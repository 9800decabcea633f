/*
 * Tests the belt of the game rules: which piece comes next, how the pieces travel and close up,
 * which areas are marked for redrawing and what is drawn. A test sets weights, pieces and clock
 * through the fixture, calls NewFishkaInSteck, MoveSteck or DrawSteck, and then checks the rules
 * object and what the fake host recorded. Steck holds indices into Fishkas in belt order, so a
 * piece is named by its Fishkas index, not by its place on the belt. The last test draws through
 * the surface engine instead and compares the pixels with a stored picture.
 */
#include "SampleBoard.h"
#include "SurfaceGameHost.h"

#include "tests/graphics/GoldenImage.h"
#include "tools/BeltData.h"

#include "foundation/Random.h"
#include "graphics/SurfEngine.h"
#include "platform/HeadlessPlatform.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Gives each test the same quiet start: all weights are zero, the board is not scrolling and the
// normal cursor is chosen. With the other weights at zero, a test that weighs a single type knows
// what the random draw must give.
class TRulesBeltTest : public TSampleBoardTest {
public:
    void SetUp() override
    {
        TSampleBoardTest::SetUp();
        Configure();
    }

    // A fresh rules object over an emptied host, configured as SetUp does.
    void Reset()
    {
        // Log lines, calls and rectangles left by an earlier case would otherwise count in the
        // next one. PictureSizes is not emptied; Configure only writes its own entries again.
        host.Log.clear();
        host.Calls.clear();
        host.Rects.clear();
        host.PieceEffects.clear();
        TSampleBoardTest::SetUp();
        Configure();
    }

    // Must run after the base SetUp, because the picture sizes and the length of both weight lists
    // come from the board's piece types.
    void Configure()
    {
        // Pieces measure 40 pixels a cell.
        for (const TComplexFishkaType& t : rules->Board.CompFishkaTypes)
            host.PictureSizes[t.Image] = {t.Width * 40, t.Height * 40};
        host.PictureSizes["ashes1.png"] = {34, 12};
        host.PictureSizes["ashes2.png"] = {72, 20};
        host.PictureSizes["quest.png"] = {30, 30};
        host.PictureSizes["lenta.png"] = {852, 8};
        // One weight per type, indexed by type number. Weigh writes by index without a check, so
        // the lists need their full length before it is called.
        const size_t types = rules->Board.CompFishkaTypes.size();
        rules->Level.FishkaWeights.assign(types, 0);
        rules->Game.SteckWeights.assign(types, 0);
        rules->Level.QuestFishkaPicture = "quest.png";
        // Equal values mean that the board is at rest. While they differ, a new piece is not
        // chosen by the board's need.
        rules->ScrollTarget = rules->Level.CurrentY;
        rules->Game.CursorTool = ctNormal;
        // Over the board: the belt does not look for a hovered piece.
        rules->MouseX = 300;
        rules->MouseY = 300;
        // Both times start equal, so the first Frame is measured from here.
        host.Now = 10000;
        host.PrevNow = 10000;
    }

    void Weigh(const std::string& type, int32_t weight) { rules->Level.FishkaWeights[Type(type)] = weight; }

    // A piece of the named type on the belt at x, standing on the belt's line.
    int BeltPiece(const std::string& type, int32_t x)
    {
        // The result is the piece's index in Fishkas, which is also what HoverFishka holds; it
        // stays valid when the order in Steck changes.
        TFishka piece;
        piece.FishType = static_cast<uint8_t>(Type(type));
        piece.FishState = fsBelt;
        piece.x = x;
        // The lower edge of the picture rests on row 585: a picture 40 high gives y 545, one 80
        // high gives 505. The size must still be registered here, so a test that removes a picture
        // does it after placing the piece.
        piece.y = 585 - host.PictureSizes[rules->Board.CompFishkaTypes[piece.FishType].Image].second;
        rules->Fishkas.push_back(std::move(piece));
        const int p = static_cast<int>(rules->Fishkas.size()) - 1;
        rules->Steck.push_back(p);
        return p;
    }

    // The type of the piece the next NewFishkaInSteck makes; -1 when it makes none.
    int NextType()
    {
        // NewFishkaInSteck may refuse to make a piece, so growth of Fishkas is the sign of
        // success; the new piece is then the last one.
        const size_t before = rules->Fishkas.size();
        rules->NewFishkaInSteck();
        if (rules->Fishkas.size() == before)
            return -1;
        return rules->Fishkas.back().FishType;
    }

    // Runs one frame of ms milliseconds on the fake clock.
    void Frame(uint32_t ms)
    {
        // The clock goes first, since MoveSteck is handed the new time.
        host.Advance(ms);
        rules->MoveSteck(host.Now);
    }

    // Positions in belt order, read through Steck, so pieces in Fishkas that are not on the belt
    // are left out.
    std::vector<int32_t> BeltX() const
    {
        std::vector<int32_t> xs;
        for (int32_t p : rules->Steck)
            xs.push_back(rules->Fishkas[p].x);
        return xs;
    }

    // A piece effect of the fake host for a piece to own.
    TOwnedEffect Effect() { return host.MakePieceEffect(TPieceEffectRequest{}); }
};

} // namespace

TEST_F(TRulesBeltTest, TheSequenceComesFirstAndIsConsumed)
{
    // The only weight above zero, so the draw after the sequence has run out can only give "12".
    // Types 3 and 5 have weight 0 and still come, which shows that the sequence does not look at
    // the weights.
    Weigh("12", 10);
    rules->Level.FishTypeSequence = {3, 5};
    EXPECT_EQ(NextType(), 3);
    EXPECT_EQ(NextType(), 5);
    EXPECT_TRUE(rules->Level.FishTypeSequence.empty());
    EXPECT_EQ(NextType(), Type("12"));

    EXPECT_THAT(rules->Steck, ElementsAre(0, 1, 2));
    for (const TFishka& piece : rules->Fishkas) {
        // A new piece starts at x 799, right of the belt's visible end at 795. Its y is 585 - 40 =
        // 545.
        EXPECT_EQ(piece.x, 799);
        EXPECT_EQ(piece.y, 545);
        EXPECT_EQ(piece.FishState, fsBelt);
        EXPECT_FALSE(piece.Fired);
        EXPECT_FALSE(piece.Unhammer);
    }
    EXPECT_TRUE(host.Log.empty());
}

TEST_F(TRulesBeltTest, TheBoardsNeedComesBeforeTheWeights)
{
    // Frag F needs a piece with connectors on borders 4 and 2: its left
    // neighbour points right, its right neighbour points left.
    const int F = Frag(4, 5);
    // Arrange runs after the reset and the shared placing, so each case differs from the first one
    // by a single change. Expected is "24" when the board's need decides and "1" when the choice
    // falls back to the weights.
    struct TCase {
        const char* What;
        std::function<void(TRulesBeltTest&)> Arrange;
        std::string Expected;
    };
    const TCase cases[] = {
        {"only the frag needs a piece", [](TRulesBeltTest&) {}, "24"},
        {"a belt piece has the type", [](TRulesBeltTest& t) { t.BeltPiece("24", 300); }, "1"},
        {"the held piece has it", [F](TRulesBeltTest& t) { t.Hold("24", F + 30); }, "1"},
        {"the drop section holds it",
         [F](TRulesBeltTest& t) { t.rules->Level.FishkaInOtb = t.NewPiece("24", F + 30, fsDropSection); }, "1"},
        {"a burnt belt piece has it",
         [](TRulesBeltTest& t) { t.rules->Fishkas[t.BeltPiece("24", 300)].Fired = true; }, "1"},
        {"the board is scrolling", [](TRulesBeltTest& t) { t.rules->ScrollTarget += 40; }, "1"},
        {"another frag in view needs one", [F](TRulesBeltTest& t) { t.Place("3", F + 34); }, "1"},
        {"another frag above the view needs one", [](TRulesBeltTest& t) { t.Place("4", t.Frag(0, 10)); }, "24"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Reset();
        // The view's top edge lies below row 0.
        rules->Level.CurrentY = rules->BoardTop + 20;
        rules->ScrollTarget = rules->Level.CurrentY;
        // Only "1" has a weight, so a "24" can have come from nowhere but the board's need.
        Weigh("1", 10);
        Place("2", F - 1);
        Place("4", F + 1);
        c.Arrange(*this);
        int farthest = 0;
        // The open ends are worked out once the case has placed its pieces and before the new
        // piece is chosen; earlier, they would miss what Arrange added.
        rules->FindOpenEnds(farthest);
        EXPECT_EQ(NextType(), Type(c.Expected));
    }
}

// Makes 40 pieces from one seed, then replays the seed and takes the random numbers in the order
// the rules must take them: type, quest, phase, bonus. A draw that is added, left out or swapped
// puts all later comparisons out of step.
TEST_F(TRulesBeltTest, RandomDrawsComeInTheirOrder)
{
    Weigh("1", 10);
    Weigh("2", 20);
    Weigh("13", 30);
    Weigh("Square1", 40);
    rules->Level.QuestFishkaProb = 0.3;
    rules->Level.FishkaWithBonus = 0.4;
    const TIntegers weights = rules->Level.FishkaWeights;

    SetRandSeed(777);
    for (int k = 0; k < 40; ++k) {
        rules->NewFishkaInSteck();
        // An empty belt also keeps the limits on belt length and on waiting pieces from refusing
        // one. The pieces themselves stay in Fishkas for the second pass.
        rules->Steck.clear(); // no piece stays to change the weights
    }
    ASSERT_EQ(rules->Fishkas.size(), 40u);

    SetRandSeed(777);
    std::set<int> types;
    int quests = 0, bonuses = 0;
    for (int k = 0; k < 40; ++k) {
        SCOPED_TRACE(k);
        const TFishka& piece = rules->Fishkas[k];
        // This call and the RandomReal calls below share one generator, so their order is part of
        // the test. Each number is taken whatever the earlier ones gave: a quest piece still uses
        // up its phase and bonus draws.
        EXPECT_EQ(piece.FishType, WeightedRandom(weights));
        EXPECT_EQ(piece.Hiden, RandomReal() < 0.3);
        EXPECT_DOUBLE_EQ(piece.Phase, RandomReal() * 2 * std::numbers::pi);
        EXPECT_EQ(piece.BonusFishka, RandomReal() < 0.4);
        EXPECT_EQ(piece.BonusEffect != nullptr, piece.BonusFishka);
        // A quest piece stands by the height of the quest picture, 585 - 30 = 555, and not by that
        // of its own type.
        EXPECT_EQ(piece.y, piece.Hiden ? 555 : 585 - host.PictureSizes[rules->TypeOf(k)->Image].second);
        types.insert(piece.FishType);
        quests += piece.Hiden;
        bonuses += piece.BonusFishka;
    }
    // The draw really varied.
    EXPECT_EQ(types.size(), 4u);
    EXPECT_GT(quests, 0);
    EXPECT_GT(bonuses, 0);

    // Every bonus piece got its sparkle, showing its own picture.
    ASSERT_EQ(host.PieceEffects.size(), static_cast<size_t>(bonuses));
    for (const TPieceEffectRequest& e : host.PieceEffects) {
        EXPECT_EQ(e.Prototype, "efBonusFishka");
        EXPECT_THAT(e.Systems, ElementsAre("SFire", "SPic"));
        EXPECT_EQ(e.StartTime, -1);
    }
}

// A type with at least one unburnt piece on the belt is drawn at 0.7 of its weight, however many
// such pieces there are. Domino1 lies there twice and goes from 100 to 70, not to 49.
TEST_F(TRulesBeltTest, TypesOnTheBeltCountOnceAtSevenTenths)
{
    Weigh("Domino1", 100);
    Weigh("Domino2", 15);
    Weigh("13", 50);
    Weigh("24", 25);
    Weigh("1", 7);
    BeltPiece("Domino1", 5);
    BeltPiece("Domino1", 60);
    rules->Fishkas[BeltPiece("13", 120)].Fired = true; // burnt pieces do not count
    rules->Fishkas[BeltPiece("Domino2", 180)].Fired = true;
    // Domino2 has a burnt and an unburnt piece; the unburnt one is enough to lower its weight.
    BeltPiece("Domino2", 240);
    BeltPiece("24", 300);
    BeltPiece("34", 360); // weight 0 stays 0
    BeltPiece("1", 420);
    BeltPiece("1", 480);

    // Starts as a copy, so types not named below must keep their weight, such as "13" with 50,
    // whose only belt piece is burnt.
    TIntegers expected = rules->Level.FishkaWeights;
    expected[Type("Domino1")] = 70;
    expected[Type("Domino2")] = 10; // 10.5 rounds to even
    expected[Type("24")] = 18;      // 17.5 rounds to even
    expected[Type("1")] = 5;        // 4.9

    SetRandSeed(4242);
    const int type = NextType();
    EXPECT_EQ(rules->Game.SteckWeights, expected);
    // The same seed again, so the draw must pick the same type from the expected weights. This
    // shows that the lowered weights were used and not just stored.
    SetRandSeed(4242);
    EXPECT_EQ(type, WeightedRandom(expected));
    // The level's own weights are left as they were.
    EXPECT_EQ(rules->Level.FishkaWeights[Type("Domino1")], 100);
}

TEST_F(TRulesBeltTest, TheBeltHoldsAtMost26Pieces)
{
    Weigh("1", 10);
    for (int k = 0; k < 25; ++k)
        BeltPiece("1", 5 + 30 * k);
    EXPECT_EQ(NextType(), Type("1"));
    ASSERT_EQ(rules->Steck.size(), 26u);
    // Moved off the starting place, so that the refusal below is due to the count of 26 and not to
    // pieces waiting at the right end.
    rules->Fishkas.back().x = 790;
    EXPECT_EQ(NextType(), -1);
    EXPECT_EQ(rules->Steck.size(), 26u);

    // While the two newest pieces wait at the right end, no third comes.
    Reset();
    Weigh("1", 10);
    EXPECT_EQ(NextType(), Type("1"));
    EXPECT_EQ(NextType(), Type("1")); // two waiting, but only two pieces
    EXPECT_EQ(NextType(), Type("1"));
    EXPECT_EQ(NextType(), -1);
    // One pixel off 799 is enough to stop waiting. Two more pieces can then follow: after the
    // first the newest two stand at 798 and 799, after the second both stand at 799 and the belt
    // refuses again.
    rules->Fishkas[rules->Steck[2]].x = 798;
    EXPECT_EQ(NextType(), Type("1"));
    EXPECT_EQ(NextType(), Type("1"));
    EXPECT_EQ(NextType(), -1);

    // A stopped belt takes nothing, not even the sequence.
    Reset();
    Weigh("1", 10);
    rules->Game.SteckStopped = true;
    rules->Level.FishTypeSequence = {3};
    EXPECT_EQ(NextType(), -1);
    EXPECT_THAT(rules->Level.FishTypeSequence, ElementsAre(3));
}

TEST_F(TRulesBeltTest, NoPieceWhenNoTypeCanBeDrawn)
{
    struct TCase {
        const char* What;
        std::function<void(TRulesBeltTest&)> Arrange;
    };
    const TCase cases[] = {
        {"every weight zero", [](TRulesBeltTest&) {}},
        {"no weights at all", [](TRulesBeltTest& t) { t.rules->Level.FishkaWeights.clear(); }},
        {"only a negative weight", [](TRulesBeltTest& t) { t.Weigh("1", -5); }},
        {"a weight past the last type",
         [](TRulesBeltTest& t) { t.rules->Level.FishkaWeights.push_back(10); }},
        {"the sequence names no type", [](TRulesBeltTest& t) { t.rules->Level.FishTypeSequence = {999}; }},
        {"the sequence names a negative type", [](TRulesBeltTest& t) { t.rules->Level.FishTypeSequence = {-1}; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Reset();
        // One piece is there beforehand, so the checks also show that a failed draw leaves the
        // existing belt as it was.
        BeltPiece("1", 5);
        c.Arrange(*this);
        // An unchanged seed afterwards means that no random number was taken.
        const uint32_t seed = GetRandSeed();
        EXPECT_NO_THROW(rules->NewFishkaInSteck());
        EXPECT_EQ(rules->Fishkas.size(), 1u);
        EXPECT_THAT(rules->Steck, ElementsAre(0));
        EXPECT_EQ(host.Log.size(), 1u);
        // No quest, phase or bonus was drawn for a piece that was not made.
        if (c.What != std::string("a weight past the last type")) {
            EXPECT_EQ(GetRandSeed(), seed);
        }
        // An unusable entry is consumed too, so it cannot block the belt on the next call.
        EXPECT_TRUE(rules->Level.FishTypeSequence.empty());
    }
}

// Movement due is speed times elapsed time, in pixels per second: 20 ms at 30 gives 0.6. Whole
// pixels are moved, at most 2 a frame, and whatever remains is dropped as soon as a step is made.
// The piece in the drop section goes the other way at twice the pace.
TEST_F(TRulesBeltTest, TheBeltMovesWholePixelsOnTheGameClock)
{
    const int p = BeltPiece("1", 400);
    const int drop = NewPiece("1", Frag(2, 2), fsDropSection);
    rules->Level.FishkaInOtb = drop;
    const int32_t dropX = rules->Fishkas[drop].x;
    struct TStep {
        uint32_t Ms;
        int32_t Speed;
        int32_t Increment;
        double MoveAfter;
    };
    const TStep steps[] = {
        {20, 30, 0, 0.6},  {20, 30, 1, 0},   // 1.2: one pixel, the fraction dropped
        {200, 30, 2, 0},                     // 6 pixels due, 2 moved
        {10, 30, 0, 0.3},  {0, 30, 0, 0.3},  //
        {15, 100, 1, 0},                     // a speed boost: 0.3 + 1.5
        {34, 30, 1, 0},                      // 1.02
    };
    // Adds up to 5 over the table, which leaves the belt piece at 395, SteckShift at 5 and
    // SteckShift2 at 10.
    int32_t moved = 0;
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.Ms);
        host.Rects.clear();
        rules->Level.SteckSpeed = s.Speed;
        Frame(s.Ms);
        EXPECT_EQ(rules->Level.SteckIncrement, s.Increment);
        EXPECT_NEAR(rules->Level.SteckMove, s.MoveAfter, 1e-9);
        moved += s.Increment;
        EXPECT_EQ(rules->Fishkas[p].x, 400 - moved);
        EXPECT_EQ(rules->Level.SteckShift, moved);
        EXPECT_EQ(rules->Level.SteckShift2, 2 * moved);
        EXPECT_EQ(rules->Fishkas[drop].x, dropX + 2 * moved);
        // The piece's rectangle runs from its new left edge to its old right edge, so the pixels
        // it has left are repainted too. In the last step it goes from 396 to 395 and the
        // rectangle spans 395 to 436. A frame without movement marks nothing.
        if (s.Increment > 0)
            EXPECT_THAT(host.Rects, ElementsAre(Rect(5, 587, 795, 595), Rect(610, 485, 795, 500),
                                                Rect(400 - moved, 545, 440 - moved + s.Increment, 585)));
        else
            EXPECT_TRUE(host.Rects.empty());
    }

    // The textures wrap round at 63 and 64.
    rules->Level.SteckShift = 61;
    rules->Level.SteckShift2 = 62;
    Frame(100);
    EXPECT_EQ(rules->Level.SteckShift, 0);
    EXPECT_EQ(rules->Level.SteckShift2, 0);

    // A locked drop section stands still.
    rules->Level.DropLocked = true;
    const int32_t lockedX = rules->Fishkas[drop].x;
    Frame(100);
    EXPECT_EQ(rules->Level.SteckShift, 2);
    EXPECT_EQ(rules->Level.SteckShift2, 0);
    EXPECT_EQ(rules->Fishkas[drop].x, lockedX);

    // A stopped belt does nothing at all.
    rules->Game.SteckStopped = true;
    const int32_t stoppedX = rules->Fishkas[p].x;
    host.Rects.clear();
    // A running belt would keep 0.6 from this frame and move in the next. SteckMove staying at 0
    // shows that time spent stopped is not saved up.
    Frame(20);
    Frame(200);
    EXPECT_EQ(rules->Fishkas[p].x, stoppedX);
    EXPECT_DOUBLE_EQ(rules->Level.SteckMove, 0);
    EXPECT_EQ(rules->Level.SteckShift, 2);
    EXPECT_TRUE(host.Rects.empty());
}

TEST_F(TRulesBeltTest, PiecesCloseTheGapsUpToTheBeltGap)
{
    // Pieces are 40 wide, so a piece moves only while it is more than 45 right of the one before
    // it.
    rules->Game.BeltGap = 5;
    BeltPiece("1", 5);
    BeltPiece("1", 60);
    BeltPiece("1", 100);
    BeltPiece("1", 300);
    Frame(34); // one pixel
    // The first piece stands at the left end; the third has no gap before it.
    EXPECT_THAT(BeltX(), ElementsAre(5, 59, 100, 299));
    EXPECT_TRUE(rules->Level.SteckCompacting);
    // Only pieces that moved get a rectangle of their own; those at 5 and 100 stood still.
    EXPECT_THAT(host.Rects, ElementsAre(Rect(5, 587, 795, 595), Rect(610, 485, 795, 500), Rect(59, 545, 100, 585),
                                        Rect(299, 545, 340, 585)));

    // Run until nothing moves: every gap is closed to within the last step.
    for (int frame = 0; frame < 400 && (frame == 0 || rules->Level.SteckCompacting); ++frame)
        Frame(67);
    EXPECT_FALSE(rules->Level.SteckCompacting);
    const std::vector<int32_t> xs = BeltX();
    EXPECT_EQ(xs[0], 5);
    for (size_t i = 1; i < xs.size(); ++i) {
        EXPECT_LE(xs[i], xs[i - 1] + 45) << i;
        // A frame of 67 ms moves 2 pixels, so a piece 46 behind the one before it ends 44 behind,
        // one short of the full gap.
        EXPECT_GE(xs[i], xs[i - 1] + 45 - 1) << i;
    }

    // Only the first piece moving closes no gap.
    Reset();
    BeltPiece("1", 8);
    BeltPiece("1", 60);
    Frame(67);
    EXPECT_THAT(BeltX(), ElementsAre(6, 58));
    EXPECT_TRUE(rules->Level.SteckCompacting);
    Reset();
    BeltPiece("1", 8);
    Frame(67);
    Frame(67);
    // At 6 it is still right of 5, so it takes a whole step of 2 and stops at 4, past the end
    // position.
    EXPECT_THAT(BeltX(), ElementsAre(4)); // it moves while right of x 5
    EXPECT_FALSE(rules->Level.SteckCompacting);
}

TEST_F(TRulesBeltTest, AMissingBeltPictureIsLoggedOnce)
{
    const int p = BeltPiece("1", 5);
    BeltPiece("2", 60);
    // Removed only now, because BeltPiece needed the size. Both frames meet the missing picture,
    // yet one log line is expected.
    host.PictureSizes.erase(rules->TypeOf(p)->Image);
    Frame(67);
    Frame(67);
    // The gap test takes the missing picture as 0 wide.
    EXPECT_THAT(BeltX(), ElementsAre(5, 56));
    EXPECT_THAT(host.Log, ElementsAre("Could not find surface name 1_fish.png"));
}

TEST_F(TRulesBeltTest, TheHoveredBeltPieceFollowsTheMouse)
{
    const int p = BeltPiece("1", 300);
    BeltPiece("1", 400);
    rules->MouseX = 320;
    rules->MouseY = 565;
    // With no time passing the belt does not move, so the one rectangle comes from the change of
    // hover alone.
    Frame(0);
    EXPECT_EQ(rules->HoverFishka, p);
    EXPECT_THAT(host.Rects, ElementsAre(Rect(300, 545, 340, 585)));

    // Over the board, or with the magic wand, the belt leaves it alone.
    host.Rects.clear();
    rules->MouseX = 200;
    rules->MouseY = 400;
    Frame(0);
    EXPECT_EQ(rules->HoverFishka, p);
    rules->MouseY = 565;
    rules->Game.CursorTool = ctMagicWand;
    Frame(0);
    EXPECT_EQ(rules->HoverFishka, p);
    EXPECT_TRUE(host.Rects.empty());

    // The belt looks for a piece again with this tool. MouseX is still 200, where no piece lies,
    // so the hover is cleared and the old piece is marked for redrawing without its tint.
    rules->Game.CursorTool = ctHammer;
    Frame(0);
    EXPECT_EQ(rules->HoverFishka, -1);
    EXPECT_THAT(host.Rects, ElementsAre(Rect(300, 545, 340, 585)));
}

TEST_F(TRulesBeltTest, ARecordedDemoGetsTheBeltsLines)
{
    Weigh("13", 10);
    rules->DemoRecording = true;
    // Times in the lines count from the start of the demo: 10000 - 9000 = 1000 for the new piece,
    // then 1040 and 1240. The frame ending at 1020 has only 0.6 of a pixel due and writes nothing.
    rules->DemoStartTime = 9000;
    rules->NewFishkaInSteck();
    Frame(20); // no pixel, no line
    Frame(20);
    Frame(200);
    EXPECT_THAT(rules->DemoLines,
                ElementsAre("<NewFishkaInSteck time=\"1000\" fishtype=\"" + std::to_string(Type("13")) +
                                "\" quest=\"false\" bonus=\"false\"/>",
                            "<MoveSteck time=\"1040\" incr=\"1\"/>", "<MoveSteck time=\"1240\" incr=\"2\"/>"));
}

// Each piece shows one state or one position at the right edge, and the expected calls follow in
// Steck order with the two strips last, over the pieces.
TEST_F(TRulesBeltTest, DrawingTheBelt)
{
    rules->Level.SteckShift = 10;
    rules->Level.SteckShift2 = 20;
    BeltPiece("1", 5);                                        // plain
    rules->HoverFishka = BeltPiece("2", 50);                  // hovered: tinted
    rules->Fishkas[BeltPiece("Square1", 100)].Fired = true;   // burnt 2 x 2
    const int burnt = BeltPiece("3", 180);
    rules->Fishkas[burnt].Fired = true;                       // burnt: never tinted
    // Set after the piece was placed, so y stays 545 from the type's picture and the quest picture
    // is drawn there.
    rules->Fishkas[BeltPiece("4", 230)].Hiden = true;         // quest picture
    const int bonus = BeltPiece("12", 280);
    rules->Fishkas[bonus].BonusFishka = true;                 // its sparkle only
    rules->Fishkas[bonus].BonusEffect = Effect();
    const int questBonus = BeltPiece("13", 330);
    rules->Fishkas[questBonus].BonusFishka = true;            // a quest piece shows no sparkle
    rules->Fishkas[questBonus].BonusEffect = Effect();
    rules->Fishkas[questBonus].Hiden = true;
    const int smoulder = BeltPiece("14", 380);
    rules->Fishkas[smoulder].SmoulderEffect = Effect();       // its fire only
    // Equal to the host's current time, which still counts as too early to be drawn.
    rules->Fishkas[BeltPiece("23", 430)].AppearTime = 10000;  // not yet
    BeltPiece("Blocked", 480);                                // no picture
    BeltPiece("24", 754);                                     // ends at 794: whole
    BeltPiece("34", 755);                                     // reaches 795: cut
    BeltPiece("123", 780);                                    // cut
    BeltPiece("124", 794);                                    // outside
    host.PictureSizes.erase("Blocked_fish.png");

    rules->DrawSteck("MemoryBufer");
    // Source rectangles include their last column: at x 780 columns 0 to 14 fill 780 to 794. The
    // belt strip starts at its shift, 10, and the drop section's strip at 63 - 20 = 43, so the two
    // textures run in opposite directions. Effects are placed at the middle of the piece: 280 + 20
    // and 545 + 20.
    EXPECT_THAT(host.CallsStartingWith("Draw"),
                ElementsAre("Draw MemoryBufer 1_fish.png 5,545", "Draw MemoryBufer 2_fish.png 50,545 tint 16777215/200",
                            "Draw MemoryBufer ashes2.png 100,505", "Draw MemoryBufer ashes1.png 180,545",
                            "Draw MemoryBufer quest.png 230,545", "DrawEffect MemoryBufer 300,565 clip 5,5,795,595",
                            "Draw MemoryBufer quest.png 330,545", "DrawEffect MemoryBufer 400,565 clip 5,5,795,595",
                            "Draw MemoryBufer 24_fish.png 754,545",
                            "DrawRect MemoryBufer 34_fish.png 755,545 from 0,0,39,39",
                            "DrawRect MemoryBufer 123_fish.png 780,545 from 0,0,14,39",
                            "DrawRect MemoryBufer lenta.png 5,587 from 10,0,799,7",
                            "DrawRect MemoryBufer lenta.png 610,490 from 43,0,227,7"));
    // The effects keep where they were drawn.
    EXPECT_EQ(rules->Fishkas[bonus].EffectBox, Rect(290, 555, 310, 575));
    EXPECT_EQ(rules->Fishkas[smoulder].EffectBox, Rect(390, 555, 410, 575));

    // Hovered, a piece with an effect shows its picture as well; a burnt one
    // untinted. A completed level hides the belt's texture.
    host.Calls.clear();
    // The same three pieces are drawn three times, each hovered once. The effect comes before the
    // tinted picture, and the picture is missing again as soon as another piece is hovered.
    rules->Steck = {bonus, smoulder, burnt};
    rules->Level.LevComplete = true;
    for (int p : rules->Steck) {
        rules->HoverFishka = p;
        rules->DrawSteck("MemoryBufer");
    }
    EXPECT_THAT(host.CallsStartingWith("Draw"),
                ElementsAre("DrawEffect MemoryBufer 300,565 clip 5,5,795,595",
                            "Draw MemoryBufer 12_fish.png 280,545 tint 16777215/200",
                            "DrawEffect MemoryBufer 400,565 clip 5,5,795,595", "Draw MemoryBufer ashes1.png 180,545",
                            "DrawEffect MemoryBufer 300,565 clip 5,5,795,595",
                            "DrawEffect MemoryBufer 400,565 clip 5,5,795,595",
                            "Draw MemoryBufer 14_fish.png 380,545 tint 16777215/200",
                            "Draw MemoryBufer ashes1.png 180,545",
                            "DrawEffect MemoryBufer 300,565 clip 5,5,795,595",
                            "DrawEffect MemoryBufer 400,565 clip 5,5,795,595",
                            "Draw MemoryBufer ashes1.png 180,545"));
}

TEST_F(TRulesBeltTest, TheDrawnBeltMatchesItsGoldenPicture)
{
    TGoldenScreen screen;
    ASSERT_NO_FATAL_FAILURE(screen.Open());
    TSurfEngine& engine = screen.Engine;
    for (const std::string& name : SampleBeltFiles())
        AddPicture(engine, name, MakeBeltPicture(name));
    AddPicture(engine, rules->Board.CompFishkaTypes[Type("1")].Image, Tile(40, 40, 230, 80, 60));
    AddPicture(engine, rules->Board.CompFishkaTypes[Type("24")].Image, Tile(40, 40, 70, 200, 90));
    AddPicture(engine, rules->Board.CompFishkaTypes[Type("Domino1")].Image, Tile(40, 80, 80, 110, 230));
    AddPicture(engine, "quest.png", Tile(30, 30, 220, 200, 60));

    TSurfaceGameHost drawing(engine);
    TQorGameRules belt(drawing);
    // The second rules object shares the sample board but draws through its own host, so the
    // fixture's fake host records nothing here.
    belt.Board = rules->Board;
    belt.Level.QuestFishkaPicture = "quest.png";
    belt.Level.SteckShift = 17;
    belt.Level.SteckShift2 = 40;
    drawing.Now = 10000;
    // The returned pointer is for use in the same statement only, since the next add may move the
    // elements of Fishkas.
    auto add = [&](const std::string& type, int32_t x, int32_t y) {
        TFishka piece;
        piece.FishType = static_cast<uint8_t>(Type(type));
        piece.FishState = fsBelt;
        piece.x = x;
        piece.y = y;
        belt.Fishkas.push_back(std::move(piece));
        belt.Steck.push_back(static_cast<int32_t>(belt.Fishkas.size()) - 1);
        return &belt.Fishkas.back();
    };
    add("1", 5, 545);
    add("Domino1", 50, 505);
    add("24", 95, 545);
    belt.HoverFishka = 2;
    // Unlike BeltPiece, add takes y as given, so these pieces stand on row 585 by the picture
    // really drawn: 585 - 12 = 573 and 585 - 20 = 565 for the ashes, 585 - 30 = 555 for the quest
    // picture.
    add("1", 140, 573)->Fired = true;
    add("Square1", 180, 565)->Fired = true;
    add("24", 260, 555)->Hiden = true;
    add("24", 700, 545);
    add("1", 770, 545); // cut at column 794
    belt.DrawSteck("MemoryBufer");

    // Rows 480 to 599 take in the belt and the strip of the drop section and leave the rest of the
    // screen out of the comparison.
    const TRect area{0, 480, 800, 600};
    ExpectGolden(CaptureSurface(*engine.Find("MemoryBufer"), &area),
                 std::string(QOR_TEST_DATA) + "/rules/golden/belt32.png", 0xCD1BC625u);
}
