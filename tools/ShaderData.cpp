#include "tools/ShaderData.h"

#include "tools/DataGen.h"

#include "foundation/NumText.h"
#include "foundation/QorException.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

// Where a pixel samples, in neighbour steps from itself (each within -1..1).
struct TOffset {
    double X = 0;
    double Y = 0;
};

// A place on one axis: 0 the previous neighbour, 128 the pixel, 255 the next.
uint8_t Place(double offset)
{
    offset = std::clamp(offset, -1.0, 1.0);
    return static_cast<uint8_t>(std::clamp<int64_t>(Round(128 + offset * (offset < 0 ? 128 : 127)), 0, 255));
}

// Sharpness for an offset of this length: a pixel that barely moves keeps
// itself (255), one that moves takes a soft mix of the taps round its place,
// so that places between the taps (diagonals included) still find weights.
uint8_t Sharpness(double length) { return static_cast<uint8_t>(Round(255 - 95 * std::min(1.0, length * 4))); }

// A square filter of side size whose pixel at distance r (0 to 1, 1 at the
// circle's edge) from the centre, in the unit direction (ux, uy), samples at
// the offset the function gives; outside the circle the identity.
TPngImage RoundFilter(int32_t size, const std::function<TOffset(double r, double ux, double uy)>& offsetAt)
{
    TPngImage image;
    image.Width = size;
    image.Height = size;
    image.ColorType = PngRgb;
    image.Rgb.resize(static_cast<size_t>(size) * size * 3);
    const double centre = (size - 1) / 2.0;
    const double radius = size / 2.0 - 2; // the outer ring stays the identity
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            const double dx = x - centre;
            const double dy = y - centre;
            const double distance = std::hypot(dx, dy);
            TOffset offset;
            if (distance > 0 && distance < radius)
                offset = offsetAt(distance / radius, dx / distance, dy / distance);
            const double length = std::hypot(offset.X, offset.Y);
            uint8_t* p = image.Row(y) + static_cast<size_t>(x) * 3;
            if (length < 1.0 / 256) {
                p[0] = 128;
                p[1] = 128;
                p[2] = 255;
            } else {
                p[0] = Place(offset.X);
                p[1] = Place(offset.Y);
                p[2] = Sharpness(length);
            }
        }
    }
    return image;
}

// A gentle lens: every pixel samples a little toward the centre, so what lies
// beneath looks slightly magnified.
TPngImage Lens()
{
    return RoundFilter(64, [](double r, double ux, double uy) {
        const double pull = 0.45 * std::sin(Pi * r);
        return TOffset{-ux * pull, -uy * pull};
    });
}

// A swirl: every pixel samples across its radius, strongest halfway out, so
// what lies beneath turns round the centre.
TPngImage Swirl()
{
    return RoundFilter(96, [](double r, double ux, double uy) {
        const double turn = 0.85 * std::sin(Pi * r);
        return TOffset{-uy * turn, ux * turn};
    });
}

// A large ripple: rings of samples pushed outward and inward, fading toward
// the edge.
TPngImage Ripple()
{
    return RoundFilter(256, [](double r, double ux, double uy) {
        const double wave = 0.8 * std::sin(2 * Pi * r * 5.5) * (1 - r);
        return TOffset{ux * wave, uy * wave};
    });
}

} // namespace

std::vector<std::string> SampleShaderFiles() { return {"Shader.png", "ShaderSwirl.png", "ShaderBig.png"}; }

TPngImage MakeSampleShader(const std::string& fileName)
{
    if (fileName == "Shader.png")
        return Lens();
    if (fileName == "ShaderSwirl.png")
        return Swirl();
    if (fileName == "ShaderBig.png")
        return Ripple();
    throw StandardException("No sample filter is named \"" + fileName + "\"");
}

void WriteSampleShaders(const TDataOutput& out)
{
    for (const std::string& name : SampleShaderFiles())
        out.WritePicture(name, MakeSampleShader(name));
}

void WriteSampleShaders(const std::string& outFolder) { WriteSampleShaders(TDataOutput(outFolder)); }

QOR_DATA_GENERATOR(Shaders, 20)
{
    WriteSampleShaders(out);
}
