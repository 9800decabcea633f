// The piece pictures (drawn from the SVG sources of data/art) and the particle
// pictures drawn by code, and that every picture the board's piece types and the
// effect files name is drawn.
#include "tools/BoardData.h"
#include "tools/DataGen.h"
#include "tools/ArtData.h"
#include "tools/SpriteData.h"

#include "foundation/QorException.h"
#include "graphics/Codecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

// Draws the piece, field and sprite pictures and checks them pixel by pixel, then checks that the
// names used elsewhere have a picture behind them. RenderArtPicture supplies the pictures drawn
// from the art folder and MakeSpritePicture those drawn by code; AlphaAt reads the transparency of
// either. EffectPictures collects the names from the effect files in the data folder, and the
// tests compare these with the files written and with the start-up list. The test that writes
// files uses a fixture, which gives it a temporary folder and removes it afterwards.
const std::string DataFolder = std::string(QOR_TEST_DATA) + "/../data";

// Alpha holds one byte per pixel, row after row, and nothing is bounds-checked here. A picture
// without transparency can have an empty Alpha, so the piece and sprite tests assert its size
// before they read from it.
uint8_t AlphaAt(const TPngImage& image, int32_t x, int32_t y) { return image.Alpha[size_t(y) * image.Width + x]; }

// Binary mode keeps the CR LF pairs that the start-up list test looks for. A file that cannot be
// opened yields an empty string, not an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every picture the effect files name, with the frame count of its system
// (0 when the system names none).
std::map<std::string, int> EffectPictures()
{
    std::map<std::string, int> pictures;
    // The class [\s\S] also matches line ends, which a dot would not, and the lazy *? stops at the
    // nearest closing tag, so two systems in one file are not taken as one.
    const std::regex system("<ParticleSystem[^>]*>([\\s\\S]*?)</ParticleSystem>");
    const std::regex resource("<Resource>\\s*([^<\\s]+)\\s*</Resource>");
    const std::regex frames("<FrameCount>\\s*(\\d+)\\s*</FrameCount>");
    for (const auto& entry : std::filesystem::directory_iterator(DataFolder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("ef", 0) != 0 || entry.path().extension() != ".xml")
            continue;
        const std::string text = ReadFile(entry.path().string());
        for (std::sregex_iterator it(text.begin(), text.end(), system), end; it != end; ++it) {
            // The matches r and f point into this string, so it has to be a named copy that lives
            // until they have been read.
            const std::string body = (*it)[1];
            std::smatch r, f;
            if (!std::regex_search(body, r, resource))
                continue;
            const int count = std::regex_search(body, f, frames) ? std::stoi(f[1]) : 0;
            // Several systems may name the same picture, and the largest frame count wins: 0 from
            // one and 4 from another gives 4. A name seen for the first time starts at 0.
            pictures[r[1]] = std::max(pictures[r[1]], count);
        }
    }
    return pictures;
}

class TPictureDataTest : public ::testing::Test {
protected:
    // Only the path is formed here; the folder comes into being when the test writes its output.
    void SetUp() override
    {
        m_folder = (std::filesystem::temp_directory_path() / ("qor_pictures_" + std::to_string(getpid()))).string();
    }
    // Runs even when an ASSERT leaves the test early, so the folder does not stay behind. Removing
    // a folder that was not created is no error.
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::string m_folder;
};

} // namespace

TEST(PieceData, EveryPieceTileShowsItsConnectorsAndIsClearOutside)
{
    const int s = SampleCellSize;
    const std::vector<TSamplePiecePicture> pieces = SampleFishkaTypePictures();
    ASSERT_EQ(pieces.size(), SampleFishkaTypeImages().size());
    for (const TSamplePiecePicture& piece : pieces) {
        SCOPED_TRACE(piece.Image);
        const TPngImage image = RenderArtPicture(SampleArtFolder(), piece.Image);
        ASSERT_EQ(image.Width, piece.Width * s);
        ASSERT_EQ(image.Height, piece.Height * s);
        ASSERT_EQ(image.Alpha.size(), size_t(image.Width) * image.Height);
        for (int row = 0; row < piece.Height; ++row)
            for (int col = 0; col < piece.Width; ++col) {
                // A piece need not fill its rectangle, so a position may have no cell. It must
                // then be clear at its centre, and the loop moves on before the end iterator could
                // be dereferenced.
                const auto cell = std::find_if(piece.Cells.begin(), piece.Cells.end(),
                                               [&](const TSamplePieceCell& c) { return c.Row == row && c.Col == col; });
                const int left = col * s, top = row * s;
                if (cell == piece.Cells.end()) {
                    EXPECT_EQ(AlphaAt(image, left + s / 2, top + s / 2), 0) << "empty cell " << row << "," << col;
                    continue;
                }
                EXPECT_EQ(AlphaAt(image, left + s / 2, top + s / 2), 255) << "body of " << row << "," << col;
                // Just inside the middle of each border: a gold knob where a
                // connector leaves the piece, the joined body where it meets
                // another cell, else nothing.
                const int px[5] = {0, left + s / 2, left + s - 1, left + s / 2, left};
                // Index 0 is a filler so that b can be used directly: 1 top, 2 right, 3 bottom, 4
                // left. For the cell in row 0, column 1, border 2 is probed at x = 2s - 1, y = s /
                // 2, the last column that still belongs to the cell.
                const int py[5] = {0, top, top + s / 2, top + s - 1, top + s / 2};
                for (int b = 1; b <= 4; ++b) {
                    SCOPED_TRACE("border " + std::to_string(b) + " of cell " + std::to_string(row) + "," +
                                 std::to_string(col));
                    // Borders and Connected list border numbers as digits, so border 2 is looked
                    // up as the character '2'.
                    const bool connector = cell->Borders.find(char('0' + b)) != std::string::npos;
                    const bool joined = cell->Connected.find(char('0' + b)) != std::string::npos;
                    // Colour is stored as three bytes per pixel, red first, so rgb[0] is red and
                    // rgb[2] blue.
                    const uint8_t* rgb = image.Row(py[b]) + px[b] * 3;
                    // A border that is both a connector and joined counts as joined: the
                    // neighbouring cell covers it, so it must be filled but need not be gold.
                    if (connector && !joined) {
                        EXPECT_EQ(AlphaAt(image, px[b], py[b]), 255);
                        EXPECT_GT(rgb[0], 200);
                        EXPECT_LT(rgb[2], 120) << "the knob is gold, unlike the body";
                    } else if (joined) {
                        EXPECT_EQ(AlphaAt(image, px[b], py[b]), 255);
                    } else {
                        EXPECT_EQ(AlphaAt(image, px[b], py[b]), 0);
                    }
                }
            }
        EXPECT_EQ(AlphaAt(image, 0, 0), 0) << "the corners are clear";
        // In a piece of two by two cells, the pixel (s, s) is the first one of the lower right
        // cell, right at the point where all four meet.
        if (piece.Cells.size() == 4) {
            EXPECT_EQ(AlphaAt(image, s, s), 255) << "no hole where four cells meet";
        }
    }
}

TEST(PieceData, RotationsOfAPieceLookDifferent)
{
    std::map<std::string, TPngImage> images;
    for (const TSamplePiecePicture& piece : SampleFishkaTypePictures())
        images[piece.Image] = RenderArtPicture(SampleArtFolder(), piece.Image);
    auto same = [](const TPngImage& a, const TPngImage& b) {
        // Colour is compared as well as transparency, so two rotations with the same outline still
        // count as different if their shading differs.
        return a.Width == b.Width && a.Height == b.Height && a.Rgb == b.Rgb && a.Alpha == b.Alpha;
    };
    // Each line holds the rotations of one shape, and pictures are compared within a line only. A
    // name that was not rendered makes at() throw, which fails the test.
    const std::vector<std::vector<std::string>> cycles = {
        {"1_fish.png", "2_fish.png", "3_fish.png", "4_fish.png"},
        {"13_fish.png", "24_fish.png"},
        {"12_fish.png", "23_fish.png", "34_fish.png", "14_fish.png"},
        {"Domino1.png", "Domino2.png"},
        {"Corner1.png", "Corner2.png", "Corner3.png", "Corner4.png"},
        {"Square1.png", "Square2.png", "Square3.png", "Square4.png"},
    };
    for (const auto& cycle : cycles)
        for (size_t i = 0; i < cycle.size(); ++i)
            for (size_t j = i + 1; j < cycle.size(); ++j)
                EXPECT_FALSE(same(images.at(cycle[i]), images.at(cycle[j]))) << cycle[i] << " " << cycle[j];
    // The blocked piece is not the empty picture.
    EXPECT_GT(*std::max_element(images.at("Blocked_fish.png").Alpha.begin(), images.at("Blocked_fish.png").Alpha.end()), 0);
}

TEST(SpriteData, SpritesAreSmallSoftAndCutIntoEqualFrames)
{
    for (const TSpriteFile& f : SampleSpriteFiles()) {
        SCOPED_TRACE(f.Name);
        const TPngImage image = MakeSpritePicture(f.Name);
        // Frames lie side by side in one row, so frame k starts at column k * FrameWidth and the
        // height is that of a single frame.
        ASSERT_EQ(image.Width, f.FrameWidth * f.Frames);
        ASSERT_EQ(image.Height, f.FrameHeight);
        // The pointer is exempt from the size limits and from the clear corners, since its tip has
        // to fill the top left pixel.
        if (f.Name != "cursor.png") {
            EXPECT_GE(f.FrameWidth, 8);
            EXPECT_LE(f.FrameWidth, 32);
            EXPECT_GE(f.FrameHeight, 8);
            EXPECT_LE(f.FrameHeight, 32);
        }
        ASSERT_EQ(image.Alpha.size(), size_t(image.Width) * image.Height);
        for (int k = 0; k < f.Frames; ++k) {
            const int x0 = k * f.FrameWidth;
            int shown = 0;
            for (int y = 0; y < f.FrameHeight; ++y)
                for (int x = x0; x < x0 + f.FrameWidth; ++x)
                    shown += AlphaAt(image, x, y) > 0;
            EXPECT_GT(shown, 0) << "frame " << k << " is empty";
            if (f.Name != "cursor.png") {
                // Soft edges: nothing at a frame's corners.
                EXPECT_EQ(AlphaAt(image, x0, 0), 0) << "frame " << k;
                EXPECT_EQ(AlphaAt(image, x0 + f.FrameWidth - 1, f.FrameHeight - 1), 0) << "frame " << k;
            }
        }
        if (f.Frames > 1) {
            std::vector<uint8_t> first, second;
            for (int y = 0; y < f.FrameHeight; ++y) {
                first.insert(first.end(), &image.Alpha[size_t(y) * image.Width],
                             &image.Alpha[size_t(y) * image.Width + f.FrameWidth]);
                second.insert(second.end(), &image.Alpha[size_t(y) * image.Width + f.FrameWidth],
                              &image.Alpha[size_t(y) * image.Width + 2 * f.FrameWidth]);
            }
            // Just the transparency of the first two frames is compared, so a strip whose frames
            // differ in colour alone would fail here.
            EXPECT_NE(first, second) << "the frames of a strip differ";
        }
    }
    // An unknown name must throw, not return an empty picture that could be written out unnoticed.
    EXPECT_THROW(MakeSpritePicture("nothing.png"), StandardException);
}

TEST(SpriteData, ThePointersTipIsItsTopLeftPixel)
{
    const TPngImage cursor = MakeSpritePicture("cursor.png");
    // The pointer is drawn centred at the mouse plus (15, 21): half its size.
    EXPECT_EQ(cursor.Width / 2, 15);
    // With the centre half a picture away from the mouse, the top left pixel falls on the mouse
    // position itself. The tip must therefore be drawn there, or clicks would seem to land beside
    // it.
    EXPECT_EQ(cursor.Height / 2, 21);
    EXPECT_GT(AlphaAt(cursor, 0, 0), 100);
    EXPECT_EQ(AlphaAt(cursor, cursor.Width - 1, 0), 0);
    EXPECT_EQ(AlphaAt(cursor, 0, cursor.Height - 1), 0);
    // White inside the black outline.
    const uint8_t* inside = cursor.Row(10) + 3 * 3;
    EXPECT_EQ(AlphaAt(cursor, 3, 10), 255);
    EXPECT_GT(inside[0], 200);
}

TEST_F(TPictureDataTest, EveryPictureTheBoardAndTheEffectsNameIsDrawn)
{
    const TDataOutput out(m_folder);
    WriteArtPictures(out, SampleArtFolder());
    WriteSpritePictures(out);
    const std::set<std::string> written(out.Written().begin(), out.Written().end());
    for (const std::string& name : SampleFishkaTypeImages())
        EXPECT_TRUE(written.count(name)) << name;

    const std::map<std::string, int> effects = EffectPictures();
    // Without this check, a data folder in which no effect was found would let the loop below pass
    // with nothing tested.
    ASSERT_GT(effects.size(), 10u);
    for (const auto& [name, frames] : effects) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(written.count(name)) << "no generator or SVG draws it";
        // A strip of N frames is N frames wide.
        if (frames > 1) {
            // A strip of several frames must come from the sprites drawn by code; a picture from
            // the art folder under that name would fail the search. Counts of 0 and 1 ask for no
            // strip and are not looked up.
            const auto& files = SampleSpriteFiles();
            const auto f = std::find_if(files.begin(), files.end(), [&](const TSpriteFile& s) { return s.Name == name; });
            ASSERT_NE(f, files.end());
            EXPECT_EQ(f->Frames, frames);
        }
    }
    // The reverse check: a sprite that no effect file names is reported, so the list cannot gather
    // unused pictures.
    for (const TSpriteFile& f : SampleSpriteFiles())
        EXPECT_TRUE(effects.count(f.Name)) << f.Name << " is named by no effect";
}

TEST(PictureData, TheStartUpListNamesEveryPieceAndEffectPicture)
{
    const std::string text = ReadFile(DataFolder + "/surfaces.dat");
    ASSERT_FALSE(text.empty());
    std::set<std::string> listed;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        // The last line needs its CR LF too. For "a.png\r\nb.png\r\n" the first end is 5 and the
        // next start 7, and the loop ends once start reaches the length of the text.
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        const std::string line = text.substr(start, end - start);
        // A bare LF would stay inside the line, because the search splits at the full pair only.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        listed.insert(line);
        start = end + 2;
    }
    for (const std::string& name : SampleFishkaTypeImages())
        EXPECT_TRUE(listed.count(name)) << name;
    for (const auto& [name, frames] : EffectPictures())
        EXPECT_TRUE(listed.count(name)) << name;
}

// The open-end light of border b glows on that border of the free cell; the
// placement arrow of border b lies across that border. (Border 1 is the top,
// 2 the right, 3 the bottom, 4 the left.)
TEST(FieldMarks, LightsAndArrowsFaceTheirBorder)
{
    // Centre of the alpha mass relative to the picture's centre, in units of
    // half the picture's side.
    auto lean = [](const TPngImage& image) {
        double sx = 0, sy = 0, sa = 0;
        for (int32_t y = 0; y < image.Height; ++y)
            for (int32_t x = 0; x < image.Width; ++x) {
                const double a = AlphaAt(image, x, y);
                // The 0.5 takes the middle of the pixel, so a symmetric picture leans by exactly
                // 0. In a picture 10 wide, column 9 counts as (9.5 - 5) / 5 = 0.9.
                sx += a * (x + 0.5 - image.Width / 2.0) / (image.Width / 2.0);
                sy += a * (y + 0.5 - image.Height / 2.0) / (image.Height / 2.0);
                sa += a;
            }
        // A fully transparent picture divides 0 by 0; the result is not a number, so the
        // comparison with 0.3 fails as it should.
        return std::make_pair(sx / sa, sy / sa);
    };
    // Unit direction of each border from the cell's centre.
    const int dx[5] = {0, 0, 1, 0, -1}, dy[5] = {0, -1, 0, 1, 0};
    for (int b = 1; b <= 4; ++b) {
        SCOPED_TRACE(b);
        const auto [lx, ly] = lean(RenderArtPicture(SampleArtFolder(), "light" + std::to_string(b) + ".png"));
        // The product with the border's direction keeps just the lean towards it: for border 1,
        // direction (0, -1), a vertical lean of -0.6 counts as 0.6.
        EXPECT_GT(lx * dx[b] + ly * dy[b], 0.3) << "the light sits on its border";
        const TPngImage arrow = RenderArtPicture(SampleArtFolder(), "Ar" + std::to_string(b) + ".png");
        // The game places the arrows at offsets made for a 10 x 12 arrow lying
        // across its border.
        EXPECT_EQ(std::min(arrow.Width, arrow.Height), 10);
        // dy is non-zero for the top and bottom borders, whose arrows must stand upright, 10 wide
        // and 12 high; those of the left and right borders must lie flat.
        EXPECT_EQ(dy[b] != 0, arrow.Height > arrow.Width);
    }
    const TPngImage cross = RenderArtPicture(SampleArtFolder(), "x.png");
    EXPECT_EQ(cross.Width, 14) << "the cross is centred on a border at offsets made for 14 pixels";
    EXPECT_EQ(cross.Height, 14);
}

// The jam gauge: up to eleven pips at x 784, y 578 - 8 i, inside the rectangle
// (784, 500)-(795, 595) that the game redraws for it; a pixel outside would
// stay on the screen.
TEST(FieldMarks, TheJamGaugeStaysInsideItsRedrawnRectangle)
{
    const TPngImage pip = RenderArtPicture(SampleArtFolder(), "ProgressOTT.png");
    int32_t filled = 0;
    for (int i = 0; i <= 10; ++i)
        for (int32_t y = 0; y < pip.Height; ++y)
            for (int32_t x = 0; x < pip.Width; ++x) {
                // Clear pixels may lie outside the rectangle. The top pip, i = 10, starts at y =
                // 578 - 80 = 498, so its first two rows fall above 500 and must be clear.
                if (AlphaAt(pip, x, y) == 0)
                    continue;
                ++filled;
                const int32_t sx = 784 + x, sy = 578 - 8 * i + y;
                EXPECT_TRUE(sx >= 784 && sx < 795 && sy >= 500 && sy < 595) << "pip " << i << " at " << sx << "," << sy;
            }
    // Each pip is counted eleven times, so this asks for more than 20 visible pixels in the
    // picture; an empty one would otherwise pass.
    EXPECT_GT(filled, 11 * 20);
}
