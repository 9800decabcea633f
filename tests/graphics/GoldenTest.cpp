// A small frame composed with every kind of drawing, in each pixel format,
// compared with its golden picture. QOR_UPDATE_GOLDEN=1 writes the pictures
// afresh (look at them before committing).
#include "graphics/CPUInfo.h"
#include "graphics/SurfEngine.h"
#include "platform/HeadlessPlatform.h"

#include "foundation/Files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct TGolden {
    const char* file;
    int depth;
    bool use555;
    uint32_t checksum; // FNV-1a of the picture's RGB bytes
};

uint32_t Checksum(const std::vector<uint8_t>& bytes)
{
    uint32_t h = 2166136261u;
    for (uint8_t b : bytes)
        h = (h ^ b) * 16777619u;
    return h;
}

// The frame as 8-bit RGB, each field widened by repeating its high bits.
TPngImage Capture(const TSurface& s)
{
    const TPixelFormat& f = s.Surface->GetPixelFormat();
    TPngImage image;
    image.Width = s.Width;
    image.Height = s.Height;
    auto widen = [](uint32_t pixel, uint32_t mask) {
        uint32_t bits = TPixelFormat::MaskBits(mask);
        uint32_t v = (pixel & mask) >> TPixelFormat::MaskShift(mask);
        return uint8_t(bits >= 8 ? v : (v << (8 - bits)) | (v >> (2 * bits - 8)));
    };
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x) {
            uint32_t p = s.Surface->Pixel(x, y);
            image.Rgb.insert(image.Rgb.end(), {widen(p, f.RedMask), widen(p, f.GreenMask), widen(p, f.BlueMask)});
        }
    return image;
}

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
    const bool update = std::getenv("QOR_UPDATE_GOLDEN") != nullptr;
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
        TPngImage frame = Capture(*engine.Find("frame"));
        std::string path = std::string(QOR_TEST_DATA) + "/graphics/golden/" + g.file;
        if (update) {
            std::vector<uint8_t> png;
            ASSERT_TRUE(EncodePng(frame, png, error, 9)) << error;
            WriteFileAtomic(path, png.data(), png.size());
            std::printf("%s: checksum 0x%08X\n", g.file, Checksum(frame.Rgb));
            continue;
        }
        std::vector<uint8_t> bytes = ReadWholeFile(path);
        TPngImage golden;
        ASSERT_EQ(DecodePng(bytes.data(), bytes.size(), golden, error), TCodecResult::Ok) << error;
        ASSERT_EQ(golden.Width, frame.Width);
        ASSERT_EQ(golden.Height, frame.Height);
        EXPECT_EQ(Checksum(golden.Rgb), g.checksum) << "the golden picture itself changed";
        EXPECT_TRUE(golden.Rgb == frame.Rgb) << "the frame differs from " << path;
    }
}
