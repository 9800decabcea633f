/*
 * Starts levels on a sample board and checks what the rules then tell the host: windows shown and
 * hidden, the scroll target, introductions with their sparkles, tutorial steps and hint bubbles.
 * The host is a fake that keeps widget properties as text and logs calls, effects and rectangles,
 * so the tests read results back from it as well as from the rules' own state. A fixture gives
 * known widgets, time and scroll limits, and a test that starts several levels mostly calls SetUp
 * between them, because the logs otherwise go on growing.
 */
#include "SampleBoard.h"

#include <gmock/gmock.h>

#include <algorithm>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// The hint widgets that ShownHints looks through, in this order. A hint left out here would be
// missed by the checks that no hint is shown.
const char* const ClickHints[] = {"WGame_HLeftClick", "WGame_HLeftClickToPut", "WGame_HRightClickToRotateAndPut",
                                  "WGame_HFillThisPlace"};

// Sets up a game window at the origin with its click hints hidden and a scroll range of 0 to 4000.
// The numbers expected in the tests follow from these values, so changing one here moves them.
class TRulesLevelStartTest : public TSampleBoardTest {
public:
    // Also called again inside a test for a fresh start.
    void SetUp() override
    {
        // Replacing the host drops the calls, effects and widgets of an earlier start in the same
        // test. The settings below come after the base SetUp, on the fresh host.
        host = TFakeGameHost();
        TSampleBoardTest::SetUp();
        // The time the start is measured from: a level started now has its BoardFadeStart at
        // 51000, which is 1000 later.
        host.Now = 50000;
        for (const char* hint : ClickHints) {
            host.Widgets[{hint, "Visible"}] = "false";
            // The height enters the position of a bubble whose picture is one of the Top ones: 30
            // - 120 puts its top 90 below the point.
            host.Widgets[{hint, "Height"}] = "30";
        }
        host.WindowStack = {"WGame"};
        // With the window at 0, 0 a hint's Left and Top need no correction;
        // HintBubblesFollowThePoint moves the window to test that part.
        host.Widgets[{"WGame", "Left"}] = "0";
        host.Widgets[{"WGame", "Top"}] = "0";
        // A level starts 1000 above the lower limit, so 4000 here gives a CurrentY of 3000.
        rules->Level.ScrollMinY = 0;
        rules->Level.ScrollMaxY = 4000;
    }

    std::string W(const std::string& object, const std::string& property)
    {
        return host.GetWidgetProperty(object, property);
    }

    // The click hints shown now.
    std::vector<std::string> ShownHints()
    {
        // Keeps the order of ClickHints, so the result can be compared with a plain list. A
        // property other than the text "true" counts as hidden.
        std::vector<std::string> shown;
        for (const char* hint : ClickHints)
            if (W(hint, "Visible") == "true")
                shown.push_back(hint);
        return shown;
    }

    std::vector<TEffectRequest> EffectsNamed(const std::string& name) const
    {
        std::vector<TEffectRequest> found;
        for (const TEffectRequest& e : host.Effects)
            if (e.Name == name)
                found.push_back(e);
        return found;
    }
};

} // namespace

TEST_F(TRulesLevelStartTest, StartingALevelShowsTheGameWindowAndAimsTheView)
{
    // Left visible on purpose, so that the start has a hint to hide.
    host.Widgets[{"WGame_HLeftClick", "Visible"}] = "true";
    Place("3", Frag(50, 4)); // its open end is frag 50 x 15 + 19, anchor y 2040
    rules->StartLevel(7);

    EXPECT_THAT(ShownHints(), IsEmpty());
    EXPECT_EQ(W("WGame_LLevel", "Visible"), "true");
    EXPECT_EQ(W("WGame_LLevelCount", "Visible"), "true");
    EXPECT_EQ(W("WGame_LTutorial", "Visible"), "false");
    const auto windows = host.CallsStartingWith("HideAllWindows");
    ASSERT_EQ(windows.size(), 1u);
    // The log is in call order, so the smaller iterator is the earlier call: the windows are
    // hidden first and WGame is shown after that.
    const auto hideAt = std::find(host.Calls.begin(), host.Calls.end(), "HideAllWindows");
    const auto showAt = std::find(host.Calls.begin(), host.Calls.end(), "ShowModal WGame");
    EXPECT_LT(hideAt, showAt);

    EXPECT_EQ(rules->Level.CurrentY, 3000);
    // The target lies 80 above the row of the open end. 1960 is within the limits of 245 and 3760
    // for this level, so it is not clamped.
    EXPECT_EQ(rules->ScrollTarget, 2040 - 80);
    // Halfway between the target and the starting position: 2480.
    EXPECT_EQ(rules->ScrollMid, (1960 + 3000) / 2);
    EXPECT_EQ(rules->Game.ScreenState, ssPlaying);
    EXPECT_EQ(rules->Game.CurLevel, 7);
    EXPECT_EQ(rules->Game.BoardFadeStart, 51000);
    EXPECT_THAT(host.Calls, Contains("RedrawBackground"));
    // No introduction after level 4.
    EXPECT_THAT(host.Calls, Not(Contains("ShowModal WType")));
    // A level with an introduction runs WGame_BMenu_MouseUp before it, so a level without one must
    // not run a method.
    EXPECT_THAT(host.CallsStartingWith("ExecMethod"), IsEmpty());

    // The tutorial level shows its own label instead of the level number.
    rules->StartLevel(0);
    EXPECT_EQ(W("WGame_LLevel", "Visible"), "false");
    EXPECT_EQ(W("WGame_LLevelCount", "Visible"), "false");
    EXPECT_EQ(W("WGame_LTutorial", "Visible"), "true");
    // The log was not cleared between the two starts, so this covers level 7 as well as level 0.
    EXPECT_THAT(host.Calls, Not(Contains("ShowModal WType")));
}

TEST_F(TRulesLevelStartTest, TheScrollTargetStaysInsideTheLevel)
{
    // Row 20 gives 800 - 80 = 720, inside the limits. Row 1 would give -40 and is raised to 245;
    // row 90 would give 3520 and is lowered to 1760.
    struct TCase {
        int FarthestRow;
        int MinY, MaxY;
        int Target;
    } const cases[] = {
        {20, 0, 4000, 800 - 80},
        {1, 0, 4000, 245},          // not above the level's top + 245
        {90, 0, 2000, 2000 - 240},  // not below its bottom - 240
    };
    for (const TCase& c : cases) {
        // Without a fresh board the pieces of the earlier cases would stay and could decide the
        // farthest row.
        SetUp();
        rules->Level.ScrollMinY = c.MinY;
        rules->Level.ScrollMaxY = c.MaxY;
        Place("1", Frag(c.FarthestRow + 1, 3)); // open toward the row above
        rules->StartLevel(6);
        EXPECT_EQ(rules->ScrollTarget, c.Target) << c.FarthestRow;
        // The start is MaxY - 1000, so the last case has its middle at (1760 + 1000) / 2 = 1380.
        EXPECT_EQ(rules->ScrollMid, (c.Target + c.MaxY - 1000) / 2) << c.FarthestRow;
    }
}

TEST_F(TRulesLevelStartTest, TheFirstLevelsShowTheirIntroduction)
{
    // The text of an introduction is kept in the label WResource_LType plus the level number and
    // is copied to WType_LCaption.
    host.Widgets[{"WResource_LType2", "Caption"}] = "Drop pieces you cannot use";
    // A value other than 0, to show that an introduction resets it and, further down, that a demo
    // leaves it alone.
    rules->Level.BoardAlpha = 200;
    rules->StartLevel(2);
    EXPECT_EQ(W("WType_LCaption", "Caption"), "Drop pieces you cannot use");
    EXPECT_EQ(W("WType_LArrowDrop", "Visible"), "true");
    EXPECT_EQ(W("WType_LArrowConveyer", "Visible"), "true");
    const auto menu = std::find(host.Calls.begin(), host.Calls.end(), "ExecMethod WGame_BMenu_MouseUp");
    const auto intro = std::find(host.Calls.begin(), host.Calls.end(), "ShowModal WType");
    ASSERT_NE(intro, host.Calls.end());
    // As intro is known not to be the end of the log, this also proves that the menu method was
    // called at all.
    EXPECT_LT(menu, intro);
    EXPECT_EQ(rules->Level.BoardAlpha, 0);
    EXPECT_THAT(host.Effects, IsEmpty());

    // Other levels hide the arrows; a missing caption label leaves the caption alone.
    SetUp();
    // SetUp dropped the label of level 2 and none is made for level 3, so there is no text to
    // copy. The introduction is shown all the same.
    rules->StartLevel(3);
    EXPECT_EQ(W("WType_LArrowDrop", "Visible"), "false");
    EXPECT_EQ(W("WType_LArrowConveyer", "Visible"), "false");
    EXPECT_THAT(host.CallsStartingWith("Set WType_LCaption"), IsEmpty());
    EXPECT_THAT(host.Calls, Contains("ShowModal WType"));

    // A demo plays without introductions.
    SetUp();
    rules->DemoPlaying = true;
    rules->Level.BoardAlpha = 200;
    rules->StartLevel(2);
    EXPECT_THAT(host.Calls, Not(Contains("ShowModal WType")));
    EXPECT_THAT(host.CallsStartingWith("ExecMethod"), IsEmpty());
    EXPECT_EQ(rules->Level.BoardAlpha, 200);
}

TEST_F(TRulesLevelStartTest, IntroductionsSparkleOverTheWeaponsAndTheCombination)
{
    // The picture name is made of the helper, the skill and its level: helper 3 with attack at 2
    // gives hp_3_attack2.png. The two skills have different levels, so a mix-up would show in the
    // name.
    rules->Game.Helper = 3;
    rules->Game.SkillLevels.fill(1);
    rules->Game.SkillLevels[skAttack] = 2;
    rules->Game.SkillLevels[skMagic] = 4;
    rules->SkillPoints[skAttack] = Point(650, 300);
    rules->SkillPoints[skMagic] = Point(700, 320);

    rules->StartLevel(1);
    auto sparkles = EffectsNamed("SparkleAttack");
    ASSERT_EQ(sparkles.size(), 1u);
    EXPECT_EQ(sparkles[0].Prototype, "efSparkle");
    EXPECT_EQ(sparkles[0].Picture, "hp_3_attack2.png");
    EXPECT_EQ(sparkles[0].RepeatPeriod, 1000);
    EXPECT_EQ(Point(sparkles[0].X, sparkles[0].Y), Point(650, 300));

    SetUp();
    rules->Game.Helper = 3;
    rules->Game.SkillLevels[skMagic] = 4;
    rules->SkillPoints[skMagic] = Point(700, 320);
    rules->StartLevel(3);
    sparkles = EffectsNamed("SparkleMagic");
    ASSERT_EQ(sparkles.size(), 1u);
    EXPECT_EQ(sparkles[0].Picture, "hp_3_magic4.png");
    EXPECT_EQ(Point(sparkles[0].X, sparkles[0].Y), Point(700, 320));

    // Level 4: the combination now sought is a corner (origin 0, 0) closed by a
    // cell at (80, 40): grid points (0, 0) and (32, 16), centred on (770, 130).
    SetUp();
    // CurrentCombination is a position in this order, not a combination itself: position 1 holds
    // combination 2. The grid spans 32 by 16, so its first point is at (770 - 16, 130 - 8) = (754,
    // 122) and the second at (786, 138).
    rules->Level.FishCombinationInd = {1, 2, 0};
    rules->Level.CurrentCombination = 1;
    rules->StartLevel(4);
    sparkles = EffectsNamed("SparkleFishComb");
    ASSERT_EQ(sparkles.size(), 2u);
    EXPECT_EQ(sparkles[0].Picture, "sCorne.png"); // "Corner1.png" less its last six characters
    EXPECT_EQ(Point(sparkles[0].X, sparkles[0].Y), Point(754, 122));
    EXPECT_EQ(sparkles[1].Picture, "s4_fi.png");
    EXPECT_EQ(Point(sparkles[1].X, sparkles[1].Y), Point(786, 138));
    EXPECT_EQ(sparkles[1].RepeatPeriod, 1000);

    // A position outside the shuffled order shows no combination, and no failure.
    SetUp();
    rules->Level.FishCombinationInd = {0};
    rules->Level.CurrentCombination = 5;
    rules->StartLevel(4);
    EXPECT_THAT(EffectsNamed("SparkleFishComb"), IsEmpty());
    EXPECT_THAT(host.Calls, Contains("ShowModal WType"));
}

TEST_F(TRulesLevelStartTest, TheLevelFileCanBeNamedOnTheCommandLineInDebugMode)
{
    EXPECT_EQ(rules->LevelFileName(0), "Level0.xml");
    EXPECT_EQ(rules->LevelFileName(17), "Level17.xml");
    // Once an argument is given it takes the place of the name made from the number.
    host.LevelFileArgument = "MyTest.xml";
    EXPECT_EQ(rules->LevelFileName(17), "MyTest.xml");
}

TEST_F(TRulesLevelStartTest, TutorialStepsPointAtWhatToClick)
{
    rules->Game.CurLevel = 0;
    // Steps 1 and 3 need a piece on the belt to point at; AnEmptyBeltDoesNotStallTheTutorial
    // covers a belt without one.
    OnBelt("13", 100);
    OnBelt("13", 300);
    struct TCase {
        int Step;
        std::vector<std::string> Shown;
        TPoint At;      // where the shown hint's bubble points
        bool Stopped;   // the belt afterwards, when the step sets it
    } const cases[] = {
        {1, {"WGame_HLeftClick"}, {140, 545}, true},
        {2, {"WGame_HLeftClickToPut"}, {300, 335}, true},
        {3, {"WGame_HLeftClick"}, {135, 545}, true},
        {4, {"WGame_HRightClickToRotateAndPut"}, {435, 330}, true},
        {5, {}, {}, false},
        {6, {"WGame_HFillThisPlace"}, {320, 240}, false},
    };
    for (const TCase& c : cases) {
        rules->Game.TutorialStep = c.Step;
        // Starts from the opposite value, so the check passes only if the step itself sets the
        // flag.
        rules->Game.SteckStopped = !c.Stopped;
        rules->DoNexttutorialStep();
        EXPECT_EQ(ShownHints(), c.Shown) << "step " << c.Step;
        EXPECT_EQ(rules->Game.SteckStopped, c.Stopped) << "step " << c.Step;
        if (c.Shown.empty())
            continue;
        // Bubble offsets: placement 0 picks by the point; step 6 asks for 3.
        const std::string& hint = c.Shown[0];
        const std::string picture = W(hint, "Picture");
        // The left pictures have their tip 88 from the left edge, the others 174. With
        // HintWindowLeft.png the point (140, 545) gives Left 52 and Top 423.
        const int dx = picture == "HintWindowLeftTop.png" || picture == "HintWindowLeft.png" ? 88 : 174;
        const int dy = picture == "HintWindowLeft.png" || picture == "HintWindowRight.png" ? 122 : 30 - 120;
        EXPECT_EQ(W(hint, "Left"), std::to_string(c.At.X - dx)) << "step " << c.Step;
        EXPECT_EQ(W(hint, "Top"), std::to_string(c.At.Y - dy)) << "step " << c.Step;
    }
    // Step 6 was the last to show this hint, so the widget still holds the picture that placement
    // 3 gave it.
    EXPECT_EQ(W("WGame_HFillThisPlace", "Picture"), "HintWindowLeft.png");

    // Step 7 hides the hints and leaves the belt as it is.
    for (bool stopped : {true, false}) {
        rules->Game.TutorialStep = 7;
        rules->Game.SteckStopped = stopped;
        host.Widgets[{"WGame_HFillThisPlace", "Visible"}] = "true";
        rules->DoNexttutorialStep();
        EXPECT_THAT(ShownHints(), IsEmpty());
        EXPECT_EQ(rules->Game.SteckStopped, stopped);
    }

    // Other steps, other levels and a playing demo change nothing.
    host.Calls.clear();
    rules->Game.TutorialStep = 9;
    rules->DoNexttutorialStep();
    // Step 1 would stop the belt and show a hint in the tutorial. Here only the level is wrong,
    // and below only the demo stands in the way, so both conditions are tested apart.
    rules->Game.TutorialStep = 1;
    rules->Game.CurLevel = 1;
    rules->DoNexttutorialStep();
    rules->Game.CurLevel = 0;
    rules->DemoPlaying = true;
    rules->DoNexttutorialStep();
    EXPECT_THAT(host.Calls, IsEmpty());
    // Still false from the last round of the loop above; a step 1 that got through would have set
    // it.
    EXPECT_FALSE(rules->Game.SteckStopped);
}

TEST_F(TRulesLevelStartTest, AnEmptyBeltDoesNotStallTheTutorial)
{
    rules->Game.CurLevel = 0;
    for (int step : {1, 3}) {
        // A hint from an earlier step must go even when there is no piece for a new one.
        host.Widgets[{"WGame_HLeftClickToPut", "Visible"}] = "true";
        rules->Game.TutorialStep = step;
        rules->Game.SteckStopped = true;
        rules->DoNexttutorialStep();
        EXPECT_THAT(ShownHints(), IsEmpty()) << step;
        EXPECT_FALSE(rules->Game.SteckStopped) << step; // a piece can come to be pointed at
    }
}

TEST_F(TRulesLevelStartTest, HintBubblesFollowThePoint)
{
    // Differs from the 30 of the click hints: a Top picture now lies 120 - 50 = 70 below the
    // point.
    host.Widgets[{"WGame_Hint1", "Height"}] = "50";
    host.Widgets[{"WGame", "Left"}] = "10";
    host.Widgets[{"WGame", "Top"}] = "20";
    // Placement 0 goes by the point, with x 349 still left and 350 right. Placements 1, 2 and 4
    // keep their picture wherever the point is, and -1 sets no picture and puts the bubble one
    // height below the point. Left and Top are relative to the window, hence the - 10 and - 20.
    struct TCase {
        int X, Y, Placement;
        const char* Picture; // empty: unchanged
        const char* Align;
        int Left, Top;
    } const cases[] = {
        {400, 100, 0, "HintWindowRightTop.png", "pvaBottom", 400 - 174 - 10, 100 - (50 - 120) - 20},
        {349, 100, 0, "HintWindowLeftTop.png", "pvaBottom", 349 - 88 - 10, 100 + 70 - 20},
        {100, 400, 0, "HintWindowLeft.png", "pvaTop", 100 - 88 - 10, 400 - 122 - 20},
        {350, 300, 7, "HintWindowRight.png", "pvaTop", 350 - 174 - 10, 300 - 122 - 20},
        {100, 400, 2, "HintWindowRightTop.png", "pvaBottom", 100 - 174 - 10, 400 + 70 - 20},
        {500, 500, 1, "HintWindowLeftTop.png", "pvaBottom", 500 - 88 - 10, 500 + 70 - 20},
        {500, 50, 4, "HintWindowRight.png", "pvaTop", 500 - 174 - 10, 50 - 122 - 20},
        {500, 500, -1, "", "", 500 - 10, 500 + 50 - 20},
    };
    for (const TCase& c : cases) {
        // Removed so that a property the call does not set reads as empty, which the case with
        // placement -1 expects.
        host.Widgets.erase({"WGame_Hint1", "Picture"});
        host.Widgets.erase({"WGame_Hint1", "PictureVAlign"});
        // Showing one hint hides the click hints, even when the new one is not among them.
        host.Widgets[{"WGame_HLeftClick", "Visible"}] = "true";
        host.Rects.clear();
        rules->ShowHintAt("WGame_Hint1", c.X, c.Y, c.Placement);
        const std::string at = std::to_string(c.X) + "," + std::to_string(c.Y) + "/" + std::to_string(c.Placement);
        EXPECT_EQ(W("WGame_Hint1", "Picture"), c.Picture) << at;
        EXPECT_EQ(W("WGame_Hint1", "PictureVAlign"), c.Align) << at;
        EXPECT_EQ(W("WGame_Hint1", "Left"), std::to_string(c.Left)) << at;
        EXPECT_EQ(W("WGame_Hint1", "Top"), std::to_string(c.Top)) << at;
        EXPECT_EQ(W("WGame_Hint1", "Visible"), "true") << at;
        EXPECT_THAT(ShownHints(), IsEmpty()) << at;
        // One rectangle over the whole 800 by 600 screen, not one for the old and one for the new
        // place.
        EXPECT_THAT(host.Rects, ElementsAre(Rect(0, 0, 800, 600))) << at;
    }

    // A hint the interface does not have changes nothing.
    host.Calls.clear();
    host.Rects.clear();
    rules->ShowHintAt("WGame_HNoSuchHint", 100, 100, 0);
    EXPECT_THAT(host.Calls, IsEmpty());
    EXPECT_THAT(host.Rects, IsEmpty());
}

// A level after the fourth introduces itself only when it brings something
// new, which its introduction text tells; one without a text starts at once.
using LearnLevelStart = TRulesLevelStartTest;
// The alias gives the test a suite name of its own while it keeps the fixture.
TEST_F(LearnLevelStart, ALaterLevelShowsItsIntroductionWhenItHasAText)
{
    struct TCase {
        int Level;
        const char* Text; // nullptr: no introduction label at all
        bool Shown;
    } const cases[] = {
        {8, "A boss lives on this board.", true},
        {9, "", false},
        {5, nullptr, false},
        {3, nullptr, true}, // the first four always show theirs
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.Level));
        host = TFakeGameHost();
        SetUp();
        // Without a text the label is not made at all, which differs from a label with an empty
        // caption. Both mean no introduction after level 4.
        if (c.Text)
            host.Widgets[{"WResource_LType" + std::to_string(c.Level), "Caption"}] = c.Text;
        rules->StartLevel(c.Level);
        const bool shown = std::find(host.Calls.begin(), host.Calls.end(), "ShowModal WType") != host.Calls.end();
        EXPECT_EQ(shown, c.Shown);
        if (c.Shown && c.Text) {
            EXPECT_EQ(W("WType_LCaption", "Caption"), c.Text);
        }
    }
}

namespace {

// Adds nothing to the fixture; it only gives the test below its own suite name.
class InputLevelStart : public TRulesLevelStartTest {};

} // namespace

// A level the game does not have never starts: not on an empty board, not
// on the board of the level played before. The level before stays, and the
// player learns why.
TEST_F(InputLevelStart, ALevelTheGameDoesNotHaveDoesNotStart)
{
    for (const int level : {21, -1, 1000}) {
        SCOPED_TRACE(level);
        SetUp();
        Place("3", Frag(50, 4));
        // A real level has to be running first, so that there is a level number and a board for
        // the refused start to leave alone.
        rules->StartLevel(7);
        ASSERT_EQ(rules->Game.CurLevel, 7);
        const size_t busy = rules->Level.FragsBusy.size();
        // Cleared so that the single failure counted below comes from the refused start.
        host.Failures.clear();
        EXPECT_FALSE(rules->StartLevel(level));
        EXPECT_EQ(rules->Game.CurLevel, 7);
        EXPECT_EQ(rules->Level.FragsBusy.size(), busy);
        ASSERT_EQ(host.Failures.size(), 1u);
        EXPECT_THAT(host.Failures[0], ::testing::HasSubstr("has no level " + std::to_string(level)));
    }
}
