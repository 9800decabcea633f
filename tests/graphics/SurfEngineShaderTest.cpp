#include "graphics/SurfEngine.h"
#include "tests/graphics/PictureFixtures.h"

#include "foundation/QorException.h"
#include "graphics/ColorHLS.h"
#include "platform/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using K = TShaderKernel;

K Kernel(uint8_t x, uint8_t y, uint8_t sharpness)
{
    K k{};
    MakeShaderKernel(x, y, sharpness, k);
    return k;
}

std::string Text(const K& k)
{
    std::string s;
    for (uint8_t w : k)
        s += std::to_string(w) + " ";
    return s;
}

// A picture of one colour, with some pixels set apart.
TRgbImage Picture(int w, int h, std::array<uint8_t, 3> fill,
                  std::vector<std::pair<TPoint, std::array<uint8_t, 3>>> others = {})
{
    TRgbImage image;
    image.Width = w;
    image.Height = h;
    for (int i = 0; i < w * h; ++i)
        image.Rgb.insert(image.Rgb.end(), fill.begin(), fill.end());
    for (const auto& [p, c] : others)
        std::memcpy(image.Row(p.Y) + p.X * 3, c.data(), 3);
    return image;
}

const std::array<uint8_t, 3> Identity = {128, 128, 255};
const std::array<uint8_t, 3> UpperLeft = {0, 0, 255};
const std::array<uint8_t, 3> Box = {128, 128, 0};

class SurfEngineShaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldHook = SetQorLogHook([](const std::string&) {});
        std::string error;
        ASSERT_TRUE(platform.ApplyWindowStyle(TWindowStyle{}, error)) << error;
        Display(32);
    }
    void TearDown() override { SetQorLogHook(oldHook); }

    void Display(int depth, bool use555 = false)
    {
        std::string error;
        platform.SetDesktopDepth(depth);
        platform.SetUse555(use555);
        ASSERT_TRUE(platform.InitDisplay({false, 800, 600, depth}, error)) << error;
        engine.Create(&platform, platform.Primary(), 800, 600);
        engine.Surfaces.clear();
    }

    // A surface whose pixel (x, y) is the word pixel(x, y).
    template <class F>
    TSurface& Surface(const std::string& name, int w, int h, F pixel)
    {
        EXPECT_TRUE(engine.CreateEmptySurface(name, w, h));
        TSurface& s = *engine.Find(name);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                SetPixel(s, x, y, pixel(x, y));
        return s;
    }
    TSurface& Surface(const std::string& name, int w, int h, uint32_t word)
    {
        return Surface(name, w, h, [word](int, int) { return word; });
    }

    static void SetPixel(TSurface& s, int x, int y, uint32_t word)
    {
        uint8_t* p = s.Bits + y * s.Pitch + x * int(s.Surface->GetPixelFormat().BytesPerPixel());
        if (s.Surface->GetPixelFormat().BitsPerPixel == 32)
            std::memcpy(p, &word, 4);
        else {
            uint16_t w16 = uint16_t(word);
            std::memcpy(p, &w16, 2);
        }
    }
    static uint32_t At(const TSurface& s, int x, int y) { return s.Surface->Pixel(x, y); }

    // The pixels of the surface that are no longer the word before.
    static std::vector<TPoint> Changed(const TSurface& s, uint32_t before)
    {
        std::vector<TPoint> points;
        for (int y = 0; y < s.Height; ++y)
            for (int x = 0; x < s.Width; ++x)
                if (At(s, x, y) != before)
                    points.push_back({x, y});
        return points;
    }

    THeadlessPlatform platform;
    TSurfEngine engine;
    QorLogHook oldHook;
};

// 32-bit pixel of a colour with byte 3 set, to see that it is kept.
uint32_t P32(uint8_t r, uint8_t g, uint8_t b, uint8_t top = 0xAB)
{
    return uint32_t(top) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// A source whose every pixel differs: red and green from the position.
uint32_t Pattern(int x, int y) { return P32(uint8_t(10 + x * 20), uint8_t(10 + y * 20), uint8_t(x + y)); }

// A colour taken through a single tap of weight 255: (255 x channel) shr 8,
// one step darker unless 0. Byte 3 as in the destination.
uint32_t Tapped(uint32_t word, uint8_t top = 0xAB)
{
    auto ch = [&](int shift) { return ((255 * ((word >> shift) & 0xFF)) >> 8) << shift; };
    return uint32_t(top) << 24 | ch(16) | ch(8) | ch(0);
}

} // namespace

TEST(ShaderKernelTest, KernelTable)
{
    struct Case {
        uint8_t x, y, sharpness;
        K kernel;
    };
    const Case cases[] = {
        // The sampling point on the pixel itself, as sharp as it gets: the
        // identity.
        {128, 128, 255, {0, 0, 0, 0, 255, 0, 0, 0, 0}},
        // Sharpness 0: every tap weighs 1, scaled to 28 (a box filter of 252).
        {128, 128, 0, {28, 28, 28, 28, 28, 28, 28, 28, 28}},
        // On a neighbour: that neighbour alone.
        {0, 0, 255, {255, 0, 0, 0, 0, 0, 0, 0, 0}},
        {255, 255, 255, {0, 0, 0, 0, 0, 0, 0, 0, 255}},
        {255, 128, 255, {0, 0, 0, 0, 0, 255, 0, 0, 0}},
        {128, 0, 255, {0, 255, 0, 0, 0, 0, 0, 0, 0}},
        // Sharpness 128: weights 1 - D, so the near taps (D 0.5, or 63/128
        // toward 255) weigh 128 or 129, the far corners 0 or 2, the centre
        // 255; scaled by 255 / 775.
        {128, 128, 128, {0, 42, 1, 42, 84, 42, 1, 42, 1}},
        // Between the taps and sharp: no tap keeps any weight, the centre
        // takes 255.
        {64, 64, 255, {0, 0, 0, 0, 255, 0, 0, 0, 0}},
        {192, 32, 250, {0, 0, 0, 0, 255, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(Kernel(c.x, c.y, c.sharpness)), Text(c.kernel))
            << int(c.x) << "," << int(c.y) << "," << int(c.sharpness);

    EXPECT_EQ(ShaderDistance(0, 0, 128, 128), 128);
    EXPECT_EQ(ShaderDistance(255, 128, 128, 128), 63);
    EXPECT_EQ(ShaderDistance(0, 255, 255, 0), 255);
    EXPECT_EQ(ShaderDistance(3, 0, 0, 0), 1);
    EXPECT_DOUBLE_EQ(ShaderWeight(0.5, 128), 0.5);
    EXPECT_DOUBLE_EQ(ShaderWeight(2, 0), 1.0);
    EXPECT_DOUBLE_EQ(ShaderWeight(0, 255), 1.0);
    EXPECT_DOUBLE_EQ(ShaderWeight(0.5, 255), 0.0);
}

TEST_F(SurfEngineShaderTest, FilterLeavesItsBorderAndMapsItsRectangle)
{
    const uint32_t blank = P32(7, 7, 7);
    Surface("src", 12, 10, Pattern);
    TSurface& dst = Surface("dst", 12, 10, blank);

    // Every pixel takes its upper-left neighbour; the outer ring of the
    // filter does nothing.
    engine.AddShader("Shift.png", Picture(4, 4, UpperLeft));
    engine.DrawShader("dst", "Shift.png", "src", 2, 3);
    std::vector<TPoint> expected = {{3, 4}, {4, 4}, {3, 5}, {4, 5}};
    EXPECT_EQ(Changed(dst, blank), expected);
    for (TPoint p : expected)
        EXPECT_EQ(At(dst, p.X, p.Y), Tapped(Pattern(p.X - 1, p.Y - 1))) << p.X << "," << p.Y;

    // A rectangle of the filter: its filter pixel (2, 2) lies over (3, 3)
    // when the rectangle (1, 1)-(3, 3) is placed at (2, 2).
    TSurface& fresh = Surface("fresh", 12, 10, blank);
    engine.AddShader("Spot.png", Picture(5, 5, Identity, {{{2, 2}, UpperLeft}}));
    TRect r{1, 1, 3, 3};
    engine.DrawShader("fresh", "Spot.png", "src", 2, 2, &r);
    EXPECT_EQ(Changed(fresh, blank), (std::vector<TPoint>{{3, 3}}));
    EXPECT_EQ(At(fresh, 3, 3), Tapped(Pattern(2, 2)));

    // A rectangle reaching outside the filter reads only its kernels.
    TRect wide{-5, -5, 20, 20};
    engine.DrawShader("fresh", "Spot.png", "src", 0, 0, &wide);
    EXPECT_EQ(Changed(fresh, blank), (std::vector<TPoint>{{3, 3}, {7, 7}}));
}

TEST_F(SurfEngineShaderTest, NegativePositionsUnknownNamesAndIdentityDrawNothing)
{
    const uint32_t blank = P32(7, 7, 7);
    Surface("src", 12, 10, Pattern);
    TSurface& dst = Surface("dst", 12, 10, blank);
    engine.AddShader("Shift.png", Picture(4, 4, UpperLeft));
    engine.AddShader("Identity.png", Picture(4, 4, Identity));

    engine.DrawShader("dst", "Shift.png", "src", -1, 2);
    engine.DrawShader("dst", "Shift.png", "src", 2, -1);
    engine.DrawShader("dst", "shift.png", "src", 2, 2); // names are exact
    engine.DrawShader("dst", "Shift.png", "nothing", 2, 2);
    engine.DrawShader("nothing", "Shift.png", "src", 2, 2);
    // The identity leaves the destination's own pixels, not the source's.
    engine.DrawShader("dst", "Identity.png", "src", 2, 2);
    // The displacement maps never act.
    engine.DrawBump("map", "dst", 0, 0);
    engine.FillBump("dst", TRect{0, 0, 12, 10}, 3, 3);
    engine.ClearBumpByAlpha("dst", "src", 0, 0, 10);
    EXPECT_TRUE(Changed(dst, blank).empty());
}

TEST_F(SurfEngineShaderTest, FilterStopsAtTheScreenAndTheSurfaces)
{
    // At the screen's edge the filter is cut so that its last applied
    // column is 798 (its neighbourhood ends at 799).
    const uint32_t blank = P32(7, 7, 7);
    Surface("src", 800, 600, P32(200, 100, 50));
    TSurface& dst = Surface("dst", 800, 600, blank);
    engine.AddShader("Box.png", Picture(8, 8, Box));
    engine.DrawShader("dst", "Box.png", "src", 794, 595);
    std::vector<TPoint> expected;
    for (int y = 596; y <= 598; ++y)
        for (int x = 795; x <= 798; ++x)
            expected.push_back({x, y});
    EXPECT_EQ(Changed(dst, blank), expected);
    // The box blur darkens by 252 / 256.
    EXPECT_EQ(At(dst, 798, 598), P32(196, 98, 49));
    engine.DrawShader("dst", "Box.png", "src", 800, 0);
    engine.DrawShader("dst", "Box.png", "src", 801, 0);
    EXPECT_EQ(Changed(dst, blank).size(), expected.size());

    // Surfaces smaller than the screen: only pixels whose neighbourhood lies
    // in the source, and which lie in the destination, are filtered.
    Surface("small", 6, 5, P32(200, 100, 50));
    TSurface& out = Surface("out", 9, 9, blank);
    engine.DrawShader("out", "Box.png", "small", 2, 1);
    expected.clear();
    for (int y = 2; y <= 3; ++y)
        for (int x = 3; x <= 4; ++x)
            expected.push_back({x, y});
    EXPECT_EQ(Changed(out, blank), expected);
}

TEST_F(SurfEngineShaderTest, ChannelsAreLimitedInEveryFormat)
{
    // The kernel of (0, 15, 35) sums to 258: white stays white instead of
    // running over.
    K k = Kernel(0, 15, 35);
    int sum = 0;
    for (uint8_t w : k)
        sum += w;
    ASSERT_EQ(sum, 258);

    for (int format = 0; format < 3; ++format) {
        SCOPED_TRACE(format);
        Display(format == 0 ? 32 : 16, format == 2);
        const TPixelFormat f = platform.Primary()->GetPixelFormat();
        const uint32_t white = PackColor(f, 255, 255, 255);
        const uint32_t grey = PackColor(f, 200, 200, 200);
        TSurface& src = Surface("src", 6, 6, white);
        SetPixel(src, 2, 2, grey);
        TSurface& dst = Surface("dst", 6, 6, uint32_t(0));
        engine.Shaders.clear();
        engine.AddShader("Over.png", Picture(3, 3, {0, 15, 35}));
        engine.DrawShader("dst", "Over.png", "src", 3, 3);
        EXPECT_EQ(At(dst, 4, 4), white & (f.RedMask | f.GreenMask | f.BlueMask));

        // The box blur of a grey works on the fields: 252 x field shr 8.
        engine.AddShader("Box.png", Picture(3, 3, Box));
        engine.DrawShader("dst", "Box.png", "src", 1, 1);
        auto field = [&](uint32_t mask, uint32_t greyField, uint32_t whiteField) {
            return ((8 * whiteField + greyField) * 28 >> 8) << TPixelFormat::MaskShift(mask);
        };
        auto of = [](uint32_t word, uint32_t mask) { return (word & mask) >> TPixelFormat::MaskShift(mask); };
        uint32_t expected = field(f.RedMask, of(grey, f.RedMask), of(white, f.RedMask)) |
                            field(f.GreenMask, of(grey, f.GreenMask), of(white, f.GreenMask)) |
                            field(f.BlueMask, of(grey, f.BlueMask), of(white, f.BlueMask));
        EXPECT_EQ(At(dst, 2, 2), expected);
    }
}

TEST_F(SurfEngineShaderTest, HueChangePerFormat)
{
    struct Case {
        std::array<uint8_t, 3> in;
        std::array<int32_t, 3> offsets;
        std::array<uint8_t, 3> out32;
    };
    // Every channel is written as it comes out, 0 included, in both depths:
    // pure colours stay pure.
    const Case cases[] = {
        {{255, 0, 0}, {0, 0, 0}, {255, 0, 0}},
        {{255, 128, 0}, {0, 0, 0}, {255, 129, 0}},
        {{255, 0, 0}, {80, 0, 0}, {0, 255, 0}},
        {{255, 0, 0}, {160, 0, 0}, {0, 0, 255}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{200, 100, 0}, {0, -240, 0}, {0, 0, 0}},
        {{128, 128, 128}, {0, 0, 0}, {129, 129, 129}},
        {{200, 100, 0}, {0, 0, -240}, {101, 101, 101}},
    };
    const int n = int(std::size(cases));

    // 32 bits: byte 3 is kept.
    for (int x = 0; x < n; ++x) {
        const Case& c = cases[x];
        TSurface& one = Surface("one", 1, 1, P32(c.in[0], c.in[1], c.in[2], uint8_t(x)));
        engine.ImageHueChange("one", c.offsets[0], c.offsets[1], c.offsets[2]);
        EXPECT_EQ(At(one, 0, 0), P32(c.out32[0], c.out32[1], c.out32[2], uint8_t(x))) << x;
        EXPECT_EQ(one.Surface->LockCount(), 0);
        engine.DeleteSurface("one");
    }
    // Every row and column of a larger surface.
    TSurface& many = Surface("many", 5, 3, P32(255, 128, 0));
    engine.ImageHueChange("many", 0, 0, 0);
    EXPECT_TRUE(Changed(many, P32(255, 129, 0)).empty());

    // 16 bits: the fields enter with their low bits 0 and the results are
    // written as they are, by their high bits; bit 15 of 5-5-5 is kept.
    for (bool use555 : {false, true}) {
        SCOPED_TRACE(use555 ? "555" : "565");
        Display(16, use555);
        const TPixelFormat f = platform.Primary()->GetPixelFormat();
        for (const Case& c : cases) {
            const uint32_t in = PackColor(f, c.in[0], c.in[1], c.in[2]) | (use555 ? 0x8000u : 0u);
            TSurface& one = Surface("one", 1, 1, in);
            engine.ImageHueChange("one", c.offsets[0], c.offsets[1], c.offsets[2]);
            auto up = [&](uint32_t mask) {
                return uint8_t(((in & mask) >> TPixelFormat::MaskShift(mask)) << (8 - TPixelFormat::MaskBits(mask)));
            };
            uint8_t r = up(f.RedMask), g = up(f.GreenMask), b = up(f.BlueMask);
            HueChangeColor(r, g, b, c.offsets[0], c.offsets[1], c.offsets[2]);
            EXPECT_EQ(At(one, 0, 0), PackColor(f, r, g, b) | (use555 ? 0x8000u : 0u));
            engine.DeleteSurface("one");
        }
        // Red in 5-6-5 stays pure red.
        if (!use555) {
            Surface("one", 1, 1, 0xF800u);
            engine.ImageHueChange("one", 0, 0, 0);
            EXPECT_EQ(At(*engine.Find("one"), 0, 0), 0xF800u);
        }
    }
    engine.ImageHueChange("unknown", 10, 10, 10); // nothing
}

TEST_F(SurfEngineShaderTest, FiltersLoadFromTheArchive)
{
    fs::path dir = fs::temp_directory_path() / ("qor_shader_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string path = (dir / "game.zxc").string();
    // Every pixel different, so each kernel comes from its own colour.
    TPngImage png;
    static_cast<TRgbImage&>(png) = Picture(16, 8, Box);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = png.Row(y) + x * 3;
            p[0] = uint8_t(x * 17);
            p[1] = uint8_t(y * 36);
            p[2] = uint8_t((x * 8 + y) * 2);
        }
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(EncodePng(png, bytes, error)) << error;
    {
        TFileFolder made = TFileFolder::CreateNew(path);
        made.AddFile("ShaderSwirl.png", 2, TMemoryStream(bytes));
        made.AddFile("Empty.png", 2, TMemoryStream(std::vector<uint8_t>{}));
        made.AddFile("Bad.png", 2, TMemoryStream(std::vector<uint8_t>{1, 2, 3}));
        made.AddFile("Wide.png", 2, TMemoryStream(Png(Raw(MaxShaderSide + 1, 1, PngGrey, 1,
                                                          std::vector<uint8_t>((MaxShaderSide + 8) / 8)))));
        made.Save();
    }
    TFileFolder folder = TFileFolder::Create(path);

    EXPECT_FALSE(engine.LoadShaderFromFolder(folder, "Missing.png"));
    EXPECT_FALSE(engine.LoadShaderFromFolder(folder, "Empty.png"));
    EXPECT_THROW(engine.LoadShaderFromFolder(folder, "Bad.png"), StandardException);
    try {
        engine.LoadShaderFromFolder(folder, "Wide.png");
        ADD_FAILURE() << "a filter 2049 pixels wide was loaded";
    } catch (const StandardException& e) {
        EXPECT_NE(std::string(e.what()).find("larger than 2048 x 2048"), std::string::npos) << e.what();
    }
    TRgbImage incomplete = Picture(4, 4, Box);
    incomplete.Rgb.pop_back();
    EXPECT_THROW(engine.AddShader("Cut.png", incomplete), StandardException);
    EXPECT_TRUE(engine.Shaders.empty());

    ASSERT_TRUE(engine.LoadShaderFromFolder(folder, "shaderswirl.png")); // the archive ignores case
    ASSERT_TRUE(engine.LoadShaderFromFolder(folder, "ShaderSwirl.png"));
    EXPECT_EQ(engine.ShaderIndexOf("shaderswirl.png"), 0); // filters match exactly
    EXPECT_EQ(engine.ShaderIndexOf("ShaderSwirl.png"), 1);
    EXPECT_EQ(engine.ShaderIndexOf("Shader.png"), -1);
    const TSurfaceShader& shader = engine.Shaders[1];
    ASSERT_EQ(shader.Width, 16);
    ASSERT_EQ(shader.Height, 8);
    ASSERT_EQ(shader.Kernels.size(), 128u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint8_t* p = png.Row(y) + x * 3;
            EXPECT_EQ(Text(shader.Kernel(x, y)), Text(Kernel(p[0], p[1], p[2]))) << x << "," << y;
        }
    fs::remove_all(dir);
}

TEST_F(SurfEngineShaderTest, HueChangeOfManyColoursFollowsThePixelRule)
{
    // More colours than the engine remembers at once, colliding in its
    // memory: every pixel must still come out as the rule for one pixel says.
    for (int format = 0; format < 3; ++format) {
        SCOPED_TRACE(format);
        Display(format == 0 ? 32 : 16, format == 2);
        const TPixelFormat f = platform.Primary()->GetPixelFormat();
        const TPixelLayout layout = AnalysePixelFormat(f);
        auto colour = [&](int x, int y) {
            uint32_t word = PackColor(f, uint8_t(x * 3), uint8_t(y * 5), uint8_t(x * y)) | uint32_t(x % 2) << 15;
            return f.BitsPerPixel == 32 ? word | uint32_t(x + y) << 24 : word & 0xFFFF;
        };
        TSurface& s = Surface("temp", 90, 70, colour);
        engine.ImageHueChange("temp", 45, -12, 30);
        int wrong = 0;
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 90; ++x) {
                uint8_t pixel[4];
                uint32_t word = colour(x, y);
                std::memcpy(pixel, &word, 4);
                if (f.BitsPerPixel == 32)
                    HueChangePixel32(pixel, 45, -12, 30);
                else
                    HueChangePixel16(layout, pixel, 45, -12, 30);
                uint32_t expected = 0;
                std::memcpy(&expected, pixel, f.BytesPerPixel());
                wrong += At(s, x, y) != expected;
            }
        EXPECT_EQ(wrong, 0);
        engine.DeleteSurface("temp");
    }
}
