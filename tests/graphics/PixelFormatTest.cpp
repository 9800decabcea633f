/*
 * Checks that channel masks are turned into shifts and field widths, and that the packing of
 * single colours and of rows built on them gives the expected words. Three layouts (565, 555 and
 * 32-bit) are analysed once at start-up and shared by the tests, which only read them. Packed
 * words are held against literal values and against the platform's own packing.
 */
#include "graphics/PixelFormat.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
const TPixelLayout F565 = AnalysePixelFormat({16, 0xF800, 0x07E0, 0x001F});
const TPixelLayout F555 = AnalysePixelFormat({16, 0x7C00, 0x03E0, 0x001F});
const TPixelLayout F32 = AnalysePixelFormat({32, 0xFF0000, 0x00FF00, 0x0000FF});
} // namespace

TEST(PixelFormatTest, AnalysesShiftsAndFieldWidths)
{
    EXPECT_EQ(F565.RedShift, 11);
    EXPECT_EQ(F565.GreenShift, 5);
    EXPECT_EQ(F565.BlueShift, 0);
    EXPECT_EQ(F565.RedBits, 5);
    EXPECT_EQ(F565.GreenBits, 6);
    EXPECT_EQ(F565.BlueBits, 5);
    EXPECT_EQ(F555.RedShift, 10);
    EXPECT_EQ(F555.GreenBits, 5);
    EXPECT_EQ(F32.RedShift, 16);
    EXPECT_EQ(F32.GreenShift, 8);
    // Field widths are only counted for 16-bit formats.
    EXPECT_EQ(F32.RedBits, 0);
    EXPECT_EQ(F32.BytesPerPixel(), 4);
    EXPECT_EQ(F565.BytesPerPixel(), 2);
    EXPECT_EQ(AnalysePixelFormat({8, 0, 0, 0}).BytesPerPixel(), 0);
}

TEST(PixelFormatTest, ColourTable)
{
    struct Case {
        uint8_t r, g, b;
        uint32_t w565, w555, w32;
    };
    // Low bits are cut, not rounded. In 565 the colour (128, 64, 200) becomes the fields 16, 16
    // and 25, and 16 << 11 | 16 << 5 | 25 is 0x8219.
    const Case cases[] = {
        {255, 255, 255, 0xFFFF, 0x7FFF, 0xFFFFFF},
        {0, 0, 0, 0x0000, 0x0000, 0x000000},
        {8, 4, 8, 0x0821, 0x0401, 0x080408},
        {255, 0, 0, 0xF800, 0x7C00, 0xFF0000},
        {0, 255, 0, 0x07E0, 0x03E0, 0x00FF00},
        {0, 0, 255, 0x001F, 0x001F, 0x0000FF},
        {7, 3, 7, 0x0000, 0x0000, 0x070307}, // below one step of every field
        {128, 64, 200, 0x8219, 0x4119, 0x8040C8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        EXPECT_EQ(RgbToPixel(F565, c.r, c.g, c.b), c.w565);
        EXPECT_EQ(RgbToPixel(F555, c.r, c.g, c.b), c.w555);
        EXPECT_EQ(RgbToPixel(F32, c.r, c.g, c.b), c.w32);
        // ColorToPixel takes a colour with red in the low byte and blue in the third, the reverse
        // of the F32 word.
        EXPECT_EQ(ColorToPixel(F565, uint32_t(c.b) << 16 | uint32_t(c.g) << 8 | c.r), c.w565);
        // The same words as the platform's own packing.
        EXPECT_EQ(RgbToPixel(F565, c.r, c.g, c.b), PackColor(PixelFormat565(), c.r, c.g, c.b));
        EXPECT_EQ(RgbToPixel(F555, c.r, c.g, c.b), PackColor(PixelFormat555(), c.r, c.g, c.b));
        EXPECT_EQ(RgbToPixel(F32, c.r, c.g, c.b), PackColor(PixelFormat32(), c.r, c.g, c.b));
    }
    // An unusual 32-bit layout (red in byte 0) follows its masks.
    TPixelLayout bgr = AnalysePixelFormat({32, 0x0000FF, 0x00FF00, 0xFF0000});
    EXPECT_EQ(RgbToPixel(bgr, 1, 2, 3), 0x030201u);
    // An 8-bit layout packs to 0 even when its masks are filled in.
    EXPECT_EQ(RgbToPixel(AnalysePixelFormat({8, 0xE0, 0x1C, 0x03}), 255, 255, 255), 0u);
}

TEST(PixelFormatTest, ConvertsRowsInEveryDepth)
{
    const uint8_t rgb[] = {255, 0, 0, 8, 4, 8};
    uint16_t w16[2];
    ASSERT_TRUE(ConvertRgbRow(F565, rgb, w16, 2));
    EXPECT_EQ(w16[0], 0xF800);
    EXPECT_EQ(w16[1], 0x0821);
    uint32_t w32[2];
    ASSERT_TRUE(ConvertRgbRow(F32, rgb, w32, 2));
    EXPECT_EQ(w32[0], 0xFF0000u);
    EXPECT_EQ(w32[1], 0x080408u);
    // Two 24-bit pixels take six bytes; the seventh is a guard that a four-byte write of the last
    // pixel would overwrite.
    uint8_t w24[7] = {0, 0, 0, 0, 0, 0, 0xAA};
    ASSERT_TRUE(ConvertRgbRow(AnalysePixelFormat({24, 0xFF0000, 0xFF00, 0xFF}), rgb, w24, 2));
    // The bytes lie in the order blue, green, red, so pure red is 0, 0, 255.
    const uint8_t want24[7] = {0, 0, 255, 8, 4, 8, 0xAA};
    EXPECT_EQ(std::memcmp(w24, want24, 7), 0);
    uint8_t untouched[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(ConvertRgbRow(AnalysePixelFormat({8, 0, 0, 0}), rgb, untouched, 2));
    EXPECT_EQ(untouched[0], 1);
}
