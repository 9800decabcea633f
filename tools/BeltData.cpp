#include "tools/BeltData.h"

#include "tools/DataGen.h"
#include "tools/Paint.h"

#include "foundation/NumText.h"
#include "foundation/QorException.h"

#include <algorithm>
#include <cmath>

namespace {

struct TColour {
    int R = 0;
    int G = 0;
    int B = 0;
};

void Put(TPngImage& image, int32_t x, int32_t y, TColour c)
{
    uint8_t* p = image.Row(y) + static_cast<size_t>(x) * 3;
    p[0] = static_cast<uint8_t>(std::clamp(c.R, 0, 255));
    p[1] = static_cast<uint8_t>(std::clamp(c.G, 0, 255));
    p[2] = static_cast<uint8_t>(std::clamp(c.B, 0, 255));
}

// A fixed grain in 0..255 for each pixel, the same on every run.
int Grain(int32_t x, int32_t y, uint32_t salt)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + salt * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<int>((h ^ (h >> 16)) & 0xFF);
}

// The belt: a rubber band with a raised rib every 21 pixels (three to a
// period), lit from above, its top edge bright and its bottom edge in shadow.
TPngImage BeltTexture()
{
    const TColour band{58, 52, 46};
    const TColour rib{98, 90, 78};
    const TColour ribLight{124, 114, 98};
    const TColour groove{34, 30, 27};
    TPngImage image = BlankPicture(BeltTextureWidth, BeltTextureHeight, false);
    for (int32_t x = 0; x < image.Width; ++x) {
        const int32_t phase = x % 21;
        for (int32_t y = 0; y < image.Height; ++y) {
            TColour c = band;
            if (phase == 0)
                c = ribLight;
            else if (phase <= 2)
                c = rib;
            else if (phase == 3)
                c = groove;
            // A little grain that repeats with the texture.
            const int g = Grain(x % BeltTexturePeriod, y, 1) / 32 - 4;
            c = {c.R + g, c.G + g, c.B + g};
            if (y == 0)
                c = {c.R + 60, c.G + 56, c.B + 48};
            else if (y == image.Height - 1)
                c = {c.R / 2, c.G / 2, c.B / 2};
            Put(image, x, y, c);
        }
    }
    return image;
}

// A low mound of grey ash standing on the bottom row, soft at its rim, with a
// few embers still glowing.
TPngImage Ashes(int32_t width, int32_t height, uint32_t salt)
{
    TPngImage image = BlankPicture(width, height, true);
    const double cx = (width - 1) / 2.0;
    const double rx = width / 2.0;
    const double ry = height;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Distance from the mound's centre on the bottom row, 1 at its rim;
            // the rim is roughened by the grain.
            const double dx = (x - cx) / rx;
            const double dy = (height - 1 - y) / ry;
            const double rough = (Grain(x, 0, salt) - 128) / 1400.0;
            const double d = std::sqrt(dx * dx + dy * dy) + rough;
            if (d >= 1)
                continue;
            const int g = Grain(x, y, salt + 7);
            const int light = static_cast<int>(Round(70 + 60 * (1 - d) + (g - 128) / 8.0 - dy * 25));
            TColour c{light, light - 4, light - 8};
            if (g > 252 && d < 0.8)
                c = {230, 110 + g % 40, 30};
            Put(image, x, y, c);
            const double edge = std::clamp((1 - d) / 0.18, 0.0, 1.0);
            image.Alpha[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(Round(255 * edge));
        }
    }
    return image;
}

} // namespace

std::vector<std::string> SampleBeltFiles() { return {"lenta.png", "ashes1.png", "ashes2.png"}; }

TPngImage MakeBeltPicture(const std::string& fileName)
{
    if (fileName == "lenta.png")
        return BeltTexture();
    if (fileName == "ashes1.png")
        return Ashes(34, 12, 11);
    if (fileName == "ashes2.png")
        return Ashes(72, 20, 23);
    throw StandardException("No belt picture is named \"" + fileName + "\"");
}

void WriteBeltPictures(const TDataOutput& out)
{
    for (const std::string& name : SampleBeltFiles())
        out.WritePicture(name, MakeBeltPicture(name));
}

QOR_DATA_GENERATOR(Belt, 20)
{
    WriteBeltPictures(out);
}
