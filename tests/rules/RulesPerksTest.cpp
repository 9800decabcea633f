#include "SampleBoard.h"

#include "foundation/QorException.h"

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

class TRulesPerksTest : public TSampleBoardTest {
public:
    // Also called again inside a test for a fresh start.
    void SetUp() override
    {
        host = TFakeGameHost();
        TSampleBoardTest::SetUp();
        for (const TComplexFishkaType& t : rules->Board.CompFishkaTypes)
            host.PictureSizes[t.Image] = {40, 40};
        host.Now = 20000;
        rules->Game.CurLevel = 5;
        rules->Game.TutorialStep = 9;
        rules->Game.MagicCount = 5;
        rules->Game.MaxMagic = 10;
        rules->Game.MagicRechargeTime = 1234;
        rules->Level.ScrollMinY = 0;
        rules->Level.ScrollMaxY = 4000;
        rules->MouseX = 300;
        rules->MouseY = 200;
        host.Widgets[{"WGame_Hint1", "Height"}] = "30";
    }

    // The screen point in the middle of frag f (the view shows the board's top).
    static TPoint Middle(int f) { return Point(25 + 40 * (f % 15), 40 * (f / 15) + 20); }

    void Wand(int f)
    {
        const TPoint at = Middle(f);
        rules->UseMagic(at.X, at.Y);
    }
    int Prompt(int f)
    {
        const TPoint at = Middle(f);
        return rules->GetCapPromptFish(at.X, at.Y);
    }

    int PieceOn(int f) const
    {
        const int busy = rules->BusyIndex(f);
        return busy < 0 ? -1 : rules->Level.FishArrInd[busy];
    }
    std::string TypeNameOn(int f) const
    {
        const int p = PieceOn(f);
        return p < 0 ? "" : rules->Board.CompFishkaTypes[rules->Fishkas[p].FishType].Name;
    }

    // Everything a refused or silent wand use must leave as it was.
    struct TSnapshot {
        TIntegers FragsBusy, FishNum, Links, FishArrInd;
        std::vector<int> Types, PieceLinks;
        int32_t MagicCount;
        bool operator==(const TSnapshot&) const = default;
    };
    TSnapshot Snapshot() const
    {
        TSnapshot s{rules->Level.FragsBusy, rules->Level.FishNum, rules->Level.Links, rules->Level.FishArrInd,
                    {}, {}, rules->Game.MagicCount};
        for (const TFishka& piece : rules->Fishkas) {
            s.Types.push_back(piece.FishType);
            s.PieceLinks.push_back(piece.FishLink);
        }
        return s;
    }
};

} // namespace

TEST_F(TRulesPerksTest, TheWandReadsTheConnectorsPointingIntoAFrag)
{
    const int f = Frag(5, 5);
    Place("24", f + 1);  // points left into f: border 2 of f
    Place("13", f + 15); // points up into f: border 3
    Place("1", f - 15);  // points away from f: adds nothing
    EXPECT_EQ(rules->MagicBorderName(f), "23");
    EXPECT_EQ(Prompt(f), Cell("23"));
    EXPECT_EQ(rules->Game.MagicPromptFrag, f);

    // A ghost pointing into it counts as well.
    Ghost("2", f - 1);
    EXPECT_EQ(rules->MagicBorderName(f), "234");
    EXPECT_EQ(Prompt(f), Cell("234"));

    // A frag nobody points into has no piece to make.
    EXPECT_EQ(rules->MagicBorderName(Frag(20, 5)), "");
    EXPECT_EQ(Prompt(Frag(20, 5)), -1);
    // Outside every frag.
    EXPECT_EQ(rules->GetCapPromptFish(-100, -100), -1);
    EXPECT_EQ(rules->Game.MagicPromptFrag, -1);
}

TEST_F(TRulesPerksTest, AGhostFragWithoutItsTypeIsAnErrorOfThePromptAndNothingForTheWand)
{
    const int f = Frag(5, 5);
    Place("2", f - 1);
    rules->Level.GhostFragsBusy.push_back(f); // its type is missing
    try {
        Prompt(f);
        ADD_FAILURE() << "no exception";
    } catch (const QorException& e) {
        EXPECT_STREQ(e.what(), "Exception error in TQorGameEngine.GetCapPromptFish!");
    }
    const TSnapshot before = Snapshot();
    Wand(f);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_THAT(host.Log, Contains("Magic: ghost frag 80 has no ghost type"));
}

TEST_F(TRulesPerksTest, ThePromptOnBusyAndGhostFrags)
{
    const int f = Frag(5, 5);
    Place("2", f - 1);
    const int p = Place("24", f); // would become "4"
    EXPECT_EQ(Prompt(f), Cell("4"));
    rules->Fishkas[p].FishType = static_cast<uint8_t>(Type("4"));
    EXPECT_EQ(Prompt(f), -1); // it already is that type

    Place("Domino1", Frag(10, 5)); // a piece of two cells is never re-typed
    Place("3", Frag(9, 5));
    EXPECT_EQ(Prompt(Frag(10, 5)), -1);

    // The fixed piece of a bonus point is not the wand's either.
    const int fixed = Place("24", Frag(15, 5));
    Place("23", Frag(15, 4)); // open below: re-typing its neighbour closes no link
    EXPECT_EQ(Prompt(Frag(15, 5)), Cell("4"));
    rules->Fishkas[fixed].FishState = fsBonusPoint;
    EXPECT_EQ(Prompt(Frag(15, 5)), -1);
    const TSnapshot before = Snapshot();
    rules->FishkaUnderCursor = fixed;
    Wand(Frag(15, 5));
    EXPECT_EQ(Snapshot(), before);
    rules->FishkaUnderCursor = -1;

    Block(Frag(20, 5));
    Place("3", Frag(19, 5));
    EXPECT_EQ(Prompt(Frag(20, 5)), -1); // blocked

    // A ghost frag offers the ghost's type whatever the neighbours say, but
    // not while a real piece lies on it.
    const int g = Frag(30, 5);
    const int ghost = Ghost("13", g);
    EXPECT_EQ(Prompt(g), Cell("13"));
    Place("13", g);
    rules->TakeFishka(ghost);
    rules->DeleteFishka(ghost);
    ASSERT_EQ(TypeNameOn(g), "13");
    ASSERT_EQ(rules->Fishkas[PieceOn(g)].FishState, fsBoard);
    EXPECT_EQ(Prompt(g), -1);
}

TEST_F(TRulesPerksTest, TheWandPutsTheFittingPieceOnAFreeFrag)
{
    const int f = Frag(5, 5);
    Place("24", f + 1);        // main link, open toward f + 2
    Place("13", f + 15);       // a side link of two pieces
    Place("1", f + 30);
    ASSERT_EQ(rules->Level.Links, (TIntegers{1, 2, 2}));
    rules->Game.MagicCount = 5;

    Wand(f);
    const int q = PieceOn(f);
    ASSERT_GE(q, 0);
    EXPECT_EQ(TypeNameOn(f), "23");
    EXPECT_EQ(rules->Fishkas[q].FishState, fsBoard);
    EXPECT_EQ(Point(rules->Fishkas[q].x, rules->Fishkas[q].y), rules->Board.AnchorPoint(f));
    EXPECT_EQ(rules->Level.Links, (TIntegers{1, 1, 1, 1}));
    ExpectBusyListsConsistent();
    EXPECT_EQ(host.DebugText, "23");

    // The side link's pieces flash as they join the main link.
    EXPECT_THAT(EffectNames(), ElementsAre("ConnectLink", "ConnectLink"));
    EXPECT_EQ(host.Effects[0].Prototype, "efSparkle");
    EXPECT_EQ(Point(host.Effects[0].X, host.Effects[0].Y), Point(205 + 20, 240 + 5 + 20));
    EXPECT_TRUE(host.Effects[0].Scrollable);
    EXPECT_EQ(host.Effects[0].Clip, Rect(5, 5, 605, 490));
    EXPECT_THAT(host.Calls, Contains("PlaySound LinkFishka.ogg"));

    EXPECT_EQ(rules->Game.MagicCount, 4);
    EXPECT_EQ(rules->Game.MagicRechargeTime, 1234); // below the maximum: the clock runs already
    EXPECT_EQ(host.GetWidgetProperty("WGame_LMagicCount", "Caption"), "4/10");
    EXPECT_THAT(host.Calls, Contains("RedrawBackground"));
    EXPECT_EQ(host.Calls.back(), "PlaySound UseMagic.ogg");
    EXPECT_FALSE(rules->Level.LevComplete);
    // The view follows the farthest open end (f + 2, row 5).
    EXPECT_EQ(rules->ScrollTarget, 245);
}

TEST_F(TRulesPerksTest, AFullWandStartsTheRechargeClock)
{
    const int f = Frag(5, 5);
    Place("24", f + 1);
    rules->Game.MagicCount = 10;
    Wand(f);
    EXPECT_EQ(rules->Game.MagicCount, 9);
    EXPECT_EQ(rules->Game.MagicRechargeTime, 20000 + 60000);

    // Without charges the wand does nothing at all.
    SetUp();
    Place("24", f + 1);
    rules->Game.MagicCount = 0;
    const TSnapshot before = Snapshot();
    Wand(f);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(TRulesPerksTest, TheWandMayNotCloseASideLink)
{
    for (const bool bombPending : {false, true}) {
        SetUp();
        rules->Game.CurLevel = 1;
        Place("3", Frag(1, 5)); // the main link, open toward the bonus point below it
        rules->Level.BonusPoints = {{Frag(2, 5), Cell("1"), false}};
        if (bombPending) {
            TBonusElement element;
            element.Points = {0};
            element.Bombs.push_back({Frag(2, 5), 2, false, false, 0, 0, "", ""});
            rules->Level.BonusElements.push_back(std::move(element));
        }
        const int f = Frag(5, 5);
        Place("4", f + 1); // a side link that the wand's piece "2" would close
        ASSERT_EQ(rules->Level.Links, (TIntegers{1, 2}));
        const TSnapshot before = Snapshot();
        Wand(f);
        if (bombPending) {
            // The bomb will open the link again: accepted.
            EXPECT_EQ(TypeNameOn(f), "2");
            EXPECT_EQ(rules->Game.MagicCount, 4);
            ExpectBusyListsConsistent();
            continue;
        }
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(rules->Fishkas.size(), 2u);
        EXPECT_EQ(host.DebugText, "closed Link!");
        EXPECT_THAT(EffectNames(), ElementsAre("ClosedLink", "ClosedLink"));
        EXPECT_EQ(host.Effects[0].Prototype, "efColorRed");
        EXPECT_EQ(host.GetWidgetProperty("WGame_Hint1", "Visible"), "true");
        EXPECT_THAT(host.Calls, Not(Contains("PlaySound UseMagic.ogg")));
        EXPECT_FALSE(rules->IsBusy(f));
        EXPECT_EQ(rules->Level.OpenEnds.size(), 2u); // found again without the piece
    }
}

TEST_F(TRulesPerksTest, TheRedFlashShowsOnlyTheVisiblePartOfTheLink)
{
    rules->Game.CurLevel = 5; // no hint after level 2
    rules->Level.CurrentY = 245 + 400; // the view shows board y 400 .. 885
    Place("3", Frag(1, 0));
    const int f = Frag(20, 5);
    Place("13", f - 15);  // board y 760: visible
    Place("13", f - 30);  // 720
    Place("3", Frag(8, 5)); // 320: 40 or more above the view
    Place("13", Frag(9, 5)); // 360: within the 40 pixels above
    for (int row = 10; row < 18; ++row)
        Place("13", Frag(row, 5));
    ASSERT_EQ(rules->Level.Links.back(), 2);
    rules->Level.ExemptFrags = {Frag(10, 5)};
    // The wand aims at frag f: screen y = board y - 400.
    const TPoint at = Middle(f);
    rules->UseMagic(at.X, at.Y - 400);
    EXPECT_FALSE(rules->IsBusy(f));
    int flashes = 0, sparkles = 0;
    for (const TEffectRequest& e : host.Effects) {
        // The exempt place on the link (a bonus point) is where the link
        // must still go: it sparkles instead.
        if (e.Name == "StillToJoin") {
            EXPECT_EQ(e.Y, 400 + 25);
            ++sparkles;
            continue;
        }
        ASSERT_EQ(e.Name, "ClosedLink");
        EXPECT_GE(e.Y, 440 + 25) << "flash at " << e.Y;
        ++flashes;
    }
    // Rows 11 to 19 and the wand's own piece at row 20: row 9 lies exactly 40
    // pixels above the view, row 10 is exempt.
    EXPECT_EQ(flashes, 10);
    EXPECT_EQ(sparkles, 1);
    // The refusal is told in words on every level.
    EXPECT_EQ(host.GetWidgetProperty("WGame_Hint1", "Visible"), "true");
}

TEST_F(TRulesPerksTest, CompletingTheLevelWithTheWandUsesNoCharge)
{
    const int f = Frag(5, 5);
    Place("2", f - 1);
    rules->Game.MagicCount = 10;
    Wand(f);
    EXPECT_EQ(TypeNameOn(f), "4");
    EXPECT_TRUE(rules->Level.LevComplete);
    EXPECT_EQ(rules->ScrollVelocity, 2);
    EXPECT_EQ(rules->Game.MagicCount, 10);
    EXPECT_EQ(rules->Game.MagicRechargeTime, 1234);
    EXPECT_THAT(host.Calls, Contains("PlaySound LevelDone.ogg"));
    EXPECT_THAT(host.Calls, Not(Contains("PlaySound UseMagic.ogg")));
}

TEST_F(TRulesPerksTest, AGhostBecomesARealPieceOfItsType)
{
    const int g = Frag(5, 5);
    Place("3", g - 15); // main link, points into the ghost
    Ghost("13", g);
    Place("24", g + 1); // a neighbour that would ask for another type
    const size_t pieces = rules->Fishkas.size();
    Wand(g);
    EXPECT_EQ(TypeNameOn(g), "13");
    EXPECT_EQ(rules->Fishkas[PieceOn(g)].FishState, fsBoard);
    EXPECT_EQ(rules->Fishkas.size(), pieces);
    EXPECT_EQ(rules->Level.GhostFragsBusy, TIntegers{g}); // still a ghost frag
    EXPECT_EQ(rules->Game.MagicCount, 4);
    ExpectBusyListsConsistent();

    // On a real piece lying on a ghost frag the wand does nothing.
    const TSnapshot before = Snapshot();
    host.Calls.clear();
    Wand(g);
    EXPECT_EQ(Snapshot(), before);
    rules->FishkaUnderCursor = PieceOn(g);
    Wand(g);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_THAT(host.Calls, IsEmpty());
}

TEST_F(TRulesPerksTest, TheWandRetypesAOneCellPiece)
{
    const int f = Frag(5, 5);
    Place("23", f - 1);           // main link, open downward
    const int p = Place("24", f); // open toward f + 1
    rules->FishkaUnderCursor = p;
    Wand(f);
    EXPECT_EQ(TypeNameOn(f), "4");
    EXPECT_EQ(rules->Level.FishNum[rules->BusyIndex(f)], Cell("4"));
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    EXPECT_EQ(rules->Game.MagicCount, 4);
    EXPECT_EQ(host.GetWidgetProperty("WGame_LMagicCount", "Caption"), "4/10");
    EXPECT_THAT(host.Calls, Contains("PlaySound UseMagic.ogg"));
    EXPECT_EQ(rules->Level.OpenEnds.size(), 1u);
    ExpectBusyListsConsistent();

    // The same type again: nothing.
    host.Calls.clear();
    const TSnapshot before = Snapshot();
    rules->FishkaUnderCursor = p;
    Wand(f);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_THAT(host.CallsStartingWith("PlaySound"), IsEmpty());
}

TEST_F(TRulesPerksTest, ARetypedPieceMayNotCloseASideLink)
{
    Place("3", Frag(0, 0));       // the main link, open
    const int f = Frag(5, 5);
    Place("2", f - 1);
    const int p = Place("24", f); // link 2, open toward f + 1 only
    ASSERT_EQ(rules->Fishkas[p].FishLink, 2);
    const TSnapshot before = Snapshot();
    rules->FishkaUnderCursor = p;
    Wand(f);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(host.DebugText, "closed Link!");
    EXPECT_THAT(EffectNames(), ElementsAre("ClosedLink", "ClosedLink"));
    EXPECT_EQ(rules->Level.OpenEnds.size(), 2u);

    // Re-typing the last open piece of the main link completes the level.
    SetUp();
    Place("2", f - 1);
    const int last = Place("24", f);
    rules->FishkaUnderCursor = last;
    Wand(f);
    EXPECT_TRUE(rules->Level.LevComplete);
    EXPECT_EQ(TypeNameOn(f), "4");
    EXPECT_EQ(rules->Game.MagicCount, 5);
    EXPECT_THAT(host.Calls, Not(Contains("PlaySound UseMagic.ogg")));
}

TEST_F(TRulesPerksTest, TheWandWaitsForItsTutorialStep)
{
    const int f = Frag(5, 5);
    Place("24", f + 1);
    rules->Game.CurLevel = 0;
    rules->Game.TutorialStep = 3;
    rules->FishkaUnderCursor = 0;
    const TSnapshot before = Snapshot();
    Wand(f);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(rules->FishkaUnderCursor, -1);

    rules->Game.TutorialStep = 4;
    Wand(f);
    EXPECT_EQ(TypeNameOn(f), "2");
}

TEST_F(TRulesPerksTest, TheGoblinsHammerBreaksBeltPiecesAroundTheBlow)
{
    rules->Game.Helper = 3;
    rules->Game.SkillLevels[skAttack] = 2; // radius 55
    rules->MouseX = 300;
    rules->MouseY = 565;
    rules->Level.QuestFishkaPicture = "quest.png";
    host.PictureSizes["quest.png"] = {80, 80};
    const int near = OnBelt("13", 300 - 54 - 20);   // centre 54 pixels away
    const int far = OnBelt("13", 300 + 55 - 20);    // 55 pixels away
    const int quest = OnBelt("13", 300 - 40, 505);  // its 80 x 80 picture centred on the blow
    rules->Fishkas[quest].Hiden = true;
    const int bigQuest = OnBelt("13", 300 + 20, 525);
    rules->Fishkas[bigQuest].Hiden = true;          // centre (360, 565): 60 away
    const int last = OnBelt("13", 300 - 20);        // the last piece, right on the blow
    (void)near;
    (void)far;
    (void)last;
    rules->HammerSplash();
    ASSERT_EQ(rules->Steck.size(), 2u);
    EXPECT_EQ(rules->Steck[0], 0); // "far", moved down by the piece deleted before it
    EXPECT_EQ(rules->Fishkas[rules->Steck[0]].x, 300 + 55 - 20);
    EXPECT_EQ(rules->Fishkas[rules->Steck[1]].x, 320);
    EXPECT_EQ(rules->Fishkas.size(), 2u);
    ASSERT_THAT(EffectNames(), ElementsAre("HammerFishka", "HammerFishka", "HammerFishka"));
    EXPECT_EQ(host.Effects[0].Prototype, "efBreakFishka");
    EXPECT_EQ(Point(host.Effects[0].X, host.Effects[0].Y), Point(246 + 5, 565));
    EXPECT_EQ(Point(host.Effects[1].X, host.Effects[1].Y), Point(300 + 5, 545));
    EXPECT_EQ(Point(host.Effects[2].X, host.Effects[2].Y), Point(305, 565));

    // The Knight's hammer has no perk.
    SetUp();
    rules->Game.Helper = 1;
    rules->Game.SkillLevels[skAttack] = 4;
    rules->MouseX = 300;
    rules->MouseY = 565;
    OnBelt("13", 280);
    rules->HammerSplash();
    EXPECT_EQ(rules->Steck.size(), 1u);
    EXPECT_THAT(host.Effects, IsEmpty());
}

TEST_F(TRulesPerksTest, TheGoblinsHammerBreaksBoardPiecesAroundTheBlow)
{
    rules->Game.Helper = 3;
    rules->Game.SkillLevels[skAttack] = 2;  // radius 55
    rules->Level.CurrentY = 245 + 400;      // screen y = board y - 400
    const int f = Frag(15, 5);              // board (205, 600): centre (225, 620)
    Place("24", f - 1);
    Place("24", f);
    const int guarded = Place("24", f + 1); // 40 away, but protected
    rules->Fishkas[guarded].Unhammer = true;
    Place("24", f + 2);                     // 80 away
    Place("13", f + 15);                    // 40 away below
    rules->MouseX = 225;
    rules->MouseY = 620 - 400 + 5;          // the blow's board point is the middle of f
    rules->HammerSplash();

    EXPECT_FALSE(rules->IsBusy(f - 1));
    EXPECT_FALSE(rules->IsBusy(f));
    EXPECT_FALSE(rules->IsBusy(f + 15));
    EXPECT_TRUE(rules->IsBusy(f + 1));
    EXPECT_TRUE(rules->IsBusy(f + 2));
    EXPECT_EQ(rules->Fishkas.size(), 2u);
    ExpectBusyListsConsistent();
    ASSERT_EQ(host.Effects.size(), 3u);
    // Effects at the pieces' centres on the screen, moved 5 to the right.
    EXPECT_EQ(Point(host.Effects[0].X, host.Effects[0].Y), Point(185 + 5, 620 - 395));
    EXPECT_EQ(Point(host.Effects[1].X, host.Effects[1].Y), Point(225 + 5, 620 - 395));
    EXPECT_EQ(Point(host.Effects[2].X, host.Effects[2].Y), Point(225 + 5, 660 - 395));

    // A ghost frag under a broken piece gets its ghost back.
    SetUp();
    rules->Game.Helper = 3;
    rules->Game.SkillLevels[skAttack] = 1;
    rules->Level.CurrentY = 245 + 400;
    Place("3", f - 15);                     // 40 away: outside the radius of 40
    const int ghost = Ghost("13", f);
    Place("13", f);
    rules->TakeFishka(ghost);
    rules->DeleteFishka(ghost);
    rules->MouseX = 225;
    rules->MouseY = 620 - 400 + 5;
    rules->HammerSplash();
    ASSERT_TRUE(rules->IsBusy(f));
    EXPECT_EQ(rules->Fishkas[PieceOn(f)].FishState, fsGhost);
    ExpectBusyListsConsistent();
}

TEST_F(TRulesPerksTest, TheEnchantressTurnsNearBeltPiecesIntoBonusPieces)
{
    rules->Game.Helper = 2;
    rules->Game.SkillLevels[skAttack] = 4;
    rules->MouseX = 300;
    rules->MouseY = 565;
    const int near = OnBelt("13", 300 - 79 - 20); // 79 away
    const int far = OnBelt("13", 300 + 80 - 20);  // 80 away
    const int bonus = OnBelt("13", 280);
    rules->Fishkas[bonus].BonusFishka = true;
    rules->HammerSplash();
    EXPECT_TRUE(rules->Fishkas[near].BonusFishka);
    EXPECT_TRUE(rules->Fishkas[near].BonusEffect);
    EXPECT_FALSE(rules->Fishkas[far].BonusFishka);
    EXPECT_FALSE(rules->Fishkas[bonus].BonusEffect);
    ASSERT_EQ(host.PieceEffects.size(), 1u);
    EXPECT_EQ(host.PieceEffects[0].Prototype, "efBonusFishka");
    EXPECT_THAT(host.PieceEffects[0].Systems, ElementsAre("SFire", "SPic"));
    // One circle at the blow for every belt piece that was not a bonus piece.
    EXPECT_THAT(EffectNames(), ElementsAre("HammerFishkaSuc", "HammerFishkaSuc"));
    EXPECT_EQ(host.Effects[0].FileName, "efCircle.xml");
    EXPECT_EQ(Point(host.Effects[0].X, host.Effects[0].Y), Point(300, 565));
    EXPECT_EQ(rules->Steck.size(), 3u);

    // Below level 4, or on the board, nothing.
    for (const auto& [level, mouseY] : {std::pair{3, 565}, std::pair{4, 490}}) {
        SetUp();
        rules->Game.Helper = 2;
        rules->Game.SkillLevels[skAttack] = static_cast<uint8_t>(level);
        rules->MouseX = 300;
        rules->MouseY = mouseY;
        OnBelt("13", 280);
        rules->HammerSplash();
        EXPECT_FALSE(rules->Fishkas[0].BonusFishka) << level << " " << mouseY;
        EXPECT_THAT(host.Effects, IsEmpty());
    }
}
