// Faults found by playing the game, each shown through the real program as
// the player meets it.
#include "PlaythroughSupport.h"

#include "interface/QorInterfaceEngine.h"
#include "rules/ScreenAreas.h"
#include "shell/GameRulesHost.h"

namespace {

class PlaythroughFault : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TPlayHarness::SampleArchiveBuilt())
            GTEST_SKIP() << "the sample archive is not built";
    }

    static void EnterLevel(TPlayHarness& h, TScriptedPlayer& player, int level, int helper = 1)
    {
        WriteStartSave(h, "Start", helper, level);
        h.Start();
        player.LoadGame("Start");
        player.ChooseSkillAndPlay();
    }

    static void Frames(TPlayHarness& h, int n)
    {
        for (int i = 0; i < n && !h.Failed(); ++i)
            h.Frame();
    }
};

} // namespace

// The tutorial's first hint points at the belt and stays until the player acts.
TEST_F(PlaythroughFault, TheTutorialsHintStaysShownUntilThePlayerActs)
{
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    h.Start();
    player.NewGame(1);
    ASSERT_EQ(h.R().Game.TutorialStep, 1);
    Frames(h, 50);
    ASSERT_FALSE(h.Failed()) << h.Failure();
    EXPECT_TRUE(h.WidgetShown("WGame_HLeftClick")) << "the hint hid itself at once";
}

// In the debug mode the level file named on the command line is the level played.
TEST_F(PlaythroughFault, TheDebugModesLevelFileFromTheCommandLineIsPlayed)
{
    std::vector<std::pair<int, int>> level3;
    {
        TPlayHarness h(TestName() + "_normal");
        TScriptedPlayer player(h);
        EnterLevel(h, player, 3);
        ASSERT_EQ(h.R().Game.CurLevel, 3);
        for (size_t i = 0; i < h.R().Level.FragsBusy.size(); ++i)
            level3.emplace_back(h.R().Level.FragsBusy[i], h.R().Level.FishNum[i]);
    }
    TPlayOptions options;
    options.DebugMode = true;
    options.CommandLine = "Level3.xml";
    TPlayHarness h(TestName(), options);
    TScriptedPlayer player(h);
    h.Start();
    player.NewGame(1);
    ASSERT_FALSE(h.Failed()) << h.Failure();
    std::vector<std::pair<int, int>> played;
    for (size_t i = 0; i < h.R().Level.FragsBusy.size(); ++i)
        played.emplace_back(h.R().Level.FragsBusy[i], h.R().Level.FishNum[i]);
    EXPECT_EQ(played, level3);
    EXPECT_GT(h.R().Game.TutorialStep, 7) << "the tutorial's hints are skipped";
}

// The pictures loaded at start-up outlive every level: the rules, which free
// a level's pictures when the next one starts, know them all as permanent.
TEST_F(PlaythroughFault, StartupPicturesOutliveTheLevels)
{
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    EnterLevel(h, player, 1);
    ASSERT_FALSE(h.Failed()) << h.Failure();
    const std::vector<std::string> permanent = h.E().PermanentPictures;
    ASSERT_FALSE(permanent.empty());
    for (const std::string& name : permanent)
        EXPECT_TRUE(h.E().RulesHost->IsPermanentPicture(name)) << name;
    ASSERT_TRUE(player.PlayLevel()) << h.Failure();
    h.Press("WLevelComplete_BOk");
    player.ChooseSkillAndPlay();
    ASSERT_EQ(h.R().Game.CurLevel, 2);
    for (const std::string& name : permanent)
        EXPECT_GE(h.E().SurfEngine.IndexOf(name), 0) << name << " was deleted with a level";
}

// Between levels the flash of a chosen skill reaches the screen (the frame
// check compares the screen with the composed frame).
TEST_F(PlaythroughFault, TheChosenSkillsFlashIsPresented)
{
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    WriteStartSave(h, "Start", 1, 5);
    h.Start();
    player.LoadGame("Start");
    ASSERT_EQ(h.TopWindow(), "WBetweenLevel");
    const int offered = h.R().Game.OfferedSkill;
    const int other = offered == skLuck ? skSpeed : skLuck;
    h.Press("WBetweenLevel_RB" + TQorGameRules::SkillName(other));
    EXPECT_GT(h.R().OfferedSkillFlashEnd, static_cast<int32_t>(h.Now()) - 40);
    Frames(h, 30);
    EXPECT_FALSE(h.Failed()) << h.Failure();
}

// Picking up the hammer or the wand whose pointer effect file is missing goes
// on without that effect: the file is named in the log, no error box shows.
// (The sample layout puts both icons under the game window's buttons, so the
// press alone is made: its release would open the button's window.)
TEST_F(PlaythroughFault, AMissingToolEffectFileIsOnlyLogged)
{
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    h.AllowedLogTexts = {"Can not find pointer effect"};
    EnterLevel(h, player, 2);
    h.ClickWidget("WType_BOK");
    Frames(h, 20);
    TGame& game = h.R().Game;
    const TRect icon = game.AttackIconRect;
    h.MoveMouse((icon.Left + icon.Right) / 2, (icon.Top + icon.Bottom) / 2);
    h.MouseDown();
    h.Frame();
    EXPECT_EQ(game.CursorTool, ctHammer);
    EXPECT_TRUE(h.Platform().MessageBoxes().empty());
    EXPECT_FALSE(h.Failed()) << h.Failure();
}

// The jam gauge fills while the belt stands full; once the jam ends (a piece
// taken from the middle of the belt, the pieces after it closing the gap) the
// gauge's pips are gone from the screen (the frame check compares the screen
// with the composed frame).
TEST_F(PlaythroughFault, TheJamGaugeClearsWhenTheJamEnds)
{
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    EnterLevel(h, player, 2);
    h.ClickWidget("WType_BOK");
    TGame& game = h.R().Game;
    for (int i = 0; i < 6000 && !game.SteckJammed && !h.Failed(); ++i)
        h.Frame();
    ASSERT_TRUE(game.SteckJammed) << h.Failure();
    // Most of the grace: the gauge is nearly full.
    while (!h.Failed() && static_cast<int64_t>(h.Now()) - game.JamStart < game.JamGrace * 9 / 10)
        h.Frame();
    ASSERT_FALSE(h.Failed()) << h.Failure();
    const TFishka& middle = h.R().Fishkas[static_cast<size_t>(h.R().Steck[h.R().Steck.size() / 2])];
    h.Click(middle.x + 12, middle.y + 12);
    h.Frame();
    ASSERT_NE(h.R().FishkaUnderCursor, -1) << "the belt piece was not taken";
    h.MoveMouse(300, 250);
    bool ended = false;
    for (int i = 0; i < 10 && !h.Failed(); ++i) {
        h.Frame();
        ended = ended || !game.SteckJammed;
    }
    EXPECT_TRUE(ended) << "the jam did not end";
    EXPECT_FALSE(h.Failed()) << h.Failure();
}
