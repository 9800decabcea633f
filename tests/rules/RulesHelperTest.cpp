/*
 * Tests how a helper's XML file turns into skill values, click rectangles, counters, hints and
 * drawings. A test puts the file's text into the fake host's Resources, LoadHelperFile parses it,
 * and ApplyHelperSkills reads the entries chosen by Game.SkillLevels and recomputes what depends
 * on them; the drawing, hint and label methods then work from that state, so they need an applied
 * file first. Results are read from rules and from the host, which records widget properties,
 * calls and log lines. The two HelperData tests use generated helper files instead of the small
 * ones built here.
 */
#include "SampleBoard.h"

#include "tools/ArtData.h"
#include "tools/DataGen.h"
#include "tools/HelperData.h"

#include "foundation/Files.h"
#include "foundation/QorException.h"
#include "graphics/Codecs.h"

#include <gmock/gmock.h>

#include <array>
#include <map>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// A helper file: every skill with a click rectangle of 40 x 40 at (600 + 40 x ID, 100)
// and four levels whose values come from the table (0 when not given).
struct THelperFile {
    // Goes into the root's ID attribute. ApplyHelperSkills ignores a file whose ID differs from
    // the helper it is asked for, whatever the file is called.
    int Id = 1;
    // Skill ID to the values of levels 1 to 4, with level l at index l - 1.
    std::map<int, std::array<std::string, 4>> Values;
    int BadClickSkill = 0;            // gets a click rectangle that is no number
    std::vector<int> ExtraSkillIds;  // skills with IDs outside 1..7

    // Builds the file so that each position can be worked out from the skill's ID. Skill 4, for
    // instance, is clicked at x 760 to 800 and has its picture at (40, -20) from the helper's
    // point (700, 250), which gives (740, 230).
    std::string Text() const
    {
        std::string t = "<Helper ID=\"" + std::to_string(Id) +
                        "\" Left=\"700\" Top=\"250\" Picture=\"hp.png\">\n"
                        "<BetweenLevelDrawPoint x=\"200\" y=\"300\"/>\n"
                        "<AttackCountPosition Left=\"740\" Top=\"450\"/>\n"
                        "<Skills>\n";
        std::vector<int> ids = {1, 2, 3, 4, 5, 6, 7};
        ids.insert(ids.end(), ExtraSkillIds.begin(), ExtraSkillIds.end());
        for (int id : ids) {
            const int left = 600 + 40 * id;
            t += "<Skill ID=\"" + std::to_string(id) + "\"><ClickRect Left=\"" +
                 (id == BadClickSkill ? std::string("64x") : std::to_string(left)) + "\" Top=\"100\" Right=\"" +
                 std::to_string(left + 40) + "\" Bottom=\"140\"/><Levels>";
            for (int l = 1; l <= 4; ++l) {
                const auto it = Values.find(id);
                const std::string value = it == Values.end() ? "0" : it->second[l - 1];
                t += "<Level Value=\"" + value + "\"><Picture Left=\"" + std::to_string(10 * id) +
                     "\" Top=\"-20\">s" + std::to_string(id) + "_" + std::to_string(l) +
                     ".png</Picture>"
                     "<HotSpot Left=\"3\" Top=\"4\"/>"
                     "<ColorThemes><T H=\"1\" L=\"2\" S=\"3\"/><T H=\"4\" L=\"5\" S=\"6\"/></ColorThemes></Level>";
            }
            t += "</Levels></Skill>\n";
        }
        return t + "</Skills></Helper>\n";
    }
};

class TRulesHelperTest : public TSampleBoardTest {
public:
    void SetUp() override
    {
        // The base setup comes first: the lines below write into the rules and the host it
        // prepares.
        TSampleBoardTest::SetUp();
        rules->Game.Helper = 1;
        rules->Game.SkillLevels.fill(1);
        rules->Game.CurLevel = 1;
        // The game window's corner. Widget positions are relative to it, so the tests expect 100
        // and 10 to be taken off.
        host.Widgets[{"WGame", "Left"}] = "100";
        host.Widgets[{"WGame", "Top"}] = "10";
        // Only the attack counters exist, which lets a test check that a missing magic counter is
        // left alone.
        host.ExistingWidgets = {"WGame_LAttackCount", "WBetweenLevel_LAttackCount"};
        for (int id = 1; id <= 7; ++id)
            for (int l = 1; l <= 4; ++l)
                host.PictureSizes["s" + std::to_string(id) + "_" + std::to_string(l) + ".png"] = {40, 40};
        // Pictures are drawn around their point, so half of each size enters the expected
        // coordinates: 50 and 60 for the portrait, 20 and 20 for a skill.
        host.PictureSizes["hp.png"] = {100, 120};
    }

    std::string W(const std::string& object, const std::string& property)
    {
        return host.GetWidgetProperty(object, property);
    }

    // The resource is called hp_1.xml whatever file.Id says, so a file of another helper still
    // loads and is turned away only in ApplyHelperSkills. A failed ASSERT leaves this method, not
    // the calling test.
    void Apply(const THelperFile& file)
    {
        host.Resources["hp_1.xml"] = file.Text();
        ASSERT_TRUE(rules->LoadHelperFile(1));
        rules->ApplyHelperSkills(1);
    }
};

} // namespace

TEST(HelperData, TheThreeHelpersLoadAndApply)
{
    TFakeGameHost host;
    host.ResourceFolder = SampleBoardFolder();
    // Writes the helper files into the folder the host reads from, so it must come before
    // LoadHelperFile.
    GenerateHelperData(TDataOutput(SampleBoardFolder()));
    TQorGameRules rules(host);
    // The Mind skill's values name piece types, which can be looked up only once the board
    // geometry is loaded.
    ASSERT_TRUE(rules.LoadBoardGeometry("Squares"));
    for (int helper = 1; helper <= 3; ++helper) {
        SCOPED_TRACE(helper);
        rules.Game.Helper = helper;
        // Level 4 makes Mind gather the types of all its levels, and is the reason why only level
        // 4 pictures get a size below.
        rules.Game.SkillLevels.fill(4);
        host.PictureSizes[HelperSkillPicture(helper, 6, 4)] = {40, 60};
        for (int s = 1; s <= 7; ++s)
            host.PictureSizes[HelperSkillPicture(helper, s, 4)] = {40, 60};
        ASSERT_TRUE(rules.LoadHelperFile(helper));
        rules.ApplyHelperSkills(helper);
        for (int s = 1; s <= 7; ++s) {
            EXPECT_LT(rules.SkillRects[s].Left, rules.SkillRects[s].Right) << s;
            EXPECT_GT(rules.SkillPoints[s].X, 600) << s;
        }
        EXPECT_GT(rules.Game.SkillValues[skAttack], 0);
        EXPECT_GT(rules.Game.MaxAttack, 10);
        EXPECT_EQ(rules.Game.AttackIconRect, rules.SkillRects[skAttack]);
        // Every Mind level names piece types of the sample board.
        EXPECT_EQ(rules.HelperFishTypes.size(), rules.HelperFishWeights.size());
        EXPECT_GE(rules.HelperFishTypes.size(), 4u);
        EXPECT_GE(rules.MindFishTypes[0], 16);
        EXPECT_NE(rules.AttackHotSpot, TPoint{});
        EXPECT_TRUE(host.Log.empty()) << host.Log.front();
    }
    // A missing or unreadable file keeps the one read before.
    const TQorParser* before = rules.HelperFile.get();
    // There is no helper 4, so the load fails.
    EXPECT_FALSE(rules.LoadHelperFile(4));
    // This entry takes precedence over the generated hp_3.xml; the attribute without quotes makes
    // it unreadable.
    host.Resources["hp_3.xml"] = "<Helper ID=\"3\" Left=3>";
    EXPECT_FALSE(rules.LoadHelperFile(3));
    // The very same parser object must remain, so that a failed load cannot leave the rules with
    // half a document or none.
    EXPECT_EQ(rules.HelperFile.get(), before);
    EXPECT_EQ(host.Log.size(), 2u);
}

TEST_F(TRulesHelperTest, DerivedValuesFollowTheSkillValues)
{
    struct TCase {
        int Skill;
        std::string Value;
        int Mode;
        int CurLevel;
        int MaxAttack, MaxMagic, BeltGap, JamGrace, DropCooldown;
        double FishkaWithBonus;
    };
    // Attack and Magic add a tenth of their value, rounded, to 10; halves go to the even number,
    // so 25 gives 2.5, 2 and 12, while 35 gives 3.5, 4 and 14. Defence 50 halves the gap of 10 and
    // adds half to 3000. Speed 20 takes a fifth off 15000, except in mode 1, where the cooldown is
    // 0. With the largest Defence the gap becomes 10 - 214748365, and JamGrace stops at the
    // largest int instead of overflowing.
    const TCase cases[] = {
        {skAttack, "25", 2, 1, 12, 10, 10, 3000, 15000, 0.1},   // Round(2.5) = 2
        {skAttack, "35", 2, 1, 14, 10, 10, 3000, 15000, 0.1},
        {skMagic, "100", 2, 1, 10, 20, 10, 3000, 15000, 0.1},
        {skDefence, "50", 2, 1, 10, 10, 5, 4500, 15000, 0.1},
        {skSpeed, "20", 2, 1, 10, 10, 10, 3000, 12000, 0.1},
        {skSpeed, "20", 1, 1, 10, 10, 10, 3000, 0, 0.1},
        {skLuck, "50", 2, 0, 10, 10, 10, 3000, 15000, -1},     // tutorial: never a bonus piece
        {skLuck, "2147483647", 2, 1, 10, 10, 10, 3000, 15000, 2147484.1},
        {skDefence, "2147483647", 2, 1, 10, 10, -214748355, 2147483647, 15000, 0.1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Value + " for skill " + std::to_string(c.Skill));
        rules->Game.Mode = c.Mode;
        rules->Game.CurLevel = c.CurLevel;
        // The value stands at level 2 only, with "0" around it, so reading the wrong level would
        // show.
        rules->Game.SkillLevels[c.Skill] = 2;
        THelperFile file;
        file.Values[c.Skill] = {"0", c.Value, "0", "0"};
        Apply(file);
        EXPECT_EQ(rules->Game.SkillValues[c.Skill], TextToInt(c.Value));
        EXPECT_EQ(rules->Game.MaxAttack, c.MaxAttack);
        EXPECT_EQ(rules->Game.MaxMagic, c.MaxMagic);
        EXPECT_EQ(rules->Game.BeltGap, c.BeltGap);
        EXPECT_EQ(rules->Game.JamGrace, c.JamGrace);
        EXPECT_EQ(rules->Level.DropCooldown, c.DropCooldown);
        EXPECT_DOUBLE_EQ(rules->Level.FishkaWithBonus, c.FishkaWithBonus);
        // SetUp does not run between rows, so the level is put back by hand and the next row
        // raises only its own skill.
        rules->Game.SkillLevels[c.Skill] = 1;
    }
    rules->Game.AttackCount = 3;
    rules->Game.MagicCount = 7;
    // Applying a file also rewrites the counter captions, as count / maximum. All values are 0
    // here, so both maximums are the base of 10.
    Apply(THelperFile{});
    EXPECT_EQ(W("WGame_LAttackCount", "Caption"), "3/10");
    EXPECT_EQ(W("WGame_LMagicCount", "Caption"), "7/10");
}

TEST_F(TRulesHelperTest, PlacesSkillsCountersAndHotSpot)
{
    // The level chooses the weapon picture by name, hence the 3 in hp_1_attack3_.png.
    rules->Game.SkillLevels[skAttack] = 3;
    host.PictureSizes["hp_1_attack3_.png"] = {30, 50};
    Apply(THelperFile{});
    EXPECT_EQ(rules->SkillRects[skMind], Rect(760, 100, 800, 140));
    EXPECT_EQ(rules->SkillPoints[skMind], Point(740, 230));
    EXPECT_EQ(rules->Game.MagicIconRect, rules->SkillRects[skMagic]);
    EXPECT_EQ(rules->ToolPointOffset, Point(2, 9));
    // The middle of the 30 x 50 picture, (15, 25), less the file's hot spot (3, 4).
    EXPECT_EQ(rules->AttackHotSpot, Point(15 - 3, 25 - 4));
    EXPECT_EQ(rules->BetweenLevelDrawPoint, Point(200, 300));
    // The helper's point less the between-level point: 700 - 200 and 250 - 300. Taking this shift
    // off the counter's position gives 740 - 500 = 240 and 450 + 50 = 500, while the game window's
    // counter is at 740 - 100 = 640 and 450 - 10 = 440.
    EXPECT_EQ(rules->BetweenLevelShift, Point(500, -50));
    // Counters: relative to the game window, and shifted for the between-level screen.
    EXPECT_EQ(W("WGame_LAttackCount", "Left"), "640");
    EXPECT_EQ(W("WGame_LAttackCount", "Top"), "440");
    EXPECT_EQ(W("WBetweenLevel_LAttackCount", "Left"), "240");
    EXPECT_EQ(W("WBetweenLevel_LAttackCount", "Top"), "500");
    // The magic counters have no position in this file and do not exist.
    EXPECT_TRUE(host.CallsStartingWith("Set WGame_LMagicCount.Left").empty());
}

TEST_F(TRulesHelperTest, MindAddsThePieceTypesOfEveryLevelUpToItsOwn)
{
    const int a = Type("Domino1"), b = Type("Corner1"), c = Type("Square1");
    // Values from before, to show which entries the file replaces.
    rules->MindFishTypes = {-1, 77};
    rules->Game.SkillLevels[skMind] = 3;
    THelperFile file;
    // The second level separates its entries with a tab and a space, and its unknown type is
    // skipped. The fourth level lies above the skill's level 3 and must not appear.
    file.Values[skMind] = {"Domino1:5", "Corner1:3\tSquare1:1 NoSuchType:9", "Domino1:2", "Corner2:8"};
    Apply(file);
    // Domino1 is listed twice, with weights 5 and 2: repeated types are kept as separate entries
    // and not added up.
    EXPECT_THAT(rules->HelperFishTypes, ElementsAre(a, b, c, a));
    EXPECT_THAT(rules->HelperFishWeights, ElementsAre(5, 3, 1, 2));
    // The current level names one type: the second keeps its earlier value.
    EXPECT_EQ(rules->MindFishTypes[0], a);
    EXPECT_EQ(rules->MindFishTypes[1], 77);

    // Hostile weights are limited so that the belt's draw cannot overflow.
    file.Values[skMind] = {"Domino1:2147483647", "Corner1:-5", "", ""};
    Apply(file);
    // Weights are held between 0 and 100000. Two entries in all also show that each apply starts
    // the lists anew instead of adding to them.
    EXPECT_THAT(rules->HelperFishWeights, ElementsAre(100000, 0));
}

TEST_F(TRulesHelperTest, AnotherHelpersFileOrABadFileChangesNothing)
{
    Apply(THelperFile{});
    const auto rects = rules->SkillRects;
    const auto values = rules->Game.SkillValues;
    // From here on, a recorded call can only come from the applies that should do nothing.
    host.Calls.clear();

    THelperFile other;
    other.Id = 2;
    other.Values[skAttack] = {"90", "90", "90", "90"};
    // The file says ID 2 but helper 1 is applied, so neither its values nor any widget may change.
    Apply(other);
    EXPECT_EQ(rules->Game.SkillValues, values);
    EXPECT_TRUE(host.Calls.empty());

    // A click rectangle must be a decimal number: the error comes after the
    // counters and the other skills were read, and none of it is applied.
    THelperFile bad;
    bad.BadClickSkill = skDefence;
    bad.Values[skAttack] = {"90", "90", "90", "90"};
    host.Resources["hp_1.xml"] = bad.Text();
    // The file is well-formed XML, so loading succeeds; the bad number is found only when the
    // skills are applied.
    ASSERT_TRUE(rules->LoadHelperFile(1));
    try {
        rules->ApplyHelperSkills(1);
        FAIL() << "no exception";
    } catch (const QorException& e) {
        EXPECT_STREQ(e.what(), "Error in DrawHelper procedure!");
    }
    EXPECT_EQ(rules->SkillRects, rects);
    EXPECT_EQ(rules->Game.SkillValues, values);
    EXPECT_TRUE(host.Calls.empty());

    // Skills outside 1..7 are skipped; a root of another name only recomputes.
    THelperFile odd;
    odd.ExtraSkillIds = {0, 8, -3};
    Apply(odd);
    // Three lines in the log, as many as there are skill IDs outside the range.
    EXPECT_EQ(host.Log.size(), 3u);
    host.Resources["hp_1.xml"] = "<Other/>";
    ASSERT_TRUE(rules->LoadHelperFile(1));
    // Set directly, because this file has no skills to read: 10 + 5 = 15 shows that the maximum is
    // worked out from the stored values.
    rules->Game.SkillValues[skAttack] = 50;
    rules->ApplyHelperSkills(1);
    EXPECT_EQ(rules->Game.MaxAttack, 15);

    // A file without elements or that cannot be read.
    host.Resources["hp_1.xml"] = "just text";
    // Text without an element still counts as loaded; the missing root is an error only for
    // ApplyHelperSkills.
    ASSERT_TRUE(rules->LoadHelperFile(1));
    EXPECT_THROW(rules->ApplyHelperSkills(1), QorException);
}

TEST_F(TRulesHelperTest, DrawsPortraitAndSkills)
{
    Apply(THelperFile{});
    // Changed after the file was applied: DrawHelper looks up level and colour theme at the time
    // of drawing. Level 2 gives s1_2.png, and colour 2 picks the second theme, 4,5,6.
    rules->Game.SkillLevels[skLuck] = 2;
    rules->Game.SkillColors[skSpeed] = 2;
    host.Calls.clear();
    // With (0, 0) the portrait goes to the file's own point: 700 - 50 and 250 - 60. Skill 1
    // follows at 700 + 10 - 20 = 690 and 250 - 20 - 20 = 210. The last argument is false, so the
    // weapon skills 5 and 6 are left out.
    rules->DrawHelper(1, "Background", 0, 0, false);
    EXPECT_THAT(host.Calls, ElementsAre("Draw Background hp.png 650,190", "Draw Background s1_2.png 690,210",
                                        "DrawHue Background s2_1.png 700,210 hls 4,5,6",
                                        "Draw Background s3_1.png 710,210", "Draw Background s4_1.png 720,210",
                                        "Draw Background s7_1.png 750,210"));

    // Between levels with the weapons: the hovered skill pulses toward yellow.
    host.Calls.clear();
    // The pulse depends on the clock, so a fixed time makes the tint exact.
    host.Now = 0;
    rules->Game.HoveredSkill = skMagic;
    // A given point replaces the file's: the portrait is at 200 - 50 and 300 - 60, skill 5 at 200
    // + 50 - 20 = 230.
    rules->DrawHelper(1, "MemoryBufer", 200, 300, true);
    EXPECT_EQ(host.Calls[0], "Draw MemoryBufer hp.png 150,240");
    EXPECT_THAT(host.Calls, ::testing::Contains("Draw MemoryBufer s5_1.png 230,260 tint 65535/128"));
    EXPECT_THAT(host.Calls, ::testing::Contains("Draw MemoryBufer s6_1.png 240,260"));

    // Another helper draws nothing; a missing portrait is an error.
    host.Calls.clear();
    // The loaded file belongs to helper 1, so a request for helper 2 is ignored without an error.
    rules->DrawHelper(2, "Background", 0, 0, false);
    EXPECT_TRUE(host.Calls.empty());
    host.PictureSizes.erase("hp.png");
    try {
        rules->DrawHelper(1, "Background", 0, 0, false);
        FAIL() << "no exception";
    } catch (const QorException& e) {
        EXPECT_STREQ(e.what(), "Error in DrawHelper procedure!");
    }
}

TEST_F(TRulesHelperTest, SkillHints)
{
    Apply(THelperFile{});
    host.Widgets[{"WGame_HMind", "Visible"}] = "False";
    host.Widgets[{"WGame_HMind", "Height"}] = "30";
    host.Widgets[{"WResource_LHintSkillMind", "Caption"}] = "Thinks of pieces";
    host.WindowStack = {"WGame"};
    // Inside Mind's click rectangle, x 760 to 800 and y 100 to 140.
    rules->MouseX = 780;
    rules->MouseY = 120;
    rules->ShowSkillHint();
    // Below the badge (760, 100, 800, 140), pointing up at its middle from
    // the bubble's right end, so that it stays on the screen.
    EXPECT_EQ(W("WGame_HMind", "Caption"), "Thinks of pieces");
    EXPECT_EQ(W("WGame_HMind", "Picture"), "HintWindowRightTop.png");
    // 780 is the middle of the badge, and 100 the left side of the game window, which widget
    // positions do not include.
    EXPECT_EQ(W("WGame_HMind", "Left"), std::to_string(780 - 174 - 100));
    EXPECT_EQ(W("WGame_HMind", "Top"), std::to_string(140 + 122 - 30 - 10));
    EXPECT_EQ(W("WGame_HMind", "Visible"), "true");
    // A badge further left: the bubble points up from its middle.
    host.Widgets[{"WGame_HLuck", "Height"}] = "30";
    // Now over skill 1, whose rectangle runs from x 640 to 680 and has its middle at 660.
    rules->MouseX = 650;
    rules->ShowSkillHint();
    EXPECT_EQ(W("WGame_HLuck", "Picture"), "HintWindowLeftTop.png");
    EXPECT_EQ(W("WGame_HLuck", "Left"), std::to_string(660 - 88 - 100));
    EXPECT_EQ(W("WGame_HLuck", "Visible"), "true");

    // Between levels the rectangles are shifted and the text names the level.
    host.Widgets[{"WResource_LHp1_DefenceName1", "Caption"}] = "Wooden shield";
    // The rectangle of skill 7 starts at (880, 100). Less the shift of (500, -50) it starts at
    // (380, 150), and the pointer at (390, 155) is inside it.
    rules->MouseX = 900 - 500 - 10;
    rules->MouseY = 100 + 50 + 5;
    rules->CheckShowBLHints();
    EXPECT_EQ(W("WBetweenLevel_HSkill", "Caption"), "Wooden shield");
    EXPECT_EQ(W("WBetweenLevel_HSkill", "Left"), "406");
    EXPECT_EQ(W("WBetweenLevel_HSkill", "Visible"), "true");
}

TEST_F(TRulesHelperTest, SkillHintTextAndBetweenLevelLabels)
{
    rules->Game.SkillLevels[skAttack] = 4;
    rules->Game.OfferedSkill = skMagic;
    THelperFile file;
    file.Values[skAttack] = {"0", "0", "0", "50"};
    Apply(file);
    host.Widgets[{"WResource_LAttack", "Caption"}] = "Attack";
    host.Widgets[{"WResource_LMax", "Caption"}] = "max";
    host.Widgets[{"WResource_LHp1_Attack4", "Caption"}] = "recharges";
    rules->MakeSkillHintText(skAttack);
    // Level 4 supplies the value 50, from which the maximum 10 + 5 = 15 follows; the last part is
    // the resource text for that skill and level.
    EXPECT_EQ(W("WBetweenLevel_LSkillCount", "Caption"), "Attack +50% [max 15, recharges]");

    // The "Next: level N" labels share one place: the one of the level
    // before is hidden.
    host.ExistingWidgets = {"WBetweenLevel_TFLevel1", "WBetweenLevel_TFLevel2", "WBetweenLevel_TFLevel3"};
    host.Widgets[{"WBetweenLevel_TFLevel1", "Visible"}] = "true";
    // Attack is at its last level and is not the offered skill, so its button turns grey. Magic is
    // offered at level 1, so its radio button is checked and the label for level 2 is shown.
    rules->MakeBLLabels();
    EXPECT_EQ(W("WBetweenLevel_TFLevel1", "Visible"), "false");
    EXPECT_EQ(W("WBetweenLevel_TFLevel3", "Visible"), "false");
    EXPECT_EQ(W("WBetweenLevel_LAttack", "Picture"), "GreyBigButton.png");
    EXPECT_EQ(W("WBetweenLevel_LAttack", "Color"), "8421504");
    EXPECT_EQ(W("WBetweenLevel_LAttack", "Caption"), "Attack (4)");
    EXPECT_EQ(W("WBetweenLevel_LMagic", "Picture"), "BigButton.png");
    EXPECT_EQ(W("WBetweenLevel_RBMagic", "Checked"), "true");
    EXPECT_EQ(W("WBetweenLevel_TFLevel2", "Visible"), "true");
    EXPECT_THAT(host.Calls, ::testing::Contains("ExecMethod WBetweenLevel_RBSkillChange_MouseUp"));

    // The offered skill keeps the normal button even at level 4; Mind shows its pieces.
    rules->Game.OfferedSkill = skAttack;
    rules->MakeBLLabels();
    EXPECT_EQ(W("WBetweenLevel_LAttack", "Picture"), "BigButton.png");
    rules->Game.OfferedSkill = skMind;
    // Only the first place has a type; the -1 must leave the second picture empty.
    rules->MindFishTypes = {Type("Domino1"), -1};
    rules->MakeBLLabels();
    EXPECT_EQ(W("WBetweenLevel_LMindAddFishka1", "MouseDownPicture"),
              rules->Board.CompFishkaTypes[Type("Domino1")].Image);
    EXPECT_EQ(W("WBetweenLevel_LMindAddFishka2", "Picture"), "");
    EXPECT_EQ(W("WBetweenLevel_LSkillDescription", "Visible"), "false");
}

TEST(HelperData, EveryPictureTheHelpersNameIsWritten)
{
    const std::string folder = SampleBoardFolder() + "/helper_pictures";
    const TDataOutput out(folder);
    GenerateHelperData(out);
    WriteArtPictures(out, SampleArtFolder());
    // True only if the file exists, has content and decodes as PNG, so one ASSERT covers all
    // three.
    auto load = [&](const std::string& name, TPngImage& image) {
        const std::vector<uint8_t> bytes = ReadWholeFile(out.PathOf(name));
        std::string error;
        return !bytes.empty() && DecodePng(bytes.data(), bytes.size(), image, error) == TCodecResult::Ok;
    };
    for (int helper = 1; helper <= 3; ++helper) {
        SCOPED_TRACE(helper);
        TQorParser doc;
        doc.LoadFromFile(out.PathOf("hp_" + std::to_string(helper) + ".xml"));
        const TQorXMLTag& root = *doc.Tags.front();
        std::vector<std::string> names = {root.FindAttribute("Picture")->Value};
        for (const auto& skill : root.FindTag("Skills")->Tags)
            for (const auto& level : skill->FindTag("Levels")->Tags)
                names.push_back(level->FindTag("Picture")->Value);
        // The portrait and four levels for each of seven skills, 29 names. Without this check, a
        // file with skills missing would pass the loop below unnoticed.
        ASSERT_EQ(names.size(), 1u + 7 * 4);
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            TPngImage image;
            ASSERT_TRUE(load(name, image));
            // Stops here for a picture without transparency, since the lines below index into
            // Alpha.
            ASSERT_FALSE(image.Alpha.empty());
            // Opaque in the middle, clear in the corner.
            EXPECT_EQ(image.Alpha[static_cast<size_t>(image.Height / 2) * image.Width + image.Width / 2], 255);
            EXPECT_EQ(image.Alpha[0], 0);
        }
        // The weapon rewards show the pictures of the weapon skills.
        TFakeGameHost host;
        // No helper file is loaded into these rules: the reward pictures' names depend on
        // Game.Helper and the skill levels alone, and must match names from the generated file.
        TQorGameRules rules(host);
        rules.Game.Helper = helper;
        for (int level = 1; level <= 4; ++level) {
            rules.Game.SkillLevels[skAttack] = rules.Game.SkillLevels[skMagic] = static_cast<uint8_t>(level);
            EXPECT_THAT(names, Contains(rules.AttackRewardPicture()));
            EXPECT_THAT(names, Contains(rules.MagicRewardPicture()));
        }
    }
}
