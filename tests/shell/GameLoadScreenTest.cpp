// A saved game loaded from the title, as a player meets it: the game screen
// that play starts on names what is played, once.
#include "SampleGameFixture.h"

namespace {

class GameLoadScreen : public SampleGameFixture {
protected:
    bool Visible(const std::string& name) { return W<TQorLabel>(name).Visible; }

    // A new game, the tutorial and the levels up to the given one played (each
    // completed and left through the between-level screen's Play), then saved
    // under the name: between levels after that level, or while it is played.
    void PlayAndSave(int level, bool betweenLevels, const std::string& name)
    {
        StartPlaying();
        for (int n = 0; n <= level; ++n) {
            ASSERT_EQ(E().Game().CurLevel, n);
            if (n == level && !betweenLevels)
                break;
            E().Rules->Level.LevComplete = true;
            ExecMethod(&E(), "WLevelComplete_BOk_MouseUp");
            Frames(2);
            ASSERT_EQ(E().Game().ScreenState, ssBetweenLevels);
            if (n == level)
                break;
            PlayNextLevel();
        }
        fs::create_directories(dir / "saves");
        E().Rules->SaveGame(E().SaveFilePath(name));
        ASSERT_TRUE(fs::exists(E().SaveFilePath(name)));
    }

    // Play on the between-level screen, and the level's introduction read.
    void PlayNextLevel()
    {
        Click("WBetweenLevel_BPlayGame");
        Frames(2);
        if (UI().GetTopForm() && UI().GetTopForm()->GetName() == "WType")
            Click("WType_BOK");
        Frames(3);
    }

    // A fresh start of the program, and the save loaded from the title.
    void StartAgainAndLoad(const std::string& name)
    {
        MakeEngine();
        fs::remove_all(dir / "temp");
        StartGame();
        Dispatch();
        Frames(3);
        Click("WTitle_BLoadGame");
        Frames(2);
        UI().SetProperty("WLoadGame_ELoadFile", "Caption", name);
        Click("WLoadGame_BLoad");
        Frames(3);
    }

    // The folder as a first start finds it.
    void StartFresh()
    {
        engine.reset();
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(SampleArchive(), dir / "game.zxc");
        MakeEngine();
    }
};

} // namespace

// The caption over the score says "Tutorial" on the tutorial and "Level" with
// its number on every other level, never both, whatever screen came before:
// play reached through the between-level screen of a loaded save, and play
// resumed straight from a save made while playing.
TEST_F(GameLoadScreen, PlayAfterLoadingASaveShowsOneLevelCaption)
{
    struct TCase {
        int Level;          // the level played last before saving
        bool BetweenLevels; // saved after completing it, else while playing it
    };
    for (const TCase c : {TCase{0, true}, TCase{1, true}, TCase{0, false}, TCase{1, false}}) {
        SCOPED_TRACE("level " + std::to_string(c.Level) + (c.BetweenLevels ? ", saved between levels" : ", saved in play"));
        StartFresh();
        PlayAndSave(c.Level, c.BetweenLevels, "Saved");
        StartAgainAndLoad("Saved");
        if (c.BetweenLevels) {
            ASSERT_EQ(E().Game().ScreenState, ssBetweenLevels);
            PlayNextLevel();
        }
        ASSERT_EQ(E().Game().ScreenState, ssPlaying);
        const int played = c.Level + (c.BetweenLevels ? 1 : 0);
        ASSERT_EQ(E().Game().CurLevel, played);
        const bool tutorial = played == 0;
        EXPECT_EQ(Visible("WGame_LLevel"), !tutorial);
        EXPECT_EQ(Visible("WGame_LLevelCount"), !tutorial);
        EXPECT_EQ(Visible("WGame_LTutorial"), tutorial);
        if (!tutorial) {
            EXPECT_EQ(Prop("WGame_LLevelCount", "Caption"), std::to_string(played));
        }
    }
}
