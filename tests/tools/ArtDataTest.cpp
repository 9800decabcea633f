// The SVG art pipeline: names, rendering at the root's size, turned and scaled
// variants, JPEG output, refusing a name made twice, and packing leaving the
// sources out.
#include "tools/ArtData.h"
#include "tools/DataGen.h"
#include "tools/GamePack.h"

#include "foundation/Files.h"
#include "foundation/QorException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// 8 x 4: red everywhere, a blue pixel square at the top left, the rest of the
// right half transparent.
const std::string MarkedSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="4">)"
    R"(<rect x="0" y="0" width="4" height="4" fill="#ff0000"/>)"
    R"(<rect x="0" y="0" width="1" height="1" fill="#0000ff"/></svg>)";

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The defaulted comparison lets one EXPECT_EQ check colour and alpha together.
struct TPixel {
    int R, G, B, A;
    bool operator==(const TPixel&) const = default;
};

// Colour and alpha lie in separate planes, three bytes and one byte a pixel. For (2, 2) in a
// picture 8 wide, the colour starts 6 bytes into row 2 and the alpha is at index 18. The picture
// must have an alpha plane.
TPixel At(const TPngImage& image, int x, int y)
{
    const uint8_t* p = image.Row(y) + x * 3;
    return {p[0], p[1], p[2], image.Alpha[size_t(y) * image.Width + x]};
}

// Works in a folder named by process number alone, so tests of one program use the same path one
// after another and SetUp empties it each time.
class TArtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = (std::filesystem::temp_directory_path() / ("qor_art_" + std::to_string(getpid()))).string();
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root + "/art/field");
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // The folder must exist already, as the stream makes none. The temporary stream closes at the
    // end of the statement, so the file is complete before the next call reads it.
    void Put(const std::string& name, const std::string& text) const { std::ofstream(root + "/" + name) << text; }

    std::string root;
};

} // namespace

// Only the final .svg is dropped. A .jpg or .png left under it stays, otherwise .png is added, and
// a name not ending in .svg is refused.
TEST(ArtPictureName, DropsFoldersAndAddsPngWhenNoPictureExtensionIsLeft)
{
    EXPECT_EQ(ArtPictureName("data/art/field/light1.svg"), "light1.png");
    EXPECT_EQ(ArtPictureName("back/GamePlay1.jpg.svg"), "GamePlay1.jpg");
    EXPECT_EQ(ArtPictureName("x.png.svg"), "x.png");
    EXPECT_EQ(ArtPictureName("13_fish.svg"), "13_fish.png");
    EXPECT_THROW(ArtPictureName("light1.png"), StandardException);
}

TEST(RenderSvg, DrawsAtTheRootSizeAndTurnsAndScales)
{
    const TPngImage plain = RenderSvg(Bytes(MarkedSvg), "marked");
    ASSERT_EQ(plain.Width, 8);
    ASSERT_EQ(plain.Height, 4);
    EXPECT_EQ(At(plain, 0, 0), (TPixel{0, 0, 255, 255}));
    EXPECT_EQ(At(plain, 2, 2), (TPixel{255, 0, 0, 255}));
    EXPECT_EQ(At(plain, 6, 2).A, 0);

    // A quarter turn clockwise: the top left goes to the top right.
    const TPngImage turned = RenderSvg(Bytes(MarkedSvg), "marked", 90);
    // Width and height swap. A source pixel (x, y) lands at (3 - y, x), so the blue (0, 0) goes to
    // (3, 0) and the clear (6, 2) to (1, 6).
    ASSERT_EQ(turned.Width, 4);
    ASSERT_EQ(turned.Height, 8);
    EXPECT_EQ(At(turned, 3, 0), (TPixel{0, 0, 255, 255}));
    EXPECT_EQ(At(turned, 1, 6).A, 0);
    // Half a turn moves the red columns 0 to 3 to columns 4 to 7, and halving makes them 2 and 3.
    // The blue pixel ends in the bottom right corner, away from both points checked.
    const TPngImage half = RenderSvg(Bytes(MarkedSvg), "marked", 180, 0.5);
    ASSERT_EQ(half.Width, 4);
    ASSERT_EQ(half.Height, 2);
    EXPECT_EQ(At(half, 2, 0), (TPixel{255, 0, 0, 255})) << "the red half ends right after half a turn";
    EXPECT_EQ(At(half, 0, 0).A, 0);

    // Refused in turn: broken XML, a root without a size, and a turn that isn't a quarter step.
    EXPECT_THROW(RenderSvg(Bytes("<svg"), "broken"), StandardException);
    EXPECT_THROW(RenderSvg(Bytes(R"(<svg xmlns="http://www.w3.org/2000/svg"/>)"), "sizeless"), StandardException);
    EXPECT_THROW(RenderSvg(Bytes(MarkedSvg), "marked", 45), StandardException);
}

TEST(ParseArtVariants, ReadsLinesAndNamesTheBadOne)
{
    // Comment lines, blank lines and trailing comments are skipped, and scale may come before
    // turn.
    const auto v = ParseArtVariants("# rotations\n2_fish.png field/1_fish.svg turn 90\n\ns1.png a.svg scale 0.5 "
                                    "turn 270 # small\n");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].Picture, "2_fish.png");
    EXPECT_EQ(v[0].Source, "field/1_fish.svg");
    EXPECT_EQ(v[0].Turn, 90);
    EXPECT_EQ(v[1].Turn, 270);
    EXPECT_DOUBLE_EQ(v[1].Scale, 0.5);
    for (const char* bad : {"a.png", "a.png b.png", "a.txt b.svg", "a.png b.svg turn 45", "a.png b.svg scale 0",
                            "a.png b.svg spin 90"}) {
        try {
            ParseArtVariants(std::string("\n") + bad);
            // Reached only when the parser accepted the bad line.
            ADD_FAILURE() << bad;
        } catch (const StandardException& e) {
            EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
        }
    }
}

TEST_F(TArtTest, WritesEverySourceAndVariantAndRefusesANameMadeTwice)
{
    Put("art/field/mark.svg", MarkedSvg);
    Put("art/Back.jpg.svg", MarkedSvg);
    // The last variant has no extension, to show that such a name is written as it stands.
    Put("art/variants.txt", "smark.png field/mark.svg scale 0.5\nmark2.png field/mark.svg turn 90\nBack "
                            "Back.jpg.svg\n");
    const TDataOutput out(root + "/out");
    const auto written = WriteArtPictures(out, root + "/art");
    // Pictures of the sources come first, then the variants in the order of their lines.
    EXPECT_EQ(written, (std::vector<std::string>{"Back.jpg", "mark.png", "smark.png", "mark2.png", "Back"}));

    // "X.jpg.svg" and a variant without extension are JPEGs.
    for (const char* name : {"Back.jpg", "Back"}) {
        const auto jpeg = ReadWholeFile(root + "/out/" + name);
        ASSERT_GE(jpeg.size(), 3u);
        // Every JPEG starts with the bytes FF D8, so this checks the format and not just the name.
        EXPECT_EQ(jpeg[0], 0xff) << name;
        EXPECT_EQ(jpeg[1], 0xd8) << name;
    }
    TPngImage small;
    std::string error;
    const auto png = ReadWholeFile(root + "/out/smark.png");
    ASSERT_EQ(DecodePng(png.data(), png.size(), small, error), TCodecResult::Ok) << error;
    EXPECT_EQ(small.Width, 4);
    EXPECT_EQ(small.Height, 2);

    // A code-drawn picture of a name an SVG took fails loudly.
    EXPECT_THROW(out.WriteBytes("MARK.png", {1}), StandardException);
    // A fresh output folder rules out a clash with the names written above, leaving the missing
    // source as the reason to throw.
    Put("art/variants.txt", "gone.png field/none.svg\n");
    EXPECT_THROW(WriteArtPictures(TDataOutput(root + "/out2"), root + "/art"), StandardException);
}

TEST_F(TArtTest, PackingLeavesTheSourcesOut)
{
    Put("art/field/mark.svg", MarkedSvg);
    Put("a.txt", "a");
    // Put makes no folders, so this one must come first.
    std::filesystem::create_directories(root + "/lng");
    Put("lng/en.li", "x");
    std::vector<std::string> names;
    for (const TGameFile& f : CollectGameFiles({root}))
        names.push_back(f.Name);
    // Names are relative to the root, with a backslash between folder and file, and nothing under
    // art is listed.
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "lng\\en.li"}));
}
