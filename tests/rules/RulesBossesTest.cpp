/*
 * Checks the bosses of a level: when one is in view, when it sparkles for points, how its action
 * is drawn and what a strike does to the belt, the board, the score, the fog and the drop section.
 * The fixture puts one boss on the sample board and stops the scrolling. Some tests drive the boss
 * by the clock through TickBosses, others call StartBossAction with weights that leave a single
 * choice. Results are read from the rules' state and from the fake host, whose lists of calls and
 * effects are cleared where a later step is checked.
 */
#include "SampleBoard.h"

#include "foundation/QorException.h"
#include "foundation/Random.h"

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Field;

namespace {

// The clock starts at 10000 and the boss has periods of 3000 and 5000, so the expected times below
// are sums such as 10000 + 3000 = 13000. SetUp gives the boss no weights and no probability; a
// test that wants a strike must supply them.
class TRulesBossesTest : public TSampleBoardTest {
public:
    void SetUp() override
    {
        TSampleBoardTest::SetUp();
        for (const TComplexFishkaType& t : rules->Board.CompFishkaTypes)
            host.PictureSizes[t.Image] = {40, 40};
        rules->ScrollTarget = rules->Level.CurrentY;  // the board stands still
        host.Now = 10000;
        TLevelBoss boss;
        boss.Image = "boss.png";
        boss.Top = 100;
        boss.Height = 100;
        boss.Bottom = 200;
        boss.CentreX = 300;
        boss.CentreY = 150;
        boss.SparkleSound = "Laugh.ogg";
        boss.SparklePeriod = 3000;
        boss.ActionPeriod = 5000;
        boss.Visible = true;
        rules->Level.LevelBosses.push_back(boss);
    }

    TLevelBoss& Boss() { return rules->Level.LevelBosses[0]; }

    // The boss strikes with one action for sure.
    void Strike(int action)
    {
        // Ten zero weights with one set to 1 leave the weighted draw a single outcome, so the
        // choice of action needs no scripted random number. The action must be 0 to 9, or the
        // index leaves the list.
        Boss().Weights.assign(10, 0);
        Boss().Weights[action] = 1;
        rules->StartBossAction(0);
    }
};

} // namespace

TEST_F(TRulesBossesTest, VisibleWhileTheMiddleOfItsPictureIsInView)
{
    struct TCase {
        int ViewTop; // CurrentY - 245
        bool Visible;
    } const cases[] = {
        {135, false}, // its top 35 % above the view
        {125, true},  // only its top 25 % above
        {130, false}, // exactly 30 %: the view must begin above it
        {-310, true}, // its lowest 25 % below the view (view bottom = view top + 485)
        {-320, false},
    };
    for (const TCase& c : cases) {
        rules->Level.CurrentY = c.ViewTop + 245;
        rules->UpdateBossVisibility();
        EXPECT_EQ(Boss().Visible, c.Visible) << c.ViewTop;
    }
}

TEST_F(TRulesBossesTest, SparklesForPointsOnlyWhileTheBoardStandsStill)
{
    // Moving CurrentY away from the ScrollTarget set in SetUp makes the board count as scrolling.
    // Setting both to 300 stops it again.
    rules->Level.CurrentY = 300;
    rules->TickBosses();  // scrolling: nothing
    EXPECT_TRUE(host.Calls.empty());

    rules->ScrollTarget = 300;
    rules->TickBosses();
    EXPECT_EQ(rules->Game.TotalScore, 50);
    EXPECT_EQ(rules->Level.LevelScore, 50);
    EXPECT_EQ(host.GetWidgetProperty("WGame_LScoreCount", "Caption"), "50");
    EXPECT_EQ(Boss().NextSparkle, 13000);
    EXPECT_EQ(host.Calls.front(), "PlaySound Laugh.ogg");
    ASSERT_EQ(EffectNames(), (std::vector<std::string>{"BossSparkle", "BossGiveScore"}));
    EXPECT_EQ(host.Effects[0].Prototype, "efSparkle");
    EXPECT_EQ(host.Effects[0].Picture, "boss.png");
    // The two effects use different coordinates. The sparkle scrolls with the board and keeps the
    // board's y of 150, while the +50 is placed on the screen: 150 - 300 + 245 = 95.
    EXPECT_EQ(host.Effects[0].X, 305);
    EXPECT_EQ(host.Effects[0].Y, 150);
    EXPECT_TRUE(host.Effects[0].Scrollable);
    EXPECT_EQ(host.Effects[1].Picture, "+50");
    EXPECT_EQ(host.Effects[1].Y, 150 - 300 + 245);
    EXPECT_EQ(host.Effects[1].FontName, "ArtistikDigits");

    // Not again before its period; with a frozen score no points.
    host.Now = 12999;
    rules->TickBosses();
    EXPECT_EQ(rules->Game.TotalScore, 50);
    host.Now = 13001;
    rules->Level.FrozenScoreEnd = 50000;
    rules->TickBosses();
    EXPECT_EQ(rules->Game.TotalScore, 50);
    EXPECT_EQ(host.CallsStartingWith("PlaySound Laugh.ogg").size(), 2u);

    // A boss that is out of view does nothing; one without an action never strikes.
    Boss().Visible = false;
    // By 99000 both the sparkle period and the score freeze have run out, so the silence can come
    // from Visible alone.
    host.Now = 99000;
    host.Calls.clear();
    rules->TickBosses();
    EXPECT_TRUE(host.Calls.empty());
    Boss().Visible = true;
    for (int k = 0; k < 5; ++k, host.Now += 10000)
        rules->TickBosses();
    EXPECT_TRUE(host.CallsStartingWith("PathEffect").empty());
    EXPECT_EQ(Boss().NextAction, 0);
}

TEST_F(TRulesBossesTest, ActionDrawByProbability)
{
    Boss().Prob = 0.5;
    Boss().Weights.assign(10, 0);
    Boss().Weights[0] = 1;
    // The first number, 0.7, misses the probability of 0.5 and the second, 0.2, meets it. A missed
    // draw still uses up the turn: NextAction moves to 10000 + 5000 = 15000 and the red sparkle is
    // shown, but no fog comes. At 15001 the fog strikes and lasts 25000, up to 40001.
    host.ScriptedRandomReal = {0.7, 0.2};
    rules->TickBosses();
    EXPECT_EQ(Boss().NextAction, 15000);
    EXPECT_EQ(rules->Game.FogEndTime, -1);
    EXPECT_EQ(host.Effects.back().Prototype, "efRedSparkle");
    host.Now = 15001;
    rules->TickBosses();
    EXPECT_EQ(rules->Game.FogEndTime, 40001);
}

TEST_F(TRulesBossesTest, StrikesAtTheDropSectionScoreAndBelt)
{
    // The view top is now 400 - 245 = 155, which puts the boss's centre at 150 - 155 = -5 on the
    // screen. That is why the shot starts at (305,-5).
    rules->Level.CurrentY = 400;
    rules->Game.SkillValues[skSpeed] = 25;
    Strike(2);  // broken drop
    EXPECT_TRUE(rules->Level.DropLocked);
    EXPECT_EQ(rules->Level.DropUnlockTime, 10000 + 40000 - 10000);
    EXPECT_EQ(host.GetWidgetProperty("WGame_LDropSectionCount", "Visible"), "true");
    EXPECT_THAT(host.PathScripts,
                ElementsAre("FPath Set Linear; Set Timing 0.5; Path (305,-5) (700,460); Ending Stop  (700,460);"));
    EXPECT_THAT(host.Calls, Contains("DeleteEffect BrokenDrop"));
    // The sound waits for the shot, whose path takes 0.5 s: 10000 + 500.
    EXPECT_THAT(host.Calls, Contains("QueueSound BreakField.ogg 10500 once 0 0 0"));

    Strike(3);  // frozen score
    EXPECT_EQ(rules->Level.FrozenScoreEnd, 50000);
    EXPECT_EQ(host.GetWidgetProperty("WGame_LScoreCount", "Visible"), "false");

    Strike(0);  // fog
    EXPECT_EQ(rules->Game.FogEndTime, 35000);
    EXPECT_EQ(host.Effects.back().Prototype, "efSteckFog");
    EXPECT_EQ(host.PathScripts.size(), 2u);  // the fog flies no shot
}

TEST_F(TRulesBossesTest, FireThreeSetsEveryCandidateOnFireAndStops)
{
    const int bonus = OnBelt("Domino1", 85);
    rules->Fishkas[bonus].BonusFishka = true;
    rules->Fishkas[bonus].BonusEffect = host.MakePieceEffect({});
    const int quest = OnBelt("24", 165);
    rules->Fishkas[quest].Hiden = true;
    const int burnt = OnBelt("24", 245);
    rules->Fishkas[burnt].Fired = true;
    OnBelt("24", 799);  // still coming in
    // The requests are cleared and the live effects counted after the bonus effect is made. Index
    // 0 is then the first smoulder effect, and the count includes the bonus effect that the strike
    // releases: two are added, one goes.
    host.PieceEffects.clear();
    const int live = FakeLiveEffects();

    Strike(6);
    EXPECT_TRUE(rules->Fishkas[bonus].SmoulderEffect);
    EXPECT_TRUE(rules->Fishkas[quest].SmoulderEffect);
    EXPECT_FALSE(rules->Fishkas[burnt].SmoulderEffect);
    EXPECT_FALSE(rules->Fishkas[bonus].BonusFishka);
    EXPECT_FALSE(rules->Fishkas[bonus].BonusEffect);
    EXPECT_FALSE(rules->Fishkas[quest].Hiden);
    // The uncovered quest piece stands with its bottom at 584, so its y is that less the picture's
    // height of 40.
    EXPECT_EQ(rules->Fishkas[quest].y, 584 - 40);
    EXPECT_EQ(FakeLiveEffects(), live + 2 - 1);
    EXPECT_THAT(host.PieceEffects, Contains(Field(&TPieceEffectRequest::FileName, "efSmoulderFishka1x2.xml")));
    EXPECT_EQ(host.PieceEffects[0].LifeTime, 26000);
    EXPECT_THAT(host.PieceEffects[0].Systems, ElementsAre("SPic"));
    EXPECT_EQ(host.PathScripts.size(), 2u);
    EXPECT_EQ(host.CallsStartingWith("PlaySound LordShot.ogg").size(), 1u);

    // Nothing left to burn: no shot.
    Strike(1);
    EXPECT_EQ(host.PathScripts.size(), 2u);
}

TEST_F(TRulesBossesTest, BreakingBeltPiecesPrefersBonusPieces)
{
    const int bonus = OnBelt("13", 5);
    rules->Fishkas[bonus].BonusFishka = true;
    OnBelt("24", 85);
    int bonusHits = 0;
    const int draws = 1100;
    // The fixed seed makes the count repeatable. 1100 * 10 / 11 gives 1000 hits, and the margin of
    // 50 either way is about five times the standard deviation of some 9.5.
    SetRandSeed(5);
    for (int k = 0; k < draws; ++k) {
        Strike(4);
        ASSERT_EQ(rules->Steck.size(), 1u);
        bonusHits += rules->Fishkas[rules->Steck[0]].FishType == Type("24");
        // Put the belt back as it was.
        rules->Steck.clear();
        rules->Fishkas.clear();
        OnBelt("13", 5);
        rules->Fishkas[0].BonusFishka = true;
        OnBelt("24", 85);
    }
    // Ten to one: about 1000 of 1100 strikes hit the bonus piece.
    EXPECT_GT(bonusHits, 950);
    EXPECT_LT(bonusHits, 1050);

    // The broken piece's picture stays on its place until it breaks half a
    // second later: its route stands still there for those 0.5 s.
    host.Effects.clear();
    host.Calls.clear();
    host.PathScripts.clear();
    auto centreOf = [&](int p) {
        int32_t w = 0, h = 0;
        host.GetPictureSize(rules->Board.CompFishkaTypes[rules->Fishkas[p].FishType].Image, w, h);
        return "(" + std::to_string(rules->Fishkas[p].x + w / 2) + "," + std::to_string(rules->Fishkas[p].y + h / 2) +
               ")";
    };
    // The centres are taken before the strike, because afterwards the broken piece is gone and the
    // other may have a new index.
    const std::string centres[2] = {centreOf(rules->Steck[0]), centreOf(rules->Steck[1])};
    const int firstType = rules->Fishkas[rules->Steck[0]].FishType;
    Strike(4);
    EXPECT_THAT(EffectNames(), ElementsAre("", "Fishka", "HammerFishka"));
    EXPECT_EQ(host.Effects[1].Prototype, "efMove");
    EXPECT_EQ(host.Effects[1].X, 0);
    EXPECT_EQ(host.Effects[1].Y, 0);
    ASSERT_EQ(host.PathScripts.size(), 2u);
    ASSERT_EQ(rules->Steck.size(), 1u);
    // The survivor's type tells which piece broke: if the first one is still there, the second
    // one's centre is expected.
    const std::string& centre = centres[rules->Fishkas[rules->Steck[0]].FishType == firstType ? 1 : 0];
    EXPECT_EQ(host.PathScripts[1],
              "FContour Set Linear; Set Timing 0.5; Path " + centre + " " + centre + "; Ending Stop;");
    EXPECT_EQ(host.Effects[2].StartTime, 10500);
    EXPECT_THAT(host.Calls, Contains("QueueSound HammerFishka.ogg 10500 once 0 0 0"));

    // Three at most, and an empty belt stops it.
    Strike(8);
    EXPECT_TRUE(rules->Steck.empty());
    EXPECT_TRUE(rules->Fishkas.empty());
}

TEST_F(TRulesBossesTest, BreaksAndGhostsPiecesOfTheMainLinkInTheUpperView)
{
    rules->Level.CurrentY = 400;  // candidates lie between board y 155 and 450
    const int high = Place("13", Frag(3, 4));   // y 120: above the band
    const int a = Place("13", Frag(4, 4));      // y 160
    const int b = Place("13", Frag(5, 4));
    const int big = Place("Domino1", Frag(6, 4));
    ASSERT_EQ(rules->Fishkas[a].FishLink, 1);
    (void)high;
    (void)big;

    // A scripted 0 picks the first candidate. That is the piece at y 160, as the one at y 120 lies
    // above the band. The shot ends at its middle: 160 + 20 - 155 = 25.
    host.ScriptedRandom = {0};
    Strike(9);  // ghost: one-cell pieces only
    EXPECT_EQ(rules->Fishkas[a].FishState, fsGhost);
    EXPECT_THAT(rules->Level.GhostFragsBusy, ElementsAre(Frag(4, 4)));
    EXPECT_THAT(rules->Level.GhostFishTypes, ElementsAre(Cell("13")));
    EXPECT_TRUE(rules->IsBusy(Frag(4, 4)));
    EXPECT_THAT(host.PathScripts,
                ElementsAre("FPath Set Linear; Set Timing 0.5; Path (305,-5) (190,25); Ending Stop;"));
    ExpectBusyListsConsistent();

    // Breaking a piece takes it off the board and renumbers the links.
    const size_t pieces = rules->Fishkas.size();
    // The first candidate is now the piece at Frag(5, 4), because the ghost above it is passed
    // over. The checks go by cell and count, since removing a piece can change the indices taken
    // earlier.
    host.ScriptedRandom = {0};
    Strike(5);
    EXPECT_EQ(rules->Fishkas.size(), pieces - 1);
    EXPECT_FALSE(rules->IsBusy(Frag(5, 4)));
    ExpectBusyListsConsistent();
    EXPECT_THAT(EffectNames(), Contains("HammerFishka"));
    (void)b;
}

TEST_F(TRulesBossesTest, NothingToHitMeansNoShotAndErrorsAreReported)
{
    rules->Level.CurrentY = 400;
    Place("Domino1", Frag(6, 4));
    Strike(9);
    Strike(7);  // up to three board breaks: the domino may be broken
    Strike(4);
    host.Calls.clear();
    host.PathScripts.clear();
    Strike(9);
    Strike(4);
    Strike(1);
    EXPECT_TRUE(host.Calls.empty());

    Boss().Weights.clear();
    try {
        rules->StartBossAction(0);
        FAIL() << "no exception";
    } catch (const QorException& e) {
        EXPECT_STREQ(e.what(), "Exception error in TQorGameEngine.StartBossAction");
    }
    // An index past the single boss has to return quietly; a throw here would fail the test.
    rules->StartBossAction(3);  // no such boss
}
