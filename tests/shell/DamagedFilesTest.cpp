// Damaged files on the player's paths through the sample game: saved games
// loaded from the title, the game's level files started by a new game, the
// demo, a language file and the high-score table. Each is refused with a box
// that names the file and says why in a player's words; no empty board shows,
// and what the player had stays as it was.
#include "SampleGameFixture.h"

#include "foundation/CUnit.h"
#include "interface/QorEdit.h"
#include "interface/QorFont.h"
#include "interface/QorGrid.h"
#include "platform/UserSettings.h"

#include <gmock/gmock.h>

#include <fstream>

using ::testing::HasSubstr;

namespace {

// A file of the table: its name, its bytes, and words the box must hold
// (beside the name).
struct TDamagedFile {
    std::string Name;
    std::string Bytes;
    std::string Words;
};

// Bytes of a fixed generator: the same "random" file every run.
std::string Noise(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

std::string Crypted(std::string text)
{
    CryptBytes(reinterpret_cast<uint8_t*>(text.data()), text.size(), DataFileKey);
    return text;
}

// The text with its first from replaced by to.
std::string Edited(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

class DamagedFiles : public SampleGameFixture {
protected:
    size_t BoxesSeen = 0;

    // The one box shown since the last look: it holds every piece.
    void ExpectOneNewBox(const std::vector<std::string>& pieces)
    {
        const auto& boxes = platform.MessageBoxes();
        ASSERT_EQ(boxes.size(), BoxesSeen + 1) << "no box, or more than one";
        BoxesSeen = boxes.size();
        for (const std::string& piece : pieces)
            EXPECT_THAT(boxes.back().Text, HasSubstr(piece));
    }

    void ExpectNoNewBox()
    {
        const auto& boxes = platform.MessageBoxes();
        EXPECT_EQ(boxes.size(), BoxesSeen) << boxes.back().Text;
        BoxesSeen = boxes.size();
    }

    // What a player sees after a refusal: the title screen alone.
    void ExpectTitleScreen()
    {
        EXPECT_EQ(E().Game().ScreenState, ssTitle);
        EXPECT_EQ(ShownWindows(), std::vector<std::string>{"WTitle"});
    }

    // What a player sees when a game starts: the game window over a board
    // with pieces and a belt.
    void ExpectGameScreen()
    {
        EXPECT_EQ(E().Game().ScreenState, ssPlaying);
        ASSERT_FALSE(ShownWindows().empty());
        EXPECT_EQ(ShownWindows().front(), "WGame");
        EXPECT_FALSE(E().Rules->Level.FragsBusy.empty()) << "an empty board";
    }

    void ToTitle()
    {
        UI().HideModalList();
        UI().ShowModal("WTitle");
        E().Game().ScreenState = ssTitle;
        Frames(2);
    }

    // The save loaded as a player loads it: Load game on the title, the name
    // typed, Load.
    void LoadFromTitle(const std::string& name)
    {
        Click("WTitle_BLoadGame");
        UI().SetProperty("WLoadGame_ELoadFile", "Caption", name);
        Click("WLoadGame_BLoad");
        Frames(2);
    }

    // Replaces an entry of the opened archive by the bytes, as a damaged
    // working copy would hold it.
    void DamageEntry(const std::string& name, const std::string& bytes)
    {
        const int index = E().FileFolder->IndexOf(name);
        ASSERT_GE(index, 0) << name;
        TMemFile& file = E().FileFolder->Files(index);
        file.Stream = TMemoryStream(bytes);
        file.State = ffAdded;
    }

    // Makes the next write of path fail as on a full disk: its temporary
    // name leads to /dev/full.
    void FullDiskFor(const std::string& path)
    {
        fs::create_directories(fs::path(path).parent_path());
        fs::create_symlink("/dev/full", path + ".tmp");
    }

    // The language window's OK with the button of the code checked.
    void ChooseLanguage(const std::string& code)
    {
        Click("WTitle_BLanguage");
        W<TQorRadioButton>("WLanguage_RB" + code).SetChecked(true);
        Click("WLanguage_BOk");
        Frames(2);
    }

    std::string Caption(const std::string& name) { return Prop(name, "Caption"); }

    // From the title: a new game, and level N played to its end.
    void BetweenLevelsAfter(int level)
    {
        Click("WTitle_BNewGame");
        Click("WStartGame_BPlay");
        Frames(3);
        ASSERT_TRUE(E().Rules->StartLevel(level));
        Frames(2);
        Click("WType_BOK");
        Frames(3);
        ExecMethod(&E(), "WLevelComplete_BOk_MouseUp");
        Frames(3);
        ASSERT_EQ(E().Game().ScreenState, ssBetweenLevels);
    }

    std::string EntryText(const std::string& name)
    {
        TMemoryStream stream;
        E().ReadArchiveEntry(name, stream);
        return std::string(stream.View());
    }
};

TEST_F(DamagedFiles, EveryDamagedSaveIsToldInABoxAndTheTitleStays)
{
    // Two sound saves: level 1 in progress, and between levels after it.
    AfterLevel(1);
    fs::create_directories(dir / "saves");
    E().Rules->Level.LevComplete = true;
    E().Rules->SaveGame(E().SaveFilePath("Between"));
    Click("WBetweenLevel_BPlayGame");
    Frames(2);
    Click("WType_BOK");
    Frames(5);
    ASSERT_EQ(E().Game().CurLevel, 2);
    E().Rules->SaveGame(E().SaveFilePath("Playing"));
    const std::string playing = Crypted(ReadFile("saves/Playing.sav"));
    const std::string between = Crypted(ReadFile("saves/Between.sav"));
    ASSERT_THAT(playing, HasSubstr("<SaveGameVellomir2 "));
    const std::string enciphered = ReadFile("saves/Playing.sav");

    const std::string damaged = "the file is damaged", cutShort = "the file is cut short";
    const std::vector<TDamagedFile> files = {
        {"Empty", "", damaged},
        {"Words", "nothing here", damaged},
        {"Noise", Noise(3000, 7), ""},
        {"Half", enciphered.substr(0, enciphered.size() / 2), cutShort},
        {"NinetyPercent", enciphered.substr(0, enciphered.size() * 9 / 10), cutShort},
        {"PlainHalf", playing.substr(0, playing.size() / 2), cutShort},
        {"OtherGame", Crypted("<SaveGameVellomir1 LevComplete=\"true\"/>"), "not a saved game"},
        {"Old", Crypted(Edited(playing, "<PrevMagic>", "<PrevMagi>")), "older version of the game"},
        {"NoBelt", Crypted(Edited(playing, "<Steck>", "<Stack>")), damaged},
        {"BadScore", Crypted(Edited(playing, "TotalScore=\"", "TotalScore=\"x")), damaged},
        {"Lists", Crypted(Edited(playing, "<FishNum>", "<FishNum> 3 ")), damaged},
        {"NoHelper", Crypted(Edited(playing, "Index=\"", "Index=\"7")), damaged},
        {"Level999", Crypted(Edited(playing, "CurLevel=\"2\"", "CurLevel=\"999\"")), "level 999"},
        {"LevelMinus5", Crypted(Edited(playing, "CurLevel=\"2\"", "CurLevel=\"-5\"")), "level -5"},
        {"Between999", Crypted(Edited(between, "CurLevel=\"1\"", "CurLevel=\"999\"")), "level 999"},
        {"BetweenMinus5", Crypted(Edited(between, "CurLevel=\"1\"", "CurLevel=\"-5\"")), "level -5"},
    };
    ToTitle();
    const int32_t score = E().Game().TotalScore;
    BoxesSeen = platform.MessageBoxes().size();
    for (const TDamagedFile& file : files) {
        SCOPED_TRACE(file.Name);
        ToTitle();
        WriteFile("saves/" + file.Name + ".sav", file.Bytes);
        LoadFromTitle(file.Name);
        ExpectOneNewBox({"The saved game \"" + file.Name + "\" cannot be loaded", file.Words});
        ExpectTitleScreen();
        EXPECT_EQ(E().Game().TotalScore, score);
    }

    // A save that is not there says so, too.
    LoadFromTitle("Gone");
    ExpectOneNewBox({"There is no saved game \"Gone\""});
    ExpectTitleScreen();

    // The sound saves load, plain or enciphered.
    WriteFile("saves/Plain.sav", playing);
    for (const char* name : {"Playing", "Plain"}) {
        SCOPED_TRACE(name);
        LoadFromTitle(name);
        ExpectNoNewBox();
        ExpectGameScreen();
        ToTitle();
    }
    LoadFromTitle("Between");
    ExpectNoNewBox();
    EXPECT_EQ(E().Game().ScreenState, ssBetweenLevels);
}

TEST_F(DamagedFiles, ADamagedLevelFileIsToldAndNoEmptyBoardShows)
{
    StartGame();
    Dispatch();
    Frames(2);
    const std::string tutorial = EntryText("Level0.xml");
    std::string nested;
    for (int i = 0; i < 200000; ++i)
        nested += "<a>";
    const std::vector<TDamagedFile> files = {
        {"Level0.xml", tutorial.substr(0, tutorial.size() / 2), "the file Level0.xml of the game's data is cut short"},
        {"Level0.xml", Noise(5000, 3), "Level0.xml of the game's data"},
        {"Level0.xml", "<VellomirII_Level>" + nested, "Level0.xml of the game's data"},
        {"Level0.xml", "", "the file Level0.xml of the game's data is damaged"},
    };
    BoxesSeen = platform.MessageBoxes().size();
    for (const TDamagedFile& file : files) {
        SCOPED_TRACE(file.Words + " " + std::to_string(file.Bytes.size()));
        DamageEntry(file.Name, file.Bytes);
        Click("WTitle_BNewGame");
        Click("WStartGame_BPlay");
        Frames(3);
        ExpectOneNewBox({"The tutorial cannot be started", file.Words, "Reinstalling the game mends it."});
        ExpectTitleScreen();
    }

    // A level after the tutorial: between levels, Play tells the same way.
    DamageEntry("Level0.xml", tutorial);
    BetweenLevelsAfter(1);
    const std::string second = EntryText("Level2.xml");
    DamageEntry("Level2.xml", second.substr(0, second.size() * 2 / 3));
    BoxesSeen = platform.MessageBoxes().size();
    Click("WBetweenLevel_BPlayGame");
    Frames(3);
    ExpectOneNewBox({"Level 2 cannot be started", "Level2.xml", "cut short"});
    ExpectTitleScreen();

    // A sound save of a level whose file is damaged: the save is not to blame.
    DamageEntry("Level2.xml", second);
    BetweenLevelsAfter(1);
    Click("WBetweenLevel_BPlayGame");
    Frames(2);
    Click("WType_BOK");
    fs::create_directories(dir / "saves");
    E().Rules->SaveGame(E().SaveFilePath("Sound"));
    ToTitle();
    DamageEntry("Level2.xml", Noise(800, 11));
    BoxesSeen = platform.MessageBoxes().size();
    LoadFromTitle("Sound");
    ExpectOneNewBox({"The saved game \"Sound\" cannot be loaded", "its level file Level2.xml", "Reinstalling"});
    ExpectTitleScreen();
}

// Bytes changed inside a helper file of the working copy on disk: the new
// game with that helper reads it, finds it against the digest the install
// stored, names the entry and the file in the log and makes the copy again
// at once; the helper plays, and no box says "Error in DrawHelper procedure!".
TEST_F(DamagedFiles, AHelperFileChangedInTheWorkingCopyIsFoundAndTheCopyIsMadeAgain)
{
    UseInstalledCopy();
    const fs::path copyPath = dir / "temp" / "game.zxc";
    auto bytes = [&] {
        std::ifstream in(copyPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string whole = bytes();
    std::string damaged = whole;
    {
        TFileFolder copy = TFileFolder::Create(copyPath.string());
        const int index = copy.IndexOf("hp_3.xml");
        ASSERT_GE(index, 0);
        // Four bytes in the middle of the file become zeros.
        for (size_t i = 0; i < 4; ++i)
            damaged[copy.DataStart() + copy.Dir(index).Offset + copy.Dir(index).Size / 2 + i] = '\0';
    }
    std::ofstream(copyPath, std::ios::binary | std::ios::trunc) << damaged;

    E().FormCreate();
    E().FormActivate();
    ASSERT_TRUE(E().GameStarted);
    E().AppActivate();
    Dispatch();
    Frames(2);
    ASSERT_TRUE(bytes() == damaged) << "the helper file was read at start-up";
    BoxesSeen = platform.MessageBoxes().size();
    Click("WTitle_BNewGame");
    Click("WStartGame_RBGoblin");
    Click("WStartGame_BPlay");
    Frames(3);
    ExpectNoNewBox();
    ExpectGameScreen();
    EXPECT_EQ(E().Game().Helper, 3);
    EXPECT_THAT(LogTexts(), ::testing::Contains(HasSubstr("The file " + copyPath.string() +
                                                          " is damaged: its part hp_3.xml")));
    EXPECT_TRUE(bytes() == whole) << "the copy was not made again";
    EXPECT_THAT(LogTexts(), ::testing::Not(::testing::Contains(HasSubstr("Helper file hp_3.xml"))));
    EXPECT_THAT(LogTexts(), ::testing::Not(::testing::Contains(HasSubstr("Error in DrawHelper procedure!"))));
}

TEST_F(DamagedFiles, ADamagedDemoIsToldAndTheTitleStays)
{
    // Level 1, a mouse move at once and one a long while later.
    const std::string demo =
        "1\r\n<MouseMove x=\"1\" y=\"2\" time=\"0\" />\r\n<MouseMove x=\"3\" y=\"4\" time=\"100000\" />\r\n";
    StartGame();
    Dispatch();
    Frames(2);
    const std::vector<TDamagedFile> files = {
        {"level 999", "999\r\n<MouseMove x=\"1\" y=\"2\" time=\"0\" />\r\n", "level 999"},
        {"level -5", "-5\r\n<MouseMove x=\"1\" y=\"2\" time=\"0\" />\r\n", "level -5"},
        {"no level", "one\r\n<MouseMove x=\"1\" y=\"2\" time=\"0\" />\r\n", "the file is damaged"},
        {"empty", "", "the file is empty"},
        {"cut short", "1\r\n<MouseMove x=\"1\" y=\"2\" time=\"0\" />\r\n<MouseLDown x=\"1\" y", "cut short"},
    };
    BoxesSeen = platform.MessageBoxes().size();
    for (const TDamagedFile& file : files) {
        SCOPED_TRACE(file.Name);
        // The program folder's own demo: reinstalling mends it.
        WriteFile("Demo.dat", file.Bytes);
        Click("WTitle_BDemo");
        Frames(2);
        ExpectOneNewBox({"The demo cannot be played", file.Words, "Reinstalling the game mends it."});
        ExpectTitleScreen();
        EXPECT_FALSE(E().Rules->DemoPlaying);
    }

    // The demo's level file damaged: told as the level, and no demo plays.
    WriteFile("Demo.dat", demo);
    const std::string level = EntryText("Level1.xml");
    DamageEntry("Level1.xml", level.substr(0, level.size() / 2));
    Click("WTitle_BDemo");
    Frames(2);
    ExpectOneNewBox({"Level 1 cannot be started", "Level1.xml", "cut short"});
    ExpectTitleScreen();
    EXPECT_FALSE(E().Rules->DemoPlaying);
    EXPECT_FALSE(W<TQorLabel>("WGame_HDemo").Visible);

    // Sound again, it plays.
    DamageEntry("Level1.xml", level);
    Click("WTitle_BDemo");
    ExpectNoNewBox();
    EXPECT_TRUE(E().Rules->DemoPlaying);
    ExpectGameScreen();
}

TEST_F(DamagedFiles, ALanguageFileThatDoesNotLoadLeavesTheLanguageInPlaceAndSaysSo)
{
    UseSampleLanguages();
    const std::string german = ReadFile("lng/deu_2.lng");
    ASSERT_THAT(german, HasSubstr("Beenden"));
    const std::string cut = german.substr(0, german.size() / 2);
    WriteFile("lng/deu_2.lng", cut);
    TUserSettings(settingsPath).WriteString("Software\\Kestrune\\Vellomir2", "LangStr", "deu");

    // At the start: the interface's own English, and a box that says why.
    StartGame();
    Dispatch();
    Frames(2);
    ExpectOneNewBox({"The language file lng/deu_2.lng cannot be used", "cut short", "The game keeps English."});
    EXPECT_EQ(Caption("WTitle_BQuit"), "Quit");

    // Whole again, German shows when chosen.
    WriteFile("lng/deu_2.lng", german);
    ChooseLanguage("DEU");
    ExpectNoNewBox();
    EXPECT_EQ(Caption("WTitle_BQuit"), "Beenden");

    // Cut again: chosen from English, German is refused and English stays,
    // the window closed by the one OK.
    ChooseLanguage("ENU");
    EXPECT_EQ(Caption("WTitle_BQuit"), "Quit");
    WriteFile("lng/deu_2.lng", cut);
    ChooseLanguage("DEU");
    ExpectOneNewBox({"lng/deu_2.lng", "cut short", "The game keeps English."});
    EXPECT_EQ(Caption("WTitle_BQuit"), "Quit");
    EXPECT_EQ(Caption("WTitle_BNewGame"), "New game");
    EXPECT_EQ(ShownWindows(), std::vector<std::string>{"WTitle"});
    EXPECT_TRUE(W<TQorRadioButton>("WLanguage_RBENU").Checked);
}

TEST_F(DamagedFiles, ALanguageChoiceThatCannotBeStoredIsToldAfterOneOk)
{
    UseSampleLanguages();
    StartGame();
    Dispatch();
    Frames(2);
    BoxesSeen = platform.MessageBoxes().size();
    FullDiskFor(settingsPath);
    ChooseLanguage("DEU");
    EXPECT_EQ(Caption("WTitle_BQuit"), "Beenden") << "shown for this run";
    EXPECT_EQ(ShownWindows(), std::vector<std::string>{"WTitle"});
    ExpectOneNewBox({"language", settingsPath, "No space left on device"});
}

TEST_F(DamagedFiles, TheHighScoreTableIsReadSortedWithNamesAPlayerCouldType)
{
    const std::string longName(200 << 10, 'W');
    std::string text;
    for (const auto& [name, score] : std::vector<std::pair<std::string, int>>{
             {"Anna", 50}, {"Minus", -7}, {longName, 30}, {"Bo", 90}, {"Cy", 50}})
        text += ScrambleText("<High name=\"" + name + "\" score=\"" + std::to_string(score) + "\" />") + "\r\n";
    WriteFile("HighScores.dat", text);
    StartGame();
    Dispatch();
    Frames(2);
    std::vector<int32_t> scores;
    for (const THighScore& entry : E().HighScores)
        scores.push_back(entry.Score);
    EXPECT_EQ(scores, (std::vector<int32_t>{90, 50, 50, 30, -7}));
    EXPECT_EQ(E().HighScores[1].Name, "Anna") << "equal scores keep the file's order";
    EXPECT_EQ(E().HighScores[2].Name, "Cy");

    // The long name as far as the name box takes it, and it fits its column.
    const auto& edit = W<TQorEdit>("WGameComplete_EName");
    const std::string& cut = E().HighScores[3].Name;
    EXPECT_GT(cut.size(), 0u);
    EXPECT_LE(cut.size(), size_t(edit.MaxLength));
    ASSERT_NE(edit.Font, nullptr);
    EXPECT_LE(edit.Font->TextWidth(Utf8ToWide(cut)), edit.MaxWidth - edit.TextShiftLeft);
    Click("WTitle_BHighScores");
    const auto& grid = W<TQorGrid>("WHighScores_GHighScores");
    ASSERT_GE(grid.Cells.size(), 12u);
    EXPECT_EQ(WideToUtf8(grid.Cells[10].Text), cut);
}

// A score the full disk cannot take is told, kept in the table, and written
// once the disk has room again; the file is never torn meanwhile.
TEST_F(DamagedFiles, AScoreThatCannotBeWrittenIsToldAndKeptUntilItCan)
{
    std::string text;
    for (const auto& [name, score] : std::vector<std::pair<std::string, int>>{{"Anna", 900}, {"Bo", 100}})
        text += ScrambleText("<High name=\"" + name + "\" score=\"" + std::to_string(score) + "\" />") + "\r\n";
    WriteFile("HighScores.dat", text);
    StartGame();
    Dispatch();
    Frames(2);
    const THighScores before = E().HighScores;
    ASSERT_EQ(before.size(), 2u);
    BoxesSeen = platform.MessageBoxes().size();

    const std::string file = E().WriteFile("HighScores.dat");
    FullDiskFor(file);
    E().Game().TotalScore = 500;
    UI().HideModalList();
    UI().ShowModal("WGameComplete");
    UI().SetProperty("WGameComplete_EName", "Caption", "Zed");
    Click("WGameComplete_BOk");
    ExpectOneNewBox({"high scores could not be saved", file, "No space left on device", "500", "is kept"});
    const THighScores kept = {before[0], {"Zed", 500}, before[1]};
    EXPECT_EQ(E().HighScores, kept);
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WTitle", "WHighScores"}));
    bool shown = false;
    for (const TCell& cell : W<TQorGrid>("WHighScores_GHighScores").Cells)
        shown = shown || WideToUtf8(cell.Text) == "Zed";
    EXPECT_TRUE(shown);
    Frames(10);
    EXPECT_EQ(ReadFile("HighScores.dat"), text);

    // Room on the disk again: the kept score goes into the file.
    fs::remove(file + ".tmp");
    Frames(400);
    EXPECT_FALSE(E().HighScoresUnwritten) << E().FrameTime << " " << E().HighScoresRetryTime;
    THighScores written;
    E().LoadHighScores(file, written);
    EXPECT_EQ(written, kept);
    EXPECT_EQ(platform.MessageBoxes().size(), BoxesSeen);
}

} // namespace
