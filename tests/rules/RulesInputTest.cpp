#include "SampleBoard.h"
#include "rules/ScreenAreas.h"

#include "tools/DataGen.h"
#include "tools/HelperData.h"

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

class TRulesInputTest : public TSampleBoardTest {
public:
    void SetUp() override
    {
        TSampleBoardTest::SetUp();
        MeasurePieces();
        rules->Level.FishkaWeights.assign(rules->Board.CompFishkaTypes.size(), 0);
        rules->Game.ScreenState = ssPlaying;
        rules->Game.CurLevel = 1;
        rules->Game.TutorialStep = 9;
        rules->Game.CursorTool = ctNormal;
        rules->Level.NewFishkaPeriod = 4000;
        host.Now = host.PrevNow = 10000;
        rules->MouseX = 300;
        rules->MouseY = 300;
    }


    // Returns whether the key reached the interface engine.
    bool Key(uint16_t key, TShiftState shift = 0)
    {
        const size_t before = host.CallsStartingWith("InterfaceKeyDown").size();
        rules->FormKeyDown(key, shift);
        return host.CallsStartingWith("InterfaceKeyDown").size() > before;
    }
};

} // namespace

TEST_F(TRulesInputTest, TheHeldPieceFollowsTheMouseAndItsFitTest)
{
    Place("3", Frag(1, 5));
    const int p = Hold("1", Frag(9, 9));
    rules->Level.HeldFits = false;
    rules->FormMouseMove(0, 230, 100);  // centred over frag (2, 5), below the "3"
    EXPECT_EQ(rules->MouseX, 230);
    EXPECT_EQ(rules->Fishkas[p].x, 210);
    EXPECT_EQ(rules->Fishkas[p].y, 80);
    EXPECT_TRUE(rules->Level.HeldFits);
    EXPECT_EQ(rules->HeldFishkaFrags[0], Frag(2, 5));
    EXPECT_TRUE(rules->Game.BoardRedrawPending);
    EXPECT_THAT(host.Calls, Contains("InterfaceMouseMove 0 230,100"));

    // The same place again changes nothing to redraw.
    rules->Game.BoardRedrawPending = false;
    rules->FormMouseMove(0, 231, 101);
    EXPECT_FALSE(rules->Game.BoardRedrawPending);

    // While a demo plays, the user's mouse is ignored entirely.
    rules->DemoPlaying = true;
    host.Calls.clear();
    rules->FormMouseMove(0, 500, 100);
    EXPECT_EQ(rules->MouseX, 231);
    EXPECT_THAT(host.Calls, IsEmpty());
}

TEST_F(TRulesInputTest, HoverOnTheBoardShowsOnlyWhatMayBeTaken)
{
    const int first = Place("3", Frag(1, 5));
    const int last = Place("1", Frag(2, 5));
    rules->Level.LastPutFishka = last;
    rules->FormMouseMove(0, 225, 65);   // over the first piece
    EXPECT_EQ(rules->HoverFishka, -1);
    rules->FormMouseMove(0, 225, 105);  // over the last put piece
    EXPECT_EQ(rules->HoverFishka, last);
    EXPECT_FALSE(host.Rects.empty());
    rules->Game.CursorTool = ctHammer;
    rules->FormMouseMove(0, 225, 65);
    EXPECT_EQ(rules->HoverFishka, first);

    // Off the board the belt counts.
    const int belt = BeltPiece("13", 100);
    rules->FormMouseMove(0, 110, 560);
    EXPECT_EQ(rules->HoverFishka, belt);
}

TEST_F(TRulesInputTest, SpaceTakesTheFirstPieceThatIsNotBurnt)
{
    BeltPiece("13", 5, true);
    const int second = BeltPiece("24", 60);
    EXPECT_FALSE(Key(VK_SPACE));
    EXPECT_EQ(rules->FishkaUnderCursor, second);
    EXPECT_EQ(rules->Fishkas[second].FishState, fsHeld);
    EXPECT_EQ(rules->Fishkas[second].x, 300 - 20);
    EXPECT_EQ(rules->Steck.size(), 1u);
    EXPECT_EQ(rules->Game.FullRedrawTime, 10000);
    EXPECT_THAT(host.CallsStartingWith("PlaySound"), ElementsAre("PlaySound TakeFishka.ogg"));

    // With a piece held Space only clears the hover.
    rules->HoverFishka = 0;
    EXPECT_FALSE(Key(VK_SPACE));
    EXPECT_EQ(rules->HoverFishka, -1);
    EXPECT_EQ(rules->FishkaUnderCursor, second);
}

TEST_F(TRulesInputTest, SpaceWithOnlyBurntPiecesBringsANewOne)
{
    BeltPiece("13", 5, true);
    rules->Level.FishkaWeights[Type("24")] = 1;
    EXPECT_FALSE(Key(VK_SPACE));
    ASSERT_GE(rules->FishkaUnderCursor, 0);
    EXPECT_EQ(rules->TypeOf(rules->FishkaUnderCursor)->Name, "24");
    EXPECT_EQ(rules->Game.NextFishkaTime, 14000);

    // A belt that takes no new piece gives nothing burnt into the hand.
    rules->FishkaUnderCursor = -1;
    rules->Fishkas.clear();
    rules->Steck.clear();
    for (int k = 0; k < TQorGameRules::MaxSteckFishkas; ++k)
        BeltPiece("13", 5 + k, true);
    EXPECT_FALSE(Key(VK_SPACE));
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
}

TEST_F(TRulesInputTest, SpaceWaitsForTheEndOfTheTutorial)
{
    BeltPiece("13", 5);
    rules->Game.CurLevel = 0;
    rules->Game.TutorialStep = 6;
    EXPECT_TRUE(Key(VK_SPACE));
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    // Digits wait for level 1.
    rules->Game.TutorialStep = 7;
    EXPECT_TRUE(Key('1'));
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    EXPECT_FALSE(Key(VK_SPACE));
    EXPECT_EQ(rules->FishkaUnderCursor, 0);
}

TEST_F(TRulesInputTest, DigitsCountOnlyPiecesThatAreNotBurnt)
{
    struct TCase {
        const char* What;
        std::vector<bool> Burnt;
        uint16_t Key;
        int Taken;   // position on the belt, -1 none
    };
    const TCase cases[] = {
        {"first", {false, false, false}, '1', 0},
        {"one burnt in front: digit 2 takes the third", {true, false, false}, '2', 2},
        {"a burnt piece after the one meant is skipped", {false, false, true, false}, '3', 3},
        {"no such piece", {false, true}, '2', -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        rules->Fishkas.clear();
        rules->Steck.clear();
        rules->FishkaUnderCursor = -1;
        for (size_t i = 0; i < c.Burnt.size(); ++i)
            BeltPiece("13", 5 + 50 * static_cast<int32_t>(i), c.Burnt[i]);
        EXPECT_FALSE(Key(c.Key));
        EXPECT_EQ(rules->FishkaUnderCursor, c.Taken);
    }
}

TEST_F(TRulesInputTest, WindowKeys)
{
    // Alt + Enter switches the display and pauses the game clock; nothing else.
    EXPECT_FALSE(Key(VK_RETURN, ssAlt));
    EXPECT_THAT(host.Calls, Contains("ChangeWindowMode"));
    EXPECT_TRUE(rules->GamePaused);

    // Enter in the save and load windows goes on to the interface, whose
    // default button of the window confirms it (once: the rules run no
    // handler of their own).
    host.WindowStack = {"WGame", "WSaveGame"};
    EXPECT_TRUE(Key(VK_RETURN));
    host.WindowStack = {"WLoadGame"};
    EXPECT_TRUE(Key(VK_RETURN));
    EXPECT_THAT(host.CallsStartingWith("ExecMethod"), IsEmpty());

    // Escape opens the game menu in play and closes it when frozen under it.
    host.Calls.clear();
    host.WindowStack = {"WGame"};
    rules->GamePaused = false;
    rules->Game.CursorTool = ctHammer;
    // The key goes no further: the menu must not take the Escape that
    // opened it (nor the window under it the one that closed it).
    EXPECT_FALSE(Key(VK_ESCAPE));
    EXPECT_TRUE(rules->GamePaused);
    EXPECT_EQ(rules->Game.CursorTool, ctNormal);
    EXPECT_EQ(host.TopWindowName(), "WGameMenu");
    rules->Game.ScreenState = ssFrozen;
    EXPECT_FALSE(Key(VK_ESCAPE));
    EXPECT_EQ(host.TopWindowName(), "WGame");
    EXPECT_THAT(host.CallsStartingWith("ExecMethod"),
                ElementsAre("ExecMethod WGame_BMenu_MouseUp", "ExecMethod WGameMenu_BResume_MouseUp"));

    // While a demo plays any key only stops it.
    rules->DemoPlaying = true;
    host.Calls.clear();
    EXPECT_FALSE(Key(VK_ESCAPE));
    EXPECT_FALSE(rules->DemoPlaying);
    EXPECT_EQ(rules->Game.ScreenState, ssTitle);
    EXPECT_THAT(host.CallsStartingWith("ExecMethod"), IsEmpty());
    EXPECT_THAT(host.CallsStartingWith("ShowModal"), IsEmpty());
}

TEST_F(TRulesInputTest, DebugKeysOnlyInTheDebugMode)
{
    rules->Level.CurrentY = 1000;
    rules->ScrollTarget = 1000;
    EXPECT_TRUE(Key(VK_PRIOR));
    EXPECT_EQ(rules->Level.CurrentY, 1000);

    host.Debug = true;
    EXPECT_TRUE(Key(VK_PRIOR));
    EXPECT_EQ(rules->Level.CurrentY, 980);
    EXPECT_EQ(rules->ScrollTarget, 980);
    EXPECT_TRUE(Key(VK_NEXT));
    EXPECT_EQ(rules->Level.CurrentY, 1000);
    EXPECT_THAT(host.Rects, Contains(BoardRedrawRect));

    EXPECT_TRUE(Key(VK_F1 + 1, ssCtrl));
    EXPECT_TRUE(rules->Level.ShowLinkNumbers);
    EXPECT_TRUE(Key(VK_F1 + 5));
    EXPECT_EQ(rules->Level.CurrentCombination, 1);

    // Ctrl + F1 completes the level and stops there.
    EXPECT_FALSE(Key(VK_F1, ssCtrl));
    EXPECT_TRUE(rules->Level.LevComplete);
    EXPECT_EQ(rules->ScrollVelocity, -2);
    EXPECT_THAT(host.Calls, Contains("PlaySound LevelDone.ogg"));

    // F4 goes to the between-level screen.
    EXPECT_TRUE(Key(VK_F1 + 3));
    EXPECT_EQ(rules->Game.ScreenState, ssBetweenLevels);
    EXPECT_EQ(host.TopWindowName(), "WBetweenLevel");
    EXPECT_THAT(host.Calls, Contains("ExecMethod WBetweenLevel_RBSkillChange_MouseUp"));
}

TEST_F(TRulesInputTest, BetweenLevelsACheckedSkillPreviewsTheOfferedPoint)
{
    GenerateHelperData(TDataOutput(SampleBoardFolder()));
    rules->Game.Helper = 1;
    ASSERT_TRUE(rules->LoadHelperFile(1));
    rules->Game.ScreenState = ssBetweenLevels;
    rules->Game.SkillLevels = {0, 1, 2, 1, 1, 1, 1, 1};
    rules->Game.OfferedSkill = skSpeed;
    host.Widgets[{"WResource_LMagic", "Caption"}] = "Magic";
    host.Widgets[{"WBetweenLevel_RBMagic", "Checked"}] = "true";
    rules->FormMouseMove(0, 10, 10);
    EXPECT_EQ(rules->Game.PreviewSkill, skMagic);
    EXPECT_EQ(rules->Game.SkillLevels[skMagic], 2);
    EXPECT_EQ(rules->Game.SkillLevels[skSpeed], 1);
    EXPECT_EQ(host.GetWidgetProperty("WBetweenLevel_LMagic", "Color"), "16777215");
    EXPECT_EQ(host.GetWidgetProperty("WBetweenLevel_LSpeed", "Color"), "8257535");
    EXPECT_EQ(host.GetWidgetProperty("WBetweenLevel_LMagic", "Caption"), "Magic (2)");

    // Unchecked again: the point goes back.
    host.Widgets[{"WBetweenLevel_RBMagic", "Checked"}] = "false";
    rules->FormMouseMove(0, 10, 10);
    EXPECT_EQ(rules->Game.PreviewSkill, -1);
    EXPECT_EQ(rules->Game.SkillLevels[skMagic], 1);
    EXPECT_EQ(rules->Game.SkillLevels[skSpeed], 2);
    EXPECT_EQ(host.GetWidgetProperty("WBetweenLevel_LSpeed", "Color"), "16777215");
}
