// Faults found by playing the game, each shown through the real program as
// the player meets it.
#include "tests/MissingTool.h"
#include "PlaythroughSupport.h"

#include "foundation/CUnit.h"
#include "foundation/FileFolder.h"
#include "foundation/Files.h"
#include "interface/QorInterfaceEngine.h"
#include "rules/ScreenAreas.h"
#include "shell/GameRulesHost.h"

#include <array>
#include <iterator>
#include <ostream>

namespace fs = std::filesystem;

namespace {

class PlaythroughFault : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TPlayHarness::SampleArchiveBuilt())
            QOR_SKIP_MISSING("the sample archive is not built");
    }

    static void EnterLevel(TPlayHarness& h, TScriptedPlayer& player, int level, int helper = 1)
    {
        WriteStartSave(h, "Start", helper, level);
        h.Start();
        player.LoadGame("Start");
        player.ChooseSkillAndPlay();
    }

    // Takes the entries whose names begin with prefix out of the program
    // folder's archive (before the first start installs it); returns how
    // many went.
    static int RemoveFromArchive(const TPlayHarness& h, const std::string& prefix)
    {
        const std::string path = h.FolderFile("game.zxc");
        int removed = 0;
        {
            TFileFolder old = TFileFolder::Create(path);
            old.LoadAll();
            TFileFolder folder = TFileFolder::CreateNew(path + ".new");
            for (int i = 0; i < old.Count(); ++i) {
                if (old.Dir(i).Name.rfind(prefix, 0) == 0)
                    ++removed;
                else
                    folder.AddFile(old.Dir(i).Name, old.Dir(i).Kind, old.Files(i).Stream);
            }
            folder.Save();
        }
        std::filesystem::rename(path + ".new", path);
        return removed;
    }

    // Between levels: the save window, a name typed into its box, Save (and
    // Replace when a save of that name exists).
    static void SaveAs(TPlayHarness& h, const std::string& name)
    {
        h.Press("WBetweenLevel_BSaveGame");
        if (!h.ClickWidget("WSaveGame_ESaveFile"))
            h.Fail("no file name box in the save window");
        for (int i = 0; i < 40; ++i)
            h.Key(VK_BACK);
        h.Type(name);
        h.Frame();
        h.Press("WSaveGame_BSave");
        if (h.TopWindow() == "WReplace")
            h.Press("WReplace_BOk");
    }

    // Between levels -> the title.
    static void ToTitle(TPlayHarness& h)
    {
        h.Press("WBetweenLevel_BMainMenu");
        h.Press("WExitToMainMenu_BOk");
    }

    // The "Next: level N" labels the between-level screen shows.
    static std::vector<std::string> NextLevelLabelsShown(TPlayHarness& h)
    {
        std::vector<std::string> shown;
        for (int n = 1; n <= 20; ++n)
            if (h.WidgetShown("WBetweenLevel_TFLevel" + std::to_string(n)))
                shown.push_back("WBetweenLevel_TFLevel" + std::to_string(n));
        return shown;
    }

    // A saved game's text, deciphered.
    static std::string SaveText(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        if (!IsPlainText(text))
            CryptBytes(reinterpret_cast<uint8_t*>(text.data()), text.size(), DataFileKey);
        return text;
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

// Picking up the hammer whose pointer effect file is missing from the archive
// goes on without that effect: the file is named in the log as a fault, no
// error box shows. (The sample layout puts both icons under the game window's
// buttons, so the press alone is made: its release would open the button's
// window.)
TEST_F(PlaythroughFault, AMissingToolEffectFileIsOnlyLogged)
{
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    ASSERT_EQ(RemoveFromArchive(h, "efHp_1_attack"), 4);
    h.ExpectedFaults = {"Can not find pointer effect efHp_1_attack"};
    EnterLevel(h, player, 2);
    ASSERT_TRUE(h.FaultLines().empty()) << h.FaultLines().front();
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
    const std::string file = "efHp_1_attack" + std::to_string(game.SkillLevels[skAttack]) + ".xml";
    EXPECT_EQ(h.FaultLines(),
              std::vector<std::string>{"Vellomir2.log: Can not find pointer effect " + file + " in file folder"});
}

// The game between levels as the player sees and saves it.
struct TBetweenLevels {
    std::array<int32_t, 8> Skills{};
    int32_t Offered = 0, Helper = 0, Level = 0, Score = 0;
    int32_t Attack = 0, MaxAttack = 0, Magic = 0, MaxMagic = 0;
    std::string Description;

    static TBetweenLevels Of(TPlayHarness& h)
    {
        const TGame& g = h.R().Game;
        TBetweenLevels s;
        for (int i = skLuck; i <= skDefence; ++i)
            s.Skills[static_cast<size_t>(i)] = g.SkillLevels[i];
        s.Offered = g.OfferedSkill;
        s.Helper = g.Helper;
        s.Level = g.CurLevel;
        s.Score = g.TotalScore;
        s.Attack = g.AttackCount;
        s.MaxAttack = g.MaxAttack;
        s.Magic = g.MagicCount;
        s.MaxMagic = g.MaxMagic;
        s.Description = h.E().GetWidgetProperty("WBetweenLevel_LSkillDescription", "Caption");
        return s;
    }
    bool operator==(const TBetweenLevels&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TBetweenLevels& s)
{
    out << "skills";
    for (int i = skLuck; i <= skDefence; ++i)
        out << ' ' << s.Skills[static_cast<size_t>(i)];
    return out << ", offered " << s.Offered << ", helper " << s.Helper << ", level " << s.Level << ", score "
               << s.Score << ", hammer " << s.Attack << "/" << s.MaxAttack << ", wand " << s.Magic << "/"
               << s.MaxMagic << ", \"" << s.Description << "\"";
}

// A game saved between levels loads to exactly what was saved whatever came
// before the load (a fresh start of the program, the between-level screen,
// a level in play): a load hands out no second skill point. Saving it again
// gives the same file. The game before the save has played a level, moved the
// offered point and changed the helper. After the level the screen names only
// the next level.
TEST_F(PlaythroughFault, AGameSavedBetweenLevelsLoadsAsItWasSaved)
{
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    EnterLevel(h, player, 1);
    ASSERT_TRUE(player.PlayLevel()) << h.Failure();
    h.Press("WLevelComplete_BOk");
    ASSERT_EQ(h.TopWindow(), "WBetweenLevel");
    EXPECT_EQ(NextLevelLabelsShown(h), std::vector<std::string>{"WBetweenLevel_TFLevel2"});

    TGame& game = h.R().Game;
    const int offered = game.OfferedSkill;
    const int other = offered == skSpeed ? skEconomy : skSpeed;
    h.Press("WBetweenLevel_RB" + TQorGameRules::SkillName(other));
    ASSERT_EQ(game.OfferedSkill, other);
    h.Press("WBetweenLevel_BChangeHelper");
    SaveAs(h, "Mine");
    const fs::path mine = h.Folder() / "saves" / "Mine.sav";
    ASSERT_TRUE(fs::exists(mine));
    const std::string savedFile = SaveText(mine);
    const TBetweenLevels saved = TBetweenLevels::Of(h);

    const std::vector<std::pair<std::string, std::function<void()>>> before = {
        {"a fresh start", [&] { h.Restart(); }},
        {"the between-level screen", [&] { ToTitle(h); }},
        {"a level in play",
         [&] {
             h.Press("WBetweenLevel_BPlayGame");
             h.Press("WType_BOK");
             h.Press("WGame_BMenu");
             h.Press("WGameMenu_BExitToMainMenu");
             h.Press("WExitToMainMenu_BOk");
         }},
    };
    for (const auto& [what, leave] : before) {
        leave();
        ASSERT_EQ(h.TopWindow(), "WTitle") << what;
        player.LoadGame("Mine");
        ASSERT_EQ(h.TopWindow(), "WBetweenLevel") << what;
        EXPECT_EQ(TBetweenLevels::Of(h), saved) << "loaded after " << what;
        const std::string again = "Again" + std::to_string(h.FrameNumber());
        SaveAs(h, again);
        EXPECT_EQ(SaveText(h.Folder() / "saves" / (again + ".sav")), savedFile) << "saved again after " << what;
    }
    EXPECT_FALSE(h.Failed()) << h.Failure();
}

// Two between-level screens in one run: the second names only its own next
// level, the first one's label is gone.
TEST_F(PlaythroughFault, TheBetweenLevelScreenNamesOnlyTheNextLevel)
{
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    WriteStartSave(h, "Two", 1, 2);
    WriteStartSave(h, "Three", 1, 3);
    h.Start();
    player.LoadGame("Two");
    EXPECT_EQ(NextLevelLabelsShown(h), std::vector<std::string>{"WBetweenLevel_TFLevel2"});
    ToTitle(h);
    player.LoadGame("Three");
    EXPECT_EQ(NextLevelLabelsShown(h), std::vector<std::string>{"WBetweenLevel_TFLevel3"});
    EXPECT_FALSE(h.Failed()) << h.Failure();
}

// The skill screen: a skill's big button takes the offered point as its round
// button does, and the description, values and captions follow the point. A
// skill at the top cannot take it.
TEST_F(PlaythroughFault, TheSkillScreenFollowsTheOfferedPoint)
{
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    // After level 19 five skills are at the top; Attack or Defence is offered.
    WriteStartSave(h, "Late", 1, 20);
    h.Start();
    player.LoadGame("Late");
    ASSERT_EQ(h.TopWindow(), "WBetweenLevel");
    TGame& game = h.R().Game;
    const int first = game.OfferedSkill;
    ASSERT_TRUE(first == skAttack || first == skDefence) << first;
    const int second = first == skAttack ? skDefence : skAttack;
    const auto name = [](int skill) { return TQorGameRules::SkillName(skill); };
    const auto expectShows = [&](int skill, const std::string& how) {
        EXPECT_EQ(game.OfferedSkill, skill) << how;
        EXPECT_EQ(game.SkillLevels[skill], 4) << how;
        EXPECT_EQ(game.SkillLevels[skill == skAttack ? skDefence : skAttack], 3) << how;
        EXPECT_EQ(h.E().GetWidgetProperty("WBetweenLevel_LSkillDescription", "Caption"),
                  h.E().GetWidgetProperty("WResource_LHintSkill" + name(skill), "Caption"))
            << how;
        EXPECT_EQ(h.E().GetWidgetProperty("WBetweenLevel_L" + name(skill), "Caption"),
                  h.E().GetWidgetProperty("WResource_L" + name(skill), "Caption") + " (4)")
            << how;
        EXPECT_TRUE(SameTextAscii(h.E().GetWidgetProperty("WBetweenLevel_RB" + name(skill), "Checked"), "true"))
            << how;
    };
    expectShows(first, "offered");

    ASSERT_TRUE(h.ClickWidget("WBetweenLevel_L" + name(second)));
    h.Frame();
    expectShows(second, "the big button of another skill");

    ASSERT_TRUE(h.ClickWidget("WBetweenLevel_L" + name(skLuck)));
    h.Frame();
    expectShows(second, "the big button of a skill at the top");

    ASSERT_TRUE(h.ClickWidget("WBetweenLevel_RB" + name(first)));
    h.Frame();
    expectShows(first, "the round button");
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

// A demo that picks up the wand and the hammer and puts each back on its icon:
// the icon leaves the side panel and comes back on the screen in the frames
// the clicks play in. A demo's clicks play after the frame's timers have run,
// where the player's own clicks come before them.
TEST_F(PlaythroughFault, ADemosToolClicksReachTheScreen) {
  TPlayHarness h(TestName());
  h.Start();
  const TGame &game = h.R().Game;
  const std::string start = "1\r\n<LevelState combinations=\"0,2,1\" "
                            "current=\"0\" attack=\"10\" magic=\"10\"/>\r\n";
  // A demo of a moment lays the game screen out; the title comes back.
  std::ofstream(h.Folder() / "Demo.dat", std::ios::binary)
      << start << "<MouseMove x=\"300\" y=\"250\" time=\"100\" />\r\n";
  h.Press("WTitle_BDemo");
  Frames(h, 30);
  ASSERT_EQ(h.TopWindow(), "WTitle") << h.Failure();
  const TRect wand = game.MagicIconRect;
  const TRect hammer = game.AttackIconRect;
  ASSERT_LT(wand.Left, wand.Right) << "no wand icon laid out";
  ASSERT_LT(hammer.Left, hammer.Right) << "no hammer icon laid out";
  std::string demo = start;
  int32_t time = 500;
  auto line = [&](const std::string &tag, int32_t x, int32_t y) {
    demo += "<" + tag + " x=\"" + std::to_string(x) + "\" y=\"" +
            std::to_string(y) + "\" time=\"" + std::to_string(time) +
            "\" />\r\n";
    time += 170;
  };
  for (const TRect &icon : {wand, hammer}) {
    const int32_t x = (icon.Left + icon.Right) / 2;
    const int32_t y = (icon.Top + icon.Bottom) / 2;
    for (int put = 0; put < 2; ++put) {
      line("MouseMove", 300, 250);
      line("MouseMove", x, y);
      line("MouseLDown", x, y);
      line("MouseLUp", x, y);
    }
  }
  line("MouseMove", 300, 250);
  std::ofstream(h.Folder() / "Demo.dat", std::ios::binary) << demo;
  h.Press("WTitle_BDemo");
  ASSERT_TRUE(h.R().DemoPlaying) << "top window " << h.TopWindow();
  std::vector<uint8_t> tools;
  for (int frame = 0; frame < 2000 && h.R().DemoPlaying && !h.Failed();
       ++frame) {
    h.Frame();
    if (tools.empty() || tools.back() != game.CursorTool)
      tools.push_back(game.CursorTool);
  }
  EXPECT_FALSE(h.Failed()) << h.Failure();
  EXPECT_EQ(tools, (std::vector<uint8_t>{ctNormal, ctMagicWand, ctNormal,
                                         ctHammer, ctNormal}));
}
