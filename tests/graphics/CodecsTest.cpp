/*
 * Runs the PNG and JPEG codecs on small pictures built in memory, comparing decoded pixels with
 * known ones and feeding in empty, cut, damaged and oversized data. The encoders supply most of
 * the input, and the faults are then made by changing or cutting bytes at places fixed by the file
 * formats. A decoder must report such input through its result code and error text and hand back
 * no partial picture.
 */
#include "graphics/Codecs.h"
#include "tests/graphics/PictureFixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>

namespace {

// Rewrites the size in the IHDR chunk and its checksum.
void PatchPngSize(std::vector<uint8_t>& png, uint32_t w, uint32_t h)
{
    // PNG stores its numbers with the high byte first.
    auto put = [&](size_t at, uint32_t v) {
        png[at] = uint8_t(v >> 24);
        png[at + 1] = uint8_t(v >> 16);
        png[at + 2] = uint8_t(v >> 8);
        png[at + 3] = uint8_t(v);
    };
    put(16, w);
    put(20, h);
    // The checksum covers the chunk type and its 13 data bytes, 17 from offset 12, so it has to be
    // computed after both sizes are written. The width is at 16 because the signature takes 8
    // bytes and the length and type 4 each.
    put(29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
}

} // namespace

TEST(CodecsTest, DecodesEveryPngColourType)
{
    struct Case {
        const char* name;
        TPngRaw raw;
        std::vector<uint8_t> rgb;
        std::vector<uint8_t> alpha; // empty: the picture has no transparency
    };
    TPngRaw palette = Raw(3, 1, PngPalette, 8, {0, 1, 2});
    palette.Palette = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    palette.Trns = {0, 128}; // the third entry has none: opaque
    TPngRaw greyKey = Raw(2, 1, PngGrey, 8, {7, 9});
    // For grey pictures this is one 16-bit value, high byte first: pixels of grey 9 become
    // transparent, alpha 0, and the grey 7 stays at 255.
    greyKey.Trns = {0, 9};
    TPngRaw interlaced = Raw(3, 3, PngRgb, 8, {});
    for (int i = 0; i < 27; ++i)
        interlaced.Data.push_back(uint8_t(i * 9));
    interlaced.Interlaced = true;
    // The samples are given in normal row order, so the decoder has to undo the interlacing and
    // return them unchanged.
    std::vector<uint8_t> interlacedRgb = interlaced.Data;

    // The 2-bit case packs four pixels into 0x1B, which is 00 01 10 11; multiplied by 85 they
    // become 0, 85, 170 and 255. The 16-bit cases keep the high byte of each sample, so 0x12 0x34
    // becomes 0x12.
    Case cases[] = {
        {"grey", Raw(2, 1, PngGrey, 8, {0, 200}), {0, 0, 0, 200, 200, 200}, {}},
        {"grey 2-bit", Raw(4, 1, PngGrey, 2, {0x1B}), {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}, {}},
        {"grey alpha", Raw(2, 1, PngGreyAlpha, 8, {50, 0, 60, 255}), {50, 50, 50, 60, 60, 60}, {0, 255}},
        {"rgb", Raw(2, 1, PngRgb, 8, {1, 2, 3, 4, 5, 6}), {1, 2, 3, 4, 5, 6}, {}},
        {"rgba", Raw(2, 1, PngRgbAlpha, 8, {1, 2, 3, 4, 5, 6, 7, 8}), {1, 2, 3, 5, 6, 7}, {4, 8}},
        {"palette with transparency", palette, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {0, 128, 255}},
        {"grey with key colour", greyKey, {7, 7, 7, 9, 9, 9}, {255, 0}},
        {"rgb 16-bit", Raw(1, 1, PngRgb, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00}), {0x12, 0xAB, 0xFF}, {}},
        {"rgba 16-bit", Raw(1, 1, PngRgbAlpha, 16, {1, 0, 2, 0, 3, 0, 0x80, 0xFF}), {1, 2, 3}, {0x80}},
        {"interlaced", interlaced, interlacedRgb, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> png = Png(c.raw);
        TPngImage image;
        std::string error;
        ASSERT_EQ(DecodePng(png.data(), png.size(), image, error), TCodecResult::Ok) << error;
        EXPECT_EQ(image.Width, c.raw.Width);
        EXPECT_EQ(image.Height, c.raw.Height);
        EXPECT_EQ(image.ColorType, c.raw.ColorType);
        EXPECT_EQ(image.BitDepth, c.raw.BitDepth);
        EXPECT_EQ(image.Rgb, c.rgb);
        EXPECT_EQ(image.Alpha, c.alpha);
        // This goes by the colour type of the file, not by whether Alpha is filled: the palette
        // and key colour cases have alpha values and still answer no.
        EXPECT_EQ(image.HasAlphaChannel(), c.raw.ColorType == PngGreyAlpha || c.raw.ColorType == PngRgbAlpha);
    }
}

TEST(CodecsTest, PngRoundTripOfAnImageWithAlpha)
{
    TPngImage image;
    image.Width = 5;
    image.Height = 3;
    for (int i = 0; i < 15; ++i) {
        image.Rgb.insert(image.Rgb.end(), {uint8_t(i), uint8_t(i * 2), uint8_t(255 - i)});
        image.Alpha.push_back(uint8_t(i * 17));
    }
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(EncodePng(image, png, error, 1)) << error;
    TPngImage back;
    ASSERT_EQ(DecodePng(png.data(), png.size(), back, error), TCodecResult::Ok);
    // No colour type was set on the image; the alpha values alone make the encoder choose this
    // one.
    EXPECT_EQ(back.ColorType, PngRgbAlpha);
    EXPECT_EQ(back.Rgb, image.Rgb);
    EXPECT_EQ(back.Alpha, image.Alpha);

    image.Alpha.resize(3); // not one byte per pixel
    EXPECT_FALSE(EncodePng(image, png, error));
    // A refused picture also clears the output, which still held the PNG from the first call.
    EXPECT_TRUE(png.empty());
}

TEST(CodecsTest, BadPngsAreReportedNotFatal)
{
    std::vector<uint8_t> good = Png(Raw(8, 8, PngRgb, 8, std::vector<uint8_t>(8 * 8 * 3, 77)));
    TPngImage image;
    std::string error;
    EXPECT_EQ(DecodePng(good.data(), 0, image, error), TCodecResult::Empty);

    const std::string garbage = "this is not a picture at all";
    EXPECT_EQ(DecodePng(garbage.data(), garbage.size(), image, error), TCodecResult::Error);
    EXPECT_FALSE(error.empty());

    // Cut inside the pixel data.
    EXPECT_EQ(DecodePng(good.data(), good.size() - 20, image, error), TCodecResult::Error);
    EXPECT_EQ(image.Width, 0);
    EXPECT_TRUE(image.Rgb.empty());

    // A damaged checksum of the header.
    std::vector<uint8_t> bad = good;
    // Bytes 29 to 32 hold the header's checksum; the size itself stays valid.
    bad[30] ^= 1;
    EXPECT_EQ(DecodePng(bad.data(), bad.size(), image, error), TCodecResult::Error);

    // Sizes beyond the limit are refused from the header alone.
    for (uint32_t side : {uint32_t(MaxPictureSide) + 1, 100000u, 0x7FFFFFFFu}) {
        bad = good;
        PatchPngSize(bad, side, 8);
        EXPECT_EQ(DecodePng(bad.data(), bad.size(), image, error), TCodecResult::Error) << side;
        bad = good;
        PatchPngSize(bad, 8, side);
        EXPECT_EQ(DecodePng(bad.data(), bad.size(), image, error), TCodecResult::Error) << side;
    }

    // Only the end marker missing: the pixels are all there, the picture loads.
    std::vector<uint8_t> noEnd(good.begin(), good.end() - 12);
    ASSERT_EQ(DecodePng(noEnd.data(), noEnd.size(), image, error), TCodecResult::Ok) << error;
    EXPECT_EQ(image.Rgb, std::vector<uint8_t>(8 * 8 * 3, 77));

    // Too few samples, 3 of the 12 needed, then a width of 0 and a depth that PNG doesn't have.
    // These calls write to good, so they have to come after the cases built from it.
    EXPECT_FALSE(EncodePngRaw(Raw(2, 2, PngRgb, 8, {1, 2, 3}), good, error));
    EXPECT_FALSE(EncodePngRaw(Raw(0, 2, PngRgb, 8, {}), good, error));
    EXPECT_FALSE(EncodePngRaw(Raw(1, 1, PngRgb, 7, {0}), good, error));
}

TEST(CodecsTest, JpegRoundTripAndBadJpegs)
{
    TRgbImage image;
    image.Width = 16;
    image.Height = 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            image.Rgb.insert(image.Rgb.end(), {uint8_t(x * 16), uint8_t(y * 32), 128});
    std::vector<uint8_t> jpeg;
    std::string error;
    ASSERT_TRUE(EncodeJpeg(image, 100, jpeg, error)) << error;
    TRgbImage back;
    ASSERT_EQ(DecodeJpeg(jpeg.data(), jpeg.size(), back, error), TCodecResult::Ok) << error;
    ASSERT_EQ(back.Width, 16);
    ASSERT_EQ(back.Height, 8);
    ASSERT_EQ(back.Rgb.size(), image.Rgb.size());
    int worst = 0;
    for (size_t i = 0; i < image.Rgb.size(); ++i)
        worst = std::max(worst, std::abs(int(image.Rgb[i]) - int(back.Rgb[i])));
    // The picture is a smooth gradient, where neighbouring pixels differ little, so even shared
    // chroma stays within this bound.
    EXPECT_LE(worst, 24); // chroma is halved in both directions

    EXPECT_EQ(DecodeJpeg(jpeg.data(), 0, back, error), TCodecResult::Empty);
    const std::string garbage = "not a jpeg";
    EXPECT_EQ(DecodeJpeg(garbage.data(), garbage.size(), back, error), TCodecResult::Error);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(back.Rgb.empty());

    // A frame header claiming a picture beyond the limit.
    std::vector<uint8_t> huge = jpeg;
    size_t sof = 0;
    // Looks for the baseline frame marker FF C0, starting behind the two bytes that open the file.
    // The bound keeps the header bytes behind the marker inside the buffer.
    for (size_t i = 2; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    // The marker, the length and the precision byte come first, so the height starts at offset 5.
    // Its 8 turns into 0xFF08, which is 65288.
    huge[sof + 5] = 0xFF; // height high byte
    EXPECT_EQ(DecodeJpeg(huge.data(), huge.size(), back, error), TCodecResult::Error);
    EXPECT_EQ(error, "Picture size out of range");

    // Cut just before the frame header: there is no picture.
    EXPECT_EQ(DecodeJpeg(jpeg.data(), sof + 2, back, error), TCodecResult::Error);

    // One byte short of 16 x 8 x 3 = 384.
    image.Rgb.pop_back();
    EXPECT_FALSE(EncodeJpeg(image, 90, jpeg, error));
}
