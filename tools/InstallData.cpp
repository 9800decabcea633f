/*
 * Draws the script source picture pixel by pixel from a formula and writes it as a PNG file. The
 * generator goes through the names of SampleScriptSourceFiles, has MakeScriptSource draw each one
 * and PngBytes encode it. A name added to the list therefore also needs a branch in
 * MakeScriptSource, or the generator throws.
 */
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
    // The cast comes first so that the whole product is computed in size_t. Alpha is kept in an
    // array of its own, one byte per pixel.
    image.Rgb.resize(static_cast<size_t>(width) * height * 3);
    image.Alpha.resize(static_cast<size_t>(width) * height);
    auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            TColour c;
            // Samples the pixel's centre: pixel 0 is asked for at 0.5.
            const double cover = pixel(x + 0.5, y + 0.5, c);
            const size_t i = static_cast<size_t>(y) * width + x;
            image.Rgb[i * 3] = byte(c.R);
            image.Rgb[i * 3 + 1] = byte(c.G);
            image.Rgb[i * 3 + 2] = byte(c.B);
            image.Alpha[i] = byte(cover * 255);
        }
    return image;
}

// An arrow pointing left.
TPngImage LeftArrow()
{
    return Draw(32, 32, [](double x, double y, TColour& c) {
        c = {250, 210, 60};
        // The head's half height grows with x from 0 at the tip, x = 4, to 12 at x = 16; at x = 10
        // it covers y from 10 to 22.
        const double head = x >= 4 && x <= 16 && std::abs(y - 16) <= (x - 4) ? 1 : 0;
        const double shaft = x > 16 && x <= 28 && std::abs(y - 16) <= 5 ? 1 : 0;
        return std::max(head, shaft);
    });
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
    return {"LeftArrow.png"};
}

TPngImage MakeScriptSource(const std::string& fileName)
{
    if (fileName == "LeftArrow.png")
        return LeftArrow();
    throw StandardException("No script source picture is named \"" + fileName + "\"");
}

QOR_DATA_GENERATOR(ScriptSources, 20)
{
    for (const std::string& name : SampleScriptSourceFiles())
        out.WriteBytes(name, PngBytes(MakeScriptSource(name), name));
}
