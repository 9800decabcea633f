/*
 * Checks the conversions between PNG, JPEG and a separate grey mask, on small pictures held in
 * memory. A PNG with alpha is split into a JPEG and a mask, then the JPEG becomes a PNG again and
 * takes the mask back as its alpha. The other tests cover the special quality value, opaque
 * pictures, masks of the wrong shape and unreadable input, where the result must be false and the
 * destination empty.
 */
#include "graphics/JpegPNG.h"

#include "tests/graphics/InstallFixtures.h"
#include "tests/graphics/PictureFixtures.h"

namespace {

// The colours stay in range, up to 11 x 20 = 220 and 6 x 30 = 180. Alpha wraps once, at (11, 6):
// 77 + 186 = 263 gives 7. As the values change along both axes, swapped or shifted rows would
// show.
TPngImage Gradient(bool alpha)
{
    auto rgb = [](int x, int y) {
        return std::array<uint8_t, 3>{static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 30), 200};
    };
    if (!alpha)
        return MakePicture(12, 7, rgb);
    return MakePicture(12, 7, rgb, [](int x, int y) { return static_cast<uint8_t>((x * 7 + y * 31) % 256); });
}

} // namespace

TEST(JpegPNGTest, SplitAndMergeKeepAlphaExactAndColourAsTheJpegLibraryDecodesIt)
{
    const TPngImage source = Gradient(true);
    TMemoryStream png = PngStream(source), jpeg, mask;
    png.Seek(5); // read from the start whatever the position
    ASSERT_TRUE(SplitPNGStream(png, 90, jpeg, mask));

    const TPngImage maskImage = ReadPng(mask);
    EXPECT_EQ(maskImage.ColorType, PngGrey);
    EXPECT_EQ(maskImage.BitDepth, 8);
    // The expected JPEG is encoded from the same colours with the alpha plane left out. Equal
    // bytes show that transparency does not alter the colours on their way into the JPEG.
    TRgbImage colourOnly;
    colourOnly.Width = source.Width;
    colourOnly.Height = source.Height;
    colourOnly.Rgb = source.Rgb;
    EXPECT_EQ(jpeg.Bytes(), JpegBytes(colourOnly, 90));

    TMemoryStream colour, merged;
    ASSERT_TRUE(JPEGToPNGStream(jpeg, colour));
    EXPECT_EQ(ReadPng(colour).ColorType, PngRgb);
    ASSERT_TRUE(MergeAlphaMask(colour, mask, merged));
    const TPngImage result = ReadPng(merged);
    EXPECT_EQ(result.ColorType, PngRgbAlpha);
    EXPECT_EQ(result.Alpha, source.Alpha);
    // JPEG loses detail, so the colours are compared with the decoded JPEG and not with the
    // source; only alpha must survive exactly.
    EXPECT_EQ(result.Rgb, ReadJpeg(jpeg).Rgb);
}

TEST(JpegPNGTest, Quality255MeansNinety)
{
    TMemoryStream png = PngStream(Gradient(false)), q255, q90;
    ASSERT_TRUE(PNGToJPEGStream(png, 255, q255));
    ASSERT_TRUE(PNGToJPEGStream(png, 90, q90));
    EXPECT_EQ(q255.Bytes(), q90.Bytes());
}

TEST(JpegPNGTest, MaskOfAPictureWithoutTransparencyIsOpaque)
{
    TMemoryStream png = PngStream(Gradient(false)), mask;
    ASSERT_TRUE(ExtractAlphaMask(png, mask));
    const TPngImage m = ReadPng(mask);
    EXPECT_EQ(m.Width, 12);
    EXPECT_EQ(m.Height, 7);
    // The reader gives a grey picture three equal bytes a pixel, hence 12 x 7 x 3 = 252 bytes of
    // 255.
    EXPECT_EQ(m.Rgb, std::vector<uint8_t>(12 * 7 * 3, 255));
}

TEST(JpegPNGTest, MergeWantsAnEightBitGreyMaskOfTheColourSize)
{
    TMemoryStream colour = PngStream(Gradient(false));
    std::vector<uint8_t> grey(12 * 7, 9);
    // Each mask departs from 12 x 7 eight-bit grey in one respect. The data sizes follow the
    // format: 16-bit grey takes two bytes a pixel, and 4-bit grey packs a row of 12 into 6 bytes.
    const std::vector<std::pair<const char*, TPngRaw>> masks = {
        {"smaller", Raw(11, 7, PngGrey, 8, std::vector<uint8_t>(11 * 7, 9))},
        {"taller", Raw(12, 8, PngGrey, 8, std::vector<uint8_t>(12 * 8, 9))},
        {"rgb", Raw(12, 7, PngRgb, 8, std::vector<uint8_t>(12 * 7 * 3, 9))},
        {"grey with alpha", Raw(12, 7, PngGreyAlpha, 8, std::vector<uint8_t>(12 * 7 * 2, 9))},
        {"16-bit grey", Raw(12, 7, PngGrey, 16, std::vector<uint8_t>(12 * 7 * 2, 9))},
        {"4-bit grey", Raw(12, 7, PngGrey, 4, std::vector<uint8_t>(6 * 7, 9))},
    };
    for (const auto& [what, raw] : masks) {
        // The destination starts with old content, so a size of 0 afterwards shows that a refused
        // merge clears it.
        TMemoryStream mask(Png(raw)), dest(std::string_view("old"));
        EXPECT_FALSE(MergeAlphaMask(colour, mask, dest)) << what;
        EXPECT_EQ(dest.Size(), 0u) << what;
    }
    TMemoryStream good(Png(Raw(12, 7, PngGrey, 8, grey))), dest;
    EXPECT_TRUE(MergeAlphaMask(colour, good, dest));
    EXPECT_EQ(ReadPng(dest).Alpha, grey);
}

TEST(JpegPNGTest, BadPicturesAnswerFalseAndLeaveNothing)
{
    const TMemoryStream png = PngStream(Gradient(true));
    // The PNG signature and header chunk take 8 + 25 = 33 bytes, so a cut at 40 keeps a readable
    // header but no picture data.
    TMemoryStream cut(std::vector<uint8_t>(png.Bytes().begin(), png.Bytes().begin() + 40));
    TMemoryStream garbage(std::string_view("not a picture at all"));
    TMemoryStream empty;
    for (TMemoryStream* bad : {&cut, &garbage, &empty}) {
        // Both start filled, so that an empty stream after a failed call is the call's own doing.
        TMemoryStream a(std::string_view("x")), b(std::string_view("y"));
        EXPECT_FALSE(PNGToJPEGStream(*bad, 90, a));
        EXPECT_EQ(a.Size(), 0u);
        EXPECT_FALSE(JPEGToPNGStream(*bad, a));
        EXPECT_EQ(a.Size(), 0u);
        EXPECT_FALSE(ExtractAlphaMask(*bad, a));
        EXPECT_FALSE(SplitPNGStream(*bad, 90, a, b));
        EXPECT_EQ(b.Size(), 0u);
        TMemoryStream good = PngStream(Gradient(false));
        EXPECT_FALSE(MergeAlphaMask(*bad, good, a));
        EXPECT_FALSE(MergeAlphaMask(good, *bad, a));
    }
}
