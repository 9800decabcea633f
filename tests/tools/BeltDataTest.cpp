/*
 * Checks the generated belt pictures first in memory, as pixels from MakeBeltPicture, then on
 * disk. The strip must repeat without a seam and the ashes must have clear top corners and a solid
 * base. The last test writes the files, decodes them and compares them with freshly made pictures,
 * so generation must give the same pixels each time.
 */
#include "tools/BeltData.h"
#include "tools/DataGen.h"

#include "foundation/Files.h"
#include "foundation/QorException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// Needs a filled alpha plane, one byte a pixel, row after row.
uint8_t AlphaAt(const TPngImage& image, int32_t x, int32_t y) { return image.Alpha[size_t(y) * image.Width + x]; }

} // namespace

TEST(BeltData, TheBeltTextureRepeatsWithTheBeltsShift)
{
    const TPngImage strip = MakeBeltPicture("lenta.png");
    // The largest shift, 62, takes a source ending at 62 + 789 = 851, which still fits in this
    // width.
    ASSERT_EQ(strip.Width, 852);
    ASSERT_EQ(strip.Height, 8);
    EXPECT_TRUE(strip.Alpha.empty()) << "the strip is opaque";
    // Every source the belt takes, (shift, 0, shift + 789, 7) with shift
    // 0..62, looks the same as shift 0 one period on: no seam when the shift
    // wraps round.
    for (int32_t y = 0; y < strip.Height; ++y)
        for (int32_t x = 0; x + BeltTexturePeriod < strip.Width; ++x)
            ASSERT_EQ(0, std::memcmp(strip.Row(y) + x * 3, strip.Row(y) + (x + BeltTexturePeriod) * 3, 3))
                << x << "," << y;
    // Not one flat colour.
    EXPECT_NE(0, std::memcmp(strip.Row(3), strip.Row(3) + 3 * 3, 3));
}

TEST(BeltData, AshesStandOnTheirBottomRow)
{
    for (const char* name : {"ashes1.png", "ashes2.png"}) {
        SCOPED_TRACE(name);
        const TPngImage ashes = MakeBeltPicture(name);
        ASSERT_EQ(ashes.ColorType, PngRgbAlpha);
        // Stops the test before AlphaAt could read outside a plane that is empty or too short.
        ASSERT_EQ(ashes.Alpha.size(), size_t(ashes.Width) * ashes.Height);
        const int32_t bottom = ashes.Height - 1;
        // Opaque at the bottom middle, so the pile touches the ground with no gap under it.
        EXPECT_EQ(AlphaAt(ashes, ashes.Width / 2, bottom), 255);
        EXPECT_EQ(AlphaAt(ashes, 0, 0), 0);
        EXPECT_EQ(AlphaAt(ashes, ashes.Width - 1, 0), 0);
        EXPECT_GT(AlphaAt(ashes, ashes.Width / 2, ashes.Height / 2), 0);
    }
    // The ashes of a 2 x 2 piece are the larger.
    EXPECT_GT(MakeBeltPicture("ashes2.png").Width, MakeBeltPicture("ashes1.png").Width);
    // An unknown name throws instead of giving an empty picture.
    EXPECT_THROW(MakeBeltPicture("lenta2.png"), StandardException);
}

TEST(BeltData, ThePicturesAreWrittenAsPng)
{
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("qor_belt_" + std::to_string(getpid()))).string();
    WriteBeltPictures(TDataOutput(folder));
    for (const std::string& name : SampleBeltFiles()) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadWholeFile(JoinPath(folder, name));
        TPngImage decoded;
        std::string error;
        ASSERT_EQ(DecodePng(bytes.data(), bytes.size(), decoded, error), TCodecResult::Ok) << error;
        const TPngImage made = MakeBeltPicture(name);
        EXPECT_EQ(decoded.Width, made.Width);
        // PNG is lossless, so colour and alpha must match byte for byte.
        EXPECT_EQ(decoded.Rgb, made.Rgb);
        EXPECT_EQ(decoded.Alpha, made.Alpha);
    }
    std::filesystem::remove_all(folder);
}
