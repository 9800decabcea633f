// The blits, fills and light: hand-computed pixel cases per format, and every
// kernel against the reference model over random positions, clips, alphas and
// tints.
#include "foundation/QorException.h"
#include "graphics/CPUInfo.h"
#include "graphics/SurfEngine.h"
#include "platform/HeadlessPlatform.h"
#include "tests/graphics/ReferenceModel.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The two 16-bit formats differ in the width of green, six bits in 565 and five in 555, so the
// expected values below branch on GreenBits as well as on Is32.
enum class TFormat { F565, F555, F32 };

std::string FormatName(TFormat f)
{
    return f == TFormat::F565 ? "565" : f == TFormat::F555 ? "555" : "32";
}

// Each test runs once per format on a newly built platform, engine and model. SetUp brings the
// display up in the format of the parameter, and the tests then draw between named surfaces and
// read single pixels back.
class BlitTest : public ::testing::TestWithParam<TFormat> {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(platform.ApplyWindowStyle(TWindowStyle{}, error)) << error;
        // Depth and the 555 flag are set before InitDisplay, because engine.Create below works on
        // the primary surface that results and the tests rely on its layout.
        platform.SetDesktopDepth(GetParam() == TFormat::F32 ? 32 : 16);
        platform.SetUse555(GetParam() == TFormat::F555);
        ASSERT_TRUE(platform.InitDisplay({false, 800, 600, 32}, error)) << error;
        engine.Create(&platform, platform.Primary(), 800, 600);
        // Read after Create, so that the model computes in the same pixel layout as the engine.
        model.Format = engine.PixelFormat;
        // A container that grows may move its records, and a TSurface& from an earlier Make would
        // then dangle as soon as another surface is added.
        engine.Surfaces.reserve(64); // the tests keep references to records
        savedFeatures = CPUInfo().Features;
    }
    // CPUInfo() hands out one shared record, and some tests overwrite its Features to choose a
    // code path. Without this, later tests in the process would run with the last choice.
    void TearDown() override { CPUInfo().Features = savedFeatures; }

    bool Is32() const { return GetParam() == TFormat::F32; }

    // A surface of one colour, with an alpha plane of one value unless -1.
    TSurface& Make(const std::string& name, int w, int h, uint8_t r, uint8_t g, uint8_t b, int alpha = -1)
    {
        EXPECT_TRUE(engine.CreateEmptySurface(name, w, h));
        TSurface& s = *engine.Find(name);
        // Right and bottom are exclusive here. The source rectangles of the sprite and glyph blits
        // are inclusive instead: {0, 0, 3, 9} names a picture 4 wide and 10 high.
        TRect all{0, 0, w, h};
        s.Surface->Fill(RgbToPixel(engine.Layout, r, g, b), &all);
        if (alpha >= 0)
            engine.CreateAlphaPlane(name, uint8_t(alpha));
        return s;
    }
    // Expected colours go through the same reduction as the colours Make fills with, so an
    // untouched or copied pixel compares equal in 16-bit formats too.
    uint32_t Px(uint8_t r, uint8_t g, uint8_t b) const { return RgbToPixel(engine.Layout, r, g, b); }
    uint32_t At(const std::string& name, int x, int y) { return engine.Find(name)->Surface->Pixel(x, y); }

    // Declared before engine, which is given its address in SetUp: members are destroyed in
    // reverse order, so the platform outlives the engine.
    THeadlessPlatform platform;
    TSurfEngine engine;
    TRefModel model;
    uint8_t savedFeatures = 0;
};

} // namespace

// The effective alpha is e = (a x Alpha) shr 8, with a from the plane, and the destination is
// weighted by 255 - e. Each case with a plane draws on a column of its own, so an earlier result
// can't leak into a later one.
TEST_P(BlitTest, AlphaRuleCases)
{
    Make("dst", 4, 1, 200, 200, 200);
    // Alpha 0 draws nothing, with or without a plane.
    Make("opaque", 1, 1, 0, 0, 0);
    Make("sprite", 1, 1, 100, 100, 100, 255);
    engine.DrawWithAlphaChannel("opaque", "dst", 0, 0, 0);
    engine.DrawWithAlphaChannel("sprite", "dst", 0, 0, 0);
    EXPECT_EQ(At("dst", 0, 0), Px(200, 200, 200));
    // Without a plane: an opaque copy, whatever Alpha, Color and level.
    engine.DrawWithAlphaChannel("opaque", "dst", 0, 0, 1, nullptr, 0xFFFFFF, 128);
    EXPECT_EQ(At("dst", 0, 0), Px(0, 0, 0));

    // a = 255 at Alpha 255 without tint: an exact copy; at Alpha 254, e = 253.
    engine.DrawWithAlphaChannel("sprite", "dst", 1, 0, 255);
    EXPECT_EQ(At("dst", 1, 0), Px(100, 100, 100));
    engine.DrawWithAlphaChannel("sprite", "dst", 2, 0, 254);
    // 255 x 254 = 64770 gives e = 253. The weights 253 and 2 add up to 255 but the sum is divided
    // by 256: 25300 + 400 = 25700, shr 8 is 100.
    const int mixed = (253 * 100 + 2 * 200) >> 8; // 100, and the same per field
    EXPECT_EQ(At("dst", 2, 0), Px(mixed, mixed, mixed));

    // a = 1 at Alpha 255 gives e = 0: 16-bit leaves the pixel, 32-bit darkens
    // it one step.
    engine.Find("sprite")->Alpha[0] = 1;
    engine.DrawWithAlphaChannel("sprite", "dst", 3, 0, 255);
    // With e = 0 the 32-bit blend still runs: (0 x 100 + 255 x 200) shr 8 = 51000 shr 8 = 199. The
    // 16-bit blend skips such a pixel, so the two formats need different expectations.
    EXPECT_EQ(At("dst", 3, 0), Is32() ? Px(199, 199, 199) : Px(200, 200, 200));

    // Tint level 1 toward white over black: t = 255 + floor(-255 / 256) = 254
    // per channel, drawn at a = 255, Alpha 255 (e = 254).
    Make("black", 1, 1, 0, 0, 0, 255);
    Make("canvas", 1, 1, 0, 0, 0);
    engine.DrawWithAlphaChannel("black", "canvas", 0, 0, 255, nullptr, 0xFFFFFF, 1);
    if (Is32()) {
        // The canvas is black, so its weight of 1 adds nothing: 254 x 254 = 64516, shr 8 is 252.
        // With a tint, full alpha is no exact copy, unlike the untinted case above.
        const int v = (254 * 254) >> 8; // 252
        EXPECT_EQ(At("canvas", 0, 0), Px(v, v, v));
    } else {
        // Fields: white reduced to 31 (63), t = 31 + floor(-31 / 256) = 30
        // (62), then (254 x t) shr 8.
        uint32_t r = (254 * 30) >> 8, g = (254 * (engine.Layout.GreenBits == 6 ? 62 : 30)) >> 8;
        EXPECT_EQ(At("canvas", 0, 0), (r << engine.Layout.RedShift) | (g << engine.Layout.GreenShift) | r);
    }
    EXPECT_EQ(engine.Find("canvas")->Surface->LockCount(), 0);
}

// A blit that fails half way raises its own error, naming the surfaces and
// the place after clipping, and leaves no surface locked; the glyph blit lets
// the failure pass, also unlocked.
TEST_P(BlitTest, AFailingBlitUnlocksItsDestination)
{
    Make("dst", 8, 8, 0, 0, 0);
    Make("sprite", 4, 4, 9, 9, 9, 200);
    // A copy of the plain table, so that replacing the two blend entries leaves the shared table
    // as it is for other tests.
    TBlendKernels failing = ScalarKernels();
    failing.Blend32 = [](const TBlendRect&, const TAlphaRule&) { throw std::runtime_error("out of order"); };
    failing.Blend16 = [](const TBlendRect&, const TAlphaRule&, const TFields16&) {
        throw std::runtime_error("out of order");
    };
    // The engine holds only a pointer, so the local table has to live until the last draw of this
    // test.
    engine.Kernels = &failing;
    std::vector<std::string> log;
    // The hook writes to the local log by reference. It has to be taken out again before the test
    // returns, or a later message would reach a dead vector.
    QorLogHook oldHook = SetQorLogHook([&](const std::string& line) { log.push_back(line); });
    try {
        // At x = -2 two columns of the sprite are cut off, so drawing starts at column 0. That is
        // why the message says x: 0 and not -2.
        engine.DrawWithAlphaChannel("sprite", "dst", -2, 3, 128);
        ADD_FAILURE() << "no error";
    } catch (const QorException& e) {
        EXPECT_STREQ(e.what(), "Exception Error in TSurfEngine.DrawWithAlphaChannel.  naSource: sprite naDest: dst "
                               "x: 0 y: 3");
    }
    std::vector<TCharRect> glyph{{{0, 0, 3, 3}, 1, 1, 0xFFFFFF, 255}};
    EXPECT_THROW(engine.ExtDraw("sprite", "dst", glyph, 1), std::runtime_error);
    SetQorLogHook(oldHook);
    // Counted after both blits, so it also shows that the glyph blit adds no line of its own to
    // the one from the sprite blit.
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(engine.Find("dst")->Surface->LockCount(), 0);
    EXPECT_EQ(engine.Find("sprite")->Surface->LockCount(), 0);
}

TEST_P(BlitTest, SpritesAreCutAtTheEdges)
{
    TSurface& dst = Make("dst", 20, 4, 0, 0, 0);
    TSurface& sprite = Make("sprite", 16, 1, 0, 0, 0, 255);
    for (int x = 0; x < 16; ++x) {
        TRect px{x, 0, x + 1, 1};
        // Red is 16 times the column number, so a pixel read back tells which source column it
        // came from. Steps of 16 stay distinct even in a five-bit field.
        sprite.Surface->Fill(Px(uint8_t(x * 16), 0, 0), &px);
    }
    (void)dst;
    // At X = -10 source column 10 lands on column 0.
    engine.DrawWithAlphaChannel("sprite", "dst", -10, 0, 255);
    EXPECT_EQ(At("dst", 0, 0), Px(160, 0, 0));
    // Source column 15, the last one, has red 240 and lands on column 15 - 10 = 5; column 6 keeps
    // the background.
    EXPECT_EQ(At("dst", 5, 0), Px(240, 0, 0));
    EXPECT_EQ(At("dst", 6, 0), 0u);
    // Overhanging the right edge: cut at the last column.
    engine.DrawWithAlphaChannel("sprite", "dst", 10, 1, 255);
    // Columns 10 to 19 take source columns 0 to 9, and 9 x 16 = 144. The remaining six columns
    // fall beyond the surface.
    EXPECT_EQ(At("dst", 19, 1), Px(144, 0, 0));
    // A rectangle reaching outside the picture draws only what is inside,
    // where it would have been.
    TRect r{-2, 0, 1, 0};
    // The rectangle is four columns wide, -2 to 1, and its left edge belongs at X = 0. Source
    // column 0 therefore lands on column 2 and source column 1 on column 3. Column 0 of the sprite
    // is black like the background, so the red 16 at column 3 is the value that proves the shift.
    engine.DrawWithAlphaChannel("sprite", "dst", 0, 2, 255, &r);
    EXPECT_EQ(At("dst", 1, 2), 0u);
    EXPECT_EQ(At("dst", 2, 2), Px(0, 0, 0));
    EXPECT_EQ(At("dst", 3, 2), Px(16, 0, 0));
    EXPECT_EQ(At("dst", 4, 2), 0u);
}

TEST_P(BlitTest, GlyphBatches)
{
    engine.Create(&platform, platform.Primary(), 800, 600);
    // The surface is as large as the screen size given to Create, so the limit at row 600 is the
    // same for both.
    Make("screen", 800, 600, 0, 0, 0);
    Make("font", 4, 10, 255, 255, 255, 255);
    // A glyph at Y = 595 whose rectangle is 10 rows high: cut to 5 rows, of
    // which the last is not drawn: rows 595 to 598.
    std::vector<TCharRect> batch{{{0, 0, 3, 9}, 10, 595, 0x0000FF, 255}, {{0, 0, 3, 9}, 20, 100, 0x00FF00, 255}};
    engine.ExtDraw("font", "screen", batch, 1);
    EXPECT_NE(At("screen", 10, 595), 0u);
    EXPECT_NE(At("screen", 13, 598), 0u);
    EXPECT_EQ(At("screen", 10, 599), 0u);
    EXPECT_EQ(At("screen", 14, 595), 0u);
    EXPECT_EQ(At("screen", 20, 100), 0u); // only Count items are drawn
    // A whole glyph: rows 0 to 8 only, the bottom row never.
    engine.ExtDraw("font", "screen", batch, 2);
    EXPECT_NE(At("screen", 20, 108), 0u);
    EXPECT_EQ(At("screen", 20, 109), 0u);
    // Tint level 1: red, within one step of it.
    if (Is32()) {
        // The first item has been drawn twice by now. Over black, 254 x 255 = 64770 gives 253; the
        // second pass adds 1 x 253, which makes 65023 and still gives 253.
        EXPECT_EQ(At("screen", 10, 595), Px(253, 0, 0)); // t = (255, 0, 0), e = 254
    }
    // A font picture without plane draws nothing; Count beyond the batch stops
    // at its end; glyph rectangles outside the picture are cut to it.
    Make("plainfont", 4, 10, 255, 255, 255);
    std::vector<TCharRect> odd{{{0, 0, 3, 9}, 300, 300, 0xFFFFFF, 255}};
    engine.ExtDraw("plainfont", "screen", odd, 1);
    EXPECT_EQ(At("screen", 300, 300), 0u);
    std::vector<TCharRect> outside{{{-3, -3, 50, 50}, 400, 400, 0xFFFFFF, 255}};
    // The rectangle starts three columns and rows before the picture, so source pixel (0, 0) lands
    // on (403, 403). The font is 4 wide and ends at column 406, which leaves 407 empty.
    engine.ExtDraw("font", "screen", outside, 5);
    EXPECT_EQ(At("screen", 402, 402), 0u);
    EXPECT_NE(At("screen", 403, 403), 0u);
    EXPECT_EQ(At("screen", 407, 403), 0u);
    EXPECT_EQ(engine.Find("screen")->Surface->LockCount(), 0);
}

TEST_P(BlitTest, CopyWithAlphaPlane)
{
    Make("dst", 6, 6, 0, 0, 0);
    TSurface& src = Make("src", 2, 2, 9, 9, 9, 77);
    // Index 3 is the lower right pixel of the 2 by 2 source. Drawn at (2, 3) it lands on (3, 4),
    // so its own value shows whether rows and columns keep their places.
    src.Alpha[3] = 5;
    engine.DrawSurfaceWithAlpha("src", "dst", 2, 3);
    const TSurface& d = *engine.Find("dst");
    // The destination had no plane before, so the blit must have made one, six bytes to a row. The
    // indexing below depends on this pitch, hence the ASSERT.
    ASSERT_EQ(d.AlphaPitch, 6);
    EXPECT_EQ(d.Alpha[3 * 6 + 2], 77);
    EXPECT_EQ(d.Alpha[4 * 6 + 3], 5);
    EXPECT_EQ(d.Alpha[0], 0);
    // The new plane has 36 bytes; four came from the source and the other 32 start as 0.
    EXPECT_EQ(std::count(d.Alpha.begin(), d.Alpha.end(), 0), 32);
    EXPECT_EQ(At("dst", 3, 4), Px(9, 9, 9));
}

TEST_P(BlitTest, FillsAndRectangleBlends)
{
    Make("dst", 8, 8, 200, 100, 40);
    engine.ClearRect("dst", 0, {-10, -10, 900, 700});
    EXPECT_EQ(At("dst", 0, 0), 0u);
    EXPECT_EQ(At("dst", 7, 7), 0u);
    // The value is written to each byte rather than converted as a colour, so the top byte in
    // 32-bit and the unused top bit in 555 are set too.
    engine.FillSurface("dst", 0xFF);
    EXPECT_EQ(At("dst", 7, 7), Is32() ? 0xFFFFFFFFu : 0xFFFFu);
    // Inverted or off-surface rectangles do nothing.
    for (TRect r : {TRect{5, 5, 2, 2}, TRect{8, 0, 20, 8}, TRect{-5, -5, 0, 3}}) {
        engine.ClearRect("dst", 0, r);
        engine.DrawRect("dst", r, 0, 255);
    }
    EXPECT_EQ(At("dst", 0, 0), Is32() ? 0xFFFFFFFFu : 0xFFFFu);

    Make("blend", 3, 1, 200, 100, 40);
    // Alpha 0 is not skipped here as it is in DrawWithAlphaChannel: in 32-bit the pixel is
    // weighted by 255 and divided by 256, so 200 drops to 199.
    engine.DrawRect("blend", {0, 0, 1, 1}, 0xFFFFFF, 0);
    engine.DrawRect("blend", {1, 0, 2, 1}, 0xFFFFFF, 255);
    engine.DrawRect("blend", {2, 0, 3, 1}, 0x0000FF, 128);
    if (Is32()) {
        EXPECT_EQ(At("blend", 0, 0), Px(199, 99, 39)); // (255 x d) shr 8
        EXPECT_EQ(At("blend", 1, 0), Px(254, 254, 254));
        // Red is 32640 + 25400 = 58040, shr 8 is 226; green and blue only fade, to 49 and 19.
        EXPECT_EQ(At("blend", 2, 0), Px((128 * 255 + 127 * 200) >> 8, (127 * 100) >> 8, (127 * 40) >> 8));
    } else {
        // The colour plays no part: every field halves at Alpha 128.
        TRefModel m{engine.PixelFormat};
        uint32_t p = Px(200, 100, 40);
        uint32_t half = 0;
        for (int k = 0; k < 3; ++k)
            half |= m.Put((m.Field(p, k) * 127) >> 8, k);
        // The destination weight is 255 - 128 = 127, so a field of 25 becomes 3175 shr 8 = 12. At
        // Alpha 255 the weight is 0, and the pixel next to it turns black although the colour is
        // white.
        EXPECT_EQ(At("blend", 2, 0), half);
        EXPECT_EQ(At("blend", 1, 0), 0u);
    }
}

TEST_P(BlitTest, SaturatingLight)
{
    if (Is32()) {
        Make("dst", 2, 1, 50, 100, 200);
        Make("light", 2, 1, 100, 100, 100);
        TRect all{0, 0, 2, 1};
        engine.AddSurfaces("dst", "light", "dst", &all, &all);
        // Blue would be 300 and stops at 255. The mask leaves the top byte out of the comparison.
        EXPECT_EQ(At("dst", 1, 0) & 0xFFFFFF, Px(150, 200, 255));
        // Five bytes leave one over after a group of four, so the tail is covered as well. 250 +
        // 10 and 128 + 128 both pass 255 and are held there, without carrying into the next byte.
        uint8_t a[5] = {250, 1, 2, 3, 128}, b[5] = {10, 1, 2, 3, 128}, out[5];
        AddPixelsSaturated(out, a, b, 5);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{255, 2, 4, 6, 255}));
    } else {
        for (bool mmx : {false, true}) {
            // The 16-bit light is run with and without the MMX flag, and both runs must give the
            // same pixels.
            CPUInfo().Features = mmx ? cfMMX : 0;
            Make("dst", 9, 1, 0, 0, 0);
            Make("light", 9, 1, 0, 0, 0);
            TRefModel m{engine.PixelFormat};
            // Every field overflows when doubled: 20 + 20 passes 31, and a six-bit green of 40 +
            // 40 passes 63. The result is a pixel with all its colour bits set.
            uint32_t p = m.Put(20, 0) | m.Put(engine.Layout.GreenBits == 6 ? 40 : 20, 1) | m.Put(20, 2);
            TRect all{0, 0, 9, 1};
            engine.Find("dst")->Surface->Fill(p, &all);
            engine.Find("light")->Surface->Fill(p, &all);
            engine.AddSurfaces("dst", "light", "dst", &all, &all);
            // Nine pixels are not a multiple of two or four, so column 8 is what remains after any
            // such group.
            EXPECT_EQ(At("dst", 8, 0), engine.Layout.GreenBits == 6 ? 0xFFFFu : 0x7FFFu) << mmx;
            // The next round makes surfaces of the same names, so the old ones have to go first.
            engine.Surfaces.clear();
        }
    }
    // No clip rectangle: the screen less its last column.
    engine.Surfaces.clear();
    Make("screen", 800, 2, 0, 0, 0);
    Make("light", 800, 2, 10, 10, 10);
    // The box reaches the exclusive edge 800, yet column 799 stays black because of the default
    // clip. Row 1 stays black because it lies outside the box.
    TRect box{790, 0, 800, 1};
    engine.AddSurfaces("screen", "light", "screen", &box, &box);
    EXPECT_NE(At("screen", 798, 0), 0u);
    EXPECT_EQ(At("screen", 799, 0), 0u);
    EXPECT_EQ(At("screen", 798, 1), 0u);
}

// Every operation on random surfaces, positions, rectangles, alphas and
// tints, with the packed and the plain kernels, against the reference model,
// byte for byte.
TEST_P(BlitTest, KernelsMatchTheReferenceModel)
{
    // The seed is fixed per format, so a run of the same build repeats the same cases. The
    // generator isn't restarted between kernel sets, so iteration 7 of one set isn't iteration 7
    // of another.
    std::mt19937 rng(1234 + int(GetParam()));
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto maybeRect = [&](int w, int h, bool inclusive) -> std::optional<TRect> {
        if (rnd(0, 3) == 0)
            return std::nullopt;
        int l = rnd(-4, w + 1), t = rnd(-4, h + 1);
        // The far edges may lie up to two before the near ones, which yields empty and inverted
        // rectangles too. Taking one off for inclusive rectangles gives both kinds the same reach.
        // The lower bound never passes the upper, as the distribution requires: l is at most w +
        // 1, so l - 2 is at most w - 1.
        return TRect{l, t, rnd(l - 2, w + 4 - inclusive), rnd(t - 2, h + 4 - inclusive)};
    };
    auto byteValue = [&] {
        int k = rnd(0, 9);
        // Three in ten are 0 and three in ten are 255, the values where blends take shortcuts; an
        // even spread would rarely hit them.
        return k < 3 ? 0 : k < 6 ? 255 : rnd(1, 254);
    };
    const int levels[] = {0, 1, 128, 254, 255};
    const int screenW = 48, screenH = 40;
    // The model must clip to the same screen size as engine.Create gets below. Destinations are up
    // to 60 by 50, so some are larger than this screen and some smaller.
    model.ScreenWidth = screenW;
    model.ScreenHeight = screenH;

    auto randomSurface = [&](const std::string& name, int w, int h, bool alpha) -> TSurface& {
        EXPECT_TRUE(engine.CreateEmptySurface(name, w, h));
        TSurface& s = *engine.Find(name);
        // Runs over whole rows by Pitch, so bytes outside the colour fields are random too.
        for (size_t i = 0; i < size_t(s.Pitch) * h; ++i)
            s.Bits[i] = uint8_t(rnd(0, 9) < 2 ? 0 : rnd(0, 255));
        if (alpha) {
            engine.CreateAlphaPlane(name, 0);
            for (uint8_t& a : s.Alpha)
                a = uint8_t(byteValue());
        }
        return s;
    };

    std::vector<std::pair<const TBlendKernels*, const char*>> kernelSets{{&ScalarKernels(), "plain"},
                                                                         {&PackedKernels(), "packed"}};
    // The AVX2 table is a null pointer where it can't be used; the loop then runs with two sets.
    if (Avx2Kernels())
        kernelSets.push_back({Avx2Kernels(), "avx2"});
    for (auto [kernels, kernelName] : kernelSets)
        for (int iteration = 0; iteration < 400; ++iteration) {
            SCOPED_TRACE(testing::Message() << FormatName(GetParam()) << " iteration " << iteration << " "
                                            << kernelName);
            engine.Surfaces.clear();
            // Up to three records are made per iteration. The room is reserved first, so that dst
            // and src stay valid when case 5 adds another surface.
            engine.Surfaces.reserve(8);
            engine.Create(&platform, platform.Primary(), screenW, screenH);
            engine.Kernels = kernels;
            // The flags are a separate switch from the table: the plain set runs with none, the
            // others with cfMMX, which SaturatingLight toggles as well.
            CPUInfo().Features = kernels == &ScalarKernels() ? 0 : cfMMX;
            TSurface& dst = randomSurface("dst", rnd(8, 60), rnd(6, 50), rnd(0, 1) == 1);
            TSurface& src = randomSurface("src", rnd(1, 24), rnd(1, 20), rnd(0, 9) > 0);
            // Taken before the engine draws, because the model has to start from the same bytes.
            TRefSurface rd = TRefSurface::Of(dst), rs = TRefSurface::Of(src);
            int op = iteration % 6;
            // The source is at most 24 by 20 and the destination 60 by 50, so these ranges include
            // places wholly outside on each side.
            int x = rnd(-26, 66), y = rnd(-22, 56);
            std::optional<TRect> r = maybeRect(src.Width, src.Height, true);
            const TRect* rp = r ? &*r : nullptr;
            uint32_t color = uint32_t(rnd(0, 0xFFFFFF));
            switch (op) {
            case 0: {
                int alpha = byteValue(), level = rnd(0, 1) ? levels[rnd(0, 4)] : rnd(0, 255);
                engine.DrawWithAlphaChannel("src", "dst", x, y, uint8_t(alpha), rp, color, uint8_t(level));
                model.DrawWithAlphaChannel(rd, rs, x, y, alpha, rp, color, level);
                break;
            }
            case 1: {
                std::vector<TCharRect> batch;
                for (int i = rnd(1, 6); i > 0; --i) {
                    std::optional<TRect> g = maybeRect(src.Width, src.Height, true);
                    batch.push_back({g ? *g : TRect{0, 0, src.Width - 1, src.Height - 1}, rnd(-15, screenW + 5),
                                     rnd(-15, screenH + 5), uint32_t(rnd(0, 0xFFFFFF)), uint8_t(byteValue())});
                }
                // May be 0 or up to two more than the batch holds, so an empty draw and an overrun
                // of the count are both tried.
                int count = rnd(0, int(batch.size()) + 2);
                engine.ExtDraw("src", "dst", batch, count);
                model.ExtDraw(rd, rs, batch, count);
                break;
            }
            case 2:
                engine.DrawSurfaceWithAlpha("src", "dst", x, y, rp);
                model.DrawSurfaceWithAlpha(rd, rs, x, y, rp);
                break;
            case 3: {
                // The corners are drawn independently, so many boxes are inverted or lie partly or
                // wholly outside.
                TRect box{rnd(-20, 70), rnd(-20, 60), rnd(-20, 70), rnd(-20, 60)};
                uint8_t value = uint8_t(rnd(0, 255));
                engine.ClearRect("dst", value, box);
                model.ClearRect(rd, value, box);
                break;
            }
            case 4: {
                TRect box{rnd(-20, 70), rnd(-20, 60), rnd(-20, 70), rnd(-20, 60)};
                int alpha = byteValue();
                engine.DrawRect("dst", box, color, uint8_t(alpha));
                model.DrawRect(rd, box, color, alpha);
                break;
            }
            case 5: {
                // Light added onto the destination itself, or from another
                // picture.
                std::optional<TRect> ar = maybeRect(src.Width, src.Height, false);
                std::optional<TRect> box = maybeRect(dst.Width, dst.Height, false);
                std::optional<TRect> clip = maybeRect(screenW, screenH, false);
                bool self = rnd(0, 1) == 1;
                // Up to three pixels larger or smaller than the destination in each direction, so
                // the smaller of the two has to limit the work.
                TSurface& other = randomSurface("other", dst.Width + rnd(-3, 3), dst.Height + rnd(-3, 3), false);
                TRefSurface ro = TRefSurface::Of(other);
                engine.AddSurfaces("dst", "src", self ? "dst" : "other", ar ? &*ar : nullptr, box ? &*box : nullptr,
                                   clip ? &*clip : nullptr);
                // Here rd is passed twice, as input and as output, just as the engine gets dst
                // under both names.
                if (self)
                    model.AddSurfaces(rd, rs, rd, ar ? &*ar : nullptr, box ? &*box : nullptr, clip ? &*clip : nullptr);
                else
                    model.AddSurfaces(rd, rs, ro, ar ? &*ar : nullptr, box ? &*box : nullptr, clip ? &*clip : nullptr);
                break;
            }
            }
            const TSurface& after = *engine.Find("dst");
            // Covers the plane that DrawSurfaceWithAlpha may have to create. The ASSERTs end the
            // test at the first difference, with the trace naming format, iteration and kernel
            // set.
            ASSERT_EQ(after.Alpha, rd.Alpha);
            ASSERT_TRUE(std::equal(rd.Pixels.begin(), rd.Pixels.end(), after.Bits)) << "operation " << op;
            ASSERT_EQ(after.Surface->LockCount(), 0);
        }
}

// The names become part of the test names, where GoogleTest accepts letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Formats, BlitTest, ::testing::Values(TFormat::F565, TFormat::F555, TFormat::F32),
                         [](const auto& info) { return FormatName(info.param); });
