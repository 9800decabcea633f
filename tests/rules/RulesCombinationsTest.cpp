/*
 * Checks what the player earns on the sample board: the scores of single pieces, the rewards of
 * bonus pieces and combinations, and the end of a level with its wave of flashes. The tests set up
 * pieces or counts, call the rules directly and read the new state together with what the fake
 * host was asked to show or play. Random choices are scripted where one reward is wanted and
 * seeded where a spread is checked. A combination is sought through an order and a position in
 * that order, and completing it moves the position on.
 */
#include "SampleBoard.h"

#include "foundation/CUnit.h"
#include "foundation/Files.h"
#include "foundation/Random.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <unistd.h>

using ::testing::Contains;
using ::testing::ElementsAre;

namespace {

class TRulesCombinationsTest : public TSampleBoardTest {
public:
    void SetUp() override
    {
        TSampleBoardTest::SetUp();
        for (const std::string& image : SampleImages())
            host.PictureSizes[image] = {40, 40};
        rules->Game.Helper = 2;
        rules->Game.SkillLevels.fill(1);
        rules->MouseX = 300;
        rules->MouseY = 200;
    }

    std::vector<std::string> SampleImages() const
    {
        std::vector<std::string> images;
        for (const TComplexFishkaType& t : rules->Board.CompFishkaTypes)
            images.push_back(t.Image);
        return images;
    }

    std::string W(const std::string& object, const std::string& property)
    {
        return host.GetWidgetProperty(object, property);
    }
};

} // namespace

TEST_F(TRulesCombinationsTest, ScoresOfPiecesByModeAndFrozenScore)
{
    const int one = Place("13", Frag(3, 3));
    const int domino = Place("Domino1", Frag(4, 3));
    const int corner = Place("Corner1", Frag(6, 3));
    EXPECT_EQ(rules->FishkaValue(one), 2);
    EXPECT_EQ(rules->FishkaValue(domino), 2 * 4);
    EXPECT_EQ(rules->FishkaValue(corner), 3 * 6);

    rules->AddFishkaScore(domino);
    EXPECT_EQ(rules->Game.TotalScore, 8);
    EXPECT_EQ(rules->Level.LevelScore, 8);
    EXPECT_EQ(W("WGame_LScoreCount", "Caption"), "8");

    // A frozen score takes nothing in, but a piece taken back still gives its value back.
    rules->Level.FrozenScoreEnd = 5000;
    rules->AddFishkaScore(corner);
    EXPECT_EQ(rules->Game.TotalScore, 8);
    rules->SubFishkaScore(one);
    EXPECT_EQ(rules->Game.TotalScore, 6);
    rules->Level.FrozenScoreEnd = -1;

    // In the no-lose mode nothing counts.
    rules->Game.Mode = 1;
    rules->AddFishkaScore(corner);
    rules->SubFishkaScore(corner);
    EXPECT_EQ(rules->Game.TotalScore, 6);
    EXPECT_EQ(rules->Level.LevelScore, 6);

    // The score never wraps round.
    rules->Game.Mode = 2;
    // This leaves room for 7 points, while the corner piece is worth 18. The sum would pass the
    // largest signed 32-bit value, so the total stops there.
    rules->Game.TotalScore = 2147483640;
    rules->AddFishkaScore(corner);
    EXPECT_EQ(rules->Game.TotalScore, 2147483647);
}

TEST_F(TRulesCombinationsTest, BonusRewards)
{
    const int p = Place("Domino1", Frag(4, 3));
    // With both weapons full the reward is always points.
    rules->Game.AttackCount = rules->Game.MaxAttack = 12;
    rules->Game.MagicCount = rules->Game.MaxMagic = 11;
    // The flag is set by hand, without starting a recording, so that each reward is also written
    // to DemoLines. Reward 0 stands for the points.
    rules->DemoRecording = true;
    for (uint32_t seed : {1u, 2u, 3u}) {
        SetRandSeed(seed);
        rules->GiveBonus(p);
    }
    EXPECT_EQ(rules->Game.TotalScore, 3 * 100);
    EXPECT_EQ(rules->Game.AttackCount, 12);
    EXPECT_TRUE(rules->Game.BonusWeights.empty());
    ASSERT_EQ(host.Effects.size(), 3u);
    EXPECT_EQ(host.Effects[0].Name, "Bonus");
    EXPECT_EQ(host.Effects[0].FileName, "efGiveBonus.xml");
    EXPECT_EQ(host.Effects[0].Picture, "+100");
    EXPECT_TRUE(host.Effects[0].IsText);
    EXPECT_EQ(host.Effects[0].Color, 0x64FFFF);
    EXPECT_EQ(host.Effects[0].X, 300);
    EXPECT_THAT(rules->DemoLines, Contains("<GiveBonus fn=\"" + std::to_string(p) + "\" reward=\"0\">"));

    // With room for both weapons every reward comes up.
    rules->Game.AttackCount = 0;
    rules->Game.MagicCount = 0;
    // Sixty draws cannot fill a limit of 1000, so neither weapon becomes full and drops out of the
    // draw on the way.
    rules->Game.MaxAttack = rules->Game.MaxMagic = 1000;
    SetRandSeed(7);
    for (int k = 0; k < 60; ++k)
        rules->GiveBonus(p);
    EXPECT_GT(rules->Game.AttackCount, 5);
    EXPECT_GT(rules->Game.MagicCount, 5);
    EXPECT_EQ(W("WGame_LAttackCount", "Caption"), std::to_string(rules->Game.AttackCount) + "/1000");
    EXPECT_THAT(host.Effects, Contains(::testing::Field(&TEffectRequest::Picture, "hp_2_attack1_.png")));
    EXPECT_THAT(host.Effects, Contains(::testing::Field(&TEffectRequest::Picture, "hp_2_magic1.png")));

    // Four cells: fifty points unless the score is frozen.
    host.Calls.clear();
    // The draws above added points of their own, so the fifty are measured from this value.
    const int32_t before = rules->Game.TotalScore;
    rules->GiveFourCellBonus(p);
    EXPECT_EQ(rules->Game.TotalScore, before + 50);
    EXPECT_THAT(host.Calls, Contains("PlaySound PutBonusFishka.ogg"));
    rules->Level.FrozenScoreEnd = 1;
    rules->GiveFourCellBonus(p);
    EXPECT_EQ(rules->Game.TotalScore, before + 50);
}

TEST_F(TRulesCombinationsTest, AllBonusesSkipBurntBurningAndBonusPieces)
{
    const int plain = OnBelt("13", 5);
    const int burnt = OnBelt("13", 85);
    rules->Fishkas[burnt].Fired = true;
    const int bonus = OnBelt("24", 165);
    rules->Fishkas[bonus].BonusFishka = true;
    const int burning = OnBelt("24", 245);
    rules->Fishkas[burning].SmoulderEffect = host.MakePieceEffect({});
    rules->Steck.push_back(99);  // not a piece: skipped
    // The burning piece's effect was requested from the same host. Emptying the list leaves the
    // requests of GiveAllBonuses alone to be counted.
    host.PieceEffects.clear();
    host.Rects.clear();

    rules->GiveAllBonuses();
    // The piece is drawn as its effect from now on: the place its picture
    // took is redrawn.
    const TFishka& made = rules->Fishkas[plain];
    int32_t w = 0, h = 0;
    host.GetPictureSize(rules->Board.CompFishkaTypes[Type("13")].Image, w, h);
    EXPECT_THAT(host.Rects, Contains(Rect(made.x, made.y, made.x + w, made.y + h)));
    EXPECT_TRUE(rules->Fishkas[plain].BonusFishka);
    EXPECT_TRUE(rules->Fishkas[plain].BonusEffect);
    EXPECT_FALSE(rules->Fishkas[burnt].BonusFishka);
    EXPECT_FALSE(rules->Fishkas[burning].BonusFishka);
    // This piece got its flag by hand, with no effect behind it. That it still has none shows it
    // was passed over and not made a bonus piece a second time.
    EXPECT_FALSE(rules->Fishkas[bonus].BonusEffect);
    ASSERT_EQ(host.PieceEffects.size(), 1u);
    EXPECT_EQ(host.PieceEffects[0].Prototype, "efBonusFishka");
    EXPECT_THAT(host.PieceEffects[0].Systems, ElementsAre("SFire", "SPic"));
    EXPECT_EQ(host.PieceEffects[0].Picture, rules->Board.CompFishkaTypes[Type("13")].Image);
    EXPECT_EQ(EffectNames(), std::vector<std::string>{"AllBonuses"});
    EXPECT_THAT(host.Calls, Contains("PlaySound AllBonuses.ogg"));
}

TEST_F(TRulesCombinationsTest, CombinationOfTwoEqualTypesMatchesEitherWay)
{
    // Combination 1 of the sample: two "24" side by side, or two "13" one above the other.
    rules->Level.FishCombinationInd = {2, 1};
    rules->Level.CurrentCombination = 1;
    const int left = Place("24", Frag(3, 4));
    rules->CheckFishCombinations(left);
    EXPECT_TRUE(host.Effects.empty());
    const int right = Place("24", Frag(3, 5));
    // With 0.1 the reward is an attack, which raises the count from 3 to 4. There is room for it
    // below the limit of 12.
    host.ScriptedRandomReal = {0.1};
    rules->Game.AttackCount = 3;
    rules->Game.MaxAttack = 12;
    rules->CheckFishCombinations(right);

    // The placed piece matched as the right one of the pair, after the search
    // with it as the left one found nothing: it and its neighbour light up.
    EXPECT_EQ(EffectNames(), (std::vector<std::string>{"Sparkle", "Stars", "Sparkle", "Stars", "Bonus"}));
    // Effects 0 and 1 belong to the placed piece, 2 and 3 to its neighbour.
    EXPECT_EQ(host.Effects[0].X, rules->Fishkas[right].x + 20);
    EXPECT_EQ(host.Effects[0].Y, rules->Fishkas[right].y + 25);
    EXPECT_EQ(host.Effects[2].X, rules->Fishkas[left].x + 20);
    EXPECT_TRUE(host.Effects[0].Scrollable);
    EXPECT_EQ(*host.Effects[0].Clip, Rect(5, 5, 605, 490));
    EXPECT_EQ(host.Effects[1].Prototype, "efStarsOnCombination");
    EXPECT_EQ(host.Effects[1].StartTime, 300);
    EXPECT_THAT(host.Calls, Contains("PlaySound CombinationDone.ogg"));
    EXPECT_EQ(rules->Game.AttackCount, 4);
    // After the last combination of the order the first is sought again.
    EXPECT_EQ(rules->Level.CurrentCombination, 0);

    // Only the combination now sought counts.
    host.Effects.clear();
    // The same pair is still on the board, but position 0 now asks for combination 2, so it earns
    // nothing more.
    rules->CheckFishCombinations(right);
    EXPECT_TRUE(host.Effects.empty());
}

TEST_F(TRulesCombinationsTest, CombinationRewardFallsBackToAllBonuses)
{
    rules->Level.FishCombinationInd = {1};
    rules->Level.CurrentCombination = 0;
    // Gives the fallback a belt piece to turn into a bonus piece.
    OnBelt("34", 5);
    Place("13", Frag(3, 4));
    const int lower = Place("13", Frag(4, 4));
    rules->Game.AttackCount = rules->Game.MaxAttack = 10;
    host.ScriptedRandomReal = {0.5};  // magic would be chosen, but it is full too
    rules->Game.MagicCount = rules->Game.MaxMagic = 10;
    rules->CheckFishCombinations(lower);
    EXPECT_THAT(EffectNames(), Contains("AllBonuses"));
    EXPECT_EQ(host.CallsStartingWith("RedrawBackground").size(), 2u);
}

TEST_F(TRulesCombinationsTest, CombinationOrderFromASavedGameIsChecked)
{
    const int p = Place("24", Frag(3, 4));
    Place("24", Frag(3, 5));
    // Each pair is an order and a position in it: a combination number past the list, a position
    // past an order of one entry, and a negative number. Each of them costs one log line and shows
    // no effect.
    const std::pair<TIntegers, int> broken[] = {{{7}, 0}, {{1}, 3}, {{-1}, 0}};
    for (const auto& [order, current] : broken) {
        rules->Level.FishCombinationInd = order;
        rules->Level.CurrentCombination = current;
        rules->CheckFishCombinations(p);
    }
    EXPECT_TRUE(host.Effects.empty());
    EXPECT_EQ(host.Log.size(), 3u);
    // Position -1 differs from the broken cases above: the check ends without a log line.
    rules->Level.CurrentCombination = -1;
    rules->CheckFishCombinations(p);
    EXPECT_EQ(host.Log.size(), 3u);
}

TEST_F(TRulesCombinationsTest, ShuffleGivesEveryCombinationOnce)
{
    rules->Game.FishCombinations.resize(9);
    SetRandSeed(11);
    rules->ShuffleCombinations();
    // Sorting a copy and comparing it with 0 to 8 proves that no combination is missing or
    // doubled. The last check relies on the fixed seed, since an unchanged order is a possible, if
    // very rare, result of a shuffle.
    TIntegers sorted = rules->Level.FishCombinationInd;
    std::sort(sorted.begin(), sorted.end());
    TIntegers all(9);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(sorted, all);
    EXPECT_NE(rules->Level.FishCombinationInd, all);
}

TEST_F(TRulesCombinationsTest, LevelStartSnapshot)
{
    TGame& g = rules->Game;
    g.TotalScore = 500;
    rules->Level.LevelScore = 120;
    g.AttackCount = 4;
    g.MagicCount = 6;
    g.SkillLevels[skLuck] = 3;
    g.OfferedSkill = 0;
    rules->SaveLevelStartState();
    // Every saved value is changed here, so that a field which is not restored shows up below.
    g.TotalScore = 900;
    rules->Level.LevelScore = 0;
    g.AttackCount = g.MagicCount = 0;
    g.SkillLevels[skLuck] = 4;
    g.OfferedSkill = 5;
    rules->RestoreLevelStartState();
    EXPECT_EQ(g.TotalScore, 500);
    EXPECT_EQ(rules->Level.LevelScore, 120);
    EXPECT_EQ(g.AttackCount, 4);
    EXPECT_EQ(g.MagicCount, 6);
    EXPECT_EQ(g.SkillLevels[skLuck], 3);
    EXPECT_EQ(g.OfferedSkill, 1);  // none offered at the start becomes the first skill
}

TEST_F(TRulesCombinationsTest, LevelCompletion)
{
    // A chain of four linked pieces from the bottom up, a loose one beside it.
    const int a = Place("13", Frag(8, 4));
    const int b = Place("13", Frag(7, 4));
    const int c = Place("23", Frag(6, 4));
    const int d = Place("4", Frag(6, 5));
    const int loose = Place("2", Frag(2, 9));
    OnBelt("13", 5);
    OnBelt("24", 85);
    // Lower on the screen than any board piece, but not on the board.
    rules->Level.FishkaInOtb = NewPiece("13", Frag(11, 15), fsDropSection);
    rules->Fishkas[rules->Level.FishkaInOtb].y = 448;
    rules->Level.LevelScore = 1000;
    // skEconomy at 15 pays 15 % of the level's score: 1000 * 15 / 100 = 150, which takes the total
    // from 2000 to 2150.
    rules->Game.SkillValues[skEconomy] = 15;
    rules->Game.TotalScore = 2000;
    rules->Game.OfferedSkill = 3;
    rules->Game.CursorTool = ctHammer;
    host.Now = 50000;
    namespace fs = std::filesystem;
    // The process number keeps test processes that run side by side out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("qor_autosave_" + std::to_string(getpid()));
    fs::create_directories(folder / "saves");
    host.Folder = folder.string();

    rules->Level.LevComplete = true;  // as the callers do
    rules->AfterLEvelComplete();
    // The autosave is the game's own saved game, between levels.
    const std::string autosave = (folder / "saves" / "AutoSave.sav").string();
    ASSERT_TRUE(FileExists(autosave));
    std::string saved = ReadFileText(autosave);
    EXPECT_FALSE(IsPlainText(saved));
    // CryptBytes works on the buffer in place. Running it over the saved bytes with the data key
    // gives back the plain text that the next checks read.
    CryptBytes(reinterpret_cast<uint8_t*>(saved.data()), saved.size(), DataFileKey);
    EXPECT_EQ(saved.rfind("<SaveGameVellomir2 ", 0), 0u);
    EXPECT_NE(saved.find(" LevComplete=\"true\""), std::string::npos);
    fs::remove_all(folder);
    EXPECT_TRUE(rules->Steck.empty());
    // There were eight pieces: five on the board, two on the belt and one in the drop section. The
    // two from the belt are gone.
    EXPECT_EQ(rules->Fishkas.size(), 6u);
    EXPECT_EQ(rules->Game.TotalScore, 2150);
    EXPECT_EQ(rules->Game.PrevScore, 2150);
    EXPECT_EQ(rules->Game.SkillChoosed, -1);
    EXPECT_EQ(rules->Game.CursorTool, ctNormal);
    EXPECT_EQ(rules->Game.FullRedrawTime, 50100);
    EXPECT_THAT(host.Calls, Contains("ShowModal WLevelComplete"));
    EXPECT_THAT(host.Calls, Contains("ChangeMusic sorvane.mo3 0 1000 0 5000"));
    EXPECT_THAT(host.Calls, Contains("Cursor 1"));
    EXPECT_THAT(EffectNames(), Contains("LevelComplete"));

    // The wave starts at the lowest piece, 100 ms per connector step, and is
    // shifted so that its farthest piece flashes now.
    EXPECT_EQ(rules->Level.WaveEndTime, 50300);
    for (auto [p, steps] : {std::pair{a, 0}, std::pair{b, 1}, std::pair{c, 2}, std::pair{d, 3}}) {
        EXPECT_EQ(rules->Fishkas[p].WaveVisited, 1) << p;
        EXPECT_EQ(rules->Fishkas[p].WaveTime, 50000 + 100 * steps - 300) << p;
    }
    EXPECT_EQ(rules->Fishkas[loose].WaveVisited, 0);
}

TEST_F(TRulesCombinationsTest, WaveTakesTheShortestWayRoundALoop)
{
    // A ring of four: the piece opposite the start is two steps away either way.
    const int s = Place("23", Frag(4, 4));
    const int r = Place("34", Frag(4, 5));
    const int o = Place("14", Frag(5, 5));
    const int l = Place("12", Frag(5, 4));
    // A walk round the ring in one direction would reach the last neighbour after three steps, at
    // 1300. Both neighbours at 1100 show that the smallest number of steps counts. Called
    // directly, the method does not shift the times: the starting piece keeps 1000.
    rules->PlanCompleteWave(s, 1000);
    EXPECT_EQ(rules->Fishkas[s].WaveTime, 1000);
    EXPECT_EQ(rules->Fishkas[r].WaveTime, 1100);
    EXPECT_EQ(rules->Fishkas[l].WaveTime, 1100);
    EXPECT_EQ(rules->Fishkas[o].WaveTime, 1200);
    EXPECT_EQ(rules->Level.WaveEndTime, 1200);
}
