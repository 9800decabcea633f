// The game's end and what a saved game brings back, through the real program:
// the last level won ends in the game-complete window and the high scores,
// also when the autosave written as it ended is loaded later; a piece held
// when the game was saved comes back in the hand, under the pointer.
#include "tests/MissingTool.h"
#include "PlaythroughSupport.h"

#include "interface/QorLabel.h"

namespace fs = std::filesystem;

namespace {

class InputGameEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TPlayHarness::SampleArchiveBuilt())
            QOR_SKIP_MISSING("the sample archive is not built");
    }

    // What the player sees at the game's end: the game-complete window with
    // the score, on no level and no skill screen.
    static void ExpectGameEnd(TPlayHarness& h, int32_t score, const std::string& what)
    {
        SCOPED_TRACE(what);
        ASSERT_FALSE(h.Failed()) << h.Failure();
        EXPECT_EQ(h.TopWindow(), "WGameComplete");
        EXPECT_EQ(h.E().GetWidgetProperty("WGameComplete_LYourScoreCount", "Caption"), std::to_string(score));
        EXPECT_FALSE(h.WidgetShown("WBetweenLevel"));
        EXPECT_FALSE(h.WidgetShown("WGame"));
        EXPECT_NE(h.R().Game.ScreenState, ssPlaying);
        EXPECT_NE(h.R().Game.ScreenState, ssBetweenLevels);
    }

    // The name typed and OK: the high scores show with the score in them.
    static void EnterHighScore(TPlayHarness& h, const std::string& name, int32_t score)
    {
        h.ClickWidget("WGameComplete_EName");
        h.Type(name);
        h.Press("WGameComplete_BOk");
        ASSERT_FALSE(h.Failed()) << h.Failure();
        EXPECT_EQ(h.TopWindow(), "WHighScores");
        bool listed = false;
        for (const THighScore& entry : h.E().HighScores)
            listed = listed || (entry.Name == name && entry.Score == score);
        EXPECT_TRUE(listed) << name << " " << score;
    }

    static void LeaveLevelToTitle(TPlayHarness& h)
    {
        h.Press("WGame_BMenu");
        h.Press("WGameMenu_BExitToMainMenu");
        h.Press("WExitToMainMenu_BOk");
        for (int i = 0; i < 5; ++i)
            h.Frame();
    }
};

} // namespace

TEST_F(InputGameEnd, TheLastLevelWonEndsTheGameAndItsAutosaveLoadsToThatEnd)
{
    // The level is won by a call, with open ends left: the checks of a board
    // that is shown complete do not apply.
    TPlayOptions options;
    options.CheckDrawing = false;
    options.CheckInvariants = false;
    TPlayHarness h(TestName(), options);
    TScriptedPlayer player(h);
    WriteStartSave(h, "Start", 1, 20);
    h.Start();
    player.LoadGame("Start");
    player.ChooseSkillAndPlay();
    ASSERT_FALSE(h.Failed()) << h.Failure();
    ASSERT_EQ(h.R().Game.CurLevel, 20);
    ASSERT_TRUE(player.PlayUntil([&] { return player.PiecesPut >= 2 && h.R().FishkaUnderCursor == -1; }))
        << h.Failure();

    // The level won through the rules' own calls, as a put that closes the
    // last open end ends it.
    h.R().Level.LevComplete = true;
    h.R().AfterLEvelComplete();
    h.Frame();
    ASSERT_EQ(h.TopWindow(), "WLevelComplete");
    ASSERT_TRUE(fs::exists(h.Folder() / "saves" / "AutoSave.sav"));
    const int32_t score = h.R().Game.TotalScore;
    h.Press("WLevelComplete_BOk");
    ExpectGameEnd(h, score, "the level complete window's OK");
    EnterHighScore(h, "Ende", score);

    // The autosave goes on where it was written: at the game's end, on a
    // fresh start and over a level played and left since.
    const std::vector<std::pair<std::string, std::function<void()>>> ways = {
        {"a fresh start", [&] { h.Restart(); }},
        {"another level played and left",
         [&] {
             h.Restart();
             player.LoadGame("Start");
             player.ChooseSkillAndPlay();
             ASSERT_EQ(h.R().Game.CurLevel, 20);
             ASSERT_TRUE(player.PlayUntil([&] { return player.PiecesPut >= 1 && h.R().FishkaUnderCursor == -1; }))
                 << h.Failure();
             LeaveLevelToTitle(h);
         }},
    };
    for (const auto& [what, before] : ways) {
        SCOPED_TRACE(what);
        before();
        ASSERT_EQ(h.TopWindow(), "WTitle");
        player.LoadGame("AutoSave");
        ExpectGameEnd(h, score, "the autosave loaded after " + what);
        EnterHighScore(h, "Wieder", score);
    }
    ASSERT_FALSE(h.Failed()) << h.Failure();
}

// A save between levels after the last level that holds the skill chosen on
// a skill screen (as the game once wrote it): the game's end as well, never
// a level the game does not have.
TEST_F(InputGameEnd, ASaveOnASkillScreenAfterTheLastLevelLoadsToTheGameEnd)
{
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    WriteStartSave(h, "AfterLast", 2, 21);
    std::string text;
    {
        std::ifstream in(h.Folder() / "saves" / "AfterLast.sav", std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string chosen = "<SkillChoosed>-1</SkillChoosed>";
    text.replace(text.find(chosen), chosen.size(), "<SkillChoosed>3</SkillChoosed>");
    {
        std::ofstream out(h.Folder() / "saves" / "AfterLast.sav", std::ios::binary);
        out << text;
    }
    h.Start();
    player.LoadGame("AfterLast");
    ExpectGameEnd(h, 0, "a save of the skill screen after level 20");
    ASSERT_FALSE(h.Failed()) << h.Failure();
}

// A piece held when the game was saved: after a restart and the load it is
// in the hand under the pointer, and nowhere else.
TEST_F(InputGameEnd, APieceHeldAtASaveComesBackUnderThePointerOnly)
{
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    WriteStartSave(h, "Start", 1, 6);
    h.Start();
    player.LoadGame("Start");
    player.ChooseSkillAndPlay();
    ASSERT_FALSE(h.Failed()) << h.Failure();
    if (h.TopWindow() == "WType") // the level's introduction
        h.Press("WType_BOK");
    TQorGameRules& r = h.R();
    for (int i = 0; i < 200 && r.Steck.empty(); ++i)
        h.Frame();
    ASSERT_FALSE(r.Steck.empty());
    const TFishka& first = r.Fishkas[static_cast<size_t>(r.Steck.front())];
    int32_t hw = 0, hh = 0;
    r.GetFishkaHalfSize(r.Steck.front(), hw, hh);
    h.Click(first.x + hw, first.y + hh);
    h.Frame();
    ASSERT_NE(r.FishkaUnderCursor, -1) << "no piece taken";
    h.Press("WGame_BSave");
    ASSERT_TRUE(fs::exists(h.Folder() / "saves" / "QuickSave.sav"));

    h.Restart();
    player.LoadGame("QuickSave");
    for (int i = 0; i < 5; ++i)
        h.Frame();
    ASSERT_FALSE(h.Failed()) << h.Failure();
    ASSERT_EQ(h.TopWindow(), "WGame");
    TQorGameRules& loaded = h.R();
    const int held = loaded.FishkaUnderCursor;
    ASSERT_NE(held, -1);
    loaded.GetFishkaHalfSize(held, hw, hh);
    const TFishka& piece = loaded.Fishkas[static_cast<size_t>(held)];
    const TPoint pointer = h.Platform().GetCursorPos();
    EXPECT_EQ(piece.x, pointer.X - hw);
    EXPECT_EQ(piece.y, pointer.Y - hh);
    // Nothing of it over the Save button, where the pointer was at the save.
    const auto* save = dynamic_cast<const TQorInterfaceObject*>(h.E().InterfaceEngine->FindObject("WGame_BSave"));
    ASSERT_NE(save, nullptr);
    const TRect button = save->BoundsRect();
    const bool overlaps = piece.x < button.Right && piece.x + 2 * hw > button.Left && piece.y < button.Bottom &&
                          piece.y + 2 * hh > button.Top;
    const bool pointerOnButton = pointer.X >= button.Left && pointer.X < button.Right && pointer.Y >= button.Top &&
                                 pointer.Y < button.Bottom;
    EXPECT_TRUE(!overlaps || pointerOnButton) << "the held piece is drawn over the Save button";
}
