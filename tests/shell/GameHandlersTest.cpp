// The game's window handlers and the remaining window events, on the headless
// platform in a temporary program folder, over game rules whose host is the
// recording fake.
#include "ShellFixture.h"

#include "tests/rules/FakeGameHost.h"

#include "tools/BoardData.h"
#include "tools/DataGen.h"
#include "tools/HelperData.h"

#include "foundation/Random.h"
#include "interface/QorGrid.h"
#include "interface/QorLabel.h"

#include <algorithm>

namespace {

// Runs handlers by name against a small interface built here and checks the game state, the shown
// windows and the files in the temporary folder. The engine owns the rules; the rules report to
// the recording host, so sounds and times of the rules can be read and set from a test.
class GameHandlersTest : public ShellFixture {
protected:
    // The base set-up has to come first, since the folder and the engine used below come from it.
    // The helper files go into the host's archive folder, where LoadHelperFile finds them in the
    // tests that call it.
    void SetUp() override
    {
        ShellFixture::SetUp();
        host.ResourceFolder = (dir / "archive").string();
        host.Folder = E().GameFolder;
        GenerateHelperData(TDataOutput(host.ResourceFolder));
        // The window's rules work on the recording host here.
        E().Rules = std::make_unique<TQorGameRules>(host);
        // A borrowed pointer into the engine's own object. It must be taken after the rules are
        // replaced and would dangle if a test replaced them again.
        rules = E().Rules.get();
        rules->Game.Helper = 2;
        rules->Game.SkillLevels.fill(1);
        rules->Game.PrevSkillLevels.fill(1);
        // Start-up leaves the normal pointer in the hand.
        rules->Game.CursorTool = ctNormal;
        LoadInterface(Interface());
    }


    // Each widget names its window as the parent, and each window comes before its widgets.
    // Starting values matter to the tests: the hints and the demo label start hidden and the drop
    // counter visible, so a handler's change of them can be seen.
    static std::string Interface()
    {
        const TProps grid = {{"Width", "200"},
                             {"Height", "60"},
                             {"RowsHeight", "20"},
                             {"Visible", "true"},
                             {"AddColumns", "Width=\"200\";"}};
        std::string hints;
        for (const char* name : {"WGame_HLuck", "WGame_HSpeed", "WGame_HEconomy", "WGame_HMind", "WGame_HMagic",
                                 "WGame_HAttack", "WGame_HDefence"})
            hints += Widget("TQorLabel", "WGame", name, {{"Visible", "false"}});
        return Window("WTitle") + Window("WStartGame") +
               Widget("TQorCheckBox", "WStartGame", "WStartGame_CBNoLose") +
               Widget("TQorRadioButton", "WStartGame", "WStartGame_RBKnight") +
               Widget("TQorRadioButton", "WStartGame", "WStartGame_RBEnchantress") + Window("WLoadGame") +
               Widget("TQorGrid", "WLoadGame", "WLoadGame_GFiles", grid) +
               Widget("TQorEdit", "WLoadGame", "WLoadGame_ELoadFile", {{"Width", "200"}, {"Visible", "true"}}) + Window("WSaveGame") +
               Widget("TQorGrid", "WSaveGame", "WSaveGame_GFiles", grid) +
               Widget("TQorEdit", "WSaveGame", "WSaveGame_ESaveFile",
                      {{"Width", "200"}, {"Visible", "true"}, {"MaxLength", "40"}, {"MaxWidth", "200"}}) + Window("WDelete") +
               Window("WReplace") + Window("WGame") +
               Widget("TQorLabel", "WGame", "WGame_BSave", {{"Caption", "Save"}}) +
               Widget("TQorLabel", "WGame", "WGame_LScoreCount") + Widget("TQorLabel", "WGame", "WGame_LAttackCount") +
               Widget("TQorLabel", "WGame", "WGame_LMagicCount") +
               Widget("TQorLabel", "WGame", "WGame_HDemo", {{"Visible", "false"}}) +
               Widget("TQorLabel", "WGame", "WGame_LDropSectionCount", {{"Visible", "true"}}) + hints + Window("WQuit") +
               Widget("TQorLabel", "WQuit", "WQuit_BOk", {{"Caption", "Saved"}}) + Window("WHelp") +
               Window("WGameMenu") + Window("WBetweenLevel") +
               Widget("TQorLabel", "WBetweenLevel", "WBetweenLevel_LScoreCount") +
               Widget("TQorLabel", "WBetweenLevel", "WBetweenLevel_HSkill", {{"Visible", "false"}}) +
               SkillButtons() + Window("WGameComplete") +
               Widget("TQorLabel", "WGameComplete", "WGameComplete_LYourScoreCount");
    }

    // The widget names are made from SkillName, so the buttons follow the rules' own numbering of
    // the skills 1 to 7; index 0 of the skill arrays has no button.
    static std::string SkillButtons()
    {
        std::string text;
        for (int skill = 1; skill <= 7; ++skill) {
            const std::string name = TQorGameRules::SkillName(skill);
            text += Widget("TQorRadioButton", "WBetweenLevel", "WBetweenLevel_RB" + name) +
                    Widget("TQorLabel", "WBetweenLevel", "WBetweenLevel_L" + name);
        }
        return text;
    }

    void Exec(const std::string& handler) { ExecMethod(&E(), handler); }

    // Letter case is ignored, so "True" counts as set; any other text, an empty one included,
    // counts as not set.
    bool Flag(const std::string& object, const std::string& property)
    {
        return SameTextAscii(Prop(object, property), "true");
    }

    // Starts from an empty modal list, so windows left by an earlier step do not leak into the
    // next. The order matters: the last name ends up on top, and handlers that look at the window
    // below depend on it.
    void Show(const std::vector<std::string>& windows)
    {
        UI().HideModalList();
        for (const std::string& name : windows)
            UI().ShowModal(name);
    }

    // Sorted, because a folder listing comes in no fixed order. The tests therefore compare which
    // names are listed and not the order of the rows.
    std::vector<std::string> GridTexts(const std::string& grid)
    {
        std::vector<std::string> texts;
        for (const TCell& cell : W<TQorGrid>(grid).Cells)
            texts.push_back(WideToUtf8(cell.Text));
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // Built here from the folder rather than through the engine's SaveFilePath, so that a wrong
    // path from the engine shows up as a missing file.
    std::string SavePath(const std::string& name) const { return (dir / "saves" / (name + ".sav")).string(); }

    // Only a repeating sound counts; the same name queued to play once gives false.
    bool Queued(const std::string& sound) const
    {
        return std::any_of(engine->SoundEffects.begin(), engine->SoundEffects.end(),
                           [&](const TSoundEffect& e) { return e.Name == sound && e.Repeat; });
    }

    TFakeGameHost host;
    TQorGameRules* rules = nullptr;
};

TEST_F(GameHandlersTest, SaveNamesLoseQuotesAndTheCharactersOfPaths)
{
    // Dots go along with the characters of paths, so "my:game?.1" loses the colon, the question
    // mark and the dot and becomes "mygame1", and a name of dots alone becomes empty. Spaces stay.
    const std::pair<std::string, std::string> cases[] = {
        {"my:game?.1", "mygame1"},
        {"a\"b*c/d\\e|f<g>h", "abcdefgh"},
        {"plain name", "plain name"},
        {"...", ""},
        {"", ""},
    };
    for (const auto& [typed, kept] : cases)
        EXPECT_EQ(TQorGameEngine::FilterSaveName(typed), kept) << typed;
    EXPECT_EQ(E().SaveFilePath("x"), (dir / "saves" / "x.sav").string());
    // SaveFilePath refuses such names with an empty path instead of repairing them, so a name that
    // skipped the filter still cannot lead out of the saves folder.
    for (const char* bad : {"", "..", ".", "../x", "a\\b", "a/b"})
        EXPECT_EQ(E().SaveFilePath(bad), "") << bad;
}

TEST_F(GameHandlersTest, TheListsShowSavedGamesWithTheExactExtension)
{
    // Runs before the saves folder exists: the handler has to give an empty list and an empty name
    // instead of failing.
    Exec("WTitle_BLoadGame_MouseUp");
    EXPECT_TRUE(GridTexts("WLoadGame_GFiles").empty()) << "no saves folder yet";
    EXPECT_EQ(Prop("WLoadGame_ELoadFile", "Caption"), "");

    // Each of the rejected names breaks one rule: CAPS.SAV has the extension in other letters,
    // old.sav.bak ends in another one, notes.txt has none of it and .sav has no name before it.
    for (const char* name : {"one.sav", "two words.sav", "CAPS.SAV", "old.sav.bak", "notes.txt", ".sav"})
        WriteFile(std::string("saves/") + name, "x");
    // A folder whose name ends like a save; only regular files may be listed.
    fs::create_directories(dir / "saves" / "folder.sav");
    Exec("WTitle_BLoadGame_MouseUp");
    EXPECT_EQ(GridTexts("WLoadGame_GFiles"), (std::vector<std::string>{"one", "two words"}));
    EXPECT_EQ(Prop("WLoadGame_ELoadFile", "Caption"), W<TQorGrid>("WLoadGame_GFiles").GetSelectedText());

    // The save window's list is filled alike, emptied first.
    Exec("WBetweenLevel_BSaveGame_MouseUp");
    // Run twice on purpose: if the rows were added without emptying the grid first, each name
    // would appear twice.
    Exec("WBetweenLevel_BSaveGame_MouseUp");
    EXPECT_EQ(GridTexts("WSaveGame_GFiles"), (std::vector<std::string>{"one", "two words"}));
    // Moves the selection before the click, as the handler copies the selected row's text into the
    // edit.
    W<TQorGrid>("WSaveGame_GFiles").Position = 1;
    Exec("WSaveGame_GFiles_MouseDown");
    EXPECT_EQ(Prop("WSaveGame_ESaveFile", "Caption"), W<TQorGrid>("WSaveGame_GFiles").GetSelectedText());
}

TEST_F(GameHandlersTest, SavingAskForReplaceOnAnExistingName)
{
    rules->Game.TotalScore = 1234;
    Show({"WBetweenLevel", "WSaveGame"});
    UI().SetProperty("WSaveGame_ESaveFile", "Caption", "my:game?.1");
    Exec("WSaveGame_BSave_MouseUp");
    ASSERT_TRUE(fs::exists(SavePath("mygame1")));
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WBetweenLevel"}));

    // The same name again: the replace question, the file as it was.
    const auto written = fs::last_write_time(SavePath("mygame1"));
    const std::string before = ReadFile("saves/mygame1.sav");
    // Another score than the saved 1234, so a file overwritten before the question is answered
    // would differ from the bytes kept above.
    rules->Game.TotalScore = 99;
    Show({"WBetweenLevel", "WSaveGame"});
    Exec("WSaveGame_BSave_MouseUp");
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WBetweenLevel", "WSaveGame", "WReplace"}));
    EXPECT_EQ(ReadFile("saves/mygame1.sav"), before);
    EXPECT_EQ(fs::last_write_time(SavePath("mygame1")), written);

    // Replacing closes the question and the save window: the save is done.
    Exec("WReplace_BOk_MouseUp");
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WBetweenLevel"}));
    // Neither the first score nor the replaced one, so the 99 after loading can only come from the
    // file that the replace wrote.
    rules->Game.TotalScore = 5;
    ASSERT_TRUE(rules->LoadGame(SavePath("mygame1")));
    EXPECT_EQ(rules->Game.TotalScore, 99);

    // A name that filters to nothing saves nothing.
    Show({"WBetweenLevel", "WSaveGame"});
    // All three characters are filtered out. The empty result must not produce a file called
    // ".sav", and the save window stays open for another name.
    UI().SetProperty("WSaveGame_ESaveFile", "Caption", "?.:");
    Exec("WSaveGame_BSave_MouseUp");
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WBetweenLevel", "WSaveGame"}));
}

TEST_F(GameHandlersTest, ASaveThatCannotBeWrittenIsNotReportedAsDone)
{
    // A plain file named "saves" stands in the way of the folder, so no save below it can be
    // created. The handler must let the exception out before it closes the window, or the player
    // would take the game for saved.
    WriteFile("saves", "a file where the folder should be");
    Show({"WBetweenLevel", "WSaveGame"});
    UI().SetProperty("WSaveGame_ESaveFile", "Caption", "mine");
    EXPECT_THROW(Exec("WSaveGame_BSave_MouseUp"), std::exception);
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WBetweenLevel", "WSaveGame"}));

    Show({"WGame"});
    EXPECT_THROW(Exec("WGame_BSave_MouseUp"), std::exception);
    EXPECT_EQ(Prop("WGame_BSave", "Caption"), "Save");
    // -1 means that no caption change is running: the quick save fails before it touches the
    // button's text or its timer.
    EXPECT_EQ(E().SaveCaptionEnd, -1);
}

TEST_F(GameHandlersTest, LoadingAnUnfinishedLevelGoesBackToPlay)
{
    rules->Game.TotalScore = 4321;
    rules->Game.CurLevel = 3;
    // SaveGame is called directly here and not through a handler, so the test provides the folder
    // itself.
    fs::create_directories(dir / "saves");
    rules->SaveGame(E().SaveFilePath("mine"));
    // Wipes the score from memory, so the 4321 checked below has to come from the file.
    rules->Game.TotalScore = 0;

    E().FrameTime = 5000;
    Show({"WTitle", "WLoadGame"});
    UI().SetProperty("WLoadGame_ELoadFile", "Caption", "mine");
    Exec("WLoadGame_BLoad_MouseUp");
    EXPECT_EQ(rules->Game.TotalScore, 4321);
    EXPECT_EQ(rules->Game.ScreenState, ssPlaying);
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WGame"}));
    EXPECT_EQ(rules->Level.BoardAlpha, 255);
    // The full redraw is due 100 ms after the frame time, 5000 + 100.
    EXPECT_EQ(rules->Game.FullRedrawTime, 5100);
    EXPECT_EQ(Prop("WGame_LScoreCount", "Caption"), "4321");
    EXPECT_EQ(Prop("WBetweenLevel_LScoreCount", "Caption"), "4321");
}

TEST_F(GameHandlersTest, AnUnreadableSaveReturnsToTheTitle)
{
    WriteFile("saves/broken.sav", "not a saved game");
    rules->Game.TotalScore = 77;
    rules->Game.ScreenState = ssTitle;
    Show({"WTitle", "WLoadGame"});
    UI().SetProperty("WLoadGame_ELoadFile", "Caption", "broken");
    // Remembered to check that the failed load draws exactly one frame itself.
    const int frames = E().FrameCount;
    Exec("WLoadGame_BLoad_MouseUp");
    EXPECT_EQ(rules->Game.TotalScore, 77) << "the game stays as it was";
    EXPECT_EQ(rules->Game.ScreenState, ssTitle);
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WTitle"}));
    EXPECT_TRUE(Queued("SeaShore.ogg"));
    EXPECT_EQ(E().FrameCount, frames + 1);

    // An empty name does nothing at all.
    Show({"WTitle", "WLoadGame"});
    // The first half of the test has queued the looping sound already; without this the check for
    // its absence would find the old entry.
    engine->SoundEffects.clear();
    UI().SetProperty("WLoadGame_ELoadFile", "Caption", "");
    Exec("WLoadGame_BLoad_MouseUp");
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WTitle", "WLoadGame"}));
    EXPECT_FALSE(Queued("SeaShore.ogg"));
}

TEST_F(GameHandlersTest, DeletingAskFirstAndRefillsTheListOfTheWindowBelow)
{
    WriteFile("saves/keep.sav", "x");
    WriteFile("saves/gone.sav", "x");
    Show({"WTitle", "WLoadGame"});
    UI().SetProperty("WLoadGame_ELoadFile", "Caption", "missing");
    Exec("WLoadGame_BDelete_MouseUp");
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WTitle", "WLoadGame"}));
    // The path would lead to the existing gone.sav. It is refused for its path characters, so no
    // question opens even though the file is there.
    UI().SetProperty("WLoadGame_ELoadFile", "Caption", "../saves/gone");
    Exec("WLoadGame_BDelete_MouseUp");
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WTitle", "WLoadGame"}));

    // The two edits hold different names on purpose. The shared question window has to take its
    // name from the window under it: "gone" under the load window, "keep" under the save window.
    UI().SetProperty("WLoadGame_ELoadFile", "Caption", "gone");
    UI().SetProperty("WSaveGame_ESaveFile", "Caption", "keep");
    Exec("WLoadGame_BDelete_MouseUp");
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WTitle", "WLoadGame", "WDelete"}));
    Exec("WDelete_BOk_MouseUp");
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WTitle", "WLoadGame"}));
    EXPECT_FALSE(fs::exists(SavePath("gone")));
    EXPECT_TRUE(fs::exists(SavePath("keep")));
    EXPECT_EQ(GridTexts("WLoadGame_GFiles"), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(Prop("WLoadGame_ELoadFile", "Caption"), "keep");

    // Under the save window the save window's name is deleted.
    Show({"WBetweenLevel", "WSaveGame"});
    Exec("WSaveGame_BDelete_MouseUp");
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WBetweenLevel", "WSaveGame", "WDelete"}));
    Exec("WDelete_BOk_MouseUp");
    EXPECT_FALSE(fs::exists(SavePath("keep")));
    EXPECT_TRUE(GridTexts("WSaveGame_GFiles").empty());
    // Deleting again, the file gone meanwhile, does nothing.
    Show({"WBetweenLevel", "WSaveGame", "WDelete"});
    Exec("WDelete_BOk_MouseUp");
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WBetweenLevel", "WSaveGame"}));
}

TEST_F(GameHandlersTest, QuickSavesChangeTheCaptionOnceForTwoSeconds)
{
    Show({"WGame"});
    E().FrameTime = 10000;
    Exec("WGame_BSave_MouseUp");
    EXPECT_TRUE(fs::exists(SavePath("QuickSave")));
    EXPECT_TRUE(rules->GamePaused);
    // This is the same text that Interface gives the caption of WQuit_BOk.
    EXPECT_EQ(Prop("WGame_BSave", "Caption"), "Saved");
    EXPECT_EQ(E().SavedCaption, "Save");
    EXPECT_EQ(E().SaveCaptionEnd, 12000);

    // A second press 500 ms before the change ends. Storing the caption again would keep "Saved"
    // as the original and leave it on the button for good; the end also stays at 10000 + 2000 and
    // is not moved to 13500.
    E().FrameTime = 11500;
    Exec("WGame_BSave_MouseUp");
    EXPECT_EQ(E().SavedCaption, "Save") << "the running change keeps the original caption";
    EXPECT_EQ(E().SaveCaptionEnd, 12000);
}

TEST_F(GameHandlersTest, GameOverReplaysTheLevelFromTheBetweenLevelScreen)
{
    ASSERT_TRUE(rules->LoadHelperFile(2));
    TGame& game = E().Game();
    // Losing level 5 sets the level back to 4, because playing on from the between-level screen
    // adds one: 4 becomes 5 again and the lost level is replayed.
    game.CurLevel = 5;
    game.TotalScore = 800;
    // The state taken here is what a lost level returns to, so the score and skills must be set
    // before it.
    rules->SaveLevelStartState();
    game.PreviewSkill = 3;
    Show({"WGame", "WGameOver"});
    Exec("WGameOver_BOk_MouseUp");
    EXPECT_EQ(game.CurLevel, 4);
    EXPECT_EQ(game.ScreenState, ssBetweenLevels);
    EXPECT_EQ(game.PreviewSkill, -1);
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WBetweenLevel"}));
    EXPECT_EQ(Prop("WBetweenLevel_LScoreCount", "Caption"), "800");
    EXPECT_EQ(E().PendingMusic, "sorvane.mo3");
    EXPECT_FALSE(Queued("SeaShore.ogg"));

    // On the tutorial level the game ends on the title screen; the abort
    // button does the same.
    game.CurLevel = 0;
    // Emptied so that the check below sees the music asked for by this second handler and not the
    // one left from the first.
    E().PendingMusic.clear();
    Show({"WGame"});
    Exec("WAbortLevel_BOk_MouseUp");
    EXPECT_EQ(game.CurLevel, 0);
    EXPECT_EQ(game.ScreenState, ssTitle);
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WTitle"}));
    EXPECT_TRUE(Queued("SeaShore.ogg"));
    EXPECT_EQ(E().PendingMusic, "sorvane.mo3");
}

TEST_F(GameHandlersTest, GameOverTakesTheLevelsGainsBack)
{
    TGame& game = rules->Game;
    ASSERT_TRUE(rules->LoadHelperFile(2));
    game.CurLevel = 5;
    game.TotalScore = 700;
    game.SkillLevels.fill(2);
    rules->SaveLevelStartState();
    // The gains of the level, made after its start state was stored: 250 points and one step of
    // skill 3. Both must be gone after the handler, back to 700 and level 2.
    game.TotalScore = 950;
    game.SkillLevels[3] = 3;
    Exec("WGameOver_BOk_MouseUp");
    EXPECT_EQ(game.CurLevel, 4);
    EXPECT_EQ(game.TotalScore, 700);
    EXPECT_EQ(game.SkillLevels[3], 2);
    EXPECT_EQ(Prop("WBetweenLevel_LScoreCount", "Caption"), "700");
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WBetweenLevel"}));
}

TEST_F(GameHandlersTest, LevelCompleteOffersASkillByWeight)
{
    ASSERT_TRUE(rules->LoadHelperFile(2));
    TGame& game = E().Game();
    // Every skill at its top: none offered, Luck takes the point and stays at 4.
    game.SkillLevels.fill(4);
    Exec("WLevelComplete_BOk_MouseUp");
    EXPECT_EQ(game.OfferedSkill, 1);
    EXPECT_EQ(game.SkillLevels[1], 4);
    EXPECT_EQ(game.ScreenState, ssBetweenLevels);
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WBetweenLevel"}));
    for (int skill = 1; skill <= 7; ++skill)
        EXPECT_FALSE(Flag("WBetweenLevel_RB" + TQorGameRules::SkillName(skill), "Visible")) << skill;

    // One skill below the top: it is the only one with a weight.
    game.SkillLevels.fill(4);
    game.SkillLevels[6] = 3;
    // Fixes the random draw. The result does not hang on the seed, as skill 6 alone has a weight
    // here.
    SetRandSeed(12345);
    Exec("WLevelComplete_BOk_MouseUp");
    EXPECT_EQ(game.OfferedSkill, 6);
    EXPECT_EQ(game.SkillLevels[6], 4);
    EXPECT_TRUE(Flag("WBetweenLevel_RBAttack", "Visible"));
    EXPECT_TRUE(Flag("WBetweenLevel_RBAttack", "Checked"));

    // After the last level the game is complete.
    game.CurLevel = 20;
    game.TotalScore = 31337;
    game.SkillLevels.fill(1);
    Exec("WLevelComplete_BOk_MouseUp");
    EXPECT_EQ(game.ScreenState, ssTitle);
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WGameComplete"}));
    EXPECT_EQ(Prop("WGameComplete_LYourScoreCount", "Caption"), "31337");
    EXPECT_EQ(game.SkillLevels[1], 1) << "no skill rises after the last level";
}

TEST_F(GameHandlersTest, SimpleHandlersByName)
{
    TGame& game = E().Game();
    // Set to the other mode first, so the handler is seen to reset it. Mode 1 goes with the
    // checked no-lose box and mode 2 with the unchecked one.
    game.Mode = 1;
    UI().SetProperty("WStartGame_CBNoLose", "Checked", "true");
    Exec("wtitle_bnewgame_mouseup"); // names ignore letter case
    EXPECT_EQ(game.Mode, 2);
    EXPECT_EQ(game.Helper, 2);
    EXPECT_FALSE(Flag("WStartGame_CBNoLose", "Checked"));
    EXPECT_TRUE(Flag("WStartGame_RBEnchantress", "Checked"));

    // The Enchantress comes last because helper 2 is already chosen at this point; starting with
    // the Knight makes each step a real change.
    const std::pair<const char*, int> helpers[] = {
        {"WStartGame_RBKnight_MouseUp", 1}, {"WStartGame_RBGoblin_MouseUp", 3}, {"WStartGame_RBEnchantress_MouseUp", 2}};
    for (const auto& [handler, helper] : helpers) {
        Exec(handler);
        EXPECT_EQ(game.Helper, helper) << handler;
    }
    UI().SetProperty("WStartGame_CBNoLose", "Checked", "true");
    Exec("WStartGame_CBNoLose_MouseUp");
    EXPECT_EQ(game.Mode, 1);
    UI().SetProperty("WStartGame_CBNoLose", "Checked", "false");
    Exec("WStartGame_CBNoLose_MouseUp");
    EXPECT_EQ(game.Mode, 2);

    // The colour themes of the skills cycle through four.
    for (int expected : {1, 2, 3, 0, 1}) {
        Exec("WBetweenLevel_BMindColor_MouseUp");
        EXPECT_EQ(game.SkillColors[4], expected);
    }
    EXPECT_EQ(game.SkillColors[5], 0);
    EXPECT_FALSE(E().RedrawRects.empty());

    Exec("WTitle_BQuit_MouseUp");
    EXPECT_TRUE(E().Closed);
}

TEST_F(GameHandlersTest, MenuHelpAndQuitQuestionFreezeAndResumeThePlay)
{
    TGame& game = E().Game();
    for (const char* button : {"WGame_BMenu_MouseUp", "WGame_BHelp_MouseUp", "WGame_BQuit_MouseUp"}) {
        SCOPED_TRACE(button);
        // Set back for each button, since the one before has left the game frozen and paused.
        game.ScreenState = ssPlaying;
        rules->GamePaused = false;
        const int frames = E().FrameCount;
        Exec(button);
        EXPECT_EQ(game.ScreenState, ssFrozen);
        EXPECT_TRUE(rules->GamePaused);
        EXPECT_EQ(E().FrameCount, frames + 1);
    }

    Show({"WGame", "WHelp"});
    Exec("WHelp_BClose_MouseUp");
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WGame"}));
    EXPECT_EQ(game.ScreenState, ssPlaying);

    // Help over the game menu: closing it leaves the game frozen.
    game.ScreenState = ssFrozen;
    Show({"WGame", "WGameMenu", "WHelp"});
    Exec("WHelp_BClose_MouseUp");
    EXPECT_EQ(game.ScreenState, ssFrozen);

    Show({"WGame", "WQuit"});
    Exec("WQuit_BCancel_MouseUp");
    EXPECT_EQ(game.ScreenState, ssFrozen) << "the scripts hide the question first";
    // The same handler with the question already hidden: now only the game window is left and the
    // play goes on.
    Show({"WGame"});
    Exec("WQuit_BCancel_MouseUp");
    EXPECT_EQ(game.ScreenState, ssPlaying);

    game.ScreenState = ssFrozen;
    Exec("WGameMenu_BResume_MouseUp");
    EXPECT_EQ(game.ScreenState, ssPlaying);
}

TEST_F(GameHandlersTest, TheBeltButtonSpeedsTheBeltUntilItIsFull)
{
    E().FrameTime = 2000;
    rules->Level.SteckSpeed = 30;
    Exec("WGame_BGenerateFish_MouseUp");
    EXPECT_EQ(rules->Level.SteckSpeed, 100);
    // The boost lasts 1500 ms from the frame time: 2000 + 1500.
    EXPECT_EQ(rules->Game.SpeedBoostEnd, 3500);

    rules->Level.SteckSpeed = 30;
    rules->Game.SpeedBoostEnd = -1;
    // Thirty entries fill the belt. The speed and the end time are set back first, so any boost
    // the button still gave would show.
    rules->Steck.assign(30, 0);
    Exec("WGame_BGenerateFish_MouseUp");
    EXPECT_EQ(rules->Level.SteckSpeed, 30);
    EXPECT_EQ(rules->Game.SpeedBoostEnd, -1);
}

TEST_F(GameHandlersTest, TheLevelIntroStartsPlayAndTheBoardFade)
{
    E().FrameTime = 7000;
    E().Game().ScreenState = ssFrozen;
    Exec("WType_BOK_MouseUp");
    EXPECT_EQ(E().Game().ScreenState, ssPlaying);
    EXPECT_EQ(E().Game().FullRedrawTime, 7100);
    EXPECT_EQ(E().Game().BoardFadeStart, 7000);
}

TEST_F(GameHandlersTest, RightButtonReleaseHidesTheSkillHints)
{
    TGame& game = E().Game();
    game.ScreenState = ssPlaying;
    UI().SetProperty("WGame_HMind", "Visible", "true");
    UI().SetProperty("WGame_HDefence", "Visible", "true");
    E().FormMouseUp(TMouseButton::mbLeft, 0, 10, 10);
    EXPECT_TRUE(Flag("WGame_HMind", "Visible"));
    E().FormMouseUp(TMouseButton::mbRight, 0, 10, 10);
    EXPECT_FALSE(Flag("WGame_HMind", "Visible"));
    EXPECT_FALSE(Flag("WGame_HDefence", "Visible"));

    // Between levels the release hides that screen's own hint only. The game's hint is made
    // visible to show that it is left alone.
    game.ScreenState = ssBetweenLevels;
    UI().SetProperty("WBetweenLevel_HSkill", "Visible", "true");
    UI().SetProperty("WGame_HLuck", "Visible", "true");
    E().FormMouseUp(TMouseButton::mbRight, 0, 10, 10);
    EXPECT_FALSE(Flag("WBetweenLevel_HSkill", "Visible"));
    EXPECT_TRUE(Flag("WGame_HLuck", "Visible"));
}

TEST_F(GameHandlersTest, ButtonReleasesAreRecordedInADemo)
{
    E().Game().ScreenState = ssPlaying;
    rules->StartDemoRecording();
    // Counted after the recording has started, so lines written by the start itself do not matter.
    const size_t before = rules->DemoLines.size();
    E().FormMouseUp(TMouseButton::mbLeft, 0, 10, 10);
    E().FormMouseUp(TMouseButton::mbRight, 0, 10, 10);
    E().FormMouseUp(TMouseButton::mbMiddle, 0, 10, 10);
    // Three releases give two lines: the middle button leaves no trace in a demo.
    ASSERT_EQ(rules->DemoLines.size(), before + 2);
    EXPECT_NE(rules->DemoLines[before].find("<MouseLUp"), std::string::npos);
    EXPECT_NE(rules->DemoLines[before + 1].find("<MouseRUp"), std::string::npos);
}

TEST_F(GameHandlersTest, TheWheelGoesToTheWidgetsOutsidePlay)
{
    Show({"WLoadGame"});
    TQorGrid& grid = W<TQorGrid>("WLoadGame_GFiles");
    grid.SetAddCells("Text=\"a\";Text=\"b\";Text=\"c\";Text=\"d\";Text=\"e\";");
    grid.SetFocused(true);
    const int32_t position = grid.Position;
    bool handled = false;

    // During play without a held piece the wheel does nothing.
    E().Game().ScreenState = ssPlaying;
    // One notch of the wheel toward the user is -120. The grid has the focus and could scroll, so
    // an unchanged position shows that the play state alone holds the wheel back.
    E().FormMouseWheel(0, -120, {5, 5}, handled);
    EXPECT_EQ(grid.Position, position);
    EXPECT_TRUE(E().RedrawRects.empty());

    E().Game().ScreenState = ssTitle;
    E().FormMouseWheel(0, -120, {5, 5}, handled);
    EXPECT_EQ(grid.Position, position + 1);
}

TEST_F(GameHandlersTest, KeyPressesGoToTheFocusedEdit)
{
    Show({"WSaveGame"});
    UI().SetProperty("WSaveGame_ESaveFile", "Caption", "");
    W<TQorFocusedObject>("WSaveGame_ESaveFile").SetFocused(true);
    char16_t key = u'q';
    E().FormKeyPress(key);
    EXPECT_EQ(Prop("WSaveGame_ESaveFile", "Caption"), "q");
}

TEST_F(GameHandlersTest, AMissingDemoKeepsTheTitleScreen)
{
    E().Game().ScreenState = ssTitle;
    // No Demo.dat has been written to the program folder in this test, so the demo cannot be
    // loaded and the state must stay untouched.
    Exec("WTitle_BDemo_MouseUp");
    EXPECT_EQ(E().Game().ScreenState, ssTitle);
    EXPECT_FALSE(rules->DemoPlaying);
}

TEST_F(GameHandlersTest, ANewGameStartsTheTutorialLevelFromScratch)
{
    // The second run passes a level file as the program's argument. The game still starts at level
    // 0, but the tutorial begins at step 9 instead of step 1.
    for (const std::string argument : {"", "Level7.xml"}) {
        SCOPED_TRACE(argument);
        E().CommandLineArgument = argument;
        TGame& game = rules->Game;
        // Each value from here on differs from what a new game starts with, so a field the handler
        // forgets to reset fails its own check.
        game.TotalScore = 500;
        game.PrevScore = 400;
        rules->Level.LevelScore = 300;
        game.CurLevel = 6;
        game.Helper = 3;
        game.SkillLevels.fill(3);
        game.SkillColors.fill(2);
        rules->GamePaused = true;
        rules->Level.FishkaInOtb = 4;
        Exec("WStartGame_BPlay_MouseUp");
        EXPECT_EQ(game.ScreenState, ssPlaying);
        EXPECT_EQ(game.CurLevel, 0);
        EXPECT_EQ(game.TotalScore, 0);
        EXPECT_EQ(game.PrevScore, 0);
        EXPECT_EQ(rules->Level.LevelScore, 0);
        for (int skill = 1; skill <= 7; ++skill) {
            EXPECT_EQ(game.SkillLevels[skill], 1) << skill;
            EXPECT_EQ(game.SkillColors[skill], 0) << skill;
        }
        EXPECT_FALSE(rules->GamePaused);
        // -1 stands for no piece; 0 would be a valid index into the pieces.
        EXPECT_EQ(rules->Level.FishkaInOtb, -1);
        EXPECT_EQ(game.TutorialStep, argument.empty() ? 1 : 9);
        EXPECT_EQ(Prop("WGame_LScoreCount", "Caption"), "0");
        EXPECT_EQ(game.AttackCount, game.MaxAttack);
        EXPECT_EQ(game.PrevMagicCount, game.MaxMagic);
        // The label shows what is left and the maximum, and a new game starts with both equal.
        EXPECT_EQ(Prop("WGame_LAttackCount", "Caption"),
                  std::to_string(game.MaxAttack) + "/" + std::to_string(game.MaxAttack));
        EXPECT_EQ(Prop("WGame_LMagicCount", "Caption"),
                  std::to_string(game.MaxMagic) + "/" + std::to_string(game.MaxMagic));
    }
}

TEST_F(GameHandlersTest, LoadingAFinishedLevelGoesBetweenLevels)
{
    TGame& game = rules->Game;
    game.TotalScore = 2000;
    game.CurLevel = 4;
    game.SkillLevels.fill(4);
    // Only skill 2 is below the top of 4, which makes the random offer certain: it is raised from
    // 2 to 3 after loading.
    game.SkillLevels[2] = 2;
    rules->Level.LevComplete = true;
    fs::create_directories(dir / "saves");
    rules->SaveGame(E().SaveFilePath("done"));
    // Changes memory after saving, so that the finished mark and the skills checked below must
    // have been read back.
    game.SkillLevels.fill(1);
    rules->Level.LevComplete = false;

    UI().SetProperty("WLoadGame_ELoadFile", "Caption", "done");
    Show({"WTitle", "WLoadGame"});
    Exec("WLoadGame_BLoad_MouseUp");
    ASSERT_TRUE(rules->Level.LevComplete);
    EXPECT_EQ(game.ScreenState, ssBetweenLevels);
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WBetweenLevel"}));
    EXPECT_EQ(E().PendingMusic, "sorvane.mo3");
    EXPECT_EQ(Prop("WBetweenLevel_LScoreCount", "Caption"), "2000");
    // No skill was on offer: the only skill below the top is offered now.
    EXPECT_EQ(game.OfferedSkill, 2);
    EXPECT_EQ(game.SkillLevels[2], 3);
}

TEST_F(GameHandlersTest, ChoosingAnotherSkillMovesTheOfferedPoint)
{
    TGame& game = rules->Game;
    ASSERT_TRUE(rules->LoadHelperFile(1));
    game.SkillLevels.fill(1);
    // The offered Luck point is previewed on Mind, as a mouse move leaves it.
    game.OfferedSkill = 1;
    game.PreviewSkill = 4;
    game.SkillLevels[4] = 2;
    platform.SetTickCount(50000);
    UI().SetProperty("WBetweenLevel_RBMind", "Checked", "true");
    Exec("WBetweenLevel_RBSkillChange_MouseUp");
    EXPECT_EQ(game.OfferedSkill, 4);
    EXPECT_EQ(game.SkillLevels[4], 2);
    EXPECT_EQ(game.SkillLevels[1], 1);
    EXPECT_EQ(game.PreviewSkill, -1);
    EXPECT_EQ(Prop("WBetweenLevel_LMind", "Color"), "16777215");
    // The flash ends 300 ms after the platform's tick count of 50000.
    EXPECT_EQ(rules->OfferedSkillFlashEnd, 50300);

    // The offered skill's own button changes nothing.
    Exec("WBetweenLevel_RBSkillChange_MouseUp");
    EXPECT_EQ(game.SkillLevels[4], 2);

    // A click without a preview before it moves the point all the same.
    UI().SetProperty("WBetweenLevel_RBMind", "Checked", "false");
    UI().SetProperty("WBetweenLevel_RBSpeed", "Checked", "true");
    Exec("WBetweenLevel_RBSkillChange_MouseUp");
    EXPECT_EQ(game.OfferedSkill, 2);
    EXPECT_EQ(game.SkillLevels[2], 2);
    EXPECT_EQ(game.SkillLevels[4], 1);

    // A skill at the top cannot take the point; its button is set back.
    game.SkillLevels[3] = 4;
    // Economy is already at 4 and cannot take the point, so the offer and the levels stay as they
    // are and the check mark returns to Speed.
    UI().SetProperty("WBetweenLevel_RBEconomy", "Checked", "true");
    Exec("WBetweenLevel_RBSkillChange_MouseUp");
    EXPECT_EQ(game.OfferedSkill, 2);
    EXPECT_EQ(game.SkillLevels[3], 4);
    EXPECT_TRUE(SameTextAscii(Prop("WBetweenLevel_RBSpeed", "Checked"), "true"));
}

TEST_F(GameHandlersTest, PlayingOnStartsTheNextLevel)
{
    TGame& game = rules->Game;
    game.CurLevel = 2;
    game.TotalScore = 900;
    // An offer still open from the screen before. It must be cleared to -1, the value for no
    // offer, when the level starts.
    game.OfferedSkill = 5;
    rules->Level.LevelScore = 120;
    rules->Level.DropLocked = true;
    rules->Level.DropUnlockTime = 777;
    ASSERT_TRUE(rules->LoadHelperFile(2));
    Exec("WBetweenLevel_BPlayGame_MouseUp");
    EXPECT_EQ(game.CurLevel, 3);
    EXPECT_EQ(game.OfferedSkill, -1);
    EXPECT_EQ(game.PrevScore, 900) << "the level-start state is kept";
    EXPECT_EQ(rules->Level.LevelScore, 0);
    EXPECT_FALSE(rules->Level.DropLocked);
    EXPECT_EQ(rules->Level.DropUnlockTime, 0);
    // Interface creates this label visible, so finding it hidden shows that the handler did it.
    EXPECT_FALSE(Flag("WGame_LDropSectionCount", "Visible"));
}

TEST_F(GameHandlersTest, TheHelperButtonCyclesTheThreeHelpers)
{
    TGame& game = rules->Game;
    game.OfferedSkill = 1;
    // SetUp chose helper 2, so the first press gives 3, and from 3 the count wraps to 1 and not to
    // 0. Each press must also leave a loaded helper file behind.
    for (int expected : {3, 1, 2}) {
        Exec("WBetweenLevel_BChangeHelper_MouseUp");
        EXPECT_EQ(game.Helper, expected);
        ASSERT_TRUE(rules->HelperFile);
    }
    EXPECT_FALSE(E().RedrawRects.empty());
}

TEST_F(GameHandlersTest, TheDemoPlaysItsLevelWithTheKnight)
{
    // The first line of the file is the level number and the others are events with their time in
    // ms from the start. The time of 99999 keeps the second event from playing during the test.
    WriteFile("Demo.dat", "2\r\n<MouseMove x=\"100\" y=\"200\" time=\"0\" />\r\n<MouseMove x=\"1\" y=\"2\" time=\"99999\" />\r\n");
    TGame& game = rules->Game;
    game.ScreenState = ssTitle;
    game.Helper = 3;
    game.SkillLevels.fill(4);
    platform.SetCursorPos({640, 480});
    // A button release still waiting in the queue, like that of the click on the demo button. The
    // handler has to remove it before the demo begins.
    TPlatformEvent click;
    click.Kind = TEventKind::MouseUp;
    platform.PushEvent(click);
    Exec("WTitle_BDemo_MouseUp");
    EXPECT_EQ(game.ScreenState, ssPlaying);
    EXPECT_TRUE(rules->DemoPlaying);
    EXPECT_EQ(game.Helper, 1);
    EXPECT_EQ(game.SkillLevels[7], 1);
    EXPECT_EQ(game.CurLevel, 2);
    EXPECT_TRUE(Flag("WGame_HDemo", "Visible"));
    EXPECT_EQ(platform.PendingEvents(), 0u) << "the starting click is swallowed";
    // The first line was played at once, the second waits for its time.
    EXPECT_EQ(rules->MouseX, 100);
    EXPECT_EQ(rules->MouseY, 200);
    EXPECT_EQ(rules->DemoLine, 2);
}

TEST_F(GameHandlersTest, TheDemoStartsWhenItsLevelIsReadyNotWhenTheFrameBegan)
{
    WriteFile("Demo.dat", "1\r\n<MouseMove x=\"100\" y=\"200\" time=\"0\" />\r\n"
                          "<MouseMove x=\"1\" y=\"2\" time=\"80\" />\r\n");
    rules->Game.ScreenState = ssTitle;
    // The frame began three seconds before the demo's level was ready: the
    // level took that long to load.
    host.Now = 1000;
    host.Tick = 4000;
    TPlatformEvent click;
    click.Kind = TEventKind::MouseUp;
    platform.PushEvent(click);
    Exec("WTitle_BDemo_MouseUp");
    ASSERT_TRUE(rules->DemoPlaying);
    EXPECT_EQ(rules->MouseX, 100);

    // The next frame, 20 ms on: the line of 80 ms is not due yet.
    host.Now = 4020;
    rules->PlayGameDemo();
    EXPECT_EQ(rules->MouseX, 100) << "the demo's start was skipped";
    EXPECT_EQ(rules->DemoLine, 2);
    // Exactly 80 ms after the start at 4000: a line is due as soon as its time is reached, not
    // only once it has passed.
    host.Now = 4080;
    rules->PlayGameDemo();
    EXPECT_EQ(rules->MouseX, 1);
}

TEST_F(GameHandlersTest, TheWheelTurnsTheHeldPieceDuringPlay)
{
    // SetUp writes only the helper files, so the board's data has to be generated before its
    // geometry can be loaded.
    GenerateBoardData(TDataOutput(host.ResourceFolder));
    ASSERT_TRUE(rules->LoadBoardGeometry("Squares"));
    int type = -1;
    // Finds the first piece type whose next turn is another type. Types without a next name, or
    // that turn into themselves, would make the check after the wheel meaningless.
    for (size_t t = 0; t < rules->Board.CompFishkaTypes.size() && type < 0; ++t) {
        const TComplexFishkaType& candidate = rules->Board.CompFishkaTypes[t];
        if (!candidate.NextRotateName.empty() && candidate.NextRotateName != candidate.Name)
            type = static_cast<int>(t);
    }
    ASSERT_GE(type, 0) << "the sample board has a piece that turns";
    const int next = rules->FindFishkaTypeByName(rules->Board.CompFishkaTypes[type].NextRotateName);
    TFishka piece;
    piece.FishType = static_cast<uint8_t>(type);
    // The wheel needs a held piece: the state marks it as held and FishkaUnderCursor points at its
    // place in the list, which is index 0.
    piece.FishState = fsHeld;
    rules->Fishkas.push_back(std::move(piece));
    rules->FishkaUnderCursor = 0;
    rules->Game.ScreenState = ssPlaying;
    bool handled = false;

    E().FormMouseWheel(0, -120, {5, 5}, handled);
    EXPECT_EQ(rules->Fishkas[0].FishType, next);
    // A turn asks for the whole 800 by 600 screen to be redrawn, once.
    EXPECT_EQ(E().RedrawRects, TRects{(TRect{0, 0, 800, 600})});
    EXPECT_NE(std::find(host.Calls.begin(), host.Calls.end(), "PlaySound RotateFishka.ogg"), host.Calls.end());

    // Turning the other way comes back.
    E().FormMouseWheel(0, 120, {5, 5}, handled);
    EXPECT_EQ(rules->Fishkas[0].FishType, type);

    // Between levels the wheel is the widgets' and the piece stays.
    rules->Game.ScreenState = ssBetweenLevels;
    E().FormMouseWheel(0, -120, {5, 5}, handled);
    EXPECT_EQ(rules->Fishkas[0].FishType, type);
}

} // namespace

TEST_F(GameHandlersTest, LeavingScreensEndTheirScreenEffects)
{
    // The handlers pick the effects to end by name, so an otherwise empty effect is enough.
    auto add = [this](const std::string& name) {
        E().PartEffects.push_back(TPartEffect{});
        E().PartEffects.back().Name = name;
    };
    // Exit to the main menu ends only the click prompts.
    for (const char* name : {"ClickHereEffect", "Other", "ClickHereEffect"})
        add(name);
    Exec("WExitToMainMenu_BOk_MouseUp");
    ASSERT_EQ(E().PartEffects.size(), 1u);
    EXPECT_EQ(E().PartEffects[0].Name, "Other");

    // The level intro's OK ends the sparkles of the intro, nine of the combination's at most.
    E().PartEffects.clear();
    for (const char* name : {"SparkleAttack", "Keep", "SparkleMagic"})
        add(name);
    // Ten is one more than the limit, so exactly one must be left, after "Keep" in the list.
    for (int i = 0; i < 10; ++i)
        add("SparkleFishComb");
    Exec("WType_BOK_MouseUp");
    ASSERT_EQ(E().PartEffects.size(), 2u);
    EXPECT_EQ(E().PartEffects[0].Name, "Keep");
    EXPECT_EQ(E().PartEffects[1].Name, "SparkleFishComb");
}
