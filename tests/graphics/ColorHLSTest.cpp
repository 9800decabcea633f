#include "graphics/ColorHLS.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct Hls {
    int32_t H, L, S;
    friend bool operator==(const Hls&, const Hls&) = default;
};
std::ostream& operator<<(std::ostream& os, const Hls& c) { return os << c.H << "," << c.L << "," << c.S; }

Hls ToHls(int r, int g, int b)
{
    Hls c{};
    RGBToHLS(r, g, b, c.H, c.L, c.S);
    return c;
}

struct Rgb {
    int32_t R, G, B;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << c.R << "," << c.G << "," << c.B; }

Rgb ToRgb(int h, int l, int s)
{
    Rgb c{};
    HLSToRGB(h, l, s, c.R, c.G, c.B);
    return c;
}

} // namespace

TEST(ColorHLSTest, RgbToHlsRoundsHalvesToEven)
{
    struct Case {
        Rgb in;
        Hls out;
    };
    const Case cases[] = {
        // L = Round(120.5) = 120 and S = Round(240.5) = 240: halves go to even.
        {{255, 0, 0}, {0, 120, 240}},
        {{0, 255, 0}, {80, 120, 240}},
        {{0, 0, 255}, {160, 120, 240}},
        // Greys: hue 160, saturation 0; L = Round(61695 / 510) = 121.
        {{128, 128, 128}, {160, 121, 0}},
        {{0, 0, 0}, {160, 0, 0}},
        {{255, 255, 255}, {160, 240, 0}},
        // L = Round(30975 / 510) = 61 (a truncating division would give 60).
        {{0, 128, 0}, {80, 61, 240}},
        // Above the middle the other saturation formula: S = Round((127 x 240
        // + 63.5) / 127) = 240; H = Round(0.5 - 40.5) + 240.
        {{255, 128, 255}, {200, 181, 240}},
        // Hue from Bd - Gd = 20.5 - 40.5 below 0 wraps: red with some blue.
        {{200, 0, 100}, {220, 95, 240}},
        // Hue of a mixed colour: Rd = 40.5, Gd = 20.5, Bd = 0.5 (blue is the
        // maximum): 160 + 20.5 - 40.5 = 140; S = Round(120.5) = 120.
        {{50, 100, 150}, {140, 95, 120}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToHls(c.in.R, c.in.G, c.in.B), c.out) << c.in;
}

TEST(ColorHLSTest, HlsToRgbAndItsLimits)
{
    struct Case {
        Hls in;
        Rgb out;
    };
    const Case cases[] = {
        {{0, 120, 240}, {255, 0, 0}},
        {{80, 120, 240}, {0, 255, 0}},
        {{160, 120, 240}, {0, 0, 255}},
        // Saturation 0: a grey of Round(L x 255 / 240); 121 gives 128.5625 -> 129.
        {{160, 121, 0}, {129, 129, 129}},
        {{37, 240, 0}, {255, 255, 255}},
        // Offsets carried the values out of range: limited to 0 to 255.
        {{0, 400, 0}, {255, 255, 255}},
        {{0, -50, 0}, {0, 0, 0}},
        {{0, 300, 100}, {255, 255, 255}},
        {{0, -100, 240}, {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToRgb(c.in.H, c.in.L, c.in.S), c.out) << c.in;
}

TEST(ColorHLSTest, HueToRgbWrapsOnceAndFollowsItsFourStretches)
{
    // Low 10, High 50.
    EXPECT_FLOAT_EQ(HueToRGB(10, 50, 0), 10.5f);    // 10 + (0 + 20) / 40
    EXPECT_FLOAT_EQ(HueToRGB(10, 50, 20), 30.5f);   // 10 + (800 + 20) / 40
    EXPECT_FLOAT_EQ(HueToRGB(10, 50, 40), 50.0f);   // High
    EXPECT_FLOAT_EQ(HueToRGB(10, 50, 119), 50.0f);  // High
    EXPECT_FLOAT_EQ(HueToRGB(10, 50, 140), 30.5f);  // 10 + (40 x 20 + 20) / 40
    EXPECT_FLOAT_EQ(HueToRGB(10, 50, 160), 10.0f);  // Low
    EXPECT_FLOAT_EQ(HueToRGB(10, 50, 240), 10.0f);  // Low
    EXPECT_FLOAT_EQ(HueToRGB(10, 50, -220), 30.5f); // -220 + 240 = 20
    EXPECT_FLOAT_EQ(HueToRGB(10, 50, 260), 30.5f);  // 260 - 240 = 20
    EXPECT_FLOAT_EQ(HueToRGB(10, 50, 500), 10.0f);  // 260 after one wrap: Low
}

TEST(ColorHLSTest, RoundTripKeepsColoursClose)
{
    // The 0 to 240 scale loses a little: one step of hue is more than six
    // steps of a channel of a saturated colour.
    int worst = 0;
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 5) {
                Hls hls = ToHls(r, g, b);
                ASSERT_GE(hls.H, 0);
                ASSERT_LE(hls.H, 240);
                Rgb back = ToRgb(hls.H, hls.L, hls.S);
                worst = std::max({worst, std::abs(back.R - r), std::abs(back.G - g), std::abs(back.B - b)});
            }
    EXPECT_LE(worst, 7);
}

TEST(ColorHLSTest, HueChangeOfOneColour)
{
    // (200, 100, 0): H 20, L 95, S 240.
    uint8_t r = 200, g = 100, b = 0;
    HueChangeColor(r, g, b, 0, 0, -240); // no saturation: grey Round(95 x 255 / 240) = 101
    EXPECT_EQ((Rgb{r, g, b}), (Rgb{101, 101, 101}));
    r = 200, g = 100, b = 0;
    HueChangeColor(r, g, b, 0, 240, 0);
    EXPECT_EQ((Rgb{r, g, b}), (Rgb{255, 255, 255}));
    r = 200, g = 100, b = 0;
    HueChangeColor(r, g, b, 0, -240, 0);
    EXPECT_EQ((Rgb{r, g, b}), (Rgb{0, 0, 0}));
    // Red turned by a third of the circle is green, by two thirds blue.
    r = 255, g = 0, b = 0;
    HueChangeColor(r, g, b, 80, 0, 0);
    EXPECT_EQ((Rgb{r, g, b}), (Rgb{0, 255, 0}));
    r = 255, g = 0, b = 0;
    HueChangeColor(r, g, b, 160, 0, 0);
    EXPECT_EQ((Rgb{r, g, b}), (Rgb{0, 0, 255}));
    // Offsets at the ends of the integer range do not overflow; the huge
    // values end at a channel's limit.
    r = 10, g = 20, b = 30;
    HueChangeColor(r, g, b, INT32_MAX, INT32_MIN, INT32_MAX);
    EXPECT_EQ((Rgb{r, g, b}), (Rgb{255, 255, 255}));
}
