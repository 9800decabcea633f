/*
 * Saves games to a temporary folder, loads them back and checks both the fields that return and
 * the files that are refused. The fixture builds a game between levels or one in progress,
 * SaveGame writes it, and LoadGame reads it, often into a second rules object that stands for the
 * restarted program. Where a file is refused, a text dump of the game is taken before and after
 * the load and must be equal. Bad files are made by deciphering a good save, editing its text and
 * writing it back, so those tests depend on the exact values that the fixture puts into the game.
 */
#include "SampleBoard.h"

#include "tools/DataGen.h"
#include "tools/HelperData.h"

#include "foundation/CUnit.h"
#include "foundation/FileRefusal.h"
#include "foundation/Files.h"
#include "foundation/QorException.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The fields a load may change, as one text, to see that a refused file
// changed none of them.
std::string StateText(const TQorGameRules& r)
{
    // Bars divide the text into scalars, skill levels, one section for each list, and the pieces.
    // The first bar matters: one test compares only from there on, since the scalars hold the
    // clock and scroll values that a load derives afresh. A field left out here, such as Phase or
    // OpenEnds, can change without these comparisons noticing.
    std::ostringstream out;
    const TGame& g = r.Game;
    const TLevel& l = r.Level;
    out << g.TotalScore << ' ' << g.PrevScore << ' ' << l.LevelScore << ' ' << l.LevelPrevScore << ' ' << g.Mode
        << ' ' << g.CurLevel << ' ' << l.LevComplete << ' ' << g.MagicCount << ' ' << g.AttackCount << ' '
        << g.PrevMagicCount << ' ' << g.PrevAttackCount << ' ' << g.SkillChoosed << ' ' << g.Helper << ' '
        << l.CurrentCombination << ' ' << r.GamePaused << ' ' << g.MagicRechargeTime << ' ' << g.HoveredSkill
        << ' ' << l.FishkaInOtb << ' ' << r.FishkaUnderCursor << ' ' << l.CurrentY << ' ' << r.ScrollTarget << " |";
    // Slot 0 is passed over because the save file has elements for slots 1 to 7 only.
    for (int s = 1; s <= 7; ++s)
        out << ' ' << int(g.SkillLevels[s]) << '/' << int(g.PrevSkillLevels[s]);
    for (const TIntegers* list : {&l.FishCombinationInd, &l.FragsBusy, &l.FishNum, &l.Links, &l.FishArrInd,
                                  &l.GhostFragsBusy, &l.GhostFishTypes, &r.Steck}) {
        out << " |";
        for (int32_t v : *list)
            out << ' ' << v;
    }
    for (const TFishka& p : r.Fishkas)
        out << " {" << int(p.FishType) << ' ' << p.x << ' ' << p.y << ' ' << p.FishState << ' ' << p.FishLink << ' '
            << p.Hiden << p.BonusFishka << p.Fired << p.Unhammer << ' ' << p.LevelStartLink << '}';
    return out.str();
}

// Owns a folder on disk for each test and the two sample games. Tests run against the inherited
// host and rules, and call Restarted for a second, independent pair that shares only the folders.
class TRulesSavesTest : public TSampleBoardTest {
public:
    void SetUp() override
    {
        // The base must run first, since the lines below use the host, the rules and the sample
        // board folder. The helper data has to be there before a load, because loading applies the
        // helper's file.
        TSampleBoardTest::SetUp();
        GenerateHelperData(TDataOutput(SampleBoardFolder()));
        // The process number keeps test programs that run at the same time out of each other's
        // folders. The saves subfolder is made here because SaveGame does not make a missing
        // folder; it throws.
        folder = (fs::temp_directory_path() / ("qor_saves_" + std::to_string(getpid()))).string();
        fs::create_directories(fs::path(folder) / "saves");
        host.Folder = folder + "/";
        // Restarted sets its clock to 90000, so a timer computed on loading cannot be mistaken for
        // one left over from this host.
        host.Now = 50000;
        Configure(*rules);
    }
    void TearDown() override
    {
        // With an error code passed in, remove_all reports a failure there instead of throwing, so
        // a failed cleanup does not fail the test.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Gives both rules objects the same helper and skills. Fields that a file leaves out or never
    // holds, such as skill slot 0, then agree on both sides when whole arrays are compared.
    static void Configure(TQorGameRules& r)
    {
        r.Game.Helper = 2;
        r.Game.SkillLevels.fill(1);
        r.Game.PrevSkillLevels.fill(1);
    }

    // The game folder's path of a save name in the game's own form.
    std::string SavePath(const std::string& name) const { return folder + "\\saves\\" + name + ".sav"; }

    // A rules object of its own over a host of its own, as after a restart.
    struct TOther {
        // Declared before the rules so that it is destroyed after them; they are constructed over
        // this host. The struct lives on the heap, so the host's address stays the same when the
        // owning pointer is moved.
        TFakeGameHost host;
        std::unique_ptr<TQorGameRules> rules;
    };
    std::unique_ptr<TOther> Restarted()
    {
        auto other = std::make_unique<TOther>();
        other->host.ResourceFolder = SampleBoardFolder();
        // Sharing the save folder is what lets this object open the files written by the first
        // one.
        other->host.Folder = host.Folder;
        other->host.Now = 90000;
        other->rules = std::make_unique<TQorGameRules>(other->host);
        EXPECT_TRUE(other->rules->LoadBoardGeometry("Squares"));
        Configure(*other->rules);
        return other;
    }

    // A game between levels with every saved field away from its default.
    void BetweenLevelsGame()
    {
        TGame& g = rules->Game;
        // In this state SaveGame first copies the current values to their level-start fields:
        // PrevScore becomes 4321 and SkillChoosed takes the 5 from OfferedSkill. In ssPlaying
        // those fields are saved as they stand.
        g.ScreenState = ssBetweenLevels;
        g.TotalScore = 4321;
        rules->Level.LevelScore = 321;
        g.Mode = 1;
        g.CurLevel = 6;
        g.MagicCount = 7;
        g.AttackCount = 13;
        g.OfferedSkill = 5;
        // Slot 0 is not written to the file. It is 1 here because Configure fills the other object
        // with 1, and the tests compare the entire arrays.
        g.SkillLevels = {1, 2, 3, 1, 4, 2, 1, 3};
        rules->Level.LevComplete = true;
        rules->Level.FishCombinationInd = {2, 0, 1};
        rules->Level.CurrentCombination = 2;
    }

    // A level in progress: pieces on the board, a ghost and a blocked frag,
    // the belt with a quest and a bonus piece, a held piece and one in the
    // drop section.
    void GameInProgress()
    {
        // The order of the calls below fixes the piece numbers: the belt pieces are 3, 4 and 5,
        // the held piece is 6 and the one in the drop section is 7. The bad-file cases search for
        // these numbers in the saved text, so adding or moving a piece here means changing them
        // too.
        rules->Game.ScreenState = ssPlaying;
        rules->Game.TotalScore = 77;
        rules->Game.CurLevel = 3;
        Block(Frag(2, 2));
        Place("13", Frag(3, 3));
        Place("Domino1", Frag(4, 3));
        Ghost("24", Frag(6, 5));
        const int quest = NewPiece("2", Frag(0, 0), fsBelt);
        rules->Fishkas[quest].Hiden = true;
        const int bonus = NewPiece("Corner1", Frag(0, 0), fsBelt);
        rules->Fishkas[bonus].BonusFishka = true;
        const int burnt = NewPiece("1", Frag(0, 0), fsBelt);
        rules->Fishkas[burnt].Fired = true;
        // The belt order differs from the order of creation, giving 4 3 5, so a load that sorted
        // the belt or rebuilt it from the pieces would be caught.
        rules->Steck = {bonus, quest, burnt};
        Hold("Square1", Frag(8, 8));
        rules->Level.FishkaInOtb = NewPiece("3", Frag(9, 9), fsDropSection);
        rules->Level.FishCombinationInd = {1, 0};
    }

    std::string folder;
};

} // namespace

TEST_F(TRulesSavesTest, AGameBetweenLevelsComesBackWithoutItsLevel)
{
    BetweenLevelsGame();
    const std::string path = SavePath("Between");
    rules->SaveGame(path);
    // The level-start snapshot is taken first.
    EXPECT_EQ(rules->Game.PrevScore, 4321);
    EXPECT_EQ(rules->Game.SkillChoosed, 5);
    EXPECT_EQ(rules->Game.PrevSkillLevels, rules->Game.SkillLevels);
    // The save is written under this name first and then takes its final name, so nothing may be
    // left behind.
    EXPECT_FALSE(fs::exists(MapPath(path) + ".tmp"));

    auto other = Restarted();
    TQorGameRules& loaded = *other->rules;
    // Values that the load must deal with itself: the hovered skill has to be cleared to -1, and
    // the clock has to end up paused even though it was paused before.
    loaded.GamePaused = true;
    loaded.Game.HoveredSkill = 3;
    ASSERT_TRUE(loaded.LoadGame(path));
    const TGame& g = loaded.Game;
    EXPECT_EQ(g.TotalScore, 4321);
    EXPECT_EQ(g.PrevScore, 4321);
    EXPECT_EQ(loaded.Level.LevelScore, 321);
    EXPECT_EQ(loaded.Level.LevelPrevScore, 321);
    EXPECT_EQ(g.Mode, 1);
    EXPECT_EQ(g.CurLevel, 6);
    EXPECT_TRUE(loaded.Level.LevComplete);
    EXPECT_EQ(g.MagicCount, 7);
    EXPECT_EQ(g.AttackCount, 13);
    // The game never set the Prev counts or LevelPrevScore itself. They equal the current values
    // because the snapshot was taken before the file was written.
    EXPECT_EQ(g.PrevMagicCount, 7);
    EXPECT_EQ(g.PrevAttackCount, 13);
    EXPECT_EQ(g.SkillChoosed, 5);
    EXPECT_EQ(g.Helper, 2);
    EXPECT_EQ(g.SkillLevels, rules->Game.SkillLevels);
    EXPECT_EQ(g.PrevSkillLevels, rules->Game.SkillLevels);
    EXPECT_THAT(loaded.Level.FishCombinationInd, ElementsAre(2, 0, 1));
    EXPECT_EQ(loaded.Level.CurrentCombination, 2);

    // No level: no pieces, no board; the helper's file is applied and the
    // screen redrawn; timers start afresh.
    EXPECT_TRUE(loaded.Fishkas.empty());
    EXPECT_TRUE(loaded.Level.FragsBusy.empty());
    ASSERT_NE(loaded.HelperFile, nullptr);
    EXPECT_GT(g.SkillValues[skMagic], 0);
    EXPECT_THAT(other->host.Rects, ElementsAre(Rect(0, 0, 800, 600)));
    EXPECT_THAT(other->host.CallsStartingWith("RedrawBackground"), ElementsAre("RedrawBackground"));
    // Short effects are ended only when a level is loaded; the test of a game in progress expects
    // this call.
    EXPECT_TRUE(other->host.CallsStartingWith("EndShortEffects").empty());
    // Loading pauses the game clock afresh.
    EXPECT_TRUE(loaded.GamePaused);
    // The restarted host's clock of 90000 plus 3000. The same sum over the first host's clock
    // would give 53000.
    EXPECT_EQ(g.MagicRechargeTime, 93000);
    EXPECT_EQ(g.AttackRechargeTime, 93000);
    EXPECT_EQ(g.LuckPerkTime, 93000);
    EXPECT_EQ(g.HoveredSkill, -1);
}

TEST_F(TRulesSavesTest, TheFileIsTheDocumentEnciphered)
{
    BetweenLevelsGame();
    // Switches off the level-start snapshot, so the Prev values stay different from the current
    // ones: 4000 against 4321, and skill levels of 1 against the new ones. Swapped attributes or
    // elements would then show up in the text.
    rules->Game.ScreenState = ssPlaying;
    rules->Game.PrevScore = 4000;
    const std::string path = SavePath("Doc");
    rules->SaveGame(path);
    std::string bytes = ReadFileText(MapPath(path));
    EXPECT_FALSE(IsPlainText(bytes));
    // The same call enciphers and deciphers, and it works in place, so from here on bytes holds
    // the plain document.
    CryptBytes(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), DataFileKey);
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // that the text begins with this tag. The line must end with CR LF.
    EXPECT_EQ(bytes.rfind("<SaveGameVellomir2 Build=\"105\" TotalScore=\"4321\" PrevScore=\"4000\" LevelScore=\"321\" "
                          "LevelPrevScore=\"0\" Mode=\"1\" CurLevel=\"6\" LevComplete=\"true\">\r\n",
                          0),
              0u)
        << bytes;
    TQorParser doc;
    doc.LoadFromString(bytes);
    const TQorXMLTag& root = *doc.Tags.front();
    std::vector<std::string> names;
    for (const auto& tag : root.Tags)
        names.push_back(tag->Name);
    // FragsBusy is expected twice, so a test that wants it gone has to rename both.
    EXPECT_THAT(names, ElementsAre("FishkaInOtb", "FishkaUnderCursor", "MagicCount", "AttackCount",
                                   "PrevMagicCount", "PrevAttackCount", "SkillChoosed", "CurrentCombination",
                                   "Helper", "Fishkas", "FishCombinationInd", "FragsBusy", "FishNum", "Links",
                                   "FishArrInd", "FragsBusy", "GhostFragsBusy", "GhostFishTypes", "Steck"));
    const TQorXMLTag& helper = *root.FindTag("Helper");
    EXPECT_EQ(helper.FindAttribute("Index")->Value, "2");
    std::vector<std::string> skills;
    for (const auto& tag : helper.Tags)
        skills.push_back(tag->Name + "=" + tag->Value);
    // Each level is followed by its level-start value. Slots 1 to 7 of the array appear in order,
    // so slot 1 gives Luck=2 and slot 7 gives Defence=3.
    EXPECT_THAT(skills, ElementsAre("Luck=2", "PrevLuck=1", "Speed=3", "PrevSpeed=1", "Economy=1", "PrevEconomy=1",
                                    "Mind=4", "PrevMind=1", "Magic=2", "PrevMagic=1", "Attack=1", "PrevAttack=1",
                                    "Defence=3", "PrevDefence=1"));
    // Each number has a space before it, including the first. The edits in the bad-file tests rely
    // on that to put a number at the front of a list.
    EXPECT_THAT(bytes, HasSubstr("<FishCombinationInd> 2 0 1</FishCombinationInd>"));

    // The same document written plain loads as well.
    const std::string plain = SavePath("Plain");
    WriteFileAtomic(MapPath(plain), bytes);
    // Both objects start from the same clock and settings, so their entire state texts can be
    // compared, scalars included.
    auto a = Restarted();
    auto b = Restarted();
    ASSERT_TRUE(a->rules->LoadGame(path));
    ASSERT_TRUE(b->rules->LoadGame(plain));
    EXPECT_EQ(StateText(*a->rules), StateText(*b->rules));
    EXPECT_EQ(a->rules->Game.PrevScore, 4000);
}

TEST_F(TRulesSavesTest, AGameInProgressComesBackOverItsLevel)
{
    GameInProgress();
    const std::string path = SavePath("QuickSave");
    rules->SaveGame(path);
    const std::string before = StateText(*rules);

    auto other = Restarted();
    TQorGameRules& loaded = *other->rules;
    // What the level file made: two pieces, the second one unhammerable,
    // and one more than the save holds is dropped.
    for (int k = 0; k < 12; ++k) {
        TFishka piece;
        piece.FishType = 0;
        piece.Unhammer = k == 1;
        piece.LevelStartLink = k == 1 ? 1 : 0;
        piece.Phase = 0.25 * k;
        loaded.Fishkas.push_back(std::move(piece));
    }
    // Limits this wide leave the scroll target unclamped, so the checks below see the plain value.
    loaded.Level.ScrollMinY = -10000;
    loaded.Level.ScrollMaxY = 100000;
    ASSERT_TRUE(loaded.LoadGame(path));

    EXPECT_EQ(loaded.Fishkas.size(), rules->Fishkas.size());
    // Unhammer, LevelStartLink and Phase stay as the level made them.
    EXPECT_TRUE(loaded.Fishkas[1].Unhammer);
    EXPECT_EQ(loaded.Fishkas[1].LevelStartLink, 1);
    EXPECT_FALSE(rules->Fishkas[1].Unhammer);
    EXPECT_DOUBLE_EQ(loaded.Fishkas[3].Phase, 0.75);
    // The two fields that rightly differ from the save are set back, so the rest of the text can
    // be compared in one go.
    loaded.Fishkas[1].Unhammer = false;
    loaded.Fishkas[1].LevelStartLink = 0;
    // Everything else is as saved; the scroll is derived afresh.
    std::string after = StateText(loaded);
    // Comparing from the first bar skips the scalars, where the pause, the timers and the scroll
    // position are expected to differ. The ones that must match are checked singly below.
    EXPECT_EQ(after.substr(after.find('|')), before.substr(before.find('|')));
    EXPECT_EQ(loaded.Game.TotalScore, 77);
    EXPECT_EQ(loaded.Level.FishkaInOtb, rules->Level.FishkaInOtb);
    EXPECT_EQ(loaded.FishkaUnderCursor, rules->FishkaUnderCursor);

    // The bonus piece sparkles again.
    const int bonus = rules->Steck[0];
    EXPECT_NE(loaded.Fishkas[bonus].BonusEffect, nullptr);
    ASSERT_EQ(other->host.PieceEffects.size(), 1u);
    EXPECT_EQ(other->host.PieceEffects[0].Prototype, "efBonusFishka");
    EXPECT_THAT(other->host.PieceEffects[0].Systems, ElementsAre("SFire", "SPic"));

    // Open ends found again; the board scrolls up to 80 above the farthest.
    int farthest = -1;
    EXPECT_FALSE(loaded.Level.OpenEnds.empty());
    // Run on the game that was saved, so the expected position comes from its board and not from
    // the loaded one under test.
    rules->FindOpenEnds(farthest);
    const int32_t target = rules->Board.AnchorPoint(farthest).Y - 80;
    EXPECT_EQ(loaded.ScrollTarget, target);
    // The view starts 200 from the target, and ScrollMid lies halfway between the two.
    EXPECT_EQ(loaded.Level.CurrentY, target + 200);
    EXPECT_EQ(loaded.ScrollMid, target + 100);
    EXPECT_THAT(other->host.CallsStartingWith("EndShortEffects"),
                ElementsAre("EndShortEffects 89999..100000 below 10000 at 89999"));
    EXPECT_THAT(other->host.Rects, ElementsAre(Rect(0, 0, 800, 600)));
}

TEST_F(TRulesSavesTest, TheScrollTargetStaysWithinTheLevelsLimits)
{
    GameInProgress();
    const std::string path = SavePath("Scroll");
    rules->SaveGame(path);
    int farthest = -1;
    rules->FindOpenEnds(farthest);
    // The target before the limits are applied; the cases below are written relative to it.
    const int32_t open = rules->Board.AnchorPoint(farthest).Y - 80;

    struct TCase {
        int32_t MinY, MaxY, Target;
    };
    // The target is kept between MinY + 245 and MaxY - 240. The first case raises it to open +
    // 245. The second lowers it to open - 100 - 240 = open - 340. In the third the limits
    // contradict each other and the upper one wins, so it has to be applied last.
    for (const TCase& c : {TCase{open, open + 1000, open + 245}, TCase{-1000, open - 100, open - 340},
                           TCase{open, open - 100, open - 340}}) {
        auto other = Restarted();
        other->rules->Level.ScrollMinY = c.MinY;
        other->rules->Level.ScrollMaxY = c.MaxY;
        ASSERT_TRUE(other->rules->LoadGame(path));
        EXPECT_EQ(other->rules->ScrollTarget, c.Target) << c.MinY << " " << c.MaxY;
        // The starting position comes from the target before clamping, so it is the same in all
        // three cases.
        EXPECT_EQ(other->rules->Level.CurrentY, open + 200);
    }
}

TEST_F(TRulesSavesTest, WithoutACombinationOrderANewOneIsDrawn)
{
    ASSERT_GE(rules->Game.FishCombinations.size(), 2u);
    const std::string path = SavePath("NoOrder");
    // LevComplete="true" makes this a game between levels, so the file may go without pieces and
    // board lists.
    WriteFileAtomic(MapPath(path), "<SaveGameVellomir2 LevComplete=\"true\"><CurrentCombination>1</CurrentCombination>"
                                   "</SaveGameVellomir2>");
    // A stale order that is no valid permutation; if the load kept it, the comparison below would
    // fail.
    rules->Level.FishCombinationInd = {7, 7, 7};
    ASSERT_TRUE(rules->LoadGame(path));
    // The order is drawn at random, so it is sorted and compared with 0, 1, 2 and so on, which
    // proves that each combination appears exactly once.
    TIntegers order = rules->Level.FishCombinationInd;
    std::sort(order.begin(), order.end());
    TIntegers all(rules->Game.FishCombinations.size());
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(order, all);
    EXPECT_EQ(rules->Level.CurrentCombination, 1);
    // Missing elements leave their fields; SkillChoosed becomes 1.
    EXPECT_EQ(rules->Game.Helper, 2);
    EXPECT_EQ(rules->Game.SkillChoosed, 1);
}

TEST_F(TRulesSavesTest, AMissingFileIsNoError)
{
    BetweenLevelsGame();
    const std::string before = StateText(*rules);
    // False means that there is no such file, while a file that is there but unusable throws.
    // Callers have to handle both.
    EXPECT_FALSE(rules->LoadGame(SavePath("Nothing")));
    EXPECT_EQ(StateText(*rules), before);
}

TEST_F(TRulesSavesTest, ASaveWithBareLineFeedsIsRefusedAndTheLogSaysWhy)
{
    // The document deciphered and saved by an editor that ends lines with LF.
    GameInProgress();
    const std::string good = SavePath("Good");
    rules->SaveGame(good);
    std::string text = ReadFileText(MapPath(good));
    CryptBytes(reinterpret_cast<uint8_t*>(text.data()), text.size(), DataFileKey);
    // Removing each CR leaves the content otherwise intact, so the line ends are the only reason
    // for the refusal.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    const std::string lfSave = SavePath("LineFeeds");
    WriteFileAtomic(MapPath(lfSave), text);

    const std::string before = StateText(*rules);
    host.Log.clear();
    EXPECT_THROW(rules->LoadGame(lfSave), QorException);
    EXPECT_EQ(StateText(*rules), before);
    // Exactly one line is expected, and it names the file by the path in the game's own form, not
    // the mapped one.
    EXPECT_EQ(host.Log, std::vector<std::string>{"The file \"" + lfSave + "\" ends its lines with LF alone; a plain file must end them with CR LF"});

    // Neither the enciphered file nor one that is no XML at all gets the line.
    WriteFileAtomic(MapPath(lfSave), "not\nxml\n");
    host.Log.clear();
    EXPECT_THROW(rules->LoadGame(lfSave), QorException);
    EXPECT_TRUE(rules->LoadGame(good));
    EXPECT_TRUE(host.Log.empty()) << host.Log.front();
}

TEST_F(TRulesSavesTest, ABadFileIsRefusedAndChangesNothing)
{
    GameInProgress();
    const std::string good = SavePath("Good");
    rules->SaveGame(good);
    std::string text = ReadFileText(MapPath(good));
    CryptBytes(reinterpret_cast<uint8_t*>(text.data()), text.size(), DataFileKey);
    // The text with each (from, to) pair replaced at its first place.
    auto edited = [&](std::vector<std::pair<std::string, std::string>> edits) {
        std::string t = text;
        for (const auto& [from, to] : edits) {
            const size_t at = t.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos)
                t.replace(at, from.size(), to);
        }
        return t;
    };
    // Read again because text was deciphered in place; the case that cuts the file in half needs
    // the enciphered bytes.
    const std::string enciphered = ReadFileText(MapPath(good));

    struct TCase {
        std::string Name;
        std::string File;
        std::string Error; // empty: any error
    };
    const std::string bad = SavePath("Bad");
    // Several edits put digits in front of an old number: FishType="9 before 12 would give 912.
    // The expected error then leaves out the value. List edits add one entry to each parallel
    // list, because otherwise the length check would answer first. 2147483648 is one more than a
    // 32-bit integer holds, 40 and 8 lie beyond the eight pieces, and 5 is already on the belt.
    // The binary case passes its length, since the text would otherwise end at its zero byte.
    const std::vector<TCase> cases = {
        {"empty", "", bad + "XML file does not has tags!"},
        {"text only", "nothing here", bad + "XML file does not has tags!"},
        {"other root", "<SaveGameVellomir1 LevComplete=\"true\"/>", "Wrong Save File format!"},
        {"old version", edited({{"<PrevMagic>1</PrevMagic>", ""}}), "Too old save File Version! Please delete it!"},
        {"no belt", edited({{"<Steck>", "<Stack>"}}), "Could not find tag Steck in Saved file!"},
        {"no busy frags", edited({{"<FragsBusy>", "<FragsBusi>"}, {"<FragsBusy>", "<FragsBusi>"}}),
         "Could not find tag FragsBusy in Saved file!"},
        {"no ghost types", edited({{"<GhostFishTypes>", "<GhostFishType>"}}),
         "Could not find tag GhostFishTypes in Saved file!"},
        {"no pieces", edited({{"<Fishkas>", "<Fishkaz>"}}), "Could not find tag Fishkas in Saved file!"},
        {"bad score", edited({{"TotalScore=\"77\"", "TotalScore=\"77x\""}}), "'77x' is not a valid integer value"},
        {"huge score", edited({{"TotalScore=\"77\"", "TotalScore=\"2147483648\""}}),
         "'2147483648' is not a valid integer value"},
        {"bad list word", edited({{"<Links> 1", "<Links> one"}}), "'one' is not a valid integer value"},
        {"bad piece number", edited({{"FishLink=\"", "FishLink=\"?"}}), "is not a valid integer value"},
        {"piece outside the pieces", edited({{"<FishArrInd> -1", "<FishArrInd> 40"}}),
         "Wrong value 40 of FishArrInd in Saved file!"},
        {"lists of two lengths", edited({{"<FishNum> ", "<FishNum> 3 "}}),
         "The board lists of the Saved file differ in length!"},
        {"frag off the board", edited({{"<GhostFragsBusy> ", "<GhostFragsBusy> 99999 "}, {"<GhostFishTypes> ", "<GhostFishTypes> 1 "}}),
         "Wrong value 99999 of GhostFragsBusy in Saved file!"},
        {"busy frag off the board", edited({{"<FragsBusy> ", "<FragsBusy> -1 "}, {"<FishNum> ", "<FishNum> 1 "},
                                           {"<Links> ", "<Links> 1 "}, {"<FishArrInd> ", "<FishArrInd> -1 "}}),
         "Wrong value -1 of FragsBusy in Saved file!"},
        {"no such cell type", edited({{"<GhostFragsBusy> ", "<GhostFragsBusy> 20 "}, {"<GhostFishTypes> ", "<GhostFishTypes> 9999 "}}),
         "Wrong value 9999 of GhostFishTypes in Saved file!"},
        {"belt twice", edited({{"<Steck> ", "<Steck> 5 "}}), "Wrong value 5 of Steck in Saved file!"},
        {"belt piece missing", edited({{"<Steck> ", "<Steck> -1 "}}), "Wrong value -1 of Steck in Saved file!"},
        {"held piece missing", edited({{"<FishkaUnderCursor>6<", "<FishkaUnderCursor>8<"}}),
         "Wrong value 8 of FishkaUnderCursor in Saved file!"},
        {"drop-section piece missing", edited({{"<FishkaInOtb>7<", "<FishkaInOtb>-2<"}}),
         "Wrong value -2 of FishkaInOtb in Saved file!"},
        {"no such piece type", edited({{"FishType=\"", "FishType=\"9"}}), "of FishType in Saved file!"},
        {"piece far away", edited({{" x=\"", " x=\"-9999"}}), "of x in Saved file!"},
        {"no such state", edited({{"FishState=\"", "FishState=\"7"}}), "of FishState in Saved file!"},
        {"no such helper", edited({{"Index=\"2\"", "Index=\"4\""}}), "Wrong value 4 of Helper in Saved file!"},
        {"no such skill level", edited({{"<Mind>1</Mind>", "<Mind>5</Mind>"}}), "Wrong value 5 of Mind in Saved file!"},
        {"no such level", edited({{"CurLevel=\"3\"", "CurLevel=\"999\""}}), "names level 999, which the game does not have!"},
        {"below the tutorial", edited({{"CurLevel=\"3\"", "CurLevel=\"-5\""}}), "names level -5"},
        {"cut in half", enciphered.substr(0, enciphered.size() / 2), ""},
        {"binary", std::string("\x01\x02\xff\x00\x10", 5), ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFileAtomic(MapPath(bad), c.File);
        const std::string before = StateText(*rules);
        // Cleared for each case, because a refused file must not reach the point where the host is
        // asked to do something, such as redraw. The file has to be checked completely before the
        // game is touched.
        host.Calls.clear();
        // Only QorException counts as a refusal; another exception type escapes and fails the
        // test. A file that loads is reported without stopping, so the remaining cases still run.
        try {
            rules->LoadGame(bad);
            ADD_FAILURE() << "loaded";
        } catch (const QorException& e) {
            if (!c.Error.empty()) {
                EXPECT_THAT(e.what(), HasSubstr(c.Error));
            }
        }
        EXPECT_EQ(StateText(*rules), before);
        EXPECT_TRUE(host.Calls.empty()) << host.Calls.front();
    }
}

// A save the game could not have written is refused, and the words the
// player is told say what is wrong with it; the game stays as it was.
TEST_F(TRulesSavesTest, ASaveTheGameCannotHaveWrittenIsRefusedWithWhatIsWrong)
{
    GameInProgress();
    const std::string good = SavePath("Good");
    rules->SaveGame(good);
    std::string text = ReadFileText(MapPath(good));
    CryptBytes(reinterpret_cast<uint8_t*>(text.data()), text.size(), DataFileKey);
    auto edited = [&](std::vector<std::pair<std::string, std::string>> edits) {
        std::string t = text;
        for (const auto& [from, to] : edits) {
            const size_t at = t.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos)
                t.replace(at, from.size(), to);
        }
        // Enciphered again, unlike in the test above, because CheckSavedGame refuses a plain file
        // and would never reach the edited value.
        CryptBytes(reinterpret_cast<uint8_t*>(t.data()), t.size(), DataFileKey);
        return t;
    };
    // Returns what stands between the first opening tag of this name and its closing tag. The 2
    // skips the angle brackets: for Links the content starts 7 characters after the tag does.
    auto between = [&](const std::string& tag) {
        const size_t from = text.find("<" + tag + ">") + tag.size() + 2;
        return text.substr(from, text.find("</" + tag + ">", from) - from);
    };
    // The board's first busy cell listed once more, with a cell type, link
    // and piece in the parallel lists.
    const std::string firstBusy = between("FragsBusy").substr(0, between("FragsBusy").find(' ', 1));
    // Every board list empty, as a save of a board without pieces.
    std::vector<std::pair<std::string, std::string>> emptyBoard;
    // Including the next angle bracket in the search text makes the match cover the list's full
    // content. All four lists are emptied together, so they stay equal in length and the missing
    // pieces are what gets reported.
    for (const char* tag : {"FragsBusy", "FishNum", "Links", "FishArrInd"})
        emptyBoard.emplace_back("<" + std::string(tag) + ">" + between(tag) + "<", "<" + std::string(tag) + "><");
    std::string plain = text;
    plain.erase(std::remove(plain.begin(), plain.end(), '\r'), plain.end());
    plain += "\n";

    struct TCase {
        std::string Name;
        std::string File;
        std::string Words;
    };
    // The charge counts fit a 32-bit integer, 2147483647 being the largest, so they are read
    // without error and refused for their range alone.
    const std::vector<TCase> cases = {
        {"no piece on the board", edited(emptyBoard), "the board of its level holds no piece"},
        {"a busy cell twice",
         edited({{"<FragsBusy>", "<FragsBusy>" + firstBusy}, {"<FishNum>", "<FishNum> 1"},
                 {"<Links>", "<Links> 1"}, {"<FishArrInd>", "<FishArrInd> -1"}}),
         "its board holds cell" + firstBusy + " more than once"},
        {"a wand beyond reach", edited({{"<MagicCount>" + between("MagicCount") + "<", "<MagicCount>2147483647<"}}),
         "its magic wand holds 2147483647 charges, which no helper can hold"},
        {"a hammer below nothing", edited({{"<AttackCount>" + between("AttackCount") + "<", "<AttackCount>-100<"}}),
         "its hammer holds -100 charges, which no helper can hold"},
        {"the hammer before the level",
         edited({{"<PrevAttackCount>" + between("PrevAttackCount") + "<", "<PrevAttackCount>100<"}}),
         "its hammer holds 100 charges, which no helper can hold"},
        {"plain text", plain, "the file is not enciphered"},
    };
    const std::string bad = SavePath("Bad");
    // The save's level as the game's data holds it: a level file that lays
    // pieces (the board only needs to know that it is there).
    host.Resources["level3.xml"] = "<Level/>";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFileAtomic(MapPath(bad), c.File);
        const std::string before = StateText(*rules);
        try {
            rules->CheckSavedGame(bad);
            ADD_FAILURE() << "passed the check";
        } catch (const QorFileRefused& e) {
            EXPECT_THAT(e.Words, HasSubstr(c.Words));
            EXPECT_THAT(RefusalText("The saved game cannot be loaded", e, "", ""), Not(HasSubstr("cut short")));
        } catch (const std::exception& e) {
            ADD_FAILURE() << "refused without saying why: " << e.what();
        }
        EXPECT_EQ(StateText(*rules), before);
        // The check and the load must agree: what CheckSavedGame refuses, LoadGame refuses with
        // the same type, and neither changes the game.
        EXPECT_THROW(rules->LoadGame(bad), QorFileRefused);
        EXPECT_EQ(StateText(*rules), before);
    }
    host.Resources.erase("level3.xml");
    // The game's own save passes.
    EXPECT_TRUE(rules->CheckSavedGame(good));
    EXPECT_TRUE(rules->LoadGame(good));
}

TEST_F(TRulesSavesTest, AFailedWriteKeepsTheOldFile)
{
    BetweenLevelsGame();
    const std::string path = SavePath("Kept");
    rules->SaveGame(path);
    const std::string old = ReadFileText(MapPath(path));
    // Makes the new content differ from the saved one, so a file that was overwritten after all
    // would be noticed.
    rules->Game.TotalScore = 1;
    // The temporary file cannot be made.
    fs::create_directory(MapPath(path) + ".tmp");
    EXPECT_THROW(rules->SaveGame(path), QorException);
    EXPECT_EQ(ReadFileText(MapPath(path)), old);
    // A folder that does not exist.
    EXPECT_THROW(rules->SaveGame(folder + "\\none\\x.sav"), QorException);
    EXPECT_FALSE(fs::exists(folder + "/none"));
}

TEST_F(TRulesSavesTest, ALoadedGameNeverShowsTheGhostHint)
{
    BetweenLevelsGame();
    const std::string path = SavePath("Hint");
    rules->SaveGame(path);
    auto other = Restarted();
    // A new rules object starts with the hint pending, which shows that the load is what clears
    // it.
    EXPECT_TRUE(other->rules->GhostHintPending);
    ASSERT_TRUE(other->rules->LoadGame(path));
    EXPECT_FALSE(other->rules->GhostHintPending);
}
