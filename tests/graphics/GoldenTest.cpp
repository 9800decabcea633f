// A small frame composed with every kind of drawing, in each pixel format,
// compared with its golden picture. QOR_UPDATE_GOLDEN=1 writes the pictures
// afresh (look at them before committing).
#include "GoldenImage.h"

#include "graphics/CPUInfo.h"
#include "graphics/SurfEngine.h"
#include "platform/HeadlessPlatform.h"

#include <gtest/gtest.h>

namespace {

struct TGolden {
    const char* file;
    int depth;
    bool use555;
    uint32_t checksum; // FNV-1a of the picture's RGB bytes
};

void Compose(TSurfEngine& engine)
{
    const int w = 64, h = 48;
    ASSERT_TRUE(engine.CreateEmptySurface("frame", w, h));
    ASSERT_TRUE(engine.CreateEmptySurface("light", w, h));
    ASSERT_TRUE(engine.CreateEmptySurface("ball", 20, 20));
    engine.FillSurface("frame", 0);
    engine.FillSurface("light", 0);
    // Background: bands of translucent colour.
    for (int i = 0; i < 8; ++i)
        engine.DrawRect("frame", {0, i * 6, w, i * 6 + 6}, 0x3080F0u + uint32_t(i) * 0x101008u, uint8_t(40 + i * 25));
    // A round sprite with a soft edge, drawn plain, faded and tinted.
    TSurface& ball = *engine.Find("ball");
    engine.CreateAlphaPlane("ball", 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            int d2 = (x - 10) * (x - 10) + (y - 10) * (y - 10);
            ball.Alpha[size_t(y * 20 + x)] = uint8_t(d2 < 64 ? 255 : d2 < 100 ? (100 - d2) * 7 : 0);
            TRect px{x, y, x + 1, y + 1};
            ball.Surface->Fill(RgbToPixel(engine.Layout, uint8_t(200 - x * 5), uint8_t(60 + y * 8), 90), &px);
        }
    engine.DrawWithAlphaChannel("ball", "frame", -4, 2, 255);
    engine.DrawWithAlphaChannel("ball", "frame", 20, 10, 160);
    engine.DrawWithAlphaChannel("ball", "frame", 40, 26, 255, nullptr, 0x00FFFF, 96);
    // Two glyphs cut from the sprite, in their own colours.
    std::vector<TCharRect> glyphs{{{4, 4, 11, 15}, 50, 2, 0x0000FF, 255}, {{8, 0, 19, 12}, 2, 34, 0xFF00FF, 180}};
    engine.ExtDraw("ball", "frame", glyphs, 2);
    // Light: the sprite into the scratch surface, added onto the frame.
    engine.DrawSurfaceWithAlpha("ball", "light", 30, 0);
    TRect box{30, 0, 50, 20};
    engine.AddSurfaces("frame", "light", "frame", &box, &box);
    engine.ClearRect("frame", 0, {60, 44, 70, 50});
}

} // namespace

TEST(GoldenTest, ComposedFrames)
{
    const TGolden goldens[] = {{"frame32.png", 32, false, 0x4A6B3EC4u},
                                 {"frame565.png", 16, false, 0x871DB144u},
                                 {"frame555.png", 16, true, 0xF63207BDu}};
    for (const TGolden& g : goldens) {
        SCOPED_TRACE(g.file);
        THeadlessPlatform platform;
        std::string error;
        ASSERT_TRUE(platform.ApplyWindowStyle(TWindowStyle{}, error));
        platform.SetDesktopDepth(g.depth);
        platform.SetUse555(g.use555);
        ASSERT_TRUE(platform.InitDisplay({false, 800, 600, 32}, error)) << error;
        TSurfEngine engine;
        engine.Create(&platform, platform.Primary(), 64, 48);
        Compose(engine);
        ExpectGolden(CaptureSurface(*engine.Find("frame")), std::string(QOR_TEST_DATA) + "/graphics/golden/" + g.file,
                     g.checksum);
    }
}
