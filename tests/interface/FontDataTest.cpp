/*
 * Checks generated sample fonts from the files on disk to the pixels on a surface. The suite
 * writes the fonts once, and each test then loads the XML into its own font engine and reads the
 * PNG pictures beside it. Most tests look at glyph tables and recorded batches, without drawing.
 * The last one sends the batches through a real surface engine and compares the frame with a
 * stored picture.
 */
#include "tools/FontData.h"

#include "RecordingGraphic.h"
#include "foundation/Files.h"
#include "foundation/MemoryStream.h"
#include "graphics/SurfEngine.h"
#include "interface/QorFontEngine.h"
#include "platform/HeadlessPlatform.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

struct Picture {
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Rgba;
    // Four bytes per pixel with alpha last. In a picture 10 wide, (2, 1) is pixel 12 and its alpha
    // is byte 51. There is no range check, so callers must keep x and y inside the picture.
    uint8_t Alpha(int32_t x, int32_t y) const { return Rgba[(size_t(y) * size_t(Width) + size_t(x)) * 4 + 3]; }
};

// Decodes a PNG to RGBA. On failure the width and height stay 0, which the tests must check before
// they read pixels.
Picture ReadPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture p;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return p;
    // Set after the header is read and before the size is taken, because PNG_IMAGE_SIZE depends on
    // both the dimensions and the format.
    image.format = PNG_FORMAT_RGBA;
    p.Rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, which Alpha() relies on.
    if (png_image_finish_read(&image, nullptr, p.Rgba.data(), 0, nullptr)) {
        p.Width = int32_t(image.width);
        p.Height = int32_t(image.height);
    }
    return p;
}

// Renders the three fonts once into a folder of the build, and loads them.
class SampleFontsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One folder per process: ctest runs the tests of this suite side by side.
        folder = new std::string(std::string(QOR_BINARY_DIR) + "/test-sample-fonts-" + std::to_string(getpid()));
        std::filesystem::remove_all(*folder);
        std::filesystem::create_directories(*folder);
        WriteSampleFonts(*folder);
    }
    static void TearDownTestSuite()
    {
        // The folder is removed before the string that holds its path is deleted.
        std::filesystem::remove_all(*folder);
        delete folder;
        folder = nullptr;
    }

    SampleFontsTest()
    {
        // The recorder reads glyphs from the engine's own batch, so both pointers must be set
        // before any text is drawn.
        graphic.Batch = &engine.Batch;
        engine.Graphic = &graphic;
        for (const char* name : {"QorUnicode", "Artistik", "ArtistikDigits"}) {
            TMemoryStream stream;
            stream.LoadFromFile(JoinPath(*folder, std::string(name) + ".xml"));
            engine.LoadFontFromStream(stream);
            pictures[name] = ReadPng(JoinPath(*folder, std::string(name) + ".png"));
            // The recorder has no pictures of its own, so it is told the real sizes under the name
            // the font uses for its picture.
            graphic.PictureSizes[std::string(name) + ".png"] = {pictures[name].Width, pictures[name].Height};
        }
    }

    static std::string* folder;
    TQorFontEngine engine;
    TRecordingGraphic graphic;
    std::map<std::string, Picture> pictures;
};
std::string* SampleFontsTest::folder = nullptr;

} // namespace

TEST_F(SampleFontsTest, EveryFileIsWritten)
{
    for (const std::string& file : SampleFontFiles())
        EXPECT_TRUE(FileExists(JoinPath(*folder, file))) << file;
    // The five characters are copied before the temporary buffer is destroyed at the end of the
    // statement.
    std::string text(reinterpret_cast<const char*>(ReadWholeFile(JoinPath(*folder, "QorUnicode.xml")).data()), 5);
    EXPECT_EQ(text, "<?xml");
}

TEST_F(SampleFontsTest, GlyphsLieInThePictureWithTheirBottomRowBlank)
{
    for (const auto& [name, picture] : pictures) {
        SCOPED_TRACE(name);
        TQorFont* font = engine.FindFont(name);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->Picture, name + ".png");
        // Also catches a picture that could not be read, before its pixels are used.
        ASSERT_GT(picture.Width, 0);
        EXPECT_GT(font->Height, 8);
        for (const TCharDesc& d : font->Descs) {
            SCOPED_TRACE(d.Code);
            EXPECT_GE(d.Width, 0);
            if (d.Width == 0)
                continue;
            ASSERT_GE(d.X, 0);
            ASSERT_GE(d.Y, 0);
            ASSERT_LE(d.X + d.Width, picture.Width);
            ASSERT_LE(d.Y + font->Height, picture.Height);
            // Counts pixels with any alpha inside the glyph's cell. A glyph with a width must
            // leave some ink, and the last row of its cell must have none.
            int32_t inked = 0;
            for (int32_t y = d.Y; y < d.Y + font->Height; ++y)
                for (int32_t x = d.X; x < d.X + d.Width; ++x)
                    inked += picture.Alpha(x, y) > 0;
            EXPECT_GT(inked, 0);
            for (int32_t x = d.X; x < d.X + d.Width; ++x)
                EXPECT_EQ(picture.Alpha(x, d.Y + font->Height - 1), 0);
        }
    }
}

TEST_F(SampleFontsTest, CharacterSets)
{
    TQorFont& unicode = *engine.FindFont("QorUnicode");
    // The first glyph is the visible missing-glyph box that unknown
    // characters are drawn with.
    EXPECT_EQ(unicode.Descs[0].Code, 0xFFFD);
    EXPECT_GT(unicode.Descs[0].Width, 0);
    // A character the font lacks yields the first descriptor itself, so the addresses are compared
    // and not just the codes.
    EXPECT_EQ(unicode.CharDesc(u'\u4e00'), &unicode.Descs[0]);
    // Jumps from 0x7E straight to 0xA0, leaving out the control codes in between.
    for (char16_t c = 0x20; c <= 0xFF; c = (c == 0x7E ? 0xA0 : c + 1))
        EXPECT_EQ(unicode.CharDesc(c)->Code, c) << int(c);
    EXPECT_EQ(engine.FindFont("Artistik")->CharDesc(u'\u00e9')->Code, 0xE9);

    TQorFont& digits = *engine.FindFont("ArtistikDigits");
    // Ten digits plus the four characters + - / and blank.
    EXPECT_EQ(digits.Descs.size(), 14u);
    for (char16_t c : std::u16string(u"0123456789+-/ "))
        EXPECT_EQ(digits.CharDesc(c)->Code, c);
    // Characters the digits lack are drawn as the blank: nothing.
    EXPECT_EQ(digits.CharDesc(u'x')->Code, u' ');
    // Widths simply add up, with no adjustment where two characters meet.
    EXPECT_EQ(digits.TextWidth(u"+120"), digits.TextWidth(u"+") + digits.TextWidth(u"120"));
}

TEST_F(SampleFontsTest, TextDrawsOneItemPerInkedGlyph)
{
    TQorFont& f = *engine.FindFont("QorUnicode");
    std::u16string text = u"Gr\u00fc\u00dfe, Welt!";
    f.TextOut(10, 20, 0x00FFFFFF, 255, text);
    ASSERT_EQ(graphic.Batches.size(), 1u);
    const TCharsRects& items = graphic.Batches[0];
    EXPECT_EQ(items.size(), text.size() - 1); // the blank leaves no ink
    // Bottom is inclusive here, hence the + 1 to get the height.
    EXPECT_EQ(items.front().Rect.Bottom - items.front().Rect.Top + 1, f.Height);
    EXPECT_LT(items.back().X, 10 + f.TextWidth(text));
    EXPECT_GT(f.TextWidth(text), 50);
}

namespace {

// The host's side of text: glyph batches drawn by the surface engine into one
// surface, picture sizes from its surfaces.
class TSurfaceGraphic : public TRecordingGraphic {
public:
    TSurfaceGraphic(TSurfEngine& engine, std::string target) : FEngine(engine), FTarget(std::move(target)) {}

    // Draws the first count items of the shared batch, so Batch must be set before any text goes
    // out.
    void ExtDraw(const std::string& picture, int32_t count) override
    {
        FEngine.ExtDraw(picture, FTarget, *Batch, count);
    }
    void GetPictureSize(int32_t& width, int32_t& height, const std::string& picture) override
    {
        TPoint size;
        FEngine.GetSurfaceSize(picture, size);
        width = size.X;
        height = size.Y;
    }

private:
    TSurfEngine& FEngine;
    std::string FTarget;
};

// Mixes in each byte before multiplying, and lets the product wrap at 32 bits. An empty input
// returns the start value.
uint32_t Fnv1a(const std::vector<uint8_t>& bytes)
{
    uint32_t h = 2166136261u;
    for (uint8_t b : bytes)
        h = (h ^ b) * 16777619u;
    return h;
}

} // namespace

// A line of each generated font drawn into a 32-bit frame, compared with its
// golden picture. QOR_UPDATE_GOLDEN=1 writes the picture afresh (look at it
// before committing).
TEST_F(SampleFontsTest, GoldenLinesOfText)
{
    THeadlessPlatform platform;
    std::string error;
    ASSERT_TRUE(platform.ApplyWindowStyle(TWindowStyle{}, error)) << error;
    platform.SetDesktopDepth(32);
    ASSERT_TRUE(platform.InitDisplay({false, 800, 600, 32}, error)) << error;
    TSurfEngine surfaces;
    surfaces.Create(&platform, platform.Primary(), 800, 600);
    // The surfaces take the names the fonts give for their pictures, as the glyph batches ask for
    // them by that name.
    for (const char* name : {"QorUnicode.png", "Artistik.png", "ArtistikDigits.png"})
        ASSERT_TRUE(surfaces.LoadPNGFromFile(name, JoinPath(*folder, name))) << name;
    const int32_t w = 240, h = 56;
    ASSERT_TRUE(surfaces.CreateEmptySurface("frame", w, h));
    // A background of red 0, green 0 and blue 48.
    surfaces.FillSurface("frame", 0x30);

    TSurfaceGraphic drawn(surfaces, "frame");
    drawn.Batch = &engine.Batch;
    // The font engine keeps this pointer, so the local object must outlive the TextOut calls
    // below.
    engine.Graphic = &drawn;
    // The Chinese character is not in the font, so the golden line includes the missing-glyph box.
    engine.FindFont("QorUnicode")->TextOut(3, 2, 0x00FFFFFF, 255, u"Gr\u00fc\u00dfe, Welt! \u4e00 (1/2)");
    engine.FindFont("Artistik")->TextOut(3, 18, 0x0040C0FF, 220, u"Vellomir");
    engine.FindFont("ArtistikDigits")->TextOut(110, 20, 0x0080FF80, 255, u"+1250/x");

    // The frame as 8-bit RGB (byte 2 red, 1 green, 0 blue).
    const TSurface& frame = *surfaces.Find("frame");
    TPngImage image;
    image.Width = w;
    image.Height = h;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Steps rows by the surface's pitch, which may exceed 240 x 4 bytes, and drops the
            // fourth byte of each pixel.
            const uint8_t* p = frame.Bits + y * frame.Pitch + x * 4;
            image.Rgb.insert(image.Rgb.end(), {p[2], p[1], p[0]});
        }
    const std::string path = std::string(QOR_TEST_DATA) + "/interface/golden/text32.png";
    const uint32_t checksum = 0xEA8A0544u; // FNV-1a of the golden picture's RGB bytes
    // Writes the new picture and prints its checksum, then returns without comparing. The constant
    // above must be set to the printed value, or the next normal run fails.
    if (std::getenv("QOR_UPDATE_GOLDEN")) {
        std::vector<uint8_t> png;
        ASSERT_TRUE(EncodePng(image, png, error, 9)) << error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFileAtomic(path, png.data(), png.size());
        std::printf("text32.png: checksum 0x%08X\n", Fnv1a(image.Rgb));
        return;
    }
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    TPngImage golden;
    ASSERT_EQ(DecodePng(bytes.data(), bytes.size(), golden, error), TCodecResult::Ok) << error;
    ASSERT_EQ(golden.Width, w);
    ASSERT_EQ(golden.Height, h);
    // Guards the stored file, while the next check guards the drawing. Replacing the picture alone
    // is therefore not enough to make the test pass.
    EXPECT_EQ(Fnv1a(golden.Rgb), checksum) << "the golden picture itself changed";
    // Compared inside EXPECT_TRUE, so a mismatch does not print the 240 x 56 x 3 = 40320 bytes.
    EXPECT_TRUE(golden.Rgb == image.Rgb) << "the text differs from " << path;
}
