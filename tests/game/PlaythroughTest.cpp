// The game played through the real program on the sample data by the scripted
// player: the tutorial, the levels with each helper, the round trips of a
// quick save and of a demo, and the faults found by playing.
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

namespace fs = std::filesystem;

namespace {

class Playthrough : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TPlayHarness::SampleArchiveBuilt())
            GTEST_SKIP() << "the sample archive is not built";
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
    int Level;
};

class PlaythroughLevel : public ::testing::TestWithParam<TLevelCase> {
protected:
    void SetUp() override
    {
        if (!TPlayHarness::SampleArchiveBuilt())
            GTEST_SKIP() << "the sample archive is not built";
    }
};

// A level the player loses (the game is over, or it finds no way to finish in
// the frame limit) is played again from its start with the next seed, as a
// player tries again; up to three tries. Anything the per-frame checks find
// fails the test at once.
TEST_P(PlaythroughLevel, EndsComplete)
{
    const TLevelCase c = GetParam();
    const char* seedText = std::getenv("QOR_PLAY_SEED");
    const unsigned long firstSeed = seedText ? std::strtoul(seedText, nullptr, 10) : 1ul;
    const std::string seedBefore = seedText ? seedText : "";
    constexpr int Tries = 3;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        ::setenv("QOR_PLAY_SEED", std::to_string(firstSeed + static_cast<unsigned long>(attempt)).c_str(), 1);
        TPlayHarness h(TestName());
        TScriptedPlayer player(h);
        WriteStartSave(h, "Start", c.Helper, c.Level);
        const std::clock_t cpu = std::clock();
        h.Start();
        player.LoadGame("Start");
        ASSERT_FALSE(h.Failed()) << h.Failure();
        ASSERT_EQ(h.TopWindow(), "WBetweenLevel")
            << "the saved game did not load: name box \""
            << h.E().GetWidgetProperty("WLoadGame_ELoadFile", "Caption") << "\", log: "
            << (h.LogLines().empty() ? std::string() : h.LogLines().back());
        player.ChooseSkillAndPlay();
        ASSERT_FALSE(h.Failed()) << h.Failure();
        ASSERT_EQ(h.R().Game.CurLevel, c.Level);
        EXPECT_EQ(h.R().Game.Helper, c.Helper);
        EXPECT_EQ(h.R().Game.Mode, 2) << "normal mode";
        const bool complete = player.PlayLevel();
        const std::string what = std::string(HelperNames[c.Helper]) + " level " + std::to_string(c.Level) +
                                 " (seed " + std::to_string(firstSeed + static_cast<unsigned long>(attempt)) +
                                 ", cpu " + std::to_string((std::clock() - cpu) * 1000 / CLOCKS_PER_SEC) + " ms)";
        if (!complete && player.Lost && attempt + 1 < Tries) {
            std::printf("[playthrough] %s lost, played again: %s\n", what.c_str(), h.Failure().c_str());
            continue;
        }
        ASSERT_TRUE(complete) << h.Failure();
        Report(player, what);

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
        break;
    }
    if (seedText)
        ::setenv("QOR_PLAY_SEED", seedBefore.c_str(), 1);
    else
        ::unsetenv("QOR_PLAY_SEED");
}

std::vector<TLevelCase> LevelCases()
{
    std::vector<TLevelCase> cases;
    for (int level = 1; level <= 20; ++level)
        cases.push_back({1, level});
    for (int level : {2, 8, 15})
        cases.push_back({2, level});
    for (int level : {4, 11, 18})
        cases.push_back({3, level});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Playthrough, PlaythroughLevel, ::testing::ValuesIn(LevelCases()),
                         [](const ::testing::TestParamInfo<TLevelCase>& info) {
                             char name[32];
                             std::snprintf(name, sizeof name, "%sLevel%02d", HelperNames[info.param.Helper],
                                           info.param.Level);
                             return std::string(name);
                         });
