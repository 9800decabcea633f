// Round trips through the real program: a quick save in the middle of a level
// loaded by a second start of the program, and a demo recorded in the debug
// mode played back from the title window's Demo button.
//
// The sample "Demo.dat" is recorded by the scripted player in one command:
//   QOR_RECORD_DEMO=1 build/tests/test_game --gtest_filter=PlaythroughRoundTrip.DemoRecordedInDebugModePlaysBackTheSame
// (at a person's pace, for ShippedDemoMs of game time),
// which writes it to data/Demo.dat, and the board, belt and level score the
// recording ended with to tests/game/SampleDemoEnd.txt; the data build copies
// the demo into the program folder beside game.zxc.
#include "tests/MissingTool.h"
#include "PlaythroughSupport.h"

#include <cstdlib>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// The board, the belt and the score as the player sees them.
struct TSnapshot {
    std::vector<std::pair<int, int>> Board; // busy frag and its cell type, sorted
    std::vector<int> Belt;                  // the belt's piece types, left to right
    int32_t Score = 0;
    int32_t LevelScore = 0;

    static TSnapshot Of(TQorGameRules& r)
    {
        TSnapshot s;
        for (size_t i = 0; i < r.Level.FragsBusy.size(); ++i)
            s.Board.emplace_back(r.Level.FragsBusy[i], r.Level.FishNum[i]);
        std::sort(s.Board.begin(), s.Board.end());
        for (int p : r.Steck)
            s.Belt.push_back(r.Fishkas[static_cast<size_t>(p)].FishType);
        s.Score = r.Game.TotalScore;
        s.LevelScore = r.Level.LevelScore;
        return s;
    }

    // What a demo reproduces, as lines of text: the board (frag:cell type),
    // the belt and the level score.
    std::string DemoEnd() const
    {
        std::string text = "board";
        for (const auto& [frag, type] : Board)
            text += " " + std::to_string(frag) + ":" + std::to_string(type);
        text += "\nbelt";
        for (int type : Belt)
            text += " " + std::to_string(type);
        return text + "\nlevel score " + std::to_string(LevelScore) + "\n";
    }
};

// The game time the shipped demo plays before the title comes back: long
// enough for a person who clicked Demo to watch pieces being put.
constexpr int64_t ShippedDemoMs = 32000;
constexpr uint32_t ShippedDemoPace = 1500;
constexpr uint32_t ShippedDemoSeed = 3;
constexpr int64_t WatchableDemoMs = 20000;

const fs::path SampleDemoEnd = fs::path(QOR_SOURCE_DIR) / "tests" / "game" / "SampleDemoEnd.txt";

class PlaythroughRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TPlayHarness::SampleArchiveBuilt())
            QOR_SKIP_MISSING("the sample archive is not built");
    }

    // Loads the saved game that leads into the level and starts it.
    static void EnterLevel(TPlayHarness& h, TScriptedPlayer& player, int level)
    {
        WriteStartSave(h, "Start", 1, level);
        h.Start();
        player.LoadGame("Start");
        player.ChooseSkillAndPlay();
    }
};

} // namespace

TEST_F(PlaythroughRoundTrip, AQuickSaveInTheMiddleOfALevelLoadsAndTheLevelIsFinishedFromThere)
{
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    EnterLevel(h, player, 1);
    ASSERT_FALSE(h.Failed()) << h.Failure();
    ASSERT_TRUE(player.PlayUntil([&] { return player.PiecesPut >= 2 && h.R().FishkaUnderCursor == -1; }))
        << h.Failure();
    ASSERT_FALSE(h.R().Level.LevComplete);
    h.Press("WGame_BSave");
    ASSERT_TRUE(fs::exists(h.Folder() / "saves" / "QuickSave.sav"));
    const TSnapshot saved = TSnapshot::Of(h.R());

    // A second start of the installed game, and the quick save from the title.
    h.Restart();
    player.LoadGame("QuickSave");
    ASSERT_FALSE(h.Failed()) << h.Failure();
    ASSERT_EQ(h.TopWindow(), "WGame");
    const TSnapshot loaded = TSnapshot::Of(h.R());
    EXPECT_EQ(loaded.Board, saved.Board);
    EXPECT_EQ(loaded.Belt, saved.Belt);
    EXPECT_EQ(loaded.Score, saved.Score);
    ASSERT_TRUE(player.PlayLevel()) << h.Failure();
    Report(player, "level 1 after loading its quick save");
}

TEST_F(PlaythroughRoundTrip, DemoRecordedInDebugModePlaysBackTheSame)
{
    TPlayOptions options;
    options.DebugMode = true;
    TPlayHarness h(TestName(), options);
    TScriptedPlayer player(h);
    // The player plays at a person's pace. The shipped demo is a longer part
    // of the level, for a person to watch; its pace and seed are the ones it
    // was recorded with.
    const bool shipped = std::getenv("QOR_RECORD_DEMO") != nullptr;
    player.PaceMs = TScriptedPlayer::PaceFromEnvironment(shipped ? ShippedDemoPace : 1200);
    if (shipped)
        player.Seed = TScriptedPlayer::SeedFromEnvironment(ShippedDemoSeed);
    WriteStartSave(h, "Start", 1, 1, true);
    h.Start();
    player.LoadGame("Start");
    player.ChooseSkillAndPlay();
    ASSERT_FALSE(h.Failed()) << h.Failure();
    ASSERT_EQ(h.R().Game.CurLevel, 1);
    for (int skill = skLuck; skill <= skDefence; ++skill)
        ASSERT_EQ(h.R().Game.SkillLevels[skill], 1) << "a demo plays back with every skill at 1; skill " << skill << ", offered " << h.R().Game.OfferedSkill << ", preview " << h.R().Game.PreviewSkill;

    // Ctrl+F4 starts the recording at the level's start; the player plays a
    // part of the level; Ctrl+F4 again ends it into "Demo.dat".
    h.Key(VK_F1 + 3, ssCtrl);
    ASSERT_TRUE(h.R().DemoRecording);
    ASSERT_EQ(h.TopWindow(), "WGame");
    ASSERT_TRUE(player.PlayUntil([&] {
        const bool enough = shipped ? h.R().DemoElapsed() >= ShippedDemoMs && player.PiecesPut >= 6
                                    : player.PiecesPut >= 3;
        return enough && h.R().FishkaUnderCursor == -1;
    })) << h.Failure() << " top window " << h.TopWindow() << ", " << player.PiecesPut << " pieces put in "
        << h.R().DemoElapsed() << " ms" << (player.Lost ? ", lost by " + player.LostBy : std::string());
    const TSnapshot recorded = TSnapshot::Of(h.R());
    const size_t lines = h.R().DemoLines.size();
    h.Key(VK_F1 + 3, ssCtrl);
    ASSERT_FALSE(h.R().DemoRecording);
    ASSERT_TRUE(fs::exists(h.Folder() / "Demo.dat"));
    if (std::getenv("QOR_RECORD_DEMO")) {
        const fs::path target = fs::path(QOR_SOURCE_DIR) / "data" / "Demo.dat";
        fs::copy_file(h.Folder() / "Demo.dat", target, fs::copy_options::overwrite_existing);
        std::ofstream(SampleDemoEnd, std::ios::binary) << recorded.DemoEnd();
        std::printf("[playthrough] demo of %zu lines written to %s\n", lines, target.string().c_str());
    }

    // Back to the title, and the Demo button plays it to its end.
    h.Press("WBetweenLevel_BMainMenu");
    h.Press("WExitToMainMenu_BOk");
    ASSERT_EQ(h.TopWindow(), "WTitle");
    h.Press("WTitle_BDemo");
    ASSERT_TRUE(h.R().DemoPlaying) << "top window " << h.TopWindow();
    for (int frame = 0; frame < 20000 && h.R().DemoPlaying && !h.Failed(); ++frame)
        h.Frame();
    // The end of the demo leaves the level as its last line made it.
    const TSnapshot played = TSnapshot::Of(h.R());
    ASSERT_FALSE(h.Failed()) << h.Failure();
    EXPECT_FALSE(h.R().DemoPlaying);
    EXPECT_EQ(h.TopWindow(), "WTitle");
    EXPECT_EQ(played.Board, recorded.Board);
    EXPECT_EQ(played.Belt, recorded.Belt);
    // The demo carries the combinations sought and the weapons at its start
    // and the bonus pieces' rewards, so the score comes out the same.
    EXPECT_EQ(played.LevelScore, recorded.LevelScore);
    std::printf("[playthrough] demo level score: recorded %d, played back %d\n", recorded.LevelScore,
                played.LevelScore);
}

// The demo the program folder ships, started by the title's Demo button, ends
// with the board, belt and level score its recording ended with.
TEST_F(PlaythroughRoundTrip, TheSampleDemoPlaysFromTheTitleToWhatWasRecorded)
{
    TPlayHarness h(TestName());
    ASSERT_TRUE(fs::exists(h.Folder() / "Demo.dat")) << "no Demo.dat in the program folder";
    std::ifstream in(SampleDemoEnd, std::ios::binary);
    ASSERT_TRUE(in) << SampleDemoEnd << " is missing: record the demo again";
    const std::string recorded((std::istreambuf_iterator<char>(in)), {});
    h.Start();
    h.Press("WTitle_BDemo");
    ASSERT_TRUE(h.R().DemoPlaying) << "the Demo button did not start the demo";
    EXPECT_EQ(h.TopWindow(), "WGame");
    EXPECT_EQ(h.R().Game.ScreenState, ssPlaying);
    const int level = h.R().Game.CurLevel;
    // A person who clicked Demo watches the game screen, not the title
    // coming straight back.
    const uint32_t started = h.Now();
    uint32_t watched = 0;
    int frames = 0;
    for (; frames < 40000 && h.R().DemoPlaying && !h.Failed(); ++frames) {
        h.Frame();
        if (h.TopWindow() == "WGame" && h.R().Game.ScreenState == ssPlaying)
            watched = h.Now() - started;
    }
    EXPECT_GE(watched, WatchableDemoMs) << "the game screen of the demo shows for " << watched << " ms only";
    // The end of the demo leaves the level as its last line made it.
    const TSnapshot played = TSnapshot::Of(h.R());
    ASSERT_FALSE(h.Failed()) << h.Failure();
    EXPECT_FALSE(h.R().DemoPlaying) << "the demo did not end";
    EXPECT_EQ(h.TopWindow(), "WTitle");
    EXPECT_EQ(h.R().Game.ScreenState, ssTitle);
    EXPECT_EQ(played.DemoEnd(), recorded);
    std::printf("[playthrough] sample demo of level %d: %d frames, %u ms of game screen, %zu pieces on the board\n",
                level, frames, watched, played.Board.size());
}
