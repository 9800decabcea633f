// The game played through the real program on the sample data by the scripted
// player: the tutorial, the levels with each helper, the round trips of a
// quick save and of a demo, and the faults found by playing.
#include "tests/MissingTool.h"
#include "PlayHarness.h"
#include "PlaythroughSupport.h"
#include "ScriptedPlayer.h"

#include "rules/GameRules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <ctime>
#include <fstream>
#include <tuple>

namespace fs = std::filesystem;

namespace {

class Playthrough : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TPlayHarness::SampleArchiveBuilt())
            QOR_SKIP_MISSING("the sample archive is not built");
    }
};

const char* const HelperNames[] = {"", "Knight", "Enchantress", "Goblin"};

} // namespace

TEST_F(Playthrough, Tutorial)
{
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    h.Start();
    player.NewGame(1);
    ASSERT_FALSE(h.Failed()) << h.Failure();
    EXPECT_EQ(h.R().Game.CurLevel, 0);
    ASSERT_TRUE(player.PlayLevel()) << h.Failure();
    EXPECT_EQ(h.R().Game.TutorialStep, 7);
    Report(player, "tutorial");
}

// ---- the levels, one test each ------------------------------------------------

struct TLevelCase {
    int Helper;
    int Level;   // 0 the tutorial
    uint32_t Seed;
};

// The figures of a level as a row of the table the pace script gathers.
void ReportRow(const TScriptedPlayer& player, const TLevelCase& c, bool won, const std::string& failure)
{
    // A check that failed ends the level too; its first words name it.
    const std::string end = won ? "-" : !player.LostBy.empty() ? player.LostBy : "check: " + failure.substr(0, 90);
    const std::string level =
        c.Level == 0 ? std::string("Tutorial") : std::string(HelperNames[c.Helper]) + " " + std::to_string(c.Level);
    std::printf("[table] | %-14s | seed %u | pace %4u ms | %-4s | %6.1f s | %3d put | %2d dropped | %2d hammer | "
                "%2d wand | fits %d/%d | %s |\n",
                level.c_str(), player.Seed, player.PaceMs, won ? "won" : "lost", player.LevelGameTime / 1000.0,
                player.PiecesPut, player.PiecesDropped, player.HammerUses, player.WandUses, player.PiecesFitting,
                player.PiecesOffered, end.c_str());
    std::fflush(stdout);
}

// Plays the level of the case from a game saved before it (the tutorial from
// a new game) with one seed, one try; true when it ended complete. The
// frame limit is 600 s of game time.
bool PlayCase(TPlayHarness& h, TScriptedPlayer& player, const TLevelCase& c)
{
    const std::clock_t cpu = std::clock();
    h.Start();
    if (c.Level == 0) {
        player.NewGame(c.Helper);
        EXPECT_FALSE(h.Failed()) << h.Failure();
        EXPECT_EQ(h.R().Game.CurLevel, 0);
    } else {
        WriteStartSave(h, "Start", c.Helper, c.Level);
        player.LoadGame("Start");
        EXPECT_FALSE(h.Failed()) << h.Failure();
        EXPECT_EQ(h.TopWindow(), "WBetweenLevel")
            << "the saved game did not load: name box \""
            << h.E().GetWidgetProperty("WLoadGame_ELoadFile", "Caption") << "\", log: "
            << (h.LogLines().empty() ? std::string() : h.LogLines().back());
        if (h.TopWindow() != "WBetweenLevel")
            return false;
        player.ChooseSkillAndPlay();
        EXPECT_FALSE(h.Failed()) << h.Failure();
        EXPECT_EQ(h.R().Game.CurLevel, c.Level);
        EXPECT_EQ(h.R().Game.Helper, c.Helper);
        EXPECT_EQ(h.R().Game.Mode, 2) << "normal mode";
    }
    if (h.Failed())
        return false;
    const bool complete = player.PlayLevel(30000);
    ReportRow(player, c, complete, h.Failure());
    Report(player, std::string(HelperNames[c.Helper]) + " level " + std::to_string(c.Level) + " (seed " +
                       std::to_string(player.Seed) + ", cpu " +
                       std::to_string((std::clock() - cpu) * 1000 / CLOCKS_PER_SEC) + " ms)");
    return complete;
}

// A whole level lasts many frames (several times as many at a person's
// pace): the drawing check looks at every fourth, which keeps the suite's time
// in bounds and still finds what stays wrong on the screen.
TPlayOptions LevelOptions()
{
    TPlayOptions options;
    options.DrawCheckEvery = 4;
    return options;
}

class PlaythroughLevel : public ::testing::TestWithParam<TLevelCase> {
protected:
    void SetUp() override
    {
        if (!TPlayHarness::SampleArchiveBuilt())
            QOR_SKIP_MISSING("the sample archive is not built");
    }
};

// One seed (the case's, or QOR_PLAY_SEED), one try: a lost level fails.
TEST_P(PlaythroughLevel, EndsComplete)
{
    const TLevelCase c = GetParam();
    TPlayHarness h(TestName(), LevelOptions());
    TScriptedPlayer player(h);
    player.Seed = TScriptedPlayer::SeedFromEnvironment(c.Seed);
    player.PaceMs = TScriptedPlayer::PaceFromEnvironment(0);
    ASSERT_TRUE(PlayCase(h, player, c)) << h.Failure();

    // The next step as a player takes it: between levels, or at the end
    // of the game the name for the high-score table.
    if (h.TopWindow() == "WLevelComplete") {
        h.Press("WLevelComplete_BOk");
        if (c.Level < 20) {
            EXPECT_EQ(h.TopWindow(), "WBetweenLevel");
        }
    }
    if (h.TopWindow() == "WGameComplete") {
        ASSERT_TRUE(h.ClickWidget("WGameComplete_EName"));
        for (int i = 0; i < 20; ++i)
            h.Key(VK_BACK);
        h.Type("Scripted");
        h.Frame();
        h.Press("WGameComplete_BOk");
        EXPECT_EQ(h.E().PlayerName, "Scripted");
        ASSERT_FALSE(h.E().HighScores.empty());
        bool found = false;
        for (const auto& score : h.E().HighScores)
            found = found || score.Name == "Scripted";
        EXPECT_TRUE(found) << "the name is in the high-score table";
    }
    EXPECT_FALSE(h.Failed()) << h.Failure();
}

// One seed per level, written here: among the seeds pace_table.sh plays
// (1 to 3, and up to 6 where none of them wins at a person's pace), one the
// scripted player wins with, without a pace limit and at a person's pace.
std::vector<TLevelCase> LevelCases(bool atPace)
{
    static const uint32_t knightSeeds[21] = {0, 2, 3, 1, 2, 3, 2, 2, 3, 1, 2, 3, 2, 3, 3, 2, 3, 2, 3, 3, 3};
    static const uint32_t knightPaceSeeds[21] = {0, 2, 3, 1, 2, 3, 1, 1, 3, 1, 2, 3, 2, 3, 3, 1, 3, 3, 2, 2, 3};
    std::vector<TLevelCase> cases;
    for (int level = 1; level <= 20; ++level)
        cases.push_back({1, level, (atPace ? knightPaceSeeds : knightSeeds)[level]});
    for (auto [level, seed, paceSeed] : {std::tuple{2, 3u, 3u}, {8, 1u, 1u}, {15, 2u, 1u}})
        cases.push_back({2, level, atPace ? paceSeed : seed});
    for (auto [level, seed, paceSeed] : {std::tuple{4, 2u, 2u}, {11, 1u, 3u}, {18, 1u, 2u}})
        cases.push_back({3, level, atPace ? paceSeed : seed});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<TLevelCase>& info)
{
    if (info.param.Level == 0)
        return "Tutorial";
    char name[32];
    std::snprintf(name, sizeof name, "%sLevel%02d", HelperNames[info.param.Helper], info.param.Level);
    return std::string(name);
}

INSTANTIATE_TEST_SUITE_P(Playthrough, PlaythroughLevel, ::testing::ValuesIn(LevelCases(false)), CaseName);

// ---- at a person's pace ---------------------------------------------------------

// Every level, the tutorial first, played as a person plays: 1200 ms without
// a decision after each action, the mouse at a person's speed (the pace and
// the seed may come from QOR_PLAY_PACE and QOR_PLAY_SEED). Each prints its
// row of the table. The per-frame checks fail the test as everywhere.
class HumanPace : public PlaythroughLevel {};

// Whether a level lost at a person's pace fails its test (with QOR_PLAY_PACE
// or QOR_PLAY_SEED set, pace_table.sh gathers losses as figures).
const bool LossAtPaceFails = !std::getenv("QOR_PLAY_PACE") && !std::getenv("QOR_PLAY_SEED");

TEST_P(HumanPace, EndsComplete)
{
    const TLevelCase c = GetParam();
    TPlayHarness h(TestName(), LevelOptions());
    TScriptedPlayer player(h);
    player.Seed = TScriptedPlayer::SeedFromEnvironment(c.Seed);
    player.PaceMs = TScriptedPlayer::PaceFromEnvironment(1200);
    const bool complete = PlayCase(h, player, c);
    if (complete || !player.Lost || LossAtPaceFails) {
        EXPECT_TRUE(complete) << h.Failure();
    }
}

std::vector<TLevelCase> PaceCases()
{
    std::vector<TLevelCase> cases{{1, 0, 1}};
    for (const TLevelCase& c : LevelCases(true))
        cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Pace, HumanPace, ::testing::ValuesIn(PaceCases()), CaseName);
