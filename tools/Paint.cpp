/*
 * Draws pictures in code by asking a shade function for the colour of each pixel. Paint does the
 * loop and the rounding to bytes; the other functions help build a shade: Circle and Box measure
 * distances, Cover turns them into coverage, and Over lays a colour on the result so far.
 */
#include "tools/Paint.h"

#include "foundation/NumText.h"

#include <algorithm>
#include <cmath>

TPngImage BlankPicture(int32_t width, int32_t height, bool alpha)
{
    TPngImage image;
    image.Width = width;
    image.Height = height;
    image.ColorType = alpha ? PngRgbAlpha : PngRgb;
    image.Rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    if (alpha)
        image.Alpha.assign(static_cast<size_t>(width) * height, 0);
    return image;
}

TPngImage Paint(int32_t width, int32_t height, const std::function<TShade(double x, double y)>& shade)
{
    TPngImage image = BlankPicture(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const TShade s = shade(x + 0.5, y + 0.5);
            uint8_t* p = image.Row(y) + static_cast<size_t>(x) * 3;
            p[0] = static_cast<uint8_t>(std::clamp<int64_t>(Round(s.R), 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp<int64_t>(Round(s.G), 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp<int64_t>(Round(s.B), 0, 255));
            image.Alpha[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>(std::clamp<int64_t>(Round(s.A * 255), 0, 255));
        }
    }
    return image;
}

// The edge itself gives 0.5; half a pixel inside gives 1 and half a pixel outside gives 0.
double Cover(double distance) { return std::clamp(0.5 - distance, 0.0, 1.0); }

double Circle(double x, double y, double cx, double cy, double r) { return std::hypot(x - cx, y - cy) - r; }

double Box(double x, double y, double left, double top, double right, double bottom)
{
    // Outside a corner this is less than the true distance: 3 right and 4 below gives 4, not 5.
    return std::max({left - x, x - right, top - y, y - bottom});
}

TShade Over(TShade below, double r, double g, double b, double coverage)
{
    // Alpha takes the larger coverage instead of adding up, so 0.5 over 0.5 stays 0.5.
    return {below.R + (r - below.R) * coverage, below.G + (g - below.G) * coverage,
            below.B + (b - below.B) * coverage, std::max(below.A, coverage)};
}
