// Drawing services: the drawing interface, pictures cut to a rectangle and
// particle effects drawn particle by particle.
#include "DrawFixture.h"

#include "interface/QorFont.h"

namespace {

// Checks the drawing services by drawing small one-coloured pictures and reading back single
// pixels, columns and rectangles. "MemoryBufer" is the frame being composed, which the Frame
// helpers read. For particle effects a test starts an effect at a given time, sets FrameTime later
// and draws; the call paints the particles, stores the place taken in the caller's box and queues
// that place, joined with the previous one, in RedrawRects. The box must therefore be kept from
// one draw to the next. Boxes include their last column and row, so the queued rectangles end one
// further right and down.
class GameDrawingTest : public DrawFixture {};

TEST_F(GameDrawingTest, PictureIsCutToTheClipOnEverySide)
{
    Make("bar", 10, 4, 255, 0, 0);
    const uint32_t red = Px(255, 0, 0);
    // The clip includes its right and bottom edges: a clip from 24 to 28 leaves columns 24 to 28
    // of a bar that would cover 22 to 31.
    struct TCase {
        int x, y;
        TRect clip;
        int firstColumn, lastColumn; // -1: nothing drawn
        int firstRow, lastRow;
    };
    const TCase cases[] = {
        {22, 20, TRect{0, 0, 799, 599}, 22, 31, 20, 23},   // wholly inside
        {22, 20, TRect{24, 0, 28, 599}, 24, 28, 20, 23},   // cut left and right
        {22, 20, TRect{0, 21, 799, 22}, 22, 31, 21, 22},   // cut top and bottom
        {18, 20, TRect{20, 0, 799, 599}, 20, 27, 20, 23},  // only the left part outside
        {40, 20, TRect{20, 0, 30, 599}, -1, -1, 0, 0},     // right of the clip
        {5, 20, TRect{20, 0, 30, 599}, -1, -1, 0, 0},      // left of the clip
        {22, 10, TRect{0, 20, 799, 599}, -1, -1, 0, 0},    // above the clip
    };
    for (const TCase& c : cases) {
        // Cleared for each case, or the red of the case before would be counted.
        E().SurfEngine.FillSurface("MemoryBufer", 0);
        // The last four numbers are height, width, top and left, so y comes before x.
        E().DrawPictureClipped("bar", "MemoryBufer", nullptr, 0, 0, 255, c.clip, 4, 10, c.y, c.x);
        std::vector<int> expected;
        // The check on firstColumn keeps the loop from adding column -1 when nothing is to be
        // drawn.
        for (int x = c.firstColumn; c.firstColumn >= 0 && x <= c.lastColumn; ++x)
            expected.push_back(x);
        // When nothing is expected, the row looked at is the second one the bar would cover, so a
        // bar drawn by mistake would show.
        const int row = c.firstColumn >= 0 ? c.firstRow : c.y + 1;
        EXPECT_EQ(ColumnsOf("MemoryBufer", row, 0, 60, red), expected) << c.x << "," << c.y;
        if (c.firstColumn >= 0) {
            EXPECT_EQ(Frame(c.firstColumn, c.lastRow), red);
            EXPECT_EQ(Frame(c.firstColumn, c.firstRow - 1), 0u);
            EXPECT_EQ(Frame(c.firstColumn, c.lastRow + 1), 0u);
        }
    }
}

TEST_F(GameDrawingTest, DrawingInterfaceDrawsIntoTheFrameBeingComposed)
{
    Make("pic", 4, 4, 200, 100, 0);
    Make("other", 4, 4, 0, 0, 0);
    // Columns 2 and 3 turn blue, so the two halves tell which part of the picture was drawn.
    Fill("pic", TRect{2, 0, 4, 4}, 0, 0, 200);

    E().Draw("pic", "", bmAddBlend, 10, 10, 255, nullptr);
    EXPECT_TRUE(FrameNear(10, 10, 200, 100, 0));
    EXPECT_TRUE(FrameNear(13, 13, 0, 0, 200));
    EXPECT_EQ(At("other", 0, 0), 0u) << "the surface name is not used";

    // This rectangle includes its last column and row: 2 to 3 is two columns, which land on 30 and
    // 31 and leave 32 empty.
    const TRect right{2, 0, 3, 3};
    E().Draw("pic", "", bmNormal, 30, 10, 255, &right);
    EXPECT_TRUE(FrameNear(30, 10, 0, 0, 200));
    EXPECT_EQ(Frame(32, 10), 0u);

    // The given colour replaces the picture's own: the orange corner and the blue one both come
    // out green.
    E().DrawColoredAlpha("pic", "", 50, 10, 0x00FF00, 255); // TColor $00BBGGRR: green
    EXPECT_TRUE(FrameNear(50, 10, 0, 255, 0));
    EXPECT_TRUE(FrameNear(53, 13, 0, 255, 0));
    E().DrawColored("pic", "", 60, 10, 0x0000FF);
    EXPECT_TRUE(FrameNear(60, 10, 255, 0, 0));

    E().LowExtDraw("pic", right, "unused", 70, 10, 0xFF0000, 255);
    EXPECT_TRUE(FrameNear(70, 10, 0, 0, 255));
    EXPECT_EQ(Frame(72, 10), 0u);

    // The surface name is ignored here too: the frame gets the rectangle and "Background" stays
    // black.
    E().DrawRect("Background", TRect{100, 10, 102, 12}, 0xFFFFFF, 255, true);
    EXPECT_TRUE(FrameNear(100, 10, 255, 255, 255));
    EXPECT_EQ(Rgb("Background", 100, 10), 0u);

    // Starting from -1 shows that the call sets both values. An unknown picture sets them to 0
    // instead of keeping the last size.
    int32_t w = -1, h = -1;
    E().GetPictureSize(w, h, "pic");
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(4, 4));
    E().GetPictureSize(w, h, "missing");
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(0, 0));
    E().GetScreenSize(w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(800, 600));

    // Unknown pictures draw nothing and never raise.
    E().Draw("missing", "", bmNormal, 0, 0, 255, nullptr);
    E().DrawBumpMap("pic", "", 0, 0);
    E().DrawBumpMap("pic", "map", 0, 0);
}

TEST_F(GameDrawingTest, ScreenSizeBeforeTheDisplayIsTheConfiguredOne)
{
    MakeEngine(); // a window whose surface engine has no display yet
    int32_t w = 0, h = 0;
    E().GetScreenSize(w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(800, 600));
    // The interface engine is given its drawing interface before the window is loaded; its screen
    // size then has to agree with GetScreenSize.
    E().InterfaceEngine->Graphic = &E();
    LoadInterface(Window("WTitle"));
    EXPECT_EQ(UI().ScreenWidth, 800);
    EXPECT_EQ(UI().ScreenHeight, 600);
}

TEST_F(GameDrawingTest, FontTextReachesTheFrameThroughTheGlyphBatch)
{
    Make("font.png", 8, 8, 255, 255, 255);
    AddFont("Small", "font.png", "65:0:0:0:8:0");
    // The glyph is white and the text colour has red in its low byte, so the pixel turns red.
    E().FontEngine->FindFont("Small")->TextOut(20, 30, 0x0000FF, 255, u"A");
    EXPECT_TRUE(FrameNear(20, 30, 255, 0, 0));
}

TEST_F(GameDrawingTest, ParticleEffectQueuesItsBoxWithThePreviousOne)
{
    Make("dot", 4, 4, 0, 255, 0);
    TTestEffect desc;
    desc.X = 10;
    desc.Y = 5;
    auto effect = Running(desc.Xml(), 100);
    E().FrameTime = 101;

    TRect box = NeverDrawnBox;
    E().DrawParticleEffect(*effect, "MemoryBufer", 100, 50, box, nullptr);
    // Half sizes 2 and 2: the picture's corner at (108, 53).
    EXPECT_TRUE(FrameNear(108, 53, 0, 255, 0));
    EXPECT_TRUE(FrameNear(111, 56, 0, 255, 0));
    EXPECT_EQ(Frame(107, 53), 0u);
    // The centre is (100 + 10, 50 + 5) = (110, 55) and the corner (108, 53). The box ends at
    // corner + size + 1, here 108 + 4 + 1 = 113, and the queued rectangle one further, at 114.
    EXPECT_EQ(box, (TRect{108, 53, 113, 58}));
    ASSERT_EQ(E().RedrawRects.size(), 1u);
    EXPECT_EQ(E().RedrawRects[0], (TRect{108, 53, 114, 59}));

    E().RedrawRects.clear();
    E().DrawParticleEffect(*effect, "MemoryBufer", 200, 40, box, nullptr);
    EXPECT_EQ(box, (TRect{208, 43, 213, 48}));
    ASSERT_EQ(E().RedrawRects.size(), 1u);
    EXPECT_EQ(E().RedrawRects[0], (TRect{108, 43, 214, 59})) << "the union with the previous box";

    // An effect that draws nothing any more (its particles are gone) has its
    // last place redrawn, and forgets it.
    E().RedrawRects.clear();
    auto empty = Running(TTestEffect::Of("gone").Xml(), 100);
    E().DrawParticleEffect(*empty, "MemoryBufer", 200, 40, box, nullptr);
    EXPECT_EQ(box, NeverDrawnBox);
    EXPECT_EQ(E().RedrawRects, (TRects{TRect{208, 43, 214, 49}}));

    // Near the screen's edge the box stops at the screen.
    E().RedrawRects.clear();
    TRect edge = NeverDrawnBox;
    E().DrawParticleEffect(*effect, "MemoryBufer", 788, 592, edge, nullptr);
    // The corner is (788 + 10 - 2, 592 + 5 - 2) = (796, 595). The box would end at 801 and 600 and
    // is cut to the last pixel, 799 and 599.
    EXPECT_EQ(edge, (TRect{796, 595, 799, 599}));
}

TEST_F(GameDrawingTest, EffectNotYetStartedDrawsNothingAndKeepsItsBox)
{
    Make("dot", 4, 4, 0, 255, 0);
    auto effect = Running(TTestEffect().Xml(), 500);
    // A frame at the very tick of the start still counts as before it. Unlike an effect with
    // nothing left to draw, this one leaves the box alone and queues nothing.
    E().FrameTime = 500;
    TRect box{1, 2, 3, 4};
    E().DrawParticleEffect(*effect, "MemoryBufer", 100, 100, box, nullptr);
    EXPECT_EQ(box, (TRect{1, 2, 3, 4}));
    EXPECT_TRUE(E().RedrawRects.empty());
    EXPECT_EQ(Frame(98, 98), 0u);
}

TEST_F(GameDrawingTest, AnimatedStripDrawsOneFrameOfItsWidth)
{
    // Four 50-pixel frames: red, green, blue, white.
    Make("strip", 200, 6, 255, 0, 0);
    Fill("strip", TRect{50, 0, 100, 6}, 0, 255, 0);
    Fill("strip", TRect{100, 0, 150, 6}, 0, 0, 255);
    Fill("strip", TRect{150, 0, 200, 6}, 255, 255, 255);
    TTestEffect desc;
    desc.Resource = "strip";
    // The strip's 200 pixels are split into 4 frames of 50. Frames count from 0, so frame 2 is the
    // blue one at columns 100 to 149.
    desc.FrameCount = 4;
    desc.Frame = 2;
    auto effect = Running(desc.Xml(), 0);
    E().FrameTime = 10;
    TRect box = NeverDrawnBox;
    E().DrawParticleEffect(*effect, "MemoryBufer", 300, 100, box, nullptr);
    // Half width 25: the frame's corner at (275, 97).
    std::vector<int> expected;
    for (int x = 275; x < 325; ++x)
        expected.push_back(x);
    EXPECT_EQ(ColumnsOf("MemoryBufer", 98, 200, 450, Px(0, 0, 255)), expected);
    EXPECT_TRUE(ColumnsOf("MemoryBufer", 98, 200, 450, Px(255, 0, 0)).empty());
    EXPECT_EQ(box, (TRect{275, 97, 326, 104}));
}

TEST_F(GameDrawingTest, AdditiveLightAddsOntoTheFrame)
{
    Make("light", 4, 4, 60, 60, 60);
    Fill("MemoryBufer", TRect{0, 0, 200, 200}, 50, 100, 250);
    // If the scratch surface were not reset before use, these 9s would be added to the frame as
    // well.
    Fill("MemoryBuferAdd", TRect{0, 0, 800, 600}, 9, 9, 9); // stale scratch
    TTestEffect desc;
    desc.Resource = "light";
    desc.OutputMode = 1;
    auto effect = Running(desc.Xml(), 0);
    E().FrameTime = 10;
    TRect box = NeverDrawnBox;
    E().DrawParticleEffect(*effect, "MemoryBufer", 100, 100, box, nullptr);
    // Each channel is added and capped: 50 + 60 = 110, 100 + 60 = 160, and 250 + 60 = 310 becomes
    // 255.
    EXPECT_TRUE(FrameNear(98, 98, 110, 160, 255));
    EXPECT_TRUE(FrameNear(101, 101, 110, 160, 255));
    EXPECT_TRUE(FrameNear(97, 98, 50, 100, 250));
}

TEST_F(GameDrawingTest, HalfTransparentTintedParticle)
{
    Make("dot", 2, 2, 200, 200, 200);
    TTestEffect desc;
    desc.Alpha = 0.5f;
    auto effect = Running(desc.Xml(), 0);
    E().FrameTime = 10;
    TRect box = NeverDrawnBox;
    E().DrawParticleEffect(*effect, "MemoryBufer", 10, 10, box, nullptr);
    // Alpha Round(0.5 x 255) = 128 over black.
    EXPECT_TRUE(FrameNear(9, 9, 100, 100, 100));
}

TEST_F(GameDrawingTest, UnknownResourceIsSkipped)
{
    TTestEffect desc;
    desc.Resource = "missing";
    // The second system asks for a filter that was never added, so one draw meets both an unknown
    // picture and an unknown filter.
    desc.Extra = "<ParticleSystem Name=\"S2\" Template=\"P\"><InitParticles>1</InitParticles>"
                 "<Resource>nofilter</Resource><OutputMode>2</OutputMode></ParticleSystem>";
    auto effect = Running(desc.Xml(), 0);
    E().FrameTime = 10;
    TRect box = NeverDrawnBox;
    E().DrawParticleEffect(*effect, "MemoryBufer", 10, 10, box, nullptr);
    EXPECT_EQ(box, NeverDrawnBox);
    EXPECT_TRUE(E().RedrawRects.empty());
}

TEST_F(GameDrawingTest, ScreenEffectsShareOneBoxAndFadeWithTheBoard)
{
    Make("dot", 4, 4, 200, 200, 200);
    AddPrototype("efDot", TTestEffect().Xml());
    E().FrameTime = 100;
    const TRect clip{0, 0, 120, 599};
    E().CreateQorEffect("A", E().FindEffectPrototype("efDot"), 20, 20, -1, "", false, nullptr, false, true, 0);
    // Unlike A, this effect belongs to the board: it scrolls and fades with it, and has a clip of
    // its own.
    E().CreateQorEffect("B", E().FindEffectPrototype("efDot"), 120, 300, -1, "", false, &clip, true, true, 0);
    E().CreateQorEffect("Waiting", E().FindEffectPrototype("efDot"), 400, 400, -1, "", false, nullptr, false, false,
                        0);
    // The board counts as scrolled by CurrentY - 245, here 100. B's corner is thus at 300 - 100 -
    // 2 = 198, and 128 of 255 turns its 200 into about 100, while A stays as it was.
    E().Rules->Level.CurrentY = 245 + 100;
    E().Rules->Level.BoardAlpha = 128;

    E().DrawQorScreenEffects("MemoryBufer");
    EXPECT_TRUE(FrameNear(18, 18, 200, 200, 200));
    // Scrolled up by 100, at half the board's opacity, cut at the clip.
    EXPECT_TRUE(FrameNear(118, 198, 100, 100, 100));
    EXPECT_TRUE(FrameNear(120, 198, 100, 100, 100));
    EXPECT_EQ(Frame(121, 198), 0u);
    EXPECT_EQ(Frame(398, 398), 0u) << "an effect not started is not drawn";
    // The shared box joins A's, 18 to 23 both ways, with B's, which starts at (118, 198), ends at
    // row 203 and is cut at the clip's column 120.
    EXPECT_EQ(E().ScreenEffectsBox, (TRect{18, 18, 120, 203}));
    ASSERT_EQ(E().RedrawRects.size(), 1u);
    EXPECT_EQ(E().RedrawRects[0], (TRect{18, 18, 121, 204}));

    // Nothing drawn any more (the effects wait for their restart): the place
    // they took is redrawn once, then the box is forgotten.
    for (TPartEffect& effect : E().PartEffects)
        effect.Started = false;
    E().RedrawRects.clear();
    E().DrawQorScreenEffects("MemoryBufer");
    EXPECT_EQ(E().ScreenEffectsBox, NeverDrawnBox);
    EXPECT_EQ(E().RedrawRects, (TRects{TRect{18, 18, 121, 204}}));
    E().RedrawRects.clear();
    E().DrawQorScreenEffects("MemoryBufer");
    EXPECT_TRUE(E().RedrawRects.empty());
}

TEST_F(GameDrawingTest, PictureOfScreenEffectReplacesTheSystemsOwn)
{
    Make("dot", 4, 4, 200, 200, 200);
    Make("piece", 6, 6, 0, 0, 250);
    AddPrototype("efDot", TTestEffect().Xml());
    E().FrameTime = 100;
    E().CreateQorEffect("A", E().FindEffectPrototype("efDot"), 50, 50, -1, "piece", false, nullptr, false, true, 0);
    E().DrawQorScreenEffects("MemoryBufer");
    // The 6 x 6 picture covers 47 to 52, while the system's own 4 x 4 one would cover only 48 to
    // 51. Both corners show that the new picture's size is used for centring too.
    EXPECT_TRUE(FrameNear(47, 47, 0, 0, 250));
    EXPECT_TRUE(FrameNear(52, 52, 0, 0, 250));
}

TEST_F(GameDrawingTest, TextScreenEffectDrawsItsTextAndBoxesTwiceItsWidth)
{
    Make("digits.png", 16, 8, 255, 255, 255);
    AddFont("Digits", "digits.png", "43:0:0:0:8:0,53:8:0:0:8:0");
    AddEntry("efText.xml", TTestEffect().Xml());
    E().FrameTime = 100;
    E().CreateQorEffectFromFile("Score", "efText.xml", 100, 100, -1, "+5", true, nullptr, false, "Digits", 0x0000FF,
                                true, 0);
    E().DrawQorScreenEffects("MemoryBufer");
    // Text width 16, height 8: the text's corner at (84, 92).
    EXPECT_TRUE(FrameNear(84, 92, 255, 0, 0));
    EXPECT_TRUE(FrameNear(99, 92, 255, 0, 0));
    EXPECT_EQ(Frame(100, 92), 0u);
    // The text starts a whole text size before (100, 100), not half: 100 - 16 = 84 and 100 - 8 =
    // 92. The box spans twice the size plus 1, 84 + 32 + 1 = 117 and 92 + 16 + 1 = 109.
    EXPECT_EQ(E().ScreenEffectsBox, (TRect{84, 92, 117, 109}));
}

TEST_F(GameDrawingTest, PointerIsDrawnAtTheMouseAndKeepsItsOwnBox)
{
    Make("cursor.png", 4, 4, 255, 255, 0);
    E().CursorEffect = Running(TTestEffect::Of("cursor.png").Xml(), 50);
    E().CursorOffset = TPoint{15, 21};
    E().Rules->MouseX = 300;
    E().Rules->MouseY = 200;
    E().FrameTime = 60;
    E().DrawCursorEffect("MemorySurface");
    // Mouse plus offset gives the centre (315, 221), less half the size the corner (313, 219). The
    // pointer goes to the surface named in the call, and the composed frame stays without it.
    EXPECT_EQ(At("MemorySurface", 313, 219), Px(255, 255, 0));
    EXPECT_EQ(Frame(313, 219), 0u);
    EXPECT_EQ(E().PointerBox, (TRect{313, 219, 318, 224}));
    EXPECT_TRUE(E().RedrawRects.empty()) << "the next frame queues the pointer's boxes";
}

TEST_F(GameDrawingTest, FilterParticleReachingTheClipEdgeIsNotDrawn)
{
    // A filter that darkens: every kernel weight on the centre pixel only.
    TRgbImage image;
    image.Width = 6;
    image.Height = 6;
    image.Rgb.assign(6 * 6 * 3, 0);
    E().SurfEngine.AddShader("dark", image);
    Fill("MemoryBufer", TRect{0, 0, 800, 600}, 100, 100, 100);
    TTestEffect desc;
    desc.Resource = "dark";
    desc.OutputMode = 2;
    auto effect = Running(desc.Xml(), 0);
    E().FrameTime = 10;
    TRect box = NeverDrawnBox;
    const TRect clip{0, 0, 105, 599};
    // A picture is cut at the clip, but a filter that reaches its edge is left out whole. The 6 x
    // 6 filter starts 3 before its centre, at 97 here and at 100 in the second draw.
    E().DrawParticleEffect(*effect, "MemoryBufer", 100, 100, box, &clip); // 97 + 6 < 105: drawn
    EXPECT_NE(Frame(99, 99), Px(100, 100, 100));
    E().DrawParticleEffect(*effect, "MemoryBufer", 103, 200, box, &clip); // 100 + 6 reaches 105
    // This pixel lies inside the clip and under the second filter, so a filter that was merely cut
    // would have changed it.
    EXPECT_TRUE(FrameNear(102, 199, 100, 100, 100));
}

} // namespace

namespace {

class GamePostFormDrawTest : public DrawFixture {};

TEST_F(GamePostFormDrawTest, TitleAndGameCompleteAnimationsGoStraightToThePresentedList)
{
    Make("dot", 4, 4, 0, 255, 0);
    TTestEffect title;
    title.X = 400;
    title.Y = 300;
    // The test starts the stored prototype itself, through the reference, because PostFormDraw
    // finds the animation by its name.
    TQorParticleEffect& running = AddPrototype("efTitle", title.Xml());
    running.Start(10);
    running.Initialize();
    E().FrameTime = 20;

    // A window without an animation adds nothing to the list.
    E().PostFormDraw("WOptions");
    EXPECT_TRUE(E().UpdateRects.empty());
    E().PostFormDraw("WTitle");
    EXPECT_TRUE(FrameNear(398, 298, 0, 255, 0));
    // The box ends at 398 + 4 + 1 = 403 and the presented rectangle one further, at 404.
    EXPECT_EQ(E().UpdateRects, (TRects{TRect{398, 298, 404, 304}}));

    // The game-complete animation is advanced to the frame first: it starts
    // at 30, after the frame's tick, until the frame reaches it.
    TTestEffect complete;
    complete.X = 100;
    complete.Y = 100;
    TQorParticleEffect& end = AddPrototype("efGameComplete", complete.Xml());
    end.Start(30);
    end.Initialize();
    E().UpdateRects.clear();
    E().PostFormDraw("WGameComplete");
    EXPECT_TRUE(E().UpdateRects.empty());
    E().FrameTime = 40;
    E().PostFormDraw("WGameComplete");
    // The call itself moved the animation on to the frame's time; the test only set FrameTime.
    EXPECT_EQ(end.CurrentTime, 40u);
    EXPECT_EQ(E().UpdateRects, (TRects{TRect{98, 98, 104, 104}}));

    // Drawn last time further left: that place is presented too, or the
    // screen keeps the columns the new place does not cover (the frame's
    // changed list was already split when the windows draw).
    E().GameCompleteAnimationBox = TRect{93, 98, 99, 104};
    E().UpdateRects.clear();
    E().FrameTime = 50;
    E().PostFormDraw("WGameComplete");
    // The old place comes first, each of its ends one further, then the new one. They stay two
    // rectangles, unlike the union that goes into RedrawRects.
    EXPECT_EQ(E().UpdateRects, (TRects{TRect{93, 98, 100, 105}, TRect{98, 98, 104, 104}}));
}

} // namespace
