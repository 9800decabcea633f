/*
 * Checks the generated sample filter pictures in two stages. First the pictures are judged as
 * data: their pixels are read as sampling places, compared with the identity colour and turned
 * into kernels. Then the same pictures go the way a game would take them, written to a temporary
 * directory, packed into an archive, loaded into an engine on a headless display and drawn. The
 * last step compares the drawn surface with its source, pixel by pixel.
 */
#include "tools/ShaderData.h"

#include "foundation/FileFolder.h"
#include "foundation/Files.h"
#include "foundation/QorException.h"
#include "graphics/SurfEngine.h"
#include "platform/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// One filter pixel read as a sampling place: R runs left to right and G top to bottom, with 128
// for the pixel itself, and B is the sharpness. So {0, 128, 255} takes the left neighbour alone.
struct Place {
    int R, G, B;
};

Place At(const TPngImage& image, int x, int y)
{
    const uint8_t* p = image.Row(y) + x * 3;
    return {p[0], p[1], p[2]};
}

// The match is exact because this colour gives a kernel with 255 at its centre and 0 elsewhere,
// which DrawShader skips, leaving the destination's own pixel.
bool IsIdentity(const Place& p) { return p.R == 128 && p.G == 128 && p.B == 255; }

} // namespace

TEST(ShaderDataTest, PicturesSampleWhereTheirEffectsSay)
{
    const TPngImage lens = MakeSampleShader("Shader.png");
    const TPngImage swirl = MakeSampleShader("ShaderSwirl.png");
    const TPngImage ripple = MakeSampleShader("ShaderBig.png");
    EXPECT_THROW(MakeSampleShader("Other.png"), StandardException);

    for (const TPngImage* image : {&lens, &swirl, &ripple}) {
        const int n = image->Width;
        ASSERT_EQ(image->Height, n);
        // Corners and the outer rings are the identity; so is the centre.
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(IsIdentity(At(*image, i, 0)) && IsIdentity(At(*image, i, n - 1)) &&
                        IsIdentity(At(*image, 0, i)) && IsIdentity(At(*image, n - 1, i)) &&
                        IsIdentity(At(*image, i, 1)) && IsIdentity(At(*image, 1, i)));
        }
        // Every moved pixel is soft enough that its place finds weights.
        int moved = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (!IsIdentity(At(*image, x, y))) {
                    ++moved;
                    TShaderKernel k;
                    Place p = At(*image, x, y);
                    MakeShaderKernel(uint8_t(p.R), uint8_t(p.G), uint8_t(p.B), k);
                    int sum = 0;
                    for (uint8_t w : k)
                        sum += w;
                    // Weights are rounded one by one, so a full kernel may miss 255: a box of nine
                    // 28s sums to 252.
                    ASSERT_GE(sum, 250) << x << "," << y;
                }
        // Without this bound a picture made wholly of identity pixels would pass the loop above
        // unexamined.
        EXPECT_GT(moved, n * n / 3);
    }

    // A quarter of the way right of the centre: the lens samples toward the
    // centre (left), the swirl across the radius (down), the ripple along it.
    Place p = At(lens, 48, 32);
    EXPECT_LT(p.R, 100);
    EXPECT_NEAR(p.G, 128, 2);
    p = At(swirl, 72, 48);
    EXPECT_NEAR(p.R, 128, 2);
    EXPECT_GT(p.G, 180);
    int outward = 0, inward = 0;
    // Columns right of the centre at 127.5. Rings must push both ways, so each direction is
    // counted with a margin of 12 around 128.
    for (int x = 150; x < 250; ++x) {
        p = At(ripple, x, 128);
        EXPECT_NEAR(p.G, 128, 3) << x; // the centre lies half a pixel above the row
        outward += p.R > 140;
        inward += p.R < 116;
    }
    EXPECT_GT(outward, 10);
    EXPECT_GT(inward, 10);
}

TEST(ShaderDataTest, WrittenFiltersLoadAndSwirlWhatLiesBeneath)
{
    // The process id keeps simultaneous runs apart.
    fs::path dir = fs::temp_directory_path() / ("qor_shaderdata_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteSampleShaders(dir.string());

    const std::string archivePath = (dir / "game.zxc").string();
    {
        // The writer's scope ends before the same path is opened again for reading.
        TFileFolder made = TFileFolder::CreateNew(archivePath);
        for (const std::string& name : SampleShaderFiles())
            made.AddFile(name, 2, TMemoryStream(ReadWholeFile((dir / name).string(), 1 << 20)));
        made.Save();
    }
    TFileFolder folder = TFileFolder::Create(archivePath);

    THeadlessPlatform platform;
    std::string error;
    ASSERT_TRUE(platform.ApplyWindowStyle(TWindowStyle{}, error)) << error;
    ASSERT_TRUE(platform.InitDisplay({false, 800, 600, 32}, error)) << error;
    TSurfEngine engine;
    engine.Create(&platform, platform.Primary(), 800, 600);
    for (const std::string& name : SampleShaderFiles())
        ASSERT_TRUE(engine.LoadShaderFromFolder(folder, name)) << name;
    ASSERT_EQ(engine.Shaders.size(), 3u);
    // Shaders are kept in loading order, so these widths also fix the order of SampleShaderFiles.
    EXPECT_EQ(engine.Shaders[0].Width, 64);
    EXPECT_EQ(engine.Shaders[1].Width, 96);
    EXPECT_EQ(engine.Shaders[2].Width, 256);

    // Vertical stripes under the swirl: inside its circle the stripes bend
    // (rows differ), outside they stay straight.
    ASSERT_TRUE(engine.CreateEmptySurface("MemoryBuferAdd", 800, 600));
    ASSERT_TRUE(engine.CreateEmptySurface("MemoryBufer", 800, 600));
    // Both surfaces get the same stripes, so a later difference can come only from the filter.
    for (const char* name : {"MemoryBuferAdd", "MemoryBufer"}) {
        TSurface& s = *engine.Find(name);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                // Columns 0 to 2 are black, 3 to 5 white, and so on. Four bytes a pixel holds
                // because the display was opened at 32 bits.
                uint32_t word = (x / 3) % 2 ? 0x00FFFFFFu : 0x00000000u;
                std::memcpy(s.Bits + y * s.Pitch + x * 4, &word, 4);
            }
    }
    engine.DrawShader("MemoryBufer", "ShaderSwirl.png", "MemoryBuferAdd", 100, 100);
    const TPlatformSurface& out = *engine.Find("MemoryBufer")->Surface;
    const TPlatformSurface& in = *engine.Find("MemoryBuferAdd")->Surface;
    int changed = 0, outside = 0;
    // The filter covers 100 to 195 both ways; the scan adds ten pixels on each side to catch
    // drawing beyond it.
    for (int y = 90; y < 206; ++y)
        for (int x = 90; x < 206; ++x) {
            bool differs = out.Pixel(x, y) != in.Pixel(x, y);
            // The 96 pixel square is centred on 147.5, halfway between 100 and 195.
            bool inCircle = std::hypot(x - 147.5, y - 147.5) < 46;
            changed += differs && inCircle;
            outside += differs && !inCircle;
        }
    // The circle holds about 6600 pixels, so this asks for roughly a seventh of them.
    EXPECT_GT(changed, 1000);
    EXPECT_EQ(outside, 0);
    fs::remove_all(dir);
}
