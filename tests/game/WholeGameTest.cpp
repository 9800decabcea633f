// A whole game per helper in one run, as a player plays it: New game, the
// tutorial and every level to the end of the game, with the charges, the
// skills and the score the game carries from level to level, a skill point
// chosen between levels as a player with a plan chooses it, at a person's
// pace (1200 ms without a decision after each action), one seed and no
// retry. A lost level fails the run. Each level prints a row: the helper, the
// level, its game time and the wand and hammer charges left at its end.
#include "PlayHarness.h"
#include "tests/MissingTool.h"
#include "PlaythroughSupport.h"
#include "ScriptedPlayer.h"

#include "rules/GameRules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

const char* const HelperNames[] = {"", "Knight", "Enchantress", "Goblin"};

struct TWholeGame {
    int Helper;
    uint32_t Seed;
};

class WholeGame : public ::testing::TestWithParam<TWholeGame> {
protected:
    void SetUp() override
    {
        if (!TPlayHarness::SampleArchiveBuilt())
            QOR_SKIP_MISSING("the sample archive is not built");
    }
};

void Row(const TScriptedPlayer& player, const TQorGameRules& r, int helper, int level, bool won, std::clock_t cpu)
{
    std::printf("[wholegame] | %-11s | level %2d | %-4s | %6.1f s | wand %2d/%2d | hammer %2d/%2d | score %6d | "
                "skills %d%d%d%d%d%d%d | %3d put | %2d dropped | %2d wand | %2d hammer | cpu %5.1f s |\n",
                HelperNames[helper], level, won ? "won" : "lost", player.LevelGameTime / 1000.0, r.Game.MagicCount,
                r.Game.MaxMagic, r.Game.AttackCount, r.Game.MaxAttack, r.Game.TotalScore,
                r.Game.SkillLevels[1], r.Game.SkillLevels[2], r.Game.SkillLevels[3], r.Game.SkillLevels[4],
                r.Game.SkillLevels[5], r.Game.SkillLevels[6], r.Game.SkillLevels[7], player.PiecesPut,
                player.PiecesDropped, player.WandUses, player.HammerUses,
                static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC);
    std::fflush(stdout);
}

} // namespace

TEST_P(WholeGame, FromNewGameToTheEnd)
{
    const TWholeGame c = GetParam();
    // A whole game is long: the drawing check looks at every eighth frame
    // and the kept background at every fortieth (what stays wrong on the
    // screen is still found), the per-level tests look closer.
    TPlayOptions options;
    options.DrawCheckEvery = 8;
    options.BackgroundCheckEvery = 40;
    TPlayHarness h(TestName(), options);
    TScriptedPlayer player(h);
    player.Seed = TScriptedPlayer::SeedFromEnvironment(c.Seed);
    player.PaceMs = TScriptedPlayer::PaceFromEnvironment(1200);
    player.SkillPlan = TScriptedPlayer::PlayersSkillPlan();
    h.Start();
    player.NewGame(c.Helper);
    ASSERT_FALSE(h.Failed()) << h.Failure();
    ASSERT_EQ(h.R().Game.CurLevel, 0);
    TGame& game = h.R().Game;
    const int lastLevel = 20;
    int carriedMagic = game.MagicCount, carriedAttack = game.AttackCount;
    for (int level = 0; level <= lastLevel; ++level) {
        ASSERT_EQ(game.CurLevel, level);
        ASSERT_EQ(game.Helper, c.Helper);
        if (level > 0) {
            // What the last level left is what this one starts with (a
            // charge may come back between levels, none is lost).
            EXPECT_GE(game.MagicCount, std::min(carriedMagic, game.MaxMagic)) << "level " << level;
            EXPECT_GE(game.AttackCount, std::min(carriedAttack, game.MaxAttack)) << "level " << level;
        }
        const std::clock_t cpu = std::clock();
        const bool won = player.PlayLevel(30000);
        Row(player, h.R(), c.Helper, level, won, cpu);
        ASSERT_TRUE(won) << HelperNames[c.Helper] << " level " << level << ": " << h.Failure();
        carriedMagic = game.MagicCount;
        carriedAttack = game.AttackCount;
        // The skill points before the level's point is offered.
        int raised = 0;
        for (int s = skLuck; s <= skDefence; ++s)
            raised += game.SkillLevels[s];
        ASSERT_EQ(h.TopWindow(), "WLevelComplete");
        h.Press("WLevelComplete_BOk");
        if (level == lastLevel)
            break;
        ASSERT_EQ(h.TopWindow(), "WBetweenLevel") << "after level " << level;
        const int32_t score = game.TotalScore;
        player.ChooseSkillAndPlay();
        ASSERT_FALSE(h.Failed()) << h.Failure();
        int now = 0;
        for (int s = skLuck; s <= skDefence; ++s)
            now += game.SkillLevels[s];
        EXPECT_EQ(game.TotalScore, score) << "the score is carried into level " << level + 1;
        // One point between levels, none once every skill is at its top.
        const int points = raised < (skDefence - skLuck + 1) * 4 ? 1 : 0;
        EXPECT_EQ(now - raised, points) << "the skill points between levels " << level << " and " << level + 1;
    }
    // The end of the game: the name for the high-score table, and the
    // game's score in it.
    ASSERT_EQ(h.TopWindow(), "WGameComplete");
    const int32_t total = game.TotalScore;
    EXPECT_GT(total, 0);
    ASSERT_TRUE(h.ClickWidget("WGameComplete_EName"));
    for (int i = 0; i < 20; ++i)
        h.Key(VK_BACK);
    h.Type("Whole game");
    h.Frame();
    h.Press("WGameComplete_BOk");
    bool found = false;
    for (const auto& entry : h.E().HighScores)
        found = found || (entry.Name == "Whole game" && entry.Score == total);
    EXPECT_TRUE(found) << "the whole game's score " << total << " is in the high-score table";
    EXPECT_FALSE(h.Failed()) << h.Failure();
}

INSTANTIATE_TEST_SUITE_P(Playthrough, WholeGame,
                         ::testing::Values(TWholeGame{1, 1}, TWholeGame{2, 1}, TWholeGame{3, 1}),
                         [](const ::testing::TestParamInfo<TWholeGame>& info) {
                             return std::string(HelperNames[info.param.Helper]);
                         });
