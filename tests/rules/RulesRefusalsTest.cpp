// Every click of play that the rules refuse is told, and the held piece's
// marks promise a fit only where the click puts the piece.
#include "SampleBoard.h"
#include "SampleLevelPictures.h"

#include "tools/LevelData.h"

#include "foundation/NumText.h"
#include "rules/ScreenAreas.h"

#include <gmock/gmock.h>

#include <functional>
#include <random>

using ::testing::Contains;

namespace {

const char* const RefusalHints[] = {"WGame_Hint1",      "WGame_Hint2",     "WGame_HintNoOpenEnd", "WGame_HintWand",
                                    "WGame_HintHammer", "WGame_HintDrop",  "WGame_HintEmptyBelt", "WGame_HintAshes",
                                    "WGame_HintBeltFull", "WGame_HintTakeBack", "WGame_HintGhost",
                                    "WGame_HintHammerNothing", "WGame_HintHammerRock", "WGame_HintBeltGap",
                                    "WGame_HintHandFull"};

class TRulesRefusalsTest : public TSampleBoardTest {
public:
    void SetUp() override
    {
        TSampleBoardTest::SetUp();
        MeasurePieces();
        host.PictureSizes["ashes1.png"] = {34, 12};
        for (const char* hint : RefusalHints)
            host.ExistingWidgets.push_back(hint);
        PlayLevel();
        rules->Game.AttackIconRect = Rect(700, 200, 740, 240);
        rules->Game.MagicIconRect = Rect(750, 200, 790, 240);
        rules->Game.GenerateFishRect = Rect(760, 540, 800, 560);
        host.Now = host.PrevNow = 10000;
    }

    // A sample level as the archive holds it, in play.
    void Load(int level)
    {
        host.EffectFiles["efSparkle.xml"] = {"sparkle.png"};
        for (const std::string& name : SampleLevelPictureFiles()) {
            const TPngImage& image = LevelPicture(name);
            host.PictureSizes[name] = {image.Width, image.Height};
            if (name.size() < 4 || name.substr(name.size() - 4) != ".jpg")
                host.PictureAlpha[name] = image.Alpha;
        }
        const std::vector<uint8_t> bytes = SampleLevelBytes(level);
        host.Resources[AsciiLower(SampleLevelFileName(level))] = std::string(bytes.begin(), bytes.end());
        rules->Game.CurLevel = level;
        rules->LoadLevel(SampleLevelFileName(level), true);
        ASSERT_TRUE(host.Faults.empty()) << host.Faults.front();
        rules->Level.CurrentY = rules->BoardTop;
        rules->ScrollTarget = rules->Level.CurrentY;
    }

    // The mouse moved so that the held piece's first cell lies over frag f.
    void HoldOver(int f)
    {
        const TPoint a = rules->Board.AnchorPoint(f);
        int32_t hw = 0, hh = 0;
        rules->GetFishkaHalfSize(rules->FishkaUnderCursor, hw, hh);
        const int32_t y = a.Y - rules->Level.CurrentY + rules->BoardTop;
        rules->FormMouseMove(0, a.X + hw, y + hh);
    }

    void Click()
    {
        rules->FormMouseDown(true, TMouseButton::mbLeft, 0, rules->MouseX, rules->MouseY);
    }

    // The hint shown last, empty when none.
    std::string HintShown() const
    {
        std::string shown;
        for (const std::string& call : host.Calls)
            for (const char* hint : RefusalHints)
                if (call == std::string("Set ") + hint + ".Visible = true")
                    shown = hint;
        return shown;
    }

    void FindOpenEnds()
    {
        int farthest = 0;
        rules->FindOpenEnds(farthest);
    }
};

} // namespace

// Level 6 as it was lost: the main link came down from its start, its way
// down was closed with an end piece, and its branch to the left reached the
// two pieces apart, whose other end was closed too. The last piece between
// them would leave the joined link without an open end while the wall's
// bonus points wait below: the rule refuses it, so its marks must not show a
// fit, and the click must say why.
TEST_F(TRulesRefusalsTest, LevelSixsLastJoinThatWouldLeaveNoOpenEndShowsNoFitAndIsTold)
{
    Load(6);
    // The start piece (1, 7) points into the ghost (2, 7); below it a T.
    Place("134", Frag(3, 7));
    Place("1", Frag(4, 7));          // its way down closed
    Place("24", Frag(3, 6));
    Place("24", Frag(3, 5));
    Place("24", Frag(3, 4));
    // The pieces apart, (4, 1) and (5, 1), reached from above and closed below.
    Place("23", Frag(3, 1));
    Place("24", Frag(3, 2));
    Place("1", Frag(6, 1));
    FindOpenEnds();
    ExpectBusyListsConsistent();
    ASSERT_NE(rules->Level.Links[rules->BusyIndex(Frag(3, 2))], rules->Level.Links[rules->BusyIndex(Frag(3, 4))]);

    const int p = Hold("24", Frag(3, 3));
    HoldOver(Frag(3, 3));
    EXPECT_EQ(rules->HeldFishkaFrags[0], Frag(3, 3));
    EXPECT_FALSE(rules->Level.HeldFits) << "green arrows promise a fit the click refuses";

    host.Calls.clear();
    Click();
    EXPECT_EQ(rules->FishkaUnderCursor, p) << "the rule refuses the piece";
    EXPECT_EQ(HintShown(), "WGame_Hint1");
    EXPECT_THAT(EffectNames(), Contains("ClosedLink"));
    ExpectBusyListsConsistent();

    // Opening the way down again with the hammer makes the same piece fit.
    const int cap = rules->Level.FishArrInd[rules->BusyIndex(Frag(4, 7))];
    rules->TakeFishka(cap);
    rules->DeleteFishka(cap);
    rules->RecalcLinks();
    FindOpenEnds();
    HoldOver(Frag(3, 3));
    EXPECT_TRUE(rules->Level.HeldFits);
    Click();
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
}

// Played at random on the levels of the wand and of the pieces apart: every
// place an open end's piece is held over shows a fit exactly where the
// click puts it, and every click refused tells why.
TEST_F(TRulesRefusalsTest, TheMarksPromiseAFitExactlyWhereTheClickPuts)
{
    for (int level : {3, 6}) {
        SCOPED_TRACE("level " + std::to_string(level));
        host = TFakeGameHost();
        SetUp();
        Load(level);
        std::mt19937 random(static_cast<unsigned>(level));
        int puts = 0, refusals = 0;
        for (int step = 0; step < 400 && puts < 120; ++step) {
            FindOpenEnds();
            std::vector<int> ends;
            for (const TOpenEnd& e : rules->Level.OpenEnds)
                if (!rules->IsBusy(e.Frag))
                    ends.push_back(e.Frag);
            if (ends.empty())
                break;
            const int f = ends[random() % ends.size()];
            // The view stands with that open end in its middle.
            rules->Level.CurrentY = rules->BoardTop + std::max(0, rules->Board.AnchorPoint(f).Y - 200);
            rules->ScrollTarget = rules->Level.CurrentY;
            const int type = 1 + static_cast<int>(random() % 15);
            const int p = Hold(rules->Board.CompFishkaTypes[type].Name, f);
            HoldOver(f);
            const bool promised = rules->Level.HeldFits;
            const int32_t told = rules->RefusalsTold;
            Click();
            const bool put = rules->FishkaUnderCursor == -1;
            ASSERT_EQ(promised, put) << rules->Board.CompFishkaTypes[type].Name << " on frag " << f;
            if (put) {
                ++puts;
                continue;
            }
            ++refusals;
            EXPECT_EQ(rules->RefusalsTold, told + 1) << "a refusal not told";
            rules->FishkaUnderCursor = -1;
            rules->DeleteFishka(p);
            if (rules->Level.LevComplete)
                break;
        }
        EXPECT_GT(puts, 20);
        EXPECT_GT(refusals, 20);
        ExpectBusyListsConsistent();
    }
}

// Each refusal a click can meet, and the hint that tells it.
TEST_F(TRulesRefusalsTest, EveryRefusalShowsItsHint)
{
    struct TCase {
        const char* What;
        std::function<void()> Prepare;
        const char* Hint;
    };
    const int32_t now = 10000;
    const std::vector<TCase> cases = {
        {"a piece away from every open end",
         [&] {
             Place("3", Frag(1, 5));
             Hold("13", Frag(7, 7));
             HoldOver(Frag(7, 7));
         },
         "WGame_HintNoOpenEnd"},
        {"a piece that does not fit",
         [&] {
             Place("3", Frag(1, 5));
             Hold("24", Frag(2, 5));
             HoldOver(Frag(2, 5));
         },
         "WGame_Hint2"},
        {"a drop while the drop section is locked",
         [&] {
             Hold("1", Frag(7, 7));
             rules->Level.DropUnlockTime = now + 3000;
             rules->MouseX = 700;
             rules->MouseY = 450;
         },
         "WGame_HintDrop"},
        {"a drop while the piece before still slides out",
         [&] {
             rules->Level.FishkaInOtb = NewPiece("1", Frag(0, 0), fsDropSection);
             Hold("1", Frag(7, 7));
             rules->MouseX = 700;
             rules->MouseY = 450;
         },
         "WGame_HintDrop"},
        {"the hammer on a piece of the level's start",
         [&] {
             const int p = Place("3", Frag(1, 5));
             rules->Fishkas[p].LevelStartLink = 1;
             rules->Game.CursorTool = ctHammer;
             rules->Game.AttackCount = 1;
             const TPoint a = rules->Board.AnchorPoint(Frag(1, 5));
             rules->MouseX = a.X + 15;
             rules->MouseY = a.Y + 20;
         },
         "WGame_HintHammer"},
        {"the wand where no open end points",
         [&] {
             rules->Game.CursorTool = ctMagicWand;
             rules->Game.MagicCount = 1;
             const TPoint a = rules->Board.AnchorPoint(Frag(6, 6));
             rules->MouseX = a.X + 20;
             rules->MouseY = a.Y + 25;
         },
         "WGame_HintWand"},
        {"a click on the empty belt",
         [&] {
             rules->MouseX = 300;
             rules->MouseY = 560;
         },
         "WGame_HintEmptyBelt"},
        {"a burnt piece taken",
         [&] {
             BeltPiece("1", 100, true);
             rules->MouseX = 110;
             rules->MouseY = 575;
         },
         "WGame_HintAshes"},
        {"a board piece that was not put last",
         [&] {
             Place("3", Frag(1, 5));
             const TPoint a = rules->Board.AnchorPoint(Frag(1, 5));
             rules->MouseX = a.X + 15;
             rules->MouseY = a.Y + 20;
         },
         "WGame_HintTakeBack"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        host = TFakeGameHost();
        SetUp();
        c.Prepare();
        FindOpenEnds();
        host.Calls.clear();
        const int held = rules->FishkaUnderCursor;
        Click();
        EXPECT_EQ(rules->FishkaUnderCursor, held);
        EXPECT_EQ(HintShown(), c.Hint);
        EXPECT_EQ(rules->RefusalsTold, 1);
    }
}

// A belt with no gap wide enough for the returned piece.
TEST_F(TRulesRefusalsTest, ABeltWithoutRoomTellsIt)
{
    for (int32_t x = 5; x < 760; x += 45)
        BeltPiece("1", x);
    const int p = Hold("1", Frag(7, 7));
    rules->MouseX = 300;
    rules->MouseY = 560;
    Click();
    EXPECT_EQ(rules->FishkaUnderCursor, p);
    EXPECT_EQ(HintShown(), "WGame_HintBeltFull");
}

// A refusal told twice shows its hint anew, for its whole time.
TEST_F(TRulesRefusalsTest, ARefusalToldAgainShowsItsHintAnew)
{
    rules->MouseX = 300;
    rules->MouseY = 560;
    Click();
    Click();
    std::vector<std::string> visibility;
    for (const std::string& call : host.Calls)
        if (call.rfind("Set WGame_HintEmptyBelt.Visible", 0) == 0)
            visibility.push_back(call.substr(call.size() - 5));
    EXPECT_THAT(visibility, ::testing::ElementsAre("false", " true", "false", " true"));
}

// The board scrolls after a put while the next piece is held still: its
// marks follow the frags that come under it.
TEST_F(TRulesRefusalsTest, TheHeldPiecesMarksFollowTheScroll)
{
    Place("3", Frag(1, 5));
    FindOpenEnds();
    Hold("13", Frag(2, 5));
    HoldOver(Frag(2, 5));
    ASSERT_TRUE(rules->Level.HeldFits);
    rules->ScrollTarget = rules->Level.CurrentY + 40;
    for (int i = 0; i < 40 && rules->Level.CurrentY != rules->ScrollTarget; ++i) {
        host.Advance(30);
        rules->TickGamePlayTimer(host.Now);
    }
    ASSERT_EQ(rules->Level.CurrentY, rules->ScrollTarget);
    // The piece stayed with the mouse; a frag one row further lies under it now.
    EXPECT_EQ(rules->HeldFishkaFrags[0], Frag(3, 5));
}

// A level started shows the score it starts with, not the last run's.
TEST_F(TRulesRefusalsTest, ALevelStartedShowsItsOwnScore)
{
    host.EffectFiles["efSparkle.xml"] = {"sparkle.png"};
    const std::vector<uint8_t> bytes = SampleLevelBytes(5);
    host.Resources[AsciiLower(SampleLevelFileName(5))] = std::string(bytes.begin(), bytes.end());
    host.SetWidgetProperty("WGame_LScoreCount", "Caption", "146");
    rules->Game.TotalScore = 18;
    rules->StartLevel(5);
    EXPECT_EQ(host.GetWidgetProperty("WGame_LScoreCount", "Caption"), "18");
}

// A ghost takes only a piece just like it: a piece of another kind on a ghost
// is told that, not to be turned; the ghost's own piece is put, and a piece
// that does not fit where no ghost is still hears that it does not fit.
using LearnGhostRefusal = TRulesRefusalsTest;
TEST_F(LearnGhostRefusal, APieceOfAnotherKindOnAGhostIsToldThatTheGhostTakesOnlyItsOwnPiece)
{
    struct TCase {
        const char* Held;
        bool Ghost;
        const char* Hint; // empty: the piece is put
    } const cases[] = {
        {"24", true, "WGame_HintGhost"}, // no connector toward the open end
        {"1", true, "WGame_HintGhost"},  // meets the open end, but is not the ghost
        {"13", true, ""},                // the ghost's own piece
        {"24", false, "WGame_Hint2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Held + std::string(c.Ghost ? " on a ghost" : " on a free place"));
        host = TFakeGameHost();
        SetUp();
        Place("3", Frag(1, 5));
        if (c.Ghost)
            Ghost("13", Frag(2, 5));
        Hold(c.Held, Frag(2, 5));
        HoldOver(Frag(2, 5));
        FindOpenEnds();
        host.Calls.clear();
        const int held = rules->FishkaUnderCursor;
        Click();
        EXPECT_EQ(HintShown(), c.Hint);
        EXPECT_EQ(rules->FishkaUnderCursor, *c.Hint ? held : -1);
    }
}

// Presses a player makes expecting an answer: each is told by its hint, and
// none while the tutorial leads step by step.
class LearnRefusals : public TRulesRefusalsTest {
public:
    std::string W(const std::string& object, const std::string& property)
    {
        return host.GetWidgetProperty(object, property);
    }

    void AimHammerAt(int f)
    {
        rules->Game.CursorTool = ctHammer;
        rules->Game.AttackCount = 3;
        const TPoint a = rules->Board.AnchorPoint(f);
        rules->MouseX = a.X + 15;
        rules->MouseY = a.Y - rules->Level.CurrentY + rules->BoardTop + 20;
    }

    // The screen rectangle the shown hint's bubble picture covers.
    TRect BubbleOf(const std::string& hint)
    {
        const std::string picture = W(hint, "Picture");
        const auto size = host.PictureSizes[picture];
        const int32_t left = TextToInt(W(hint, "Left")), top = TextToInt(W(hint, "Top"));
        const int32_t height = TextToInt(W(hint, "Height"));
        const int32_t pictureTop = W(hint, "PictureVAlign") == "pvaTop" ? top : top + height - size.second;
        return Rect(left, pictureTop, left + size.first, pictureTop + size.second);
    }
};

TEST_F(LearnRefusals, EveryPressThatAsksIsAnswered)
{
    struct TCase {
        const char* What;
        std::function<void()> Prepare;
        const char* Hint;
    };
    const std::vector<TCase> cases = {
        {"the hammer on an empty place of the board", [&] { AimHammerAt(Frag(6, 6)); }, "WGame_HintHammerNothing"},
        {"the hammer on a wall or a rock",
         [&] {
             Block(Frag(6, 6));
             AimHammerAt(Frag(6, 6));
         },
         "WGame_HintHammerRock"},
        {"the hammer on the belt beside its pieces",
         [&] {
             BeltPiece("1", 100);
             AimHammerAt(Frag(6, 6));
             rules->MouseX = 400;
             rules->MouseY = 560;
         },
         "WGame_HintHammerNothing"},
        {"a click on the belt between its pieces",
         [&] {
             BeltPiece("1", 100);
             BeltPiece("1", 500);
             rules->MouseX = 300;
             rules->MouseY = 560;
         },
         "WGame_HintBeltGap"},
        {"the hammer's icon with a piece in the hand",
         [&] {
             rules->Game.AttackCount = 3;
             Hold("1", Frag(7, 7));
             rules->MouseX = 720;
             rules->MouseY = 220;
         },
         "WGame_HintHandFull"},
        {"the wand's icon with a piece in the hand",
         [&] {
             rules->Game.MagicCount = 3;
             Hold("1", Frag(7, 7));
             rules->MouseX = 770;
             rules->MouseY = 220;
         },
         "WGame_HintHandFull"},
    };
    for (bool tutorial : {false, true}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.What) + (tutorial ? " in the tutorial" : ""));
            host = TFakeGameHost();
            SetUp();
            if (tutorial) {
                rules->Game.CurLevel = 0;
                rules->Game.TutorialStep = 6;
            }
            c.Prepare();
            FindOpenEnds();
            host.Calls.clear();
            const int held = rules->FishkaUnderCursor;
            const int tool = rules->Game.CursorTool;
            const size_t pieces = rules->Fishkas.size();
            Click();
            EXPECT_EQ(rules->FishkaUnderCursor, held);
            EXPECT_EQ(rules->Game.CursorTool, tool);
            EXPECT_EQ(rules->Fishkas.size(), pieces);
            EXPECT_EQ(HintShown(), tutorial ? "" : c.Hint);
        }
    }
}

// The bubble of a refusal lies wholly on the screen, never under the piece
// in the hand, and for a refusal on the board over the board, its point at
// the place clicked or at the edge of the held piece.
TEST_F(LearnRefusals, TheBubbleStaysOnTheScreenBesideThePlaceAndOffTheHeldPiece)
{
    for (const char* picture : {"HintWindowPointer.png", "HintPointerTopRight.png",
                                "HintPointerBottomLeft.png", "HintPointerBottomRight.png"})
        host.PictureSizes[picture] = {174, 120};
    struct TCase {
        const char* What;
        std::function<void()> Prepare;
        const char* Hint;
        const char* Picture;
        bool AtHeldPiece; // the bubble's point on the held piece's edge, else at the place clicked
    };
    auto holdBig = [&](int32_t x, int32_t y) {
        Hold("Domino1", Frag(7, 7));
        rules->FormMouseMove(0, x, y);
    };
    const std::vector<TCase> cases = {
        {"the hammer in the board's middle", [&] { AimHammerAt(Frag(6, 6)); }, "WGame_HintHammerNothing",
         "HintWindowPointer.png", false},
        {"the hammer at the board's right edge", [&] { AimHammerAt(Frag(6, 14)); }, "WGame_HintHammerNothing",
         "HintPointerTopRight.png", false},
        {"the hammer at the board's right edge near its bottom",
         [&] {
             AimHammerAt(Frag(6, 14));
             rules->MouseY = 490;
         },
         "WGame_HintHammerNothing", "HintPointerBottomRight.png", false},
        {"a drop refused at the screen's right edge",
         [&] {
             Hold("1", Frag(7, 7));
             rules->Level.DropUnlockTime = 20000;
             rules->FormMouseMove(0, 780, 450);
         },
         "WGame_HintDrop", "HintPointerTopRight.png", true},
        {"a long piece returned to a full belt",
         [&] {
             for (int32_t x = 5; x < 760; x += 45)
                 BeltPiece("1", x);
             holdBig(300, 560);
         },
         "WGame_HintBeltFull", "HintPointerBottomLeft.png", true},
        {"a long piece returned to a full belt at its right end",
         [&] {
             for (int32_t x = 5; x < 760; x += 45)
                 BeltPiece("1", x);
             holdBig(740, 560);
         },
         "WGame_HintBeltFull", "HintPointerBottomRight.png", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        host = TFakeGameHost();
        SetUp();
        for (const char* picture : {"HintWindowPointer.png", "HintPointerTopRight.png",
                                    "HintPointerBottomLeft.png", "HintPointerBottomRight.png"})
            host.PictureSizes[picture] = {174, 120};
        host.Widgets[{c.Hint, "Height"}] = "60";
        c.Prepare();
        FindOpenEnds();
        const TPoint mouse = Point(rules->MouseX, rules->MouseY);
        host.Calls.clear();
        Click();
        ASSERT_EQ(HintShown(), c.Hint);
        const TRect bubble = BubbleOf(c.Hint);
        EXPECT_GE(bubble.Left, 0);
        EXPECT_GE(bubble.Top, 0);
        EXPECT_LE(bubble.Right, 800);
        EXPECT_LE(bubble.Bottom, 600);
        if (c.Picture) {
            EXPECT_EQ(W(c.Hint, "Picture"), c.Picture);
        }
        if (mouse.X < 600 && mouse.Y < 500) {
            EXPECT_LE(bubble.Right, 606) << "the bubble of a refusal on the board runs over the side panel";
        }
        TRect held = Rect(0, 0, 0, 0);
        if (rules->FishkaUnderCursor >= 0) {
            const TFishka& piece = rules->Fishkas[rules->FishkaUnderCursor];
            const auto size = host.PictureSizes[rules->TypeOf(rules->FishkaUnderCursor)->Image];
            held = Rect(piece.x, piece.y, piece.x + size.first, piece.y + size.second);
            EXPECT_FALSE(bubble.Left < held.Right && held.Left < bubble.Right && bubble.Top < held.Bottom &&
                         held.Top < bubble.Bottom)
                << "the bubble lies under the piece in the hand";
        }
        // The point is a corner of the bubble, at the place clicked or on
        // the held piece's edge.
        const std::string picture = W(c.Hint, "Picture");
        const bool right = picture.find("Right") != std::string::npos;
        const bool bottom = picture.find("Bottom") != std::string::npos;
        const TPoint corner = Point(right ? bubble.Right : bubble.Left, bottom ? bubble.Bottom : bubble.Top);
        const TPoint expected = c.AtHeldPiece ? Point(mouse.X, bottom ? held.Top : held.Bottom) : mouse;
        EXPECT_EQ(corner.X, expected.X);
        EXPECT_EQ(corner.Y, expected.Y);
    }
}

// The round skill badges around the portrait: a press of one shows its
// skill's text beside it, with or without a piece in the hand.
TEST_F(LearnRefusals, APressOfASkillBadgeShowsItsText)
{
    for (bool holding : {false, true}) {
        SCOPED_TRACE(holding ? "with a piece in the hand" : "with the hand free");
        host = TFakeGameHost();
        SetUp();
        for (int id = skLuck; id <= skDefence; ++id) {
            host.ExistingWidgets.push_back("WGame_H" + TQorGameRules::SkillName(id));
            host.ExistingWidgets.push_back("WResource_LHintSkill" + TQorGameRules::SkillName(id));
            host.Widgets[{"WResource_LHintSkill" + TQorGameRules::SkillName(id), "Caption"}] =
                "text of " + TQorGameRules::SkillName(id);
        }
        rules->SkillRects[skMind] = Rect(620, 150, 660, 190);
        if (holding)
            Hold("1", Frag(7, 7));
        rules->MouseX = 640;
        rules->MouseY = 170;
        Click();
        EXPECT_EQ(W("WGame_HMind", "Visible"), "true");
        EXPECT_EQ(W("WGame_HMind", "Caption"), "text of Mind");
        EXPECT_NE(W("WGame_HLuck", "Visible"), "true");
    }
}

// The yellow arrow at the board's right edge marks the row of the farthest
// open end: no small picture of a sample level's scenery lies in its column,
// where the arrow would cover it whenever that row passes.
class LearnFieldPictures : public TRulesRefusalsTest {};

TEST_F(LearnFieldPictures, NoSceneryLiesInTheColumnOfTheFarthestEndsArrow)
{
    host.PictureSizes["LeftArrow.png"] = {32, 32};
    // The arrow swings 3 pixels either way about x 570.
    const int32_t arrowLeft = 567, arrowRight = 573 + 32;
    int checked = 0;
    for (int level = 1; level <= TQorGameRules::LastLevel; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        host = TFakeGameHost();
        SetUp();
        Load(level);
        for (const TLevelPicture& picture : rules->Level.Pictures) {
            if (picture.z == 0 || picture.Images.empty())
                continue;
            const auto size = host.PictureSizes[picture.Images.front()];
            // A backdrop as wide as the board lies under everything alike.
            if (size.first >= BoardRect.Right - BoardRect.Left)
                continue;
            const int32_t left = picture.x + 5, right = left + size.first;
            EXPECT_TRUE(right <= arrowLeft || left >= arrowRight)
                << picture.Name << " (" << picture.Images.front() << ") lies at x " << left << " to " << right;
            ++checked;
        }
    }
    EXPECT_GT(checked, 20);
}
