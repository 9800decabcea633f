/*
 * Checks the drawing half of the game rules: what is drawn for the board, ghosts, open ends,
 * marks, drop section, weapon icons and background, and where. A test sets fields of the rules
 * object directly, calls one or more Draw methods, then compares what the fake host recorded. The
 * host keeps two logs: Calls holds each drawing as text with position, alpha, tint and cut, and
 * Rects holds the screen areas queued for refresh. Both logs grow until cleared, so tests clear
 * them between steps. The last test instead draws onto a real surface and compares the pixels with
 * a stored picture.
 */
#include "SampleBoard.h"
#include "SurfaceGameHost.h"

#include "tests/graphics/GoldenImage.h"

#include "foundation/QorException.h"
#include "platform/HeadlessPlatform.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Adds to the sample board a fixed clock, a still and fully opaque board, and shorthands for
// placing things at exact pixels. Changing these starting values shifts the numbers expected in
// nearly all the tests below.
class TRulesDrawTest : public TSampleBoardTest {
public:
    void SetUp() override
    {
        TSampleBoardTest::SetUp();
        MeasurePieces();
        // Full alpha keeps the fade out of the expected strings, so a255 means unfaded; tests that
        // care about fading set their own value.
        rules->Level.BoardAlpha = 255;
        // A target equal to the current position means the board is not scrolling, which the ghost
        // hint depends on.
        rules->ScrollTarget = rules->Level.CurrentY;
        // Times in the tests are offsets from this clock: a wave time of 9950 is 50 ms ago, and a
        // 4000 ms cooldown ends at 14000. The previous frame lies 20 ms back.
        host.Now = 10000;
        host.PrevNow = 9980;
    }

    std::string Image(const std::string& type) { return rules->Board.CompFishkaTypes[Type(type)].Image; }

    // A piece of the named type on the main link with its origin at board y.
    int BoardPieceAt(const std::string& type, int32_t x, int32_t y, int state = fsBoard)
    {
        // Frag (0, 0) is just a starting place. The coordinates are overwritten next, so a test
        // can put a piece on rows off the 40 pixel grid, such as -10 or 444.
        const int p = NewPiece(type, Frag(0, 0), state);
        rules->Fishkas[p].x = x;
        rules->Fishkas[p].y = y;
        // Link 1 is the main link, drawn without a tint. A test that wants a darkened piece
        // changes the link afterwards.
        rules->Fishkas[p].FishLink = 1;
        return p;
    }

    // Border selects the picture and the side of the cell: 1 is up, 2 right, 3 down, 4 left.
    // Lights are expected in the order of these calls. The last argument marks an end on the
    // farthest row, which gets the glow and steers the left arrow.
    void OpenEnd(int f, uint8_t border, bool farthest)
    {
        rules->Level.OpenEnds.push_back(TOpenEnd{f, border, farthest});
    }

    // Helper and skill levels with their weapon pictures of the given sizes,
    // the hammer's icon centred on (650, 500), the wand's on (700, 500); the
    // mouse away from both, the normal pointer on it.
    void WeaponIcons(int helper, uint8_t attackLevel, std::pair<int32_t, int32_t> attackSize, uint8_t magicLevel,
                     std::pair<int32_t, int32_t> magicSize)
    {
        rules->Game.Helper = helper;
        rules->Game.SkillLevels[skAttack] = attackLevel;
        rules->Game.SkillLevels[skMagic] = magicLevel;
        // The sizes must be registered under the same names the drawing code builds, for example
        // hp_2_attack3.png for helper 2 with attack level 3. An icon's corner is its centre less
        // half its size, so a 40 by 30 picture centred on (650, 500) lands at 630,485.
        const std::string stem = "hp_" + std::to_string(helper);
        host.PictureSizes[stem + "_attack" + std::to_string(attackLevel) + ".png"] = attackSize;
        host.PictureSizes[stem + "_magic" + std::to_string(magicLevel) + ".png"] = magicSize;
        rules->SkillPoints[skAttack] = Point(650, 500);
        rules->SkillPoints[skMagic] = Point(700, 500);
        rules->MouseX = rules->MouseY = 300;
        rules->Game.CursorTool = ctNormal;
    }

    // Filters the host's log down to drawing in the order it happened, leaving out widget changes
    // such as "Set ...". The prefix also takes in DrawAlpha, DrawClipped and DrawEffect, so an
    // empty result means that none of these was called either.
    std::vector<std::string> Draws() const
    {
        std::vector<std::string> draws;
        for (const std::string& call : host.Calls)
            if (call.rfind("Draw", 0) == 0)
                draws.push_back(call);
        return draws;
    }
};

// Rectangles are compared as text, which makes a failed expectation readable. Right and bottom are
// exclusive here: a 40 pixel cell at 45,45 reads "45,45,85,85". The "from" rectangles in the
// drawing log are inclusive instead, so the whole cell there would be 0,0,39,39.
std::string R(const TRect& r)
{
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}

// Keeps the order of the queue, so a test using ElementsAre also fixes the order in which areas
// are queued.
std::vector<std::string> Texts(const TRects& rects)
{
    std::vector<std::string> texts;
    for (const TRect& r : rects)
        texts.push_back(R(r));
    return texts;
}

} // namespace

// ----- board pieces ------------------------------------------------------------

TEST_F(TRulesDrawTest, BoardPiecesAreCutToTheBoardView)
{
    // The view shows board rows CurrentY - 245 .. CurrentY + 239 on screen rows
    // 5 .. 489; here board y equals view y.
    struct TCase {
        int32_t y;
        std::string drawn; // empty: not drawn
    } cases[] = {
        {100, "105 a255"},
        {-10, "5 a255 from 0,10,39,39"},     // from its 11th row at row 5
        {0, "5 a255"},
        {444, "449 a255"},                   // ends on row 488
        {445, "450 a255"},                   // ends on row 489 exactly
        {450, "455 a255 from 0,0,39,34"},    // cut below row 489
        {484, "489 a255 from 0,0,39,0"},
        {485, ""},                           // below the view
        {-40, ""},                           // above the view
    };
    // The first picture row drawn is -y when the piece starts above the view, and the last is 489
    // - (y + 5) when it runs past the bottom. So y 450 ends on row 34 and y 484 on row 0, while y
    // 485 would give -1 and is skipped.
    for (const TCase& c : cases) {
        host.Calls.clear();
        rules->Fishkas.clear();
        BoardPieceAt("1", 45, c.y);
        rules->DrawFishkas("MemoryBufer");
        if (c.drawn.empty())
            EXPECT_THAT(Draws(), IsEmpty()) << "y " << c.y;
        else
            EXPECT_THAT(Draws(), ElementsAre("DrawAlpha MemoryBufer " + Image("1") + " 45," + c.drawn)) << "y " << c.y;
    }

    // The view follows the scroll position.
    host.Calls.clear();
    rules->Fishkas.clear();
    // The view now starts at board row 1245 - 245 = 1000, so board y 1090 is view row 90 and
    // screen row 95.
    rules->Level.CurrentY = 1245;
    BoardPieceAt("1", 45, 1090);
    rules->DrawFishkas("MemoryBufer");
    EXPECT_THAT(Draws(), ElementsAre("DrawAlpha MemoryBufer " + Image("1") + " 45,95 a255"));
}

// Pieces stand side by side, one per case, so the x in each expected line tells which case it is.
// The held piece at 125 and the ghost at 165 must be missing from the list, because DrawFishkas
// skips both.
TEST_F(TRulesDrawTest, BoardPiecesAreTintedByLinkHoverAndTheCompletionWave)
{
    // An alpha other than 255 shows that the board's fade is passed on separately from the
    // strength of the tint.
    rules->Level.BoardAlpha = 200;
    const int onLink = BoardPieceAt("1", 5, 0);
    const int offLink = BoardPieceAt("2", 45, 0);
    rules->Fishkas[offLink].FishLink = 3;
    const int hovered = BoardPieceAt("3", 85, 0);
    // This piece is off the main link as well as hovered. The expected white tint shows that
    // hovering wins over the darkening.
    rules->Fishkas[hovered].FishLink = 2;
    rules->HoverFishka = hovered;
    const int held = BoardPieceAt("4", 125, 0);
    rules->FishkaUnderCursor = held;
    BoardPieceAt("12", 165, 0, fsGhost);
    const int early = BoardPieceAt("13", 205, 0);   // the wave is on it: 50 ms in
    const int middle = BoardPieceAt("14", 245, 0);  // 150 ms in: darker than 160 turns 100
    const int past = BoardPieceAt("23", 285, 0);    // flashed: again a second later
    const int coming = BoardPieceAt("24", 325, 0);  // the wave has not come yet
    // The flash fades with the time since WaveTime: 50 ms gives 255 - 50 = 205. At 150 ms the same
    // sum gives 105, which is under 160 and so becomes 100.
    rules->Fishkas[early].WaveVisited = 1;
    rules->Fishkas[early].WaveTime = 9950;
    rules->Fishkas[middle].WaveVisited = 1;
    rules->Fishkas[middle].WaveTime = 9850;
    rules->Fishkas[past].WaveVisited = 1;
    rules->Fishkas[past].WaveTime = 9700;
    rules->Fishkas[coming].WaveVisited = 1;
    // A wave time equal to the current time does not flash yet.
    rules->Fishkas[coming].WaveTime = 10000;
    (void)onLink;

    rules->DrawFishkas("MemoryBufer");
    EXPECT_THAT(Draws(), ElementsAre("DrawAlpha MemoryBufer " + Image("1") + " 5,5 a200",
                                     "DrawAlpha MemoryBufer " + Image("2") + " 45,5 a200 tint 0/180",
                                     "DrawAlpha MemoryBufer " + Image("3") + " 85,5 a200 tint 16777215/200",
                                     "DrawAlpha MemoryBufer " + Image("13") + " 205,5 a200 tint 16777215/205",
                                     "DrawAlpha MemoryBufer " + Image("14") + " 245,5 a200 tint 16777215/100",
                                     "DrawAlpha MemoryBufer " + Image("23") + " 285,5 a200",
                                     "DrawAlpha MemoryBufer " + Image("24") + " 325,5 a200"));
    // The finished flash is rescheduled from its own start, 9700 + 1000, and not from the current
    // time of 10000. The middle piece is still flashing, so its time must stay unchanged.
    EXPECT_EQ(rules->Fishkas[past].WaveTime, 10700);
    EXPECT_EQ(rules->Fishkas[middle].WaveTime, 9850);

    // A piece joining the main link is drawn plain at once.
    host.Calls.clear();
    // Keeps the first two pieces. The held and hovered indexes pointed at pieces now gone, so both
    // are reset to -1 before drawing again.
    rules->Fishkas.resize(2);
    rules->Fishkas[offLink].FishLink = 1;
    rules->FishkaUnderCursor = -1;
    rules->HoverFishka = -1;
    rules->DrawFishkas("MemoryBufer");
    EXPECT_THAT(Draws(), ElementsAre("DrawAlpha MemoryBufer " + Image("1") + " 5,5 a200",
                                     "DrawAlpha MemoryBufer " + Image("2") + " 45,5 a200"));
}

// With a board alpha of 0, pieces, ghosts and the covers of blocked frags are left out altogether,
// while an open end's light is still issued with alpha 0. Counting draw calls therefore does not
// tell whether anything is visible.
TEST_F(TRulesDrawTest, NothingOfTheBoardIsDrawnBeforeTheFadeInStarts)
{
    rules->Level.BoardAlpha = 0;
    BoardPieceAt("1", 5, 0);
    Ghost("2", Frag(1, 1));
    rules->Level.ShowLinkNumbers = true;
    Block(Frag(2, 2));
    host.PictureSizes["light1.png"] = {40, 40};
    OpenEnd(Frag(3, 3), 1, false);
    rules->DrawFishkas("MemoryBufer");
    rules->DrawGhostFishkas("MemoryBufer");
    rules->DrawOpenEnds("MemoryBufer");
    // Only the light, fully transparent.
    EXPECT_THAT(Draws(), ElementsAre("DrawAlpha MemoryBufer light1.png 125,125 a0"));
}

TEST_F(TRulesDrawTest, LinkNumbersModeCoversTheBlockedFrags)
{
    // Frag takes row, then column: (2, 3) is x 5 + 3 x 40 = 125 and view y 80, which is screen row
    // 85. Row 20 would start at view y 800, far below the view.
    Block(Frag(2, 3));
    Place("1", Frag(2, 4));
    Block(Frag(20, 3)); // out of view
    rules->Level.ShowLinkNumbers = true;
    host.Calls.clear();
    rules->DrawFishkas("MemoryBufer");
    // Type 0 supplies the picture for a blocked frag. The covers come after the pieces in the
    // drawing order.
    const std::string blocked = rules->Board.CompFishkaTypes[0].Image;
    EXPECT_THAT(Draws(), ElementsAre("DrawAlpha MemoryBufer " + Image("1") + " 165,85 a255",
                                     "DrawAlpha MemoryBufer " + blocked + " 125,85 a255"));
}

// ----- ghosts -------------------------------------------------------------------

TEST_F(TRulesDrawTest, GhostsPulseWithTheirOwnPhaseAndGlowOnTheFarthestRow)
{
    host.ExistingWidgets = {"WGame_Hint3"};
    // With the hint already used up, drawing a whole ghost on this still board leaves the hint
    // widget alone.
    rules->GhostHintPending = false;
    // Half alpha shows that the pulse is scaled by the board's fade: a pulse of 100 comes out as
    // 50.
    rules->Level.BoardAlpha = 128;
    rules->Level.LightPulse = 77;
    host.Now = 0;
    const int plain = Ghost("1", Frag(1, 1));
    const int offLink = Ghost("2", Frag(1, 3));
    rules->Fishkas[offLink].FishLink = 5;
    const int glowing = Ghost("3", Frag(1, 5));
    rules->Fishkas[plain].FishLink = rules->Fishkas[glowing].FishLink = 1;
    // The phase is added inside the sine, so at time 0 this ghost is at the top of its pulse while
    // the others are at the middle.
    rules->Fishkas[glowing].Phase = std::numbers::pi / 2;
    OpenEnd(Frag(1, 5), 1, true);
    OpenEnd(Frag(1, 1), 1, false); // not on the farthest row: no glow
    host.Calls.clear();
    rules->DrawGhostFishkas("MemoryBufer");
    // (sin(0) x 64 + 100) x 128 / 255 = 50; with the phase (64 + 100) x 128 / 255 = 82.
    EXPECT_THAT(Draws(), ElementsAre("DrawAlpha MemoryBufer " + Image("1") + " 45,45 a50",
                                     "DrawAlpha MemoryBufer " + Image("2") + " 125,45 a50 tint 0/180",
                                     "DrawAlpha MemoryBufer " + Image("3") + " 205,45 a82 tint 32768/77"));
    // Ghosts change alpha from frame to frame, so the whole cell of each is queued even though
    // nothing has moved.
    EXPECT_THAT(Texts(host.Rects), ElementsAre("45,45,85,85", "125,45,165,85", "205,45,245,85"));
}

// The hint waits for two things at once: a ghost that is not cut by the view, and a board at rest.
// The flag GhostHintPending is cleared when it shows, which keeps later frames from showing it
// again.
TEST_F(TRulesDrawTest, TheGhostHintShowsOnceForAWholeGhostOnAStillBoard)
{
    host.ExistingWidgets = {"WGame_Hint3"};
    const int cut = Ghost("1", Frag(12, 1)); // board y 480: cut at the bottom
    (void)cut;
    // Ten rows away from the target counts as moving, so the whole ghost added next must not
    // trigger the hint yet.
    rules->ScrollTarget = rules->Level.CurrentY + 10; // still scrolling
    Ghost("2", Frag(5, 2)); // whole, and low enough in the view for the bubble
    rules->DrawGhostFishkas("MemoryBufer");
    EXPECT_TRUE(rules->GhostHintPending);
    EXPECT_THAT(host.CallsStartingWith("Set WGame_Hint3"), IsEmpty());

    rules->ScrollTarget = rules->Level.CurrentY;
    rules->DrawGhostFishkas("MemoryBufer");
    EXPECT_FALSE(rules->GhostHintPending);
    EXPECT_THAT(host.CallsStartingWith("Set WGame_Hint3.Visible"), ElementsAre("Set WGame_Hint3.Visible = true"));

    // The log is not cleared between these draws, so the same single entry after a third draw
    // proves that the widget was not set again.
    rules->DrawGhostFishkas("MemoryBufer");
    EXPECT_THAT(host.CallsStartingWith("Set WGame_Hint3.Visible"), ElementsAre("Set WGame_Hint3.Visible = true"));
}

// ----- open ends ---------------------------------------------------------------

TEST_F(TRulesDrawTest, OpenEndLightsAndTheArrowsThatPointToThem)
{
    // A size is registered for the first light alone, yet lights 2 to 4 are expected too: the
    // first picture's size serves for all four.
    host.PictureSizes["light1.png"] = {40, 40};
    host.PictureSizes["LeftArrow.png"] = {24, 20};
    host.PictureSizes["UpArrow.png"] = {30, 30};
    rules->Level.LightPulse = 90;
    host.Now = 0;
    Ghost("1", Frag(6, 3));
    OpenEnd(Frag(2, 1), 3, false);
    OpenEnd(Frag(6, 2), 2, true);
    OpenEnd(Frag(6, 3), 4, true);   // a ghost frag: its light does not pulse
    OpenEnd(Frag(12, 0), 1, false);
    // Moving the view down by 20 lifts everything by 20 on the screen. Row 2 then sits at 80 - 20
    // + 5 = 65, and row 0 at -15, so its first 20 picture rows are cut to start at screen row 5.
    rules->Level.CurrentY += 20;     // the row of frag (0, *) now lies above the view
    OpenEnd(Frag(0, 7), 1, false);
    host.Calls.clear();
    host.Rects.clear();
    rules->DrawOpenEnds("MemoryBufer");
    // Lights may reach screen row 490, one row further than the pieces: the one at 465 keeps
    // picture rows 0 to 25. The green glow on a farthest row uses LightPulse as its strength, but
    // not over a ghost, which already pulses.
    EXPECT_THAT(Draws(), ElementsAre("DrawAlpha MemoryBufer light3.png 45,65 a255",
                                     "DrawAlpha MemoryBufer light2.png 85,225 a255 tint 32768/90",
                                     "DrawAlpha MemoryBufer light4.png 125,225 a255",
                                     "DrawAlpha MemoryBufer light1.png 5,465 a255 from 0,0,39,25",
                                     "DrawAlpha MemoryBufer light1.png 285,5 a255 from 0,20,39,39",
                                     // the left arrow 10 below the farthest row's view y 220
                                     "DrawAlpha MemoryBufer LeftArrow.png 570,235 a255",
                                     // sin(0) x 20 + 235
                                     "DrawAlpha MemoryBufer UpArrow.png 570,5 a255 tint 16777215/235"));
    // The left arrow's area is one column wider on each side than its 24 pixel picture, 569 to
    // 595, while the up arrow queues exactly its own 30 by 30 pixels.
    EXPECT_THAT(Texts(host.Rects), ElementsAre("569,235,595,255", "570,5,600,35"));

    // With the last open end of the farthest row far down, the left arrow is
    // cut and drawn with the board's alpha.
    rules->Level.BoardAlpha = 150;
    // Row 12 is at view y 480 - 20 = 460, so the arrow goes to 460 + 10 + 5 = 475. Sixteen of its
    // 20 rows fit down to screen row 490.
    OpenEnd(Frag(12, 9), 1, true);
    host.Calls.clear();
    rules->DrawOpenEnds("MemoryBufer");
    EXPECT_THAT(host.CallsStartingWith("DrawAlpha MemoryBufer LeftArrow"),
                ElementsAre("DrawAlpha MemoryBufer LeftArrow.png 570,475 a150 from 0,0,23,15"));

    // A complete level shows the lights only.
    rules->Level.LevComplete = true;
    host.Calls.clear();
    rules->DrawOpenEnds("MemoryBufer");
    // The prefixes are case sensitive: the capital L matches LeftArrow but not the light pictures,
    // which are counted separately below.
    EXPECT_THAT(host.CallsStartingWith("DrawAlpha MemoryBufer L"), IsEmpty());
    EXPECT_THAT(host.CallsStartingWith("DrawAlpha MemoryBufer U"), IsEmpty());
    // Five ends from the first part and the one on row 12 added later, including the light over
    // the ghost.
    EXPECT_EQ(host.CallsStartingWith("DrawAlpha MemoryBufer light").size(), 6u);

    // Without the first light picture nothing is drawn.
    host.PictureSizes.erase("light1.png");
    host.Calls.clear();
    rules->DrawOpenEnds("MemoryBufer");
    EXPECT_THAT(Draws(), IsEmpty());
}

// Two rows are both flagged as farthest. The arrow stands by row 5, at 200 + 10 + 5 = 215;
// following row 3 it would be at 135.
TEST_F(TRulesDrawTest, TheLeftArrowFollowsTheLastOpenEndOfTheFarthestRow)
{
    host.PictureSizes["light1.png"] = {40, 40};
    host.PictureSizes["LeftArrow.png"] = {24, 20};
    host.Now = 0;
    OpenEnd(Frag(3, 2), 1, true);
    OpenEnd(Frag(5, 6), 1, true);
    rules->DrawOpenEnds("MemoryBufer");
    EXPECT_THAT(host.CallsStartingWith("DrawAlpha MemoryBufer LeftArrow"),
                ElementsAre("DrawAlpha MemoryBufer LeftArrow.png 570,215 a255"));
}

// ----- placement marks ------------------------------------------------------------

TEST_F(TRulesDrawTest, PlacementMarksShowArrowsWhereTheHeldPieceConnectsAndCrossesWhereItCannot)
{
    host.PictureSizes["Ar1.png"] = {10, 10};
    host.PictureSizes["x.png"] = {14, 14};
    const int p = Hold("13", Frag(4, 4));
    // A slot of -1 covers no frag. With one slot filled, an open end gets a mark only if it lies
    // on frag (4, 4), so the one at (5, 5) is passed over.
    rules->HeldFishkaFrags.fill(-1);
    rules->HeldFishkaFrags[0] = Frag(4, 4);
    OpenEnd(Frag(4, 4), 1, false);  // the cell connects up: an arrow
    OpenEnd(Frag(4, 4), 2, false);  // not to the right: a cross
    OpenEnd(Frag(5, 5), 3, false);  // not under the piece
    // Arrows need HeldFits, and crosses need ConflictBorder to be -1. Setting both here lets the
    // two kinds appear in one draw.
    rules->Level.HeldFits = true;
    rules->ConflictBorder = -1;
    rules->BlinkPhase = 2;
    (void)p;
    rules->DrawPlacementMarks("MemoryBufer");
    // Anchor (165, 160): arrow at (180, 160 - 7), cross at (198, 173), each 5 lower on the screen.
    EXPECT_THAT(Draws(), ElementsAre("DrawAlpha MemoryBufer Ar1.png 180,158 a255",
                                     "DrawAlpha MemoryBufer x.png 198,178 a255"));
    // The arrow moves as it blinks, so its area is 2 pixels larger on every side: drawn at 180,158
    // with size 10, queued from 178,156 to 192,170. The cross stands still and queues just its 14
    // by 14 pixels.
    EXPECT_THAT(Texts(host.Rects), ElementsAre("178,156,192,170", "198,178,212,192"));

    // No arrows while the piece does not fit; no crosses after a conflict.
    rules->Level.HeldFits = false;
    // Any border other than -1 suppresses the crosses, and HeldFits already took away the arrow,
    // so both open ends on the held frag stay unmarked.
    rules->ConflictBorder = 2;
    host.Calls.clear();
    rules->DrawPlacementMarks("MemoryBufer");
    EXPECT_THAT(Draws(), IsEmpty());

    // A cross cut at the bottom queues down to the bottom of the screen.
    rules->ConflictBorder = -1;
    rules->Level.CurrentY += 20;
    rules->Level.OpenEnds.clear();
    // The anchor is (165, 480). A 14 pixel cross centred on the left border starts at x 165 - 7 =
    // 158 and, with the view 20 lower, at screen row 480 - 20 + 20 - 7 + 5 = 478. Picture rows 0
    // to 12 then fit down to row 490.
    rules->HeldFishkaFrags[0] = Frag(12, 4);
    OpenEnd(Frag(12, 4), 4, false);
    host.Calls.clear();
    host.Rects.clear();
    rules->DrawPlacementMarks("MemoryBufer");
    EXPECT_THAT(Draws(), ElementsAre("DrawAlpha MemoryBufer x.png 158,478 a255 from 0,0,13,12"));
    EXPECT_THAT(Texts(host.Rects), ElementsAre("158,478,172,600"));
}

// Guards the link between two frames: the area queued now has to cover the picture drawn one step
// earlier. Both vertical and both horizontal borders are tried, since the arrow moves along a
// different axis for each pair.
TEST_F(TRulesDrawTest, AnArrowQueuesTheAreaItStoodOnBeforeTheBlinkMovedIt)
{
    // A piece held still over a place it fits: only the arrows change from
    // frame to frame. Each blink step, the areas queued must hold the arrow
    // where the step before drew it, or the screen keeps a row of it.
    host.PictureSizes["Ar1.png"] = {10, 10};
    rules->Level.HeldFits = true;
    rules->ConflictBorder = -1;
    for (const auto& [type, border] : {std::pair{"13", 1}, {"13", 3}, {"24", 2}, {"24", 4}}) {
        rules->Level.OpenEnds.clear();
        Hold(type, Frag(4, 4));
        rules->HeldFishkaFrags.fill(-1);
        rules->HeldFishkaFrags[0] = Frag(4, 4);
        OpenEnd(Frag(4, 4), static_cast<uint8_t>(border), false);
        TRect before{};
        // The steps include the widest jump, from 1 to -1, and return to 1 at the end. A margin
        // sufficient for single steps alone would fail on the jump.
        for (const int phase : {1, -1, 0, 1}) {
            host.Calls.clear();
            host.Rects.clear();
            rules->BlinkPhase = phase;
            rules->DrawPlacementMarks("MemoryBufer");
            const std::vector<std::string> draws = Draws();
            ASSERT_EQ(draws.size(), 1u) << "border " << border;
            int32_t x = 0, y = 0;
            // The skipped number in the format is not counted by sscanf, so a result of 2 means
            // that x and y were both read. The position comes from the log and not from a formula
            // repeated in the test.
            ASSERT_EQ(std::sscanf(draws[0].c_str(), "DrawAlpha MemoryBufer Ar%*d.png %d,%d", &x, &y), 2);
            // The rectangle is empty on the first phase of each border, when there is no earlier
            // arrow to cover.
            if (before.Right > before.Left) {
                bool held = false;
                // One queued area must contain the whole old arrow. Several areas that cover it
                // only together would not pass.
                for (const TRect& r : host.Rects)
                    held = held || (r.Left <= before.Left && r.Top <= before.Top && r.Right >= before.Right &&
                                    r.Bottom >= before.Bottom);
                EXPECT_TRUE(held) << "border " << border << ", phase " << phase << ": " << R(before)
                                  << " not within " << ::testing::PrintToString(Texts(host.Rects));
            }
            before = TRect{x, y, x + 10, y + 10};
        }
    }
}

// ----- highlighted frags ---------------------------------------------------------------

TEST_F(TRulesDrawTest, TheRefusingPictureShowsItsFragsOrElseTheBlockedFrag)
{
    const std::string blocked = rules->Board.CompFishkaTypes[0].Image;
    TLevelPicture picture;
    // One frag in full view, one cut and one below the view. Row 12 starts at 480 and keeps rows 0
    // to 4, ending on 484; row 13 would start at 520 and is skipped. Unlike the board pieces,
    // these are drawn without the 5 pixel offset.
    picture.Frags = {Frag(1, 1), Frag(12, 2), Frag(13, 0)};
    rules->Level.Pictures.push_back(picture);
    rules->HighlightPicture = 0;
    rules->BlockedFrag = Frag(3, 3);
    rules->DrawPictureFrags("MemoryBufer");
    // Drawn with the top at view y, cut to screen rows 0 .. 484.
    EXPECT_THAT(Draws(), ElementsAre("DrawAlpha MemoryBufer " + blocked + " 45,40 a255",
                                     "DrawAlpha MemoryBufer " + blocked + " 85,480 a255 from 0,0,39,4"));

    // An index of -1 means that no picture refused the piece, and BlockedFrag is used instead.
    // While a picture was set, that frag did not appear.
    rules->HighlightPicture = -1;
    host.Calls.clear();
    rules->DrawPictureFrags("MemoryBufer");
    EXPECT_THAT(Draws(), ElementsAre("DrawAlpha MemoryBufer " + blocked + " 125,120 a255"));
}

// ----- the drop section ------------------------------------------------------------------

TEST_F(TRulesDrawTest, TheDropSectionPieceSlidesOutAndIsCutAtItsEnd)
{
    host.PictureSizes["ashes1.png"] = {34, 12};
    host.PictureSizes["ashes2.png"] = {72, 20};
    const int p = NewPiece("Domino1", Frag(0, 0), fsDropSection);
    rules->Fishkas[p].x = 700;
    rules->Fishkas[p].y = 420;
    rules->Level.FishkaInOtb = p;
    rules->HoverFishka = p;
    rules->DrawFishkaInOtboynic("MemoryBufer");
    rules->HoverFishka = -1;
    // The piece is cut after screen column 795: from x 760, picture columns 0 to 35 remain of its
    // 40.
    rules->Fishkas[p].x = 760;
    rules->DrawFishkaInOtboynic("MemoryBufer");
    // A fired piece is drawn as ashes in place of its own picture, at the same position and with
    // the same cut on the right.
    rules->Fishkas[p].Fired = true;
    rules->DrawFishkaInOtboynic("MemoryBufer");
    EXPECT_THAT(Draws(), ElementsAre("DrawAlpha MemoryBufer " + Image("Domino1") + " 700,420 a255 tint 16777215/200",
                                     "DrawAlpha MemoryBufer " + Image("Domino1") + " 760,420 a255 from 0,0,35,79",
                                     "DrawAlpha MemoryBufer ashes1.png 760,420 a255 from 0,0,35,11"));
    // Each area starts 4 columns left of the piece, so the strip it has just left is refreshed as
    // well. The area keeps the piece's full height of 80 even when the lower ash picture is drawn.
    EXPECT_THAT(Texts(host.Rects), ElementsAre("696,420,740,500", "756,420,796,500", "756,420,796,500"));
}

TEST_F(TRulesDrawTest, APieceLeavingTheDropSectionIsDeletedAndLocksItOutsideTheNoLoseMode)
{
    for (int mode : {2, 1}) {
        // Starts the second mode from a fresh state. The checks below expect exactly two pieces
        // left and, in mode 1, no lock and an unlock time of 0, so nothing may remain from the
        // mode 2 pass.
        SetUp();
        host.Calls.clear();
        host.Rects.clear();
        rules->Game.Mode = mode;
        rules->Level.DropCooldown = 4000;
        OnBelt("1", 100);
        // Created between the two belt pieces, so it takes index 1 and the second belt piece index
        // 2. Deleting it moves that piece down to 1, and the belt's list of indexes has to be
        // adjusted to match.
        const int p = NewPiece("Square1", Frag(0, 0), fsDropSection);
        OnBelt("2", 200);
        // At x 795 no column of the piece is left to draw, and this is what ends its life: the
        // drawing call itself deletes it and resets FishkaInOtb to -1. Indexes of pieces held from
        // before the call may be out of date afterwards.
        rules->Fishkas[p].x = 795;
        rules->Fishkas[p].y = 400;
        rules->Level.FishkaInOtb = p;
        rules->DrawFishkaInOtboynic("MemoryBufer");
        EXPECT_EQ(rules->Level.FishkaInOtb, -1);
        ASSERT_EQ(rules->Fishkas.size(), 2u);
        EXPECT_THAT(rules->Steck, ElementsAre(0, 1)) << "the belt's indexes follow the deletion";
        EXPECT_THAT(Draws(), IsEmpty());
        // Nothing is drawn, but the last traces still have to be wiped, from 4 columns left of the
        // piece to the right edge of the screen.
        EXPECT_THAT(Texts(host.Rects), ElementsAre("791,400,800,480"));
        EXPECT_EQ(rules->Level.DropLocked, mode == 2);
        // The unlock time is the current time plus the cooldown, 10000 + 4000. In mode 1 it is
        // left at 0 and the count label is not shown.
        EXPECT_EQ(rules->Level.DropUnlockTime, mode == 2 ? 14000 : 0);
        EXPECT_EQ(host.CallsStartingWith("Set WGame_LDropSectionCount.Visible = true").size(), mode == 2 ? 1u : 0u);
    }
}

TEST_F(TRulesDrawTest, ADropSectionPieceWithAnEffectIsDrawnAsTheEffect)
{
    const int p = NewPiece("1", Frag(0, 0), fsDropSection);
    rules->Fishkas[p].x = 650;
    rules->Fishkas[p].y = 440;
    rules->Fishkas[p].BonusFishka = true;
    rules->MakeBonusEffect(p);
    ASSERT_TRUE(rules->Fishkas[p].BonusEffect);
    rules->Level.FishkaInOtb = p;
    rules->DrawFishkaInOtboynic("MemoryBufer");
    // The effect is placed at the middle of the 40 pixel cell, 20 right of and below the piece's
    // corner, and replaces the piece's picture completely.
    EXPECT_THAT(Draws(), ElementsAre("DrawEffect MemoryBufer 670,460 clip 5,5,795,595"));

    // Beyond the right end the piece is removed along with its effect, so the area the effect last
    // covered has to be queued during this same call.
    rules->Fishkas[p].x = 800;
    host.Calls.clear();
    host.Rects.clear();
    rules->DrawFishkaInOtboynic("MemoryBufer");
    EXPECT_THAT(Draws(), IsEmpty());
    // The drop section to the screen's last column, and where the effect
    // was drawn last (its particles may rise above the section).
    EXPECT_THAT(Texts(host.Rects), ElementsAre("600,400,800,600", "660,450,681,471"));
    EXPECT_TRUE(rules->Fishkas.empty());
}

TEST_F(TRulesDrawTest, ABadDropSectionPieceRaisesTheDrawingError)
{
    // An index that refers to no piece must surface as a QorException naming the drawing method,
    // not as a read outside the list.
    rules->Level.FishkaInOtb = 7;
    try {
        rules->DrawFishkaInOtboynic("MemoryBufer");
        FAIL() << "no exception";
    } catch (const QorException& e) {
        EXPECT_STREQ(e.what(), "Exception error in TQorGameEngine.DrawFishkaInOtboynic!");
    }
}

// ----- weapon icons ----------------------------------------------------------------------------

TEST_F(TRulesDrawTest, WeaponIconsHighlightUnderTheMouseAndQueueOnlyWhenThatChanges)
{
    // The hammer's icon gets a different size from the wand's, so a mix-up of the two would show
    // in the expected corners.
    WeaponIcons(2, 3, {40, 30}, 1, {30, 30});
    rules->SkillRects[skAttack] = Rect(630, 485, 670, 515);
    rules->SkillRects[skMagic] = Rect(685, 485, 715, 515);

    // The mouse moves onto the wand's icon, stays, and leaves it again.
    int queued = 0;
    // The path tests the border of the icon: (715, 515) is its right bottom corner and still
    // counts as inside, while (716, 515) is outside. The highlight is therefore expected on the
    // second and third draws alone.
    const TPoint path[] = {{300, 300}, {690, 490}, {715, 515}, {716, 515}, {300, 300}};
    for (const TPoint& mouse : path) {
        // The previous position has to be carried along by hand, because the drawing compares it
        // with the current one to notice that the mouse has entered or left an icon.
        rules->PrevMouseX = rules->MouseX;
        rules->PrevMouseY = rules->MouseY;
        rules->MouseX = mouse.X;
        rules->MouseY = mouse.Y;
        host.Rects.clear();
        rules->DrawWeaponIcons("MemoryBufer");
        for (const TRect& r : host.Rects) {
            EXPECT_EQ(R(r), "685,485,715,515");
            ++queued;
        }
    }
    // One area for entering and one for leaving. Staying on the icon or moving about outside it
    // queues nothing, although the icons are drawn each time.
    EXPECT_EQ(queued, 2);
    EXPECT_THAT(host.CallsStartingWith("Draw MemoryBufer hp_2_magic1.png"),
                ElementsAre("Draw MemoryBufer hp_2_magic1.png 685,485",
                            "Draw MemoryBufer hp_2_magic1.png 685,485 tint 16777215/128",
                            "Draw MemoryBufer hp_2_magic1.png 685,485 tint 16777215/128",
                            "Draw MemoryBufer hp_2_magic1.png 685,485",
                            "Draw MemoryBufer hp_2_magic1.png 685,485"));
    // This matches by prefix, so it counts the hammer's five draws at its place without checking
    // for a tint.
    EXPECT_EQ(host.CallsStartingWith("Draw MemoryBufer hp_2_attack3.png 630,485").size(), 5u);
}

TEST_F(TRulesDrawTest, AWeaponIconIsHiddenWhileInTheHandOrFlyingBack)
{
    WeaponIcons(1, 1, {40, 40}, 2, {40, 40});
    rules->SetCursorTool(ctHammer);
    rules->DrawWeaponIcons("MemoryBufer");
    EXPECT_THAT(Draws(), ElementsAre("Draw MemoryBufer hp_1_magic2.png 680,480"));

    // Back to the normal pointer: the hammer flies back to its icon until the
    // background is redrawn.
    rules->SetCursorTool(ctNormal);
    // The tool just put away is remembered here, and this is how the drawing knows which icon to
    // keep hidden during the flight.
    EXPECT_EQ(rules->Game.PrevCursorTool, ctHammer);
    // The comparison is strict: at exactly 10000 the icon is still hidden, and at 10001 it is
    // back.
    rules->Game.BackgroundRedrawTime = 10000;
    host.Calls.clear();
    rules->DrawWeaponIcons("MemoryBufer");
    EXPECT_THAT(Draws(), ElementsAre("Draw MemoryBufer hp_1_magic2.png 680,480"));
    host.Now = 10001;
    host.Calls.clear();
    rules->DrawWeaponIcons("MemoryBufer");
    EXPECT_THAT(Draws(), ElementsAre("Draw MemoryBufer hp_1_attack1.png 630,480",
                                     "Draw MemoryBufer hp_1_magic2.png 680,480"));
}

// ----- level pictures and the background ---------------------------------------------------------

TEST_F(TRulesDrawTest, LevelPicturesScrollWithTheBoardOrSlowerWithTheirDepth)
{
    auto add = [&](const std::string& image, int32_t x, int32_t y, int32_t z) {
        TLevelPicture picture;
        picture.Images = {image};
        picture.x = x;
        picture.y = y;
        picture.z = z;
        picture.Visible = true;
        host.PictureSizes[image] = {50, 50};
        rules->Level.Pictures.push_back(picture);
    };
    rules->Level.BoardAlpha = 90;
    // A picture's distance from the top of the view is multiplied by 100 / (100 + z), so greater
    // depth moves it less. With z 100, 200 becomes 100; with z 0 it moves along with the board.
    // The x position is just shifted by 5.
    rules->Level.CurrentY = 1245;    // view y = board y - 1000
    add("deep.png", 10, 1200, 100);   // 200 below the top of the view: drawn 100 below it
    add("far.png", 20, 1300, 50);     // Round(300 x 100 / 150)
    add("plane.png", 30, 1100, 0);    // on the board plane, fading with it
    // A depth of -100 would make the divisor 100 + z zero, so such a picture has to be skipped
    // before the position is worked out.
    add("gone.png", 0, 0, -100);      // never on the screen
    add("missing.png", 0, 0, 0);
    host.PictureSizes.erase("missing.png");
    rules->Level.Pictures.emplace_back();  // no images: becomes hidden
    rules->Level.Pictures.back().Visible = true;
    add("hidden.png", 0, 0, 0);
    rules->Level.Pictures.back().Visible = false;

    rules->DrawPictures("Background");
    EXPECT_THAT(Draws(), ElementsAre("DrawClipped Background deep.png 15,100 a255 clip 5,5,605,490",
                                     "DrawClipped Background far.png 25,200 a255 clip 5,5,605,490",
                                     "DrawClipped Background plane.png 35,100 a90 clip 5,5,605,490"));
    // Index 5 is the entry without images, which the drawing hides for good. Index 4 has an image
    // name but no picture behind it; it is not drawn either, yet keeps its Visible flag.
    EXPECT_FALSE(rules->Level.Pictures[5].Visible);
    EXPECT_TRUE(rules->Level.Pictures[4].Visible);
}

TEST_F(TRulesDrawTest, TheBackgroundOfPlayShowsTheHelperTheDropSectionTheCombinationAndThePictures)
{
    host.Resources["hp_1.xml"] = "<Helper ID=\"1\" Left=\"700\" Top=\"250\" Picture=\"hp.png\"/>";
    // Centred on the helper's point (700, 250), a picture of 100 by 120 starts at 650,190.
    host.PictureSizes["hp.png"] = {100, 120};
    ASSERT_TRUE(rules->LoadHelperFile(1));
    rules->Game.Helper = 1;
    rules->Game.ScreenState = ssPlaying;
    host.Widgets[{"WResource_LDropSection", "Caption"}] = "drop.png";
    host.PictureSizes["drop.png"] = {61, 41};
    // The combination sought: a domino above a one-cell piece beside it.
    TFishCombination combination;
    combination.Stamps.push_back(TOneStamp{{{0, 0, Type("Domino1")}, {40, 80, Type("1")}}});
    combination.Stamps.push_back(TOneStamp{{{0, 0, Type("2")}}});
    rules->Game.FishCombinations = {TFishCombination{}, combination};
    // The lookup has two steps: CurrentCombination picks a place in this list, and the value there
    // picks the combination. Place 0 leads to combination 1, so the empty combination 0 must not
    // be used.
    rules->Level.FishCombinationInd = {1, 0};
    rules->Level.CurrentCombination = 0;
    TLevelPicture picture;
    picture.Images = {"rock.png"};
    picture.Visible = true;
    host.PictureSizes["rock.png"] = {10, 10};
    rules->Level.Pictures.push_back(picture);
    // An area queued earlier must be gone afterwards, replaced by the single rectangle of the
    // whole screen.
    host.Rects = {Rect(1, 2, 3, 4)};

    rules->DrawBackground();
    const std::string small1 = TQorGameRules::SmallFishkaPicture(Image("1"));
    // Small pictures use cells of 16 in place of 40, so the second piece's offset (40, 80) becomes
    // (16, 32). The 32 by 48 stamp is centred on (770, 130), which puts its corner at 754,106. The
    // second stamp of the combination is not drawn.
    const std::string smallDomino = TQorGameRules::SmallFishkaPicture(Image("Domino1"));
    // Small stamp: cells at (0, 0) and (16, 32); centre offsets (32 / 2, 48 / 2).
    EXPECT_THAT(Draws(), ElementsAre("Draw Background GamePlay1.jpg 0,0", "Draw Background hp.png 650,190",
                                     "Draw Background drop.png 700,444",
                                     "Draw Background " + smallDomino + " 754,106",
                                     "Draw Background " + small1 + " 770,138",
                                     "DrawClipped Background rock.png 5,0 a255 clip 5,5,605,490"));
    EXPECT_THAT(Texts(host.Rects), ElementsAre("0,0,800,600"));

    // Between levels: the stamp at full size, centred on (704, 230).
    rules->Game.ScreenState = ssBetweenLevels;
    host.Calls.clear();
    rules->DrawBackground();
    EXPECT_THAT(Draws(), ElementsAre("Draw Background GamePlay1 0,0", "Draw Background hammer1.png 620,300",
                                     "Draw Background cap1.png 700,300",
                                     "Draw Background " + Image("Domino1") + " 664,170",
                                     "Draw Background " + Image("1") + " 704,250"));

    // The title screen draws nothing but still queues the whole screen.
    rules->Game.ScreenState = ssTitle;
    host.Calls.clear();
    host.Rects.clear();
    rules->DrawBackground();
    EXPECT_THAT(Draws(), IsEmpty());
    EXPECT_THAT(Texts(host.Rects), ElementsAre("0,0,800,600"));
}

// ----- a real surface -------------------------------------------------------------------------------

TEST_F(TRulesDrawTest, TheDrawnFieldMatchesItsGoldenPicture)
{
    TGoldenScreen screen;
    ASSERT_NO_FATAL_FAILURE(screen.Open());
    TSurfEngine& engine = screen.Engine;
    // Each type gets its own colour, so a piece drawn with the wrong picture changes the result.
    AddPicture(engine, Image("1"), Tile(40, 40, 230, 80, 60));
    AddPicture(engine, Image("24"), Tile(40, 40, 70, 200, 90));
    AddPicture(engine, Image("Domino1"), Tile(40, 80, 80, 110, 230));
    AddPicture(engine, Image("3"), Tile(40, 40, 200, 200, 200));
    // Lights: a spot toward the border they stand for, the rest transparent.
    for (int b = 1; b <= 4; ++b) {
        TPngImage light = Tile(40, 40, 60 * b, 120, 255 - 50 * b);
        const TPoint spot = b == 1 ? Point(20, 6) : b == 2 ? Point(33, 20) : b == 3 ? Point(20, 33) : Point(6, 20);
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                const int32_t d2 = (x - spot.X) * (x - spot.X) + (y - spot.Y) * (y - spot.Y);
                // The squared distance avoids a root: under 25 is a solid disc of radius 5, under
                // 49 a half transparent ring up to radius 7. The ring brings alpha blending into
                // the comparison as well.
                light.Alpha[size_t(y) * 40 + x] = d2 < 25 ? 255 : d2 < 49 ? 120 : 0;
            }
        AddPicture(engine, "light" + std::to_string(b) + ".png", light);
    }
    AddPicture(engine, "LeftArrow.png", Tile(20, 16, 250, 250, 120));

    TSurfaceGameHost drawing(engine);
    // A second rules object draws through the surface host. It shares nothing with the fixture's
    // rules but a copy of the board, so the level state it needs is filled in below by hand.
    TQorGameRules field(drawing);
    field.Board = rules->Board;
    field.Level.CurrentY = field.BoardTop + 20;   // the first board row is cut by 20 rows
    field.ScrollTarget = 0;                       // the board moves: no hint
    field.Level.BoardAlpha = 255;
    field.Level.LightPulse = 160;
    drawing.Now = 0;
    // Builds a piece directly, places it at the frag's anchor and returns its index, which the
    // hover and ghost fields below need.
    auto add = [&](const std::string& type, int f, int state, int32_t link) {
        TFishka piece;
        piece.FishType = static_cast<uint8_t>(Type(type));
        const TPoint a = field.Board.AnchorPoint(f);
        piece.x = a.X;
        piece.y = a.Y;
        piece.FishState = state;
        piece.FishLink = link;
        field.Fishkas.push_back(std::move(piece));
        return static_cast<int>(field.Fishkas.size()) - 1;
    };
    add("1", Frag(0, 0), fsBoard, 1);              // cut at the top
    add("Domino1", Frag(0, 1), fsBoard, 1);
    add("24", Frag(1, 2), fsBoard, 2);             // off the main link: darkened
    field.HoverFishka = add("1", Frag(2, 0), fsBoard, 1);
    const int ghost = add("3", Frag(1, 4), fsGhost, 1);
    // These lists describe one busy frag by position: entry 0 of each gives the frag, its cell,
    // its link and its piece. They have to stay equally long and in the same order.
    field.Level.FragsBusy = {Frag(1, 4)};
    field.Level.FishNum = {Cell("3")};
    field.Level.Links = {1};
    field.Level.FishArrInd = {ghost};
    // Marks the frag as held by a ghost, so the open end on it gets a light without the green glow
    // although it is flagged as farthest.
    field.Level.GhostFragsBusy = {Frag(1, 4)};
    field.Level.OpenEnds = {TOpenEnd{Frag(2, 2), 1, true}, TOpenEnd{Frag(2, 4), 1, true},
                            TOpenEnd{Frag(2, 1), 4, false}};
    field.Level.OpenEnds.push_back(TOpenEnd{Frag(1, 4), 2, true});

    // The order is part of the result, since later drawings blend over earlier ones: pieces first,
    // then ghosts, then the lights and the arrow.
    field.DrawFishkas("MemoryBufer");
    field.DrawGhostFishkas("MemoryBufer");
    field.DrawOpenEnds("MemoryBufer");

    // Takes in the top 130 rows, enough for the cut first row, the ghost, the darkened and hovered
    // pieces and the lights near them.
    const TRect area{0, 0, 600, 130};
    ExpectGolden(CaptureSurface(*engine.Find("MemoryBufer"), &area),
                 std::string(QOR_TEST_DATA) + "/rules/golden/field32.png", 0x435A41D1u);
}
