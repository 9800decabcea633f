#include "tools/InstallData.h"

#include "tools/DataGen.h"

#include "foundation/QorException.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

struct TColour {
    double R = 0, G = 0, B = 0;
};

// A picture whose pixel (x, y) has the colour and the coverage (0 to 1) the
// function gives.
TPngImage Draw(int32_t width, int32_t height, const std::function<double(double x, double y, TColour& c)>& pixel)
{
    TPngImage image;
    image.Width = width;
    image.Height = height;
    image.ColorType = PngRgbAlpha;
    image.Rgb.resize(static_cast<size_t>(width) * height * 3);
    image.Alpha.resize(static_cast<size_t>(width) * height);
    auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            TColour c;
            const double cover = pixel(x + 0.5, y + 0.5, c);
            const size_t i = static_cast<size_t>(y) * width + x;
            image.Rgb[i * 3] = byte(c.R);
            image.Rgb[i * 3 + 1] = byte(c.G);
            image.Rgb[i * 3 + 2] = byte(c.B);
            image.Alpha[i] = byte(cover * 255);
        }
    return image;
}

// Coverage of a rounded rectangle (x0, y0)-(x1, y1) with corner radius r,
// soft over one pixel at its edge.
double RoundedRect(double x, double y, double x0, double y0, double x1, double y1, double r)
{
    const double dx = std::max({x0 + r - x, x - (x1 - r), 0.0});
    const double dy = std::max({y0 + r - y, y - (y1 - r), 0.0});
    const double outside = std::hypot(dx, dy) - r;
    return std::clamp(0.5 - outside, 0.0, 1.0);
}

// The button: a blue-green face, lighter at the top, with a dark rim.
TPngImage ButtonFace()
{
    return Draw(160, 40, [](double x, double y, TColour& c) {
        const double cover = RoundedRect(x, y, 0, 0, 160, 40, 12);
        const double rim = RoundedRect(x, y, 3, 3, 157, 37, 9);
        const double light = 1 - y / 40;
        c = {40 + 60 * light, 90 + 90 * light, 120 + 100 * light};
        c.R *= 0.4 + 0.6 * rim;
        c.G *= 0.4 + 0.6 * rim;
        c.B *= 0.4 + 0.6 * rim;
        return cover;
    });
}

// A pale bubble with its tail on the left; Top puts the tail at the top edge.
TPngImage HintBubble(bool top)
{
    return Draw(96, 64, [top](double x, double y, TColour& c) {
        double cover = RoundedRect(x, y, 16, 4, 92, 60, 10);
        // The tail: a triangle from the bubble's left edge to the picture's.
        const double ty = top ? 14 : 32;
        const double t = (x - 2) / 16; // 0 at the tip, 1 at the bubble
        if (t >= 0 && t <= 1 && std::abs(y - ty) <= t * 8)
            cover = 1;
        c = {250 - y, 240 - y / 2, 200};
        return cover;
    });
}

// An arrow pointing left.
TPngImage LeftArrow()
{
    return Draw(32, 32, [](double x, double y, TColour& c) {
        c = {250, 210, 60};
        const double head = x >= 4 && x <= 16 && std::abs(y - 16) <= (x - 4) ? 1 : 0;
        const double shaft = x > 16 && x <= 28 && std::abs(y - 16) <= 5 ? 1 : 0;
        return std::max(head, shaft);
    });
}

// The colour of the top bubble, kept apart from its alpha: a soft gradient
// that the JPEG stores well.
TRgbImage TopBubbleColour()
{
    const TPngImage bubble = HintBubble(true);
    TRgbImage colour;
    colour.Width = bubble.Width;
    colour.Height = bubble.Height;
    colour.Rgb = bubble.Rgb;
    return colour;
}

std::vector<uint8_t> PngBytes(const TPngImage& image, const std::string& name)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!EncodePng(image, bytes, error, 9))
        throw StandardException("Cannot encode the picture \"" + name + "\": " + error);
    return bytes;
}

} // namespace

std::vector<std::string> SampleScriptSourceFiles()
{
    return {"BigButtonFace.png", "HintWindowLeft.png", "HintWindowLeftTop.png", "HintWindowLeftTop.jpg",
            "LeftArrow.png"};
}

TPngImage MakeScriptSource(const std::string& fileName)
{
    if (fileName == "BigButtonFace.png")
        return ButtonFace();
    if (fileName == "HintWindowLeft.png")
        return HintBubble(false);
    if (fileName == "HintWindowLeftTop.png")
        return HintBubble(true);
    if (fileName == "LeftArrow.png")
        return LeftArrow();
    throw StandardException("No script source picture is named \"" + fileName + "\"");
}

QOR_DATA_GENERATOR(ScriptSources, 20)
{
    for (const std::string& name : SampleScriptSourceFiles()) {
        if (name.ends_with(".jpg")) {
            std::vector<uint8_t> bytes;
            std::string error;
            if (!EncodeJpeg(TopBubbleColour(), 90, bytes, error))
                throw StandardException("Cannot encode the picture \"" + name + "\": " + error);
            out.WriteBytes(name, bytes);
        } else {
            out.WriteBytes(name, PngBytes(MakeScriptSource(name), name));
        }
    }
}
