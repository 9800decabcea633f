// Whatever changes the board without the player's hand is shown where it acts
// (BoardCues.h, on in every play-through): level 3, the first level whose
// bonus point changes the board, shows shards where its gate came free.
#include "tests/MissingTool.h"
#include "PlaythroughSupport.h"

#include <algorithm>

namespace {

class LearnBoardCues : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TPlayHarness::SampleArchiveBuilt())
            QOR_SKIP_MISSING("the sample archive is not built");
    }
};

TEST_F(LearnBoardCues, LevelThreesBonusPointIsShownWhereItChangesTheBoard)
{
    // The point opens the gate beside it: each place the gate freed shows
    // shards (a bomb's ghost is shown alike, see LearnBoardRules); the check
    // of the harness fails the play on any change shown by nothing.
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    WriteStartSave(h, "Start", 1, 3);
    h.Start();
    player.LoadGame("Start");
    player.ChooseSkillAndPlay();
    ASSERT_EQ(h.R().Game.CurLevel, 3);
    ASSERT_TRUE(player.PlayLevel()) << h.Failure();
    ASSERT_FALSE(h.Failed()) << h.Failure();
    std::string seen;
    int freed = 0;
    for (const auto& c : h.BoardChanges().Changes) {
        seen += " [" + c.What + " at " + std::to_string(c.Places.front().X) + "," +
                std::to_string(c.Places.front().Y) + " by " + c.Cue + "]";
        EXPECT_FALSE(c.Cue.empty()) << c.What;
        freed += c.What == "blocked place freed" && c.Cue == "PictureGone";
    }
    EXPECT_EQ(freed, 3) << "seen:" << seen;
}

} // namespace
