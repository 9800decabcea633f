// The rules calling each other during play: a click that fires bonus
// elements, moves the tutorial on, strikes with the helper's perks or uses
// the wand; demos recorded from and played through the click handler; a
// level start and a loaded game that read the level file.
#include "SampleBoard.h"

#include "tools/DataGen.h"
#include "tools/HelperData.h"

#include "foundation/Files.h"
#include "foundation/QorException.h"
#include "foundation/QorParser.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The hints start hidden in SetUp, so a test that finds one visible knows that the rules showed
// it.
const char* const ClickHints[] = {"WGame_HLeftClick", "WGame_HLeftClickToPut", "WGame_HRightClickToRotateAndPut",
                                  "WGame_HFillThisPlace"};

// Sets up a level in play with a folder of its own on disk, because saves and demos are written as
// real files. The helpers below build level files and bonus elements in the form the rules read.
class TRulesWiringTest : public TSampleBoardTest {
public:
    void SetUp() override
    {
        TSampleBoardTest::SetUp();
        // Saved games apply the helper's file when they are loaded.
        static const bool helpers = (GenerateHelperData(TDataOutput(SampleBoardFolder())), true);
        (void)helpers;
        MeasurePieces();
        // The process number keeps test programs that run side by side out of each other's
        // folders.
        folder = (fs::temp_directory_path() / ("qor_wiring_" + std::to_string(getpid()))).string();
        fs::create_directories(fs::path(folder) / "saves");
        host.Folder = folder + "/";
        PlayLevel();
        rules->Game.GenerateFishRect = Rect(760, 540, 800, 560);
        rules->Game.Helper = 1;
        for (const char* hint : ClickHints) {
            host.Widgets[{hint, "Visible"}] = "false";
            host.Widgets[{hint, "Height"}] = "30";
        }
        for (const char* hint : {"WGame_Hint1", "WGame_Hint2"}) {
            host.Widgets[{hint, "Visible"}] = "false";
            host.Widgets[{hint, "Height"}] = "30";
        }
        host.WindowStack = {"WGame"};
        host.Widgets[{"WGame", "Left"}] = "0";
        host.Widgets[{"WGame", "Top"}] = "0";
        // Demo times count from the moment the recording or playback starts, so 10250 on the clock
        // becomes 250 in a demo.
        host.Now = host.PrevNow = 10000;
    }
    void TearDown() override
    {
        // With an error code given, a folder that cannot be removed does not throw out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    void Click(int32_t x, int32_t y, TMouseButton button = TMouseButton::mbLeft)
    {
        // The stored mouse position and the event's own have to agree, as a real click would leave
        // them. A held piece is not moved by this; that takes FormMouseMove.
        rules->MouseX = x;
        rules->MouseY = y;
        rules->FormMouseDown(true, button, 0, x, y);
    }
    std::string W(const std::string& object, const std::string& property)
    {
        return host.GetWidgetProperty(object, property);
    }
    void FindOpenEnds()
    {
        int farthest = 0;
        // Place adds pieces without renewing the open ends, so tests call this after placing and
        // before a put. The farthest end is of no interest here.
        rules->FindOpenEnds(farthest);
    }
    // An element without points (it fires at the next check) whose script
    // queues a sound.
    TBonusElement& AddSoundingElement()
    {
        TQorParser doc;
        doc.LoadFromString("<Effects><PlaySound Name=\"Gate.ogg\"/></Effects>");
        TBonusElement element;
        // The parsed document ends with this function, so the element gets a tag of its own,
        // filled by Assign.
        element.Effects = std::make_unique<TQorXMLTag>();
        element.Effects->Assign(doc.Tags.front().get());
        rules->Level.BonusElements.push_back(std::move(element));
        // The reference points into the vector and holds until the next element is added.
        return rules->Level.BonusElements.back();
    }
    void AddLevel(const std::string& name, const std::string& body)
    {
        // Resources are keyed by lower-case names. Adding a level under a name already used
        // replaces the earlier file, which the loading tests rely on.
        host.Resources[AsciiLower(name)] =
            "<?xml version=\"1.0\"?>\r\n<VellomirII_Level>\r\n" + body + "\r\n</VellomirII_Level>\r\n";
    }
    // The extra text goes straight behind the type attribute, so it must begin with a space, as in
    // " Unhammer=\"true\"".
    static std::string Piece(int frag, int type, const std::string& extra = "")
    {
        return "<Fishka frag=\"" + std::to_string(frag) + "\" type=\"" + std::to_string(type) + "\"" + extra + "/>";
    }

    std::string folder;
};

} // namespace

TEST_F(TRulesWiringTest, APutChecksTheBonusElementsWithSounds)
{
    Place("3", Frag(1, 5));
    FindOpenEnds();
    AddSoundingElement();
    Hold("13", Frag(2, 5));
    // The piece is put where Hold laid it, at Frag(2, 5) under the open end, and not at the point
    // of the click.
    Click(300, 300);
    EXPECT_TRUE(rules->Level.BonusElements[0].Done);
    EXPECT_THAT(host.CallsStartingWith("QueueSound"), ElementsAre(HasSubstr("Gate.ogg")));

    // A refused put checks nothing.
    AddSoundingElement();
    // Nothing lies next to Frag(9, 9), so the put is refused. The new element has no points and
    // would fire at any check, which makes its unset Done proof that none took place.
    Hold("13", Frag(9, 9));
    Click(300, 300);
    EXPECT_FALSE(rules->Level.BonusElements[1].Done);
}

TEST_F(TRulesWiringTest, RefusedPutsPointAtTheRuleOnEveryLevel)
{
    Place("3", Frag(1, 5));
    FindOpenEnds();
    // A piece that does not fit where it is held.
    Place("13", Frag(5, 5));
    for (int level : {2, 3}) {
        rules->Game.CurLevel = level;
        // Hidden again for each level, or the hint left over from level 2 would satisfy the check
        // for level 3.
        host.Widgets[{"WGame_Hint2", "Visible"}] = "false";
        const int p = Hold("24", Frag(5, 5));
        Click(225, 225);
        EXPECT_EQ(rules->FishkaUnderCursor, p);
        EXPECT_EQ(W("WGame_Hint2", "Visible"), "true") << level;
        // This empties the hand for the next round; the refused piece itself stays in Fishkas.
        rules->FishkaUnderCursor = -1;
    }
}

TEST_F(TRulesWiringTest, AClosedLinkRefusalPointsAtTheRuleOnEveryLevel)
{
    Place("3", Frag(1, 5));  // the main link, open below
    Place("2", Frag(5, 5));  // another link, open to the right
    FindOpenEnds();
    for (int level : {1, 3}) {
        rules->Game.CurLevel = level;
        host.Widgets[{"WGame_Hint1", "Visible"}] = "false";
        // The piece fits its neighbour's border, so the refusal comes from the link rule and shows
        // Hint1, where a misfit shows Hint2.
        const int p = Hold("4", Frag(5, 6));  // would close the other link
        Click(300, 300);
        EXPECT_EQ(rules->FishkaUnderCursor, p);
        EXPECT_EQ(W("WGame_Hint1", "Visible"), "true") << level;
        rules->FishkaUnderCursor = -1;
    }
}

TEST_F(TRulesWiringTest, TheDeleteKeyFiresTheFirstElementInTheDebugMode)
{
    host.Debug = true;
    rules->Level.BonusPoints.push_back({Frag(9, 9), Cell("1"), false});
    // The index names the bonus point added above. That point has not been reached, so a normal
    // check would not fire the element and the key must do it.
    AddSoundingElement().Points = {0};
    uint16_t del = VK_DELETE;
    rules->FormKeyDown(del, 0);
    EXPECT_FALSE(rules->Level.BonusElements[0].Done);  // only with a held piece

    Hold("13", Frag(9, 9));
    del = VK_DELETE;
    rules->FormKeyDown(del, 0);
    EXPECT_TRUE(rules->Level.BonusElements[0].Done);
    EXPECT_THAT(host.CallsStartingWith("QueueSound"), ElementsAre(HasSubstr("Gate.ogg")));
}

TEST_F(TRulesWiringTest, TheTutorialMovesOnWithTakesAndPuts)
{
    rules->Game.CurLevel = 0;
    rules->Game.TutorialStep = 1;
    rules->Game.SteckStopped = true;
    Place("3", Frag(1, 5));
    FindOpenEnds();
    // Two pieces are needed: the click takes the one at 100, and step 3 then points at the one
    // left.
    BeltPiece("13", 100);
    BeltPiece("13", 300);
    Click(120, 560);
    EXPECT_EQ(rules->Game.TutorialStep, 2);
    EXPECT_EQ(W("WGame_HLeftClickToPut", "Visible"), "true");
    EXPECT_EQ(W("WGame_HLeftClick", "Visible"), "false");

    // Onto the open end under the first piece.
    rules->FormMouseMove(0, 225, 105);
    Click(225, 105);
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    EXPECT_EQ(rules->Game.TutorialStep, 3);
    EXPECT_EQ(W("WGame_HLeftClickToPut", "Visible"), "false");
    // Step 3 points at the belt piece that is first now.
    EXPECT_EQ(W("WGame_HLeftClick", "Visible"), "true");
    EXPECT_TRUE(rules->Game.SteckStopped);
}

TEST_F(TRulesWiringTest, TheGoblinsHammerBreaksTheBeltAroundTheBlow)
{
    rules->Game.Helper = 3;
    rules->Game.SkillLevels[skAttack] = 4;  // radius 85
    rules->Game.AttackCount = rules->Game.MaxAttack = 3;
    rules->Game.CursorTool = ctHammer;
    // Created first so that its index is 0 and stays 0 when the two later pieces are removed.
    const int far = BeltPiece("13", 400);
    BeltPiece("13", 150);
    BeltPiece("13", 100);
    // The blow at x 120 with radius 85 reaches the pieces at 100 and 150 but not the one at 400.
    Click(120, 565);
    // The piece struck and its neighbour go; the far one stays.
    ASSERT_EQ(rules->Steck.size(), 1u);
    EXPECT_EQ(rules->Fishkas[rules->Steck[0]].x, 400);
    EXPECT_EQ(rules->Fishkas.size(), 1u);
    EXPECT_EQ(far, 0);
}

TEST_F(TRulesWiringTest, TheWandClickAndItsPreview)
{
    // Open below and to the left: the wand fills the one below.
    Place("34", Frag(1, 5));
    FindOpenEnds();
    rules->Game.CursorTool = ctMagicWand;
    rules->Game.MagicCount = rules->Game.MaxMagic = 1;
    const TPoint anchor = rules->Board.AnchorPoint(Frag(2, 5));
    // The middle of the 40-pixel cell, turned from board to screen coordinates by taking off the
    // scroll position and adding the board's top.
    const TPoint point = Point(anchor.X + 20, anchor.Y + 20 - rules->Level.CurrentY + rules->BoardTop);
    ASSERT_EQ(rules->FragAtPoint(point.X, point.Y), Frag(2, 5));
    // The mouse, from the wand's point.
    const int32_t x = point.X - rules->ToolPointOffset.X;
    // Five pixels lower is still inside the cell, 25 of 40 down, so the exact middle is not
    // required.
    const int32_t y = point.Y - rules->ToolPointOffset.Y + 5;

    rules->FormMouseMove(0, x, y);
    EXPECT_EQ(rules->Game.MagicPromptFrag, Frag(2, 5));
    // The cell above is open downwards, so the piece offered has its one opening at the top.
    EXPECT_EQ(rules->Game.MagicPromptType, Cell("1"));

    Click(x, y);
    const int made = rules->Level.FishArrInd.at(rules->BusyIndex(Frag(2, 5)));
    EXPECT_EQ(rules->Fishkas[made].FishType, Type("1"));
    EXPECT_EQ(rules->Game.MagicCount, 0);
    EXPECT_EQ(rules->Game.CursorTool, ctNormal);
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    // The piece at Frag(1, 5) is still open to the left, so filling the end below cannot complete
    // the level.
    EXPECT_FALSE(rules->Level.LevComplete);
    ExpectBusyListsConsistent();
}

TEST_F(TRulesWiringTest, ClicksAndMovesAreRecordedAndCtrlF4TogglesTheRecording)
{
    host.Debug = true;
    rules->Game.CurLevel = 4;
    uint16_t f4 = VK_F1 + 3;
    rules->FormKeyDown(f4, ssCtrl);
    EXPECT_TRUE(rules->DemoRecording);
    // The same key press must neither leave the game nor open a window.
    EXPECT_EQ(rules->Game.ScreenState, ssPlaying);
    EXPECT_EQ(host.WindowStack.back(), "WGame");

    host.Now = 10250;
    rules->FormMouseMove(0, 300, 310);
    Click(300, 310, TMouseButton::mbRight);
    Click(300, 310);
    // The level number comes first, then one line for each event. Click sends no move of its own,
    // hence the single MouseMove.
    EXPECT_THAT(rules->DemoLines,
                ElementsAre("4", "<MouseMove x=\"300\" y=\"310\" time=\"250\" />",
                            "<MouseRDown x=\"300\" y=\"310\" time=\"250\" />",
                            "<MouseLDown x=\"300\" y=\"310\" time=\"250\" />"));

    f4 = VK_F1 + 3;
    rules->FormKeyDown(f4, ssCtrl);
    EXPECT_FALSE(rules->DemoRecording);
    // Switching the recording off is what writes the file.
    EXPECT_TRUE(FileExists(folder + "/Demo.dat"));
    // F4 alone leaves the recording off.
    f4 = VK_F1 + 3;
    rules->FormKeyDown(f4, 0);
    EXPECT_FALSE(rules->DemoRecording);
}

TEST_F(TRulesWiringTest, PlaybackClicksGoThroughTheClickHandlerAndTheUserStopsIt)
{
    const int p = BeltPiece("13", 100);
    // The last move, at 5000 ms, is not due during the test and keeps the demo running after the
    // click at 100 ms.
    WriteFileAtomic(folder + "/Demo.dat", "5\r\n<MouseMove x=\"120\" y=\"560\" time=\"0\" />\r\n"
                                          "<MouseLDown x=\"120\" y=\"560\" time=\"100\" />\r\n"
                                          "<MouseMove x=\"300\" y=\"300\" time=\"5000\" />\r\n");
    rules->LoadGameDemo();
    rules->StartDemoClock();
    host.Now = 10100;
    // At 100 ms both the move and the click are due, and one call plays them both. The click at x
    // 120 takes the belt piece that starts at 100.
    rules->PlayGameDemo();
    EXPECT_EQ(rules->FishkaUnderCursor, p);
    EXPECT_TRUE(rules->DemoPlaying);

    // The player's own click ends the demo and does nothing else.
    Click(400, 400);
    EXPECT_FALSE(rules->DemoPlaying);
    EXPECT_EQ(rules->Game.ScreenState, ssTitle);
    // The piece is still in hand, so the player's click was used up by ending the demo.
    EXPECT_EQ(rules->FishkaUnderCursor, p);

    // So does a key.
    rules->Game.ScreenState = ssPlaying;
    rules->LoadGameDemo();
    rules->StartDemoClock();
    uint16_t space = VK_SPACE;
    rules->FormKeyDown(space, 0);
    EXPECT_FALSE(rules->DemoPlaying);
    EXPECT_EQ(rules->Game.ScreenState, ssTitle);
}

TEST_F(TRulesWiringTest, TheAutosaveIsLeftAloneByADemoAndByAFailedWrite)
{
    const std::string autosave = folder + "/saves/AutoSave.sav";
    // The text is no valid save, so any write by the rules would show as a change.
    WriteFileAtomic(autosave, "the player's game");
    rules->DemoPlaying = true;
    rules->Level.LevComplete = true;
    rules->AfterLEvelComplete();
    EXPECT_EQ(ReadFileText(autosave), "the player's game");

    // Without a saves folder the write fails; the level still ends.
    rules->DemoPlaying = false;
    fs::remove_all(fs::path(folder) / "saves");
    EXPECT_NO_THROW(rules->AfterLEvelComplete());
    // The choice of skill has been reset, which shows that the work after the failed write was
    // still done.
    EXPECT_EQ(rules->Game.SkillChoosed, -1);
    EXPECT_FALSE(FileExists(autosave));
}

TEST_F(TRulesWiringTest, StartingALevelLoadsItsFile)
{
    // A number other than 3, so that the caption shows whether the new number was set before the
    // level was built or only after it.
    rules->Game.CurLevel = 9;
    AddLevel("Level3.xml", "<Fishkas>" + Piece(Frag(2, 5), Cell("3")) + "</Fishkas>");
    rules->StartLevel(3);
    EXPECT_EQ(rules->Level.FragsBusy, TIntegers{Frag(2, 5)});
    // The level was built with its own number.
    EXPECT_EQ(W("WGame_LLevelCount", "Caption"), "3");
    EXPECT_EQ(rules->Game.CurLevel, 3);
}

TEST_F(TRulesWiringTest, AGameLoadedDuringALevelReadsTheLevelAgain)
{
    host.PictureSizes["gate.png"] = {40, 40};
    AddLevel("Level6.xml", "<Fishkas>" + Piece(Frag(2, 5), Cell("3"), " Unhammer=\"true\"") + "</Fishkas>");
    rules->Game.CurLevel = 6;
    ASSERT_TRUE(rules->LoadLevel("Level6.xml", true));
    const std::string path = folder + "/saves/Game.sav";
    rules->SaveGame(path);
    EXPECT_TRUE(rules->GamePaused);

    // Whatever the game became since, the level's own pieces come back.
    rules->ClearLevel();
    Place("13", Frag(7, 7));
    // Emptied so that the effects seen deleted below were deleted by LoadGame and not by the
    // clearing before it.
    host.Calls.clear();
    ASSERT_TRUE(rules->LoadGame(path));
    EXPECT_EQ(rules->Level.FragsBusy, TIntegers{Frag(2, 5)});
    ASSERT_EQ(rules->Fishkas.size(), 1u);
    // The flag is written in the level file alone, so it shows that the piece was read from there.
    EXPECT_TRUE(rules->Fishkas[0].Unhammer);
    EXPECT_TRUE(rules->GamePaused);
    EXPECT_THAT(host.Calls, Contains("DeleteAllEffects"));

    // A level file that cannot be read leaves the game as it was.
    rules->Game.CurLevel = 2;
    // The frag is not a number, so reading the level throws. The level number must still be 2 and
    // not the saved 6, so nothing of the game may change before the file has been read.
    AddLevel("Level6.xml", "<Fishkas><Fishka frag=\"x\"/></Fishkas>");
    EXPECT_THROW(rules->LoadGame(path), QorException);
    EXPECT_EQ(rules->Game.CurLevel, 2);
    EXPECT_EQ(rules->Level.FragsBusy, TIntegers{Frag(2, 5)});
}

TEST_F(TRulesWiringTest, ALoadedGameFiresTheReachedElementsSilently)
{
    AddLevel("Level6.xml", "<Fishkas>" + Piece(Frag(2, 5), Cell("3")) + "</Fishkas>");
    rules->Game.CurLevel = 6;
    ASSERT_TRUE(rules->LoadLevel("Level6.xml", true));
    const std::string path = folder + "/saves/Game.sav";
    rules->SaveGame(path);
    // The element of the file is not needed: one added now stands for it.
    AddLevel("Level6.xml", "<Fishkas>" + Piece(Frag(2, 5), Cell("3")) +
                               "</Fishkas><BonusElements><BonusElement>"
                               "<Effects><PlaySound Name=\"Gate.ogg\"/></Effects></BonusElement></BonusElements>");
    host.Calls.clear();
    host.Widgets[{"WGame_HLeftClick", "Visible"}] = "true";
    // Loading builds the level from the changed file and then marks the element as done without
    // queueing its sound, which a put during play would do.
    ASSERT_TRUE(rules->LoadGame(path));
    ASSERT_EQ(rules->Level.BonusElements.size(), 1u);
    EXPECT_TRUE(rules->Level.BonusElements[0].Done);
    EXPECT_THAT(host.CallsStartingWith("QueueSound"), Not(Contains(HasSubstr("Gate.ogg"))));
    // The click hints are hidden.
    EXPECT_EQ(W("WGame_HLeftClick", "Visible"), "false");
}
