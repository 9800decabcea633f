#include "tools/LevelData.h"

#include "tools/BoardData.h"
#include "tools/DataGen.h"
#include "tools/Paint.h"

#include "foundation/CUnit.h"
#include "foundation/NumText.h"
#include "foundation/QorException.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#ifndef QOR_LEVEL_FOLDER
#define QOR_LEVEL_FOLDER "data/levels"
#endif


namespace {

constexpr int Cell = SampleCellSize;


struct TColour {
    double R = 0, G = 0, B = 0;
};

void Put(TPngImage& image, int32_t x, int32_t y, TColour c, double alpha)
{
    uint8_t* p = image.Row(y) + static_cast<size_t>(x) * 3;
    p[0] = static_cast<uint8_t>(std::clamp<int64_t>(Round(c.R), 0, 255));
    p[1] = static_cast<uint8_t>(std::clamp<int64_t>(Round(c.G), 0, 255));
    p[2] = static_cast<uint8_t>(std::clamp<int64_t>(Round(c.B), 0, 255));
    image.Alpha[static_cast<size_t>(y) * image.Width + x] =
        static_cast<uint8_t>(std::clamp<int64_t>(Round(alpha * 255), 0, 255));
}

// A fixed grain in -1..1 for a pixel.
double Grain(int32_t x, int32_t y, uint32_t salt)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + salt * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFF) / 127.5 - 1;
}

// A shaded blob in an ellipse filling the picture, lit from the top left,
// its rim soft over a pixel or two.
TPngImage Blob(int32_t width, int32_t height, TColour base, uint32_t salt, double margin)
{
    TPngImage image = BlankPicture(width, height);
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    const double rx = width / 2.0 - margin, ry = height / 2.0 - margin;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > 1.08)
                continue;
            const double light = 1.15 - 0.45 * (dx + dy + 1.0) / 2 + 0.06 * Grain(x, y, salt);
            const TColour c{base.R * light, base.G * light, base.B * light};
            Put(image, x, y, c, std::clamp((1.08 - d) / 0.08, 0.0, 1.0));
        }
    return image;
}

TPngImage Gate()
{
    // Three planks bound by two iron bands.
    TPngImage image = BlankPicture(3 * Cell, Cell);
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) {
            const bool seam = x % Cell == 0 || x % Cell == Cell - 1;
            const bool band = (y >= 8 && y < 12) || (y >= 28 && y < 32);
            TColour c = band ? TColour{70, 72, 80} : TColour{128, 86, 44};
            if (seam)
                c = {60, 40, 20};
            const double g = 1 + 0.08 * Grain(x, y / 3, 5);
            Put(image, x, y, {c.R * g, c.G * g, c.B * g}, 1);
        }
    return image;
}

TPngImage Boss(TColour body, uint32_t salt)
{
    TPngImage image = Blob(2 * Cell, 3 * Cell, body, salt, 0.5);
    // Two glowing eyes.
    for (int eye = 0; eye < 2; ++eye) {
        const int32_t ex = eye == 0 ? 26 : 53, ey = 40;
        for (int32_t y = ey - 5; y <= ey + 5; ++y)
            for (int32_t x = ex - 5; x <= ex + 5; ++x)
                if ((x - ex) * (x - ex) + (y - ey) * (y - ey) <= 25)
                    Put(image, x, y, {255, 220, 60}, 1);
    }
    return image;
}

TPngImage Hills()
{
    // Two ranges of soft hills, the farther one paler.
    TPngImage image = BlankPicture(600, 160);
    for (int32_t x = 0; x < image.Width; ++x) {
        const double far = 70 + 25 * std::sin(x / 57.0) + 10 * std::sin(x / 19.0 + 1);
        const double near = 110 + 20 * std::sin(x / 83.0 + 2) + 6 * std::sin(x / 13.0);
        for (int32_t y = 0; y < image.Height; ++y) {
            if (y >= near)
                Put(image, x, y, {60, 110 - (y - near) / 3, 50}, 0.9);
            else if (y >= far)
                Put(image, x, y, {120, 150, 130}, 0.6);
        }
    }
    return image;
}

TPngImage Cloud()
{
    TPngImage image = BlankPicture(160, 80);
    const double puffs[][3] = {{45, 48, 28}, {80, 36, 34}, {115, 48, 28}, {80, 55, 26}};
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) {
            double a = 0;
            for (const auto& p : puffs) {
                const double d = std::hypot(x - p[0], y - p[1]) / p[2];
                a = std::max(a, std::clamp((1 - d) * 3, 0.0, 1.0));
            }
            if (a > 0)
                Put(image, x, y, {240 - y * 0.6, 244 - y * 0.5, 255}, 0.8 * a);
        }
    return image;
}

TPngImage Grass(uint32_t salt)
{
    TPngImage image = BlankPicture(Cell, Cell);
    for (int32_t y = 0; y < Cell; ++y)
        for (int32_t x = 0; x < Cell; ++x) {
            const double g = Grain(x, y, salt);
            if (y > 24 + 8 * g)
                Put(image, x, y, {50 + 20 * g, 120 + 40 * g, 40}, 0.85);
        }
    return image;
}

TPngImage QuestPicture()
{
    // A violet tile with a pale question mark.
    TPngImage image = Blob(36, 36, {150, 90, 200}, 77, 0.5);
    const char* const mark[] = {"..###..", ".#...#.", ".....#.", "....#..", "...#...", ".......", "...#..."};
    for (int32_t row = 0; row < 7; ++row)
        for (int32_t col = 0; col < 7; ++col)
            if (mark[row][col] == '#')
                for (int32_t y = 0; y < 3; ++y)
                    for (int32_t x = 0; x < 3; ++x)
                        Put(image, 8 + col * 3 + x, 7 + row * 3 + y, {250, 240, 255}, 1);
    return image;
}


// The sky behind a level: a night gradient with a band of hills and faint
// stars, opaque, tall enough that its slow parallax covers the whole view.
TPngImage Backdrop(int variant)
{
    TPngImage image = BlankPicture(600, 1000, false);
    const TColour top[] = {{27, 36, 64}, {30, 44, 70}, {40, 36, 70}, {24, 44, 60}};
    const TColour low[] = {{74, 111, 165}, {95, 120, 150}, {110, 90, 140}, {70, 120, 120}};
    const TColour a = top[variant % 4], b = low[variant % 4];
    for (int32_t y = 0; y < image.Height; ++y) {
        const double t = y / double(image.Height - 1);
        for (int32_t x = 0; x < image.Width; ++x) {
            TColour c{a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
            const double ridge = 760 + 60 * std::sin(x / 90.0 + variant) + 20 * std::sin(x / 23.0);
            if (y > ridge)
                c = {c.R * 0.55, c.G * 0.6, c.B * 0.65};
            if (Grain(x, y, 40 + variant) > 0.985 && y < 600)
                c = {242, 230, 201};
            uint8_t* p = image.Row(y) + static_cast<size_t>(x) * 3;
            p[0] = static_cast<uint8_t>(std::clamp<int64_t>(Round(c.R), 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp<int64_t>(Round(c.G), 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp<int64_t>(Round(c.B), 0, 255));
        }
    }
    return image;
}

// One frame of a torch: a post with a flame whose height flickers by frame.
TPngImage Torch(int frame)
{
    TPngImage image = BlankPicture(Cell, 2 * Cell);
    const double flame = 14 + 4 * frame;
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) {
            if (x >= 17 && x < 23 && y >= 36)
                Put(image, x, y, {90, 60, 40}, 1);
            const double dx = (x - 20) / 7.0, dy = (y - (36 - flame / 2)) / (flame / 2);
            const double d = dx * dx + dy * dy;
            if (d < 1)
                Put(image, x, y, {242, 193 - 80 * d, 78 - 40 * d}, 1 - d * 0.5);
        }
    return image;
}

// A spray of leaves, drawn in front of the board at its edge.
TPngImage Leaves()
{
    TPngImage image = BlankPicture(120, 60);
    const double leaves[][3] = {{20, 40, 14}, {45, 30, 12}, {70, 42, 13}, {95, 32, 11}};
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x)
            for (const auto& l : leaves) {
                const double dx = (x - l[0]) / l[2], dy = (y - l[1]) / (l[2] * 0.5);
                if (dx * dx + dy * dy < 1)
                    Put(image, x, y, {95 * (1 + 0.1 * Grain(x, y, 9)), 158, 90}, 0.6);
            }
    return image;
}

// A lantern that a bonus element lights: a soft glow around a lit pane in a
// broad frame.
TPngImage Lantern()
{
    TPngImage image = BlankPicture(Cell, Cell);
    for (int32_t y = 0; y < Cell; ++y)
        for (int32_t x = 0; x < Cell; ++x) {
            const double d = std::hypot(x - 19.5, y - 21.5);
            if (d < 19)
                Put(image, x, y, {242, 193, 78}, std::clamp((19 - d) / 19, 0.0, 0.5));
            if (x >= 12 && x < 28 && y >= 10 && y < 34) {
                const double edge = std::min({x - 12, 27 - x, y - 10, 33 - y}) / 4.0;
                const double t = std::clamp(edge, 0.0, 1.0);
                Put(image, x, y, {120 + 122 * t, 100 + 120 * t, 70 + 70 * t}, 1);
            }
        }
    return image;
}

} // namespace

std::string SampleLevelFileName(int level) { return "Level" + std::to_string(level) + ".xml"; }

std::string SampleLevelFolder() { return QOR_LEVEL_FOLDER; }

std::string SampleLevelText(int level)
{
    if (level < 0 || level >= SampleLevelCount)
        throw StandardException("There is no sample level " + std::to_string(level));
    const std::string path = SampleLevelFolder() + "/" + SampleLevelFileName(level);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw StandardException("Cannot read the level \"" + path + "\"");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool SampleLevelEnciphered(int level) { return level == EncipheredSampleLevel; }

std::vector<uint8_t> SampleLevelBytes(int level)
{
    const std::string text = SampleLevelText(level);
    if (WithCrLf(text) != text)
        throw StandardException("The level \"" + SampleLevelFileName(level) + "\" does not end its lines with CR LF");
    std::vector<uint8_t> bytes(text.begin(), text.end());
    if (SampleLevelEnciphered(level))
        CryptBytes(bytes.data(), bytes.size(), LevelKey);
    return bytes;
}

std::vector<std::string> SampleLevelPictureFiles()
{
    return {"QuestFishka.png", "Rock1.png",    "Rock2.png",    "Gate.png",     "Boss1.png",   "Boss2.png",
            "Hills.png",       "Cloud.png",    "Grass1.png",   "Grass2.png",   "Backdrop1.jpg", "Backdrop2.jpg",
            "Backdrop3.jpg",   "Backdrop4.jpg", "Torch1.png",  "Torch2.png",   "Torch3.png",  "Leaves.png",
            "Lantern.png"};
}

TPngImage MakeLevelPicture(const std::string& fileName)
{
    if (fileName == "QuestFishka.png")
        return QuestPicture();
    if (fileName == "Rock1.png")
        return Blob(Cell, Cell, {120, 112, 104}, 1, 1);
    if (fileName == "Rock2.png")
        return Blob(2 * Cell, 2 * Cell, {110, 100, 96}, 2, 1);
    if (fileName == "Gate.png")
        return Gate();
    if (fileName == "Boss1.png")
        return Boss({150, 40, 40}, 3);
    if (fileName == "Boss2.png")
        return Boss({50, 60, 150}, 4);
    if (fileName == "Hills.png")
        return Hills();
    if (fileName == "Cloud.png")
        return Cloud();
    if (fileName == "Grass1.png")
        return Grass(11);
    if (fileName == "Grass2.png")
        return Grass(12);
    for (int k = 1; k <= 4; ++k)
        if (fileName == "Backdrop" + std::to_string(k) + ".jpg")
            return Backdrop(k - 1);
    for (int k = 1; k <= 3; ++k)
        if (fileName == "Torch" + std::to_string(k) + ".png")
            return Torch(k - 1);
    if (fileName == "Leaves.png")
        return Leaves();
    if (fileName == "Lantern.png")
        return Lantern();
    throw StandardException("No level picture is named \"" + fileName + "\"");
}

void WriteSampleLevels(const TDataOutput& out)
{
    for (int level = 0; level < SampleLevelCount; ++level)
        out.WriteBytes(SampleLevelFileName(level), SampleLevelBytes(level));
    for (const std::string& name : SampleLevelPictureFiles()) {
        const TPngImage image = MakeLevelPicture(name);
        std::vector<uint8_t> bytes;
        std::string error;
        const bool jpeg = name.size() > 4 && name.substr(name.size() - 4) == ".jpg";
        if (!(jpeg ? EncodeJpeg(image, 90, bytes, error) : EncodePng(image, bytes, error, 9)))
            throw StandardException("Cannot encode the level picture \"" + name + "\": " + error);
        out.WriteBytes(name, bytes);
    }
}

QOR_DATA_GENERATOR(Levels, 20)
{
    WriteSampleLevels(out);
}
