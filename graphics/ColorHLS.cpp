/*
 * Converts colours between 8-bit channels and a hue, lightness and saturation scale.
 * HueChangeColor runs the whole path: RGBToHLS, the three offsets, then HLSToRGB, which finds each
 * channel through HueToRGB at hues 80 apart. Rounding to integers goes through RoundExtended. The
 * casts to float are part of the result, so changing a type or the order of operations can change
 * colours.
 */
#include "graphics/ColorHLS.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Ext = long double; // the x87 extended format

int64_t RoundExt(Ext value) { return RoundExtended(value); }

int32_t Limit(int64_t value, int32_t high) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, high)); }

// Adds in 64 bits and clamps, so an extreme offset stops at the int32 limit instead of
// overflowing.
int32_t AddSaturated(int32_t a, int32_t b)
{
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
}

} // namespace

int32_t RoundExtended(long double value)
{
    // NaN fails both range tests below, so it has to be caught before the conversion.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<Ext>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<Ext>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    // In the default rounding mode (nearest, halves to even); unlike
    // nearbyintl, which saves and restores the whole floating-point
    // environment on every call, this is one instruction.
    return static_cast<int32_t>(std::llrintl(value));
}

void RGBToHLS(int32_t R, int32_t G, int32_t B, int32_t& H, int32_t& L, int32_t& S)
{
    const int32_t mx = std::max({R, G, B});
    const int32_t mn = std::min({R, G, B});
    // The added 255 is half the divisor. Pure red (255, 0, 0) gives 61455 / 510 = 120.5, which
    // rounds to the even 120.
    int64_t l = RoundExt((static_cast<Ext>(mx + mn) * 240 + 255) / 510);
    int64_t s = 0;
    int64_t h = 160;
    // Unequal channels also keep the divisors below from being zero. Greys skip this and keep hue
    // 160, saturation 0.
    if (mx != mn) {
        if (l <= 120)
            s = RoundExt((static_cast<Ext>(mx - mn) * 240 + static_cast<Ext>(mx + mn) / 2) / (mx + mn));
        else
            s = RoundExt((static_cast<Ext>(mx - mn) * 240 + static_cast<Ext>(510 - mx - mn) / 2) /
                         (510 - mx - mn));
        const Ext half = static_cast<Ext>(mx - mn) / 2;
        const float rd = static_cast<float>((static_cast<Ext>(mx - R) * 40 + half) / (mx - mn));
        const float gd = static_cast<float>((static_cast<Ext>(mx - G) * 40 + half) / (mx - mn));
        const float bd = static_cast<float>((static_cast<Ext>(mx - B) * 40 + half) / (mx - mn));
        if (R == mx)
            h = RoundExt(static_cast<Ext>(bd) - gd);
        else if (G == mx)
            h = RoundExt(80 + static_cast<Ext>(rd) - bd);
        else
            h = RoundExt(160 + static_cast<Ext>(gd) - rd);
        // Reds leaning to blue come out negative: (255, 0, 128) gives -20, which wraps to 220.
        if (h < 0)
            h += 240;
        if (h > 240)
            h -= 240;
    }
    H = static_cast<int32_t>(h);
    L = Limit(l, 240);
    S = Limit(s, 240);
}

// The channel follows the hue circle: it rises from Low to High over 0 to 40, stays High to 120,
// falls until 160, then stays Low.
float HueToRGB(float Low, float High, float Hue)
{
    if (Hue < 0)
        Hue = static_cast<float>(static_cast<Ext>(Hue) + 240);
    if (Hue > 240)
        Hue = static_cast<float>(static_cast<Ext>(Hue) - 240);
    const Ext low = Low;
    const Ext high = High;
    if (Hue < 40)
        return static_cast<float>(low + ((high - low) * Hue + 20) / 40);
    if (Hue < 120)
        return High;
    if (Hue < 160)
        return static_cast<float>(low + ((high - low) * (160 - static_cast<Ext>(Hue)) + 20) / 40);
    return Low;
}

void HLSToRGB(int32_t H, int32_t L, int32_t S, int32_t& R, int32_t& G, int32_t& B)
{
    if (S == 0) {
        R = G = B = Limit(RoundExt(static_cast<Ext>(L) * 255 / 240), 255);
        return;
    }
    const Ext l = L;
    const Ext s = S;
    const float m2 = L <= 120 ? static_cast<float>((l * (240 + s) + 120) / 240)
                              : static_cast<float>(l + s - (l * s + 120) / 240);
    const float m1 = static_cast<float>(2 * l - m2);
    // For H 0, L 120, S 240, m2 is 240.5 and m1 is -0.5. Red is read at hue 80 and gives 256,
    // limited to 255; green and blue round to 0.
    auto channel = [&](int64_t hue) {
        const Ext v = HueToRGB(m1, m2, static_cast<float>(hue));
        return Limit(RoundExt((v * 255 + 120) / 240), 255);
    };
    R = channel(int64_t{H} + 80);
    G = channel(H);
    B = channel(int64_t{H} - 80);
}

void HueChangeColor(uint8_t& R, uint8_t& G, uint8_t& B, int32_t Hue, int32_t Lightness, int32_t Saturation)
{
    int32_t h = 0, l = 0, s = 0;
    RGBToHLS(R, G, B, h, l, s);
    int32_t r = 0, g = 0, b = 0;
    HLSToRGB(AddSaturated(h, Hue), AddSaturated(l, Lightness), AddSaturated(s, Saturation), r, g, b);
    R = static_cast<uint8_t>(r);
    G = static_cast<uint8_t>(g);
    B = static_cast<uint8_t>(b);
}
