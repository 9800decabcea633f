// The image-build scripts and the picture operations they use.
#include "graphics/PNGMorf.h"

#include "graphics/ColorHLS.h"
#include "tests/graphics/InstallFixtures.h"

#include <gmock/gmock.h>

#include <numbers>

using ::testing::HasSubstr;

namespace {

using Rgb = std::array<uint8_t, 3>;

// A picture whose every pixel differs: red = 10 x, green = 10 y, blue 7.
TPngImage Numbered(int w, int h)
{
    // The colours fit a byte up to x or y = 25, which gives 250; larger positions would wrap and
    // no longer be unique.
    return MakePicture(w, h, [](int x, int y) { return Rgb{uint8_t(10 * x), uint8_t(10 * y), 7}; });
}

// An archive in memory holding the pictures, and the scripts run on it with
// one shared canvas.
class TScripts {
public:
    TScripts() : folder(TFileFolder::CreateNew("unused.zxc")) {}

    void Add(const std::string& name, const TPngImage& picture) { folder.AddFile(name, 2, PngStream(picture)); }

    // Runs the script text and answers its stored picture.
    TPngImage Run(const std::string& name, const std::string& script)
    {
        TMemoryStream text(script);
        // The canvas is handed in and kept, so a script without an AutoImage goes on from what the
        // previous one left.
        morf.RunScript(text, folder, canvas);
        return Result(name);
    }
    // A picture is stored under the AutoImage name with this exact spelling of the extension.
    // Scripts may still ask for it as ".png", since AddImage ignores case.
    TPngImage Result(const std::string& name) { return ReadPng(*folder.EntryStream(name + ".pNg")); }

    TPNGMorf morf{90};
    TFileFolder folder;
    // Empty at first, which counts as having no canvas: an operation that needs one then fails.
    TMemoryStream canvas;
};

std::string Auto(int w, int h, const std::string& name = "R")
{
    // The closing line break lets the next tag start on its own line. The default name "R" is the
    // one most tests read back.
    return "<AutoImage name=\"" + name + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\">\n";
}

} // namespace

TEST(PNGMorfScriptTest, AddImagePlacesAnOpaquePictureOnBlack)
{
    TScripts s;
    s.Add("p.png", Numbered(4, 4));
    // The 4 x 4 picture covers columns 2 to 5 and rows 3 to 6, so canvas (2, 3) holds source (0,
    // 0). As the source has no alpha, the result has none either.
    const TPngImage r = s.Run("R", Auto(10, 10) + "<AddImage name=\"p.png\" left=\"2\" top=\"3\"/>");
    ASSERT_EQ(r.Width, 10);
    ASSERT_EQ(r.Height, 10);
    EXPECT_TRUE(r.Alpha.empty());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
            EXPECT_EQ(RgbAt(r, x, y), inside ? (Rgb{uint8_t(10 * (x - 2)), uint8_t(10 * (y - 3)), 7}) : Rgb{})
                << x << "," << y;
        }
}

TEST(PNGMorfScriptTest, AutosizeTakesTheSourceRectangle)
{
    TScripts s;
    s.Add("p.png", Numbered(20, 12));
    // Both ends of srcrect are included: 14 - 5 + 1 = 10 wide and 9 - 5 + 1 = 5 high. With
    // autosize, left and top do not shift the drawing. The odd case of "TRUE" and "P.PNG" and the
    // CR LF line ends are accepted too.
    const TPngImage r = s.Run("A", "<AutoImage name=\"A\" autosize=\"TRUE\">\r\n"
                                   "<AddImage name=\"P.PNG\" left=\"7\" top=\"7\" srcrect=\"5 5 14 9\"/>\r\n");
    ASSERT_EQ(r.Width, 10);
    ASSERT_EQ(r.Height, 5);
    // Source (5, 5), the corner of the rectangle; the opposite corner below is source (14, 9).
    EXPECT_EQ(RgbAt(r, 0, 0), (Rgb{50, 50, 7}));
    EXPECT_EQ(RgbAt(r, 9, 4), (Rgb{140, 90, 7}));
}

TEST(PNGMorfScriptTest, BlendingTintAndAlpha)
{
    TScripts s;
    s.Add("base.png", Solid(2, 1, {200, 100, 50}, 100));
    s.Add("half.png", Solid(2, 1, {0, 40, 250}, 128));
    s.Add("opaque.png", Numbered(3, 2));
    // A half-transparent picture over another: e = (128 x 255) shr 8 = 127.
    const TPngImage blend = s.Run("B", Auto(2, 1, "B") + "<AddImage name=\"base.png\" left=\"0\" top=\"0\"/>\n"
                                                         "<AddImage name=\"half.png\" left=\"0\" top=\"0\"/>\n");
    // The first picture's colour lies on the canvas at full strength; its alpha of 100 affects
    // only the alpha channel. Red is therefore (128 x 200) shr 8 = 100, green 69 and blue 149.
    EXPECT_EQ(RgbAt(blend, 0, 0), (Rgb{uint8_t((128 * 200) >> 8), uint8_t((128 * 100 + 127 * 40) >> 8),
                                       uint8_t((128 * 50 + 127 * 250) >> 8)}));
    // The first picture's alpha 100 on the transparent canvas, then 128 over it.
    const int first = 255 - (((255 - 100) * 255) >> 8);
    EXPECT_EQ(AlphaAt(blend, 1, 0), 255 - (((255 - 128) * (255 - first)) >> 8));

    // A tint of 1 towards red makes an opaque picture red.
    const TPngImage red = s.Run("T", Auto(3, 2, "T") + "<AddImage name=\"opaque.png\" left=\"0\" top=\"0\" "
                                                       "colorvalue=\"1\" color=\"255 0 0\"/>");
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const Rgb c = RgbAt(red, x, y);
            // The fixed-point blend may lose one step at full strength.
            EXPECT_GE(c[0], 254);
            EXPECT_EQ(c[1], 0);
            EXPECT_EQ(c[2], 0);
        }
    // "alfa" fades the picture and its alpha.
    const TPngImage faded = s.Run("F", Auto(2, 1, "F") + "<AddImage name=\"base.png\" left=\"0\" top=\"0\"/>\n"
                                                         "<AddImage name=\"half.png\" left=\"0\" top=\"0\" "
                                                         "alfa=\"64\"/>");
    // The weight falls from 127 to 32, so blue is (223 x 50 + 32 x 250) shr 8 = 74. The same
    // factor of 32 in the alpha formula gives 255 - 134 = 121.
    const int e = (128 * 64) >> 8;
    EXPECT_EQ(RgbAt(faded, 0, 0)[2], uint8_t(((255 - e) * 50 + e * 250) >> 8));
    EXPECT_EQ(AlphaAt(faded, 0, 0), 255 - (((255 - ((64 * 128) >> 8)) * (255 - first)) >> 8));
}

TEST(PNGMorfScriptTest, FlipsCarrySwappedNames)
{
    TScripts s;
    s.Add("p.png", MakePicture(3, 2, [](int x, int y) { return Rgb{uint8_t(x), uint8_t(y), 0}; },
                               [](int x, int y) { return uint8_t(100 + 10 * x + y); }));
    const std::string draw = "<AutoImage name=\"q\" autosize=\"true\">\n<AddImage name=\"p.png\" left=\"0\" top=\"0\"/>\n";
    // The horizontal flip swaps rows: the pixel now at (2, 0) came from (2, 1).
    const TPngImage h = s.Run("q", draw + "<FlipImageHorizontal/>");
    EXPECT_EQ(RgbAt(h, 2, 0), (Rgb{2, 1, 0})); // upside down
    // The direct operation swaps rows too, so the alpha at (0, 0) moves to (0, 1) together with
    // its colour.
    const TPngImage plain = TPNGMorf::FlipHorizontal(h);
    EXPECT_EQ(AlphaAt(h, 0, 0), AlphaAt(plain, 0, 1));
    // A new archive is needed, since "q" is already stored in the first one and adding a name
    // twice is an error.
    TScripts t;
    t.Add("p.png", MakePicture(3, 2, [](int x, int y) { return Rgb{uint8_t(x), uint8_t(y), 0}; }));
    const TPngImage v = t.Run("q", draw + "<FlipImageVertical/>");
    // The vertical flip swaps columns: (0, 1) now holds what was at (2, 1).
    EXPECT_EQ(RgbAt(v, 0, 1), (Rgb{2, 1, 0})); // mirrored
    EXPECT_TRUE(v.Alpha.empty());
}

TEST(PNGMorfScriptTest, HueChangeTakesBlueAsRed)
{
    TScripts s;
    // One colour for each strongest channel, and a grey, which has no hue of its own.
    const TPngImage p = MakePicture(4, 1, [](int x, int) {
        return std::array<Rgb, 4>{Rgb{200, 30, 10}, Rgb{10, 200, 30}, Rgb{30, 10, 200}, Rgb{90, 90, 90}}[x];
    });
    s.Add("p.png", p);
    const TPngImage r = s.Run("R", Auto(4, 1) + "<AddImage name=\"p.png\" left=\"0\" top=\"0\"/>\n"
                                               "<ImageHueChange hue=\"40\" lightness=\"10\" saturation=\"-20\"/>");
    for (int x = 0; x < 4; ++x) {
        Rgb c = RgbAt(p, x, 0);
        // The colour is changed in place with blue passed where red is expected, so the result
        // equals the script's only if the script swaps the channels too.
        HueChangeColor(c[2], c[1], c[0], 40, 10, -20);
        EXPECT_EQ(RgbAt(r, x, 0), c) << x;
    }
}

TEST(PNGMorfScriptTest, RotationsTurnAboutTheCentre)
{
    // A 5 x 5 picture with one marked pixel right of the centre.
    const TPngImage p = MakePicture(5, 5, [](int x, int y) { return x == 4 && y == 2 ? Rgb{255, 0, 0} : Rgb{0, 0, 90}; },
                                    [](int, int) { return uint8_t(255); });
    TScripts s;
    s.Add("p.png", p);
    const std::string draw = Auto(5, 5) + "<AddImage name=\"p.png\" left=\"0\" top=\"0\"/>\n";
    // A turn by 0 must give back every colour byte unchanged, with no loss from interpolation.
    const TPngImage same = s.Run("R", draw + "<RotateImage angle=\"0\"/>");
    EXPECT_EQ(same.Rgb, p.Rgb);
    // A quarter turn counter-clockwise on the screen takes the right to the top.
    const TPngImage turned = TPNGMorf::RotateImage(p, 2, 2, std::numbers::pi_v<long double> / 2);
    // The mark was two pixels right of the centre (2, 2) and is now two above it. One step of
    // rounding loss is allowed.
    EXPECT_GE(RgbAt(turned, 2, 0)[0], 254);
    EXPECT_EQ(RgbAt(turned, 4, 2)[0], 0);
    TScripts t;
    t.Add("p.png", p);
    // The attribute takes degrees, whereas the direct call above takes radians; both turn the same
    // way.
    const TPngImage drawn = t.Run("R", Auto(5, 5) + "<AddImage name=\"p.png\" left=\"0\" top=\"0\" Rotate=\"90\"/>");
    EXPECT_GE(RgbAt(drawn, 2, 0)[0], 254);
    // What came from outside the picture is transparent.
    const TPngImage eighth = TPNGMorf::RotateImage(p, 2, 2, std::numbers::pi_v<long double> / 4);
    EXPECT_EQ(AlphaAt(eighth, 0, 0), 0);
    EXPECT_EQ(AlphaAt(eighth, 2, 2), 255);
}

TEST(PNGMorfScriptTest, ScalingUpLeavesTheLastRowAndColumnBlack)
{
    const TPngImage p = MakePicture(2, 2, [](int x, int y) { return Rgb{uint8_t(100 + 100 * x), uint8_t(100 * y), 50}; },
                                    [](int, int) { return uint8_t(200); });
    const TPngImage r = TPNGMorf::ScaleImage(p, 4, 4);
    ASSERT_EQ(r.Width, 4);
    EXPECT_EQ(RgbAt(r, 0, 0), (Rgb{100, 0, 50}));
    // Column 1 reads source position 1 x 2 / 4 = 0.5, the mean of 100 and 200; column 2 reads
    // position 1 exactly.
    EXPECT_EQ(RgbAt(r, 1, 0), (Rgb{150, 0, 50})); // halfway
    EXPECT_EQ(RgbAt(r, 2, 2), (Rgb{200, 100, 50}));
    for (int i = 0; i < 4; ++i) {
        // Column 3 would read position 1.5, between source column 1 and a column 2 that does not
        // exist, so it is left black and transparent. The last row is treated alike.
        EXPECT_EQ(RgbAt(r, 3, i), Rgb{});
        EXPECT_EQ(AlphaAt(r, 3, i), 0);
        EXPECT_EQ(AlphaAt(r, i, 3), 0);
    }
    EXPECT_EQ(AlphaAt(r, 1, 1), 200);

    // Through a script, a given size becomes the script's size.
    TScripts s;
    s.Add("p.png", p);
    // The missing height keeps the script's 2. The rotation that follows works at 6 x 2, which
    // shows that later steps use the new size.
    const TPngImage scaled = s.Run("R", Auto(2, 2) + "<AddImage name=\"p.png\" left=\"0\" top=\"0\"/>\n"
                                                    "<ScaleImage width=\"6\"/>\n<RotateImage angle=\"0\"/>");
    EXPECT_EQ(scaled.Width, 6);
    EXPECT_EQ(scaled.Height, 2);
}

TEST(PNGMorfScriptTest, ShrinkingAveragesWithItsWeights)
{
    // Value 10 x + 40 y: rows and columns 0 and 1 go to 0, 2 to 1, 3 rounds
    // to 2 and falls off.
    const TPngImage p = MakePicture(4, 4, [](int x, int y) { return Rgb{uint8_t(10 * x + 40 * y), 0, 0}; });
    const TPngImage r = TPNGMorf::ScaleImage(p, 2, 2);
    ASSERT_EQ(r.Width, 2);
    // Row 0: (100 x 0 + 50 x 10) / 150 = 3; row 1: (100 x 40 + 50 x 50) / 150
    // = 43; the rows weigh 1 and 50.
    EXPECT_EQ(RgbAt(r, 0, 0)[0], 42);
    // Column 1 takes source column 2 alone, with 20 and 60 in the first two rows: (1 x 20 + 50 x
    // 60) / 51 = 59. The value before it is (1 x 3 + 50 x 43) / 51 = 42.
    EXPECT_EQ(RgbAt(r, 1, 0)[0], 59);
    EXPECT_EQ(RgbAt(r, 0, 1)[0], 83); // the last row takes its first source row only
    // Only source (2, 2) lands here, so its value 20 + 80 is kept unaveraged.
    EXPECT_EQ(RgbAt(r, 1, 1)[0], 100);
    EXPECT_TRUE(r.Alpha.empty());

    // Narrower but taller: the rows no source row reaches stay black.
    const TPngImage mixed = TPNGMorf::ScaleImage(MakePicture(4, 2, [](int, int) { return Rgb{90, 90, 90}; }), 2, 5);
    ASSERT_EQ(mixed.Height, 5);
    EXPECT_EQ(RgbAt(mixed, 0, 0), (Rgb{90, 90, 90}));
    EXPECT_EQ(RgbAt(mixed, 0, 1), Rgb{});
    // Wider but shorter: the columns no source column reaches stay black.
    const TPngImage wide = TPNGMorf::ScaleImage(
        MakePicture(2, 4, [](int, int) { return Rgb{90, 90, 90}; }, [](int, int) { return uint8_t(70); }), 5, 2);
    EXPECT_EQ(RgbAt(wide, 0, 0), (Rgb{90, 90, 90}));
    EXPECT_EQ(AlphaAt(wide, 0, 0), 70);
    EXPECT_EQ(RgbAt(wide, 1, 0), Rgb{});
    // An unreached pixel is transparent as well as black when the source has alpha.
    EXPECT_EQ(AlphaAt(wide, 1, 0), 0);
}

TEST(PNGMorfScriptTest, CropUsesTheLastSourceRectangle)
{
    TScripts s;
    s.Add("p.png", Numbered(12, 12));
    // CropImage gives only a size; its corner comes from the srcrect of the AddImage before it,
    // although that rectangle refers to the source and not to the canvas.
    const TPngImage r = s.Run("C", "<AutoImage name=\"C\" width=\"12\" height=\"12\">\n"
                                   "<AddImage name=\"p.png\" left=\"0\" top=\"0\" srcrect=\"3 4 11 11\"/>\n"
                                   "<CropImage width=\"2\" height=\"3\"/>");
    ASSERT_EQ(r.Width, 2);
    ASSERT_EQ(r.Height, 3);
    // The drawing put source (3, 4) at (0, 0); the crop starts at (3, 4) of
    // the canvas, which holds source (6, 8).
    EXPECT_EQ(RgbAt(r, 0, 0), (Rgb{60, 80, 7}));
    // Cropping adds an alpha channel, opaque for the 2 x 3 pixels, even though the source had
    // none.
    EXPECT_EQ(r.Alpha, std::vector<uint8_t>(6, 255));
}

TEST(PNGMorfScriptTest, ScriptsShareTheirCanvasAndUseEarlierResults)
{
    TScripts s;
    s.Add("p.png", Numbered(3, 3));
    TFileFolder& f = s.folder;
    // The last AutoImage names the picture and leaves a 2 x 2 canvas behind,
    // but the stored picture is the drawing before it.
    f.AddFile("a.aim", 1, TMemoryStream(std::string_view(
                              "<AutoImage name=\"Never\" width=\"3\" height=\"3\">\r\n"
                              "<AddImage name=\"p.png\" left=\"0\" top=\"0\"/>\r\n"
                              "<AutoImage name=\"One\" width=\"2\" height=\"2\">\r\n")));
    // No canvas and no name of its own: it goes on from that canvas.
    f.AddFile("b.aim", 1, TMemoryStream(std::string_view("<FlipImageVertical/>\n")));
    // This finds the picture that a.aim stored, so the scripts must run in the order in which they
    // were added.
    f.AddFile("c.aim", 1, TMemoryStream(std::string_view("<AutoImage name=\"Three\" autosize=\"true\">\n"
                                                         "<AddImage name=\"one.png\" left=\"0\" top=\"0\"/>\n")));
    f.AddFile("e.Aim", 1, TMemoryStream(std::string_view("not run: the extension is case-sensitive")));
    std::vector<std::string> progress;
    // The number is cut, not rounded: 66.67 arrives as 66. Only the three scripts with the
    // lower-case extension count towards the total.
    s.morf.OnProgress = [&](const std::string& text, int32_t percent) {
        progress.push_back(text + "|" + std::to_string(percent));
    };
    s.morf.RunScripts(f);
    EXPECT_THAT(progress, ::testing::ElementsAre("Done: 33.33% ( a.aim)|33", "Done: 66.67% ( b.aim)|66",
                                                 "Done: 100% ( c.aim)|100"));
    EXPECT_EQ(s.Result("One").Rgb, Numbered(3, 3).Rgb);
    // Without an AutoImage of its own the script has an empty name, so its picture is stored under
    // the bare extension.
    const TPngImage b = ReadPng(*f.EntryStream(".pNg"));
    EXPECT_EQ(b.Width, 2);
    // 2 x 2 pixels of three bytes, all black: the blank canvas that a.aim left, flipped.
    EXPECT_EQ(b.Rgb, std::vector<uint8_t>(12, 0));
    EXPECT_EQ(s.Result("Three").Rgb, Numbered(3, 3).Rgb);
    EXPECT_EQ(f.IndexOf("Never.pNg"), -1);
}

TEST(PNGMorfScriptTest, DrawingOutsideTheCanvasIsClipped)
{
    TScripts s;
    s.Add("p.png", MakePicture(4, 4, [](int x, int y) { return Rgb{uint8_t(10 * x), uint8_t(10 * y), 7}; },
                               [](int, int) { return uint8_t(255); }));
    const TPngImage r = s.Run("R", Auto(3, 3) + "<AddImage name=\"p.png\" left=\"-2\" top=\"1\"/>\n"
                                               "<AddImage name=\"p.png\" left=\"100\" top=\"-100\"/>\n"
                                               "<AddImage name=\"p.png\" left=\"0\" top=\"0\" srcrect=\"3 3 9 9\"/>");
    // With left -2 and top 1, canvas (x, y) shows source (x + 2, y - 1): here (2, 0), and (3, 1)
    // in the next check.
    EXPECT_EQ(RgbAt(r, 0, 1), (Rgb{20, 0, 7}));
    EXPECT_EQ(RgbAt(r, 1, 2), (Rgb{30, 10, 7}));
    EXPECT_EQ(RgbAt(r, 0, 0), (Rgb{30, 30, 7})); // the one pixel of that source rectangle inside the picture
    EXPECT_EQ(RgbAt(r, 2, 0), Rgb{});
    // No drawing reached this pixel, so it keeps the transparency of the new canvas.
    EXPECT_EQ(AlphaAt(r, 2, 0), 0);
    EXPECT_EQ(AlphaAt(r, 0, 1), 255);

    // A crop beyond the picture is black and opaque there.
    const TPngImage crop = TPNGMorf::CropImage(Numbered(3, 3), TRect{1, 1, 5, 4});
    ASSERT_EQ(crop.Width, 4);
    EXPECT_EQ(RgbAt(crop, 0, 0), (Rgb{10, 10, 7}));
    EXPECT_EQ(RgbAt(crop, 3, 2), Rgb{});
    EXPECT_EQ(AlphaAt(crop, 3, 2), 255);
}

TEST(PNGMorfScriptTest, AlphaAfterAnOpaqueFirstPictureStartsOpaque)
{
    TScripts s;
    s.Add("opaque.png", Solid(2, 1, {10, 20, 30}));
    s.Add("clear.png", Solid(1, 1, {0, 0, 0}, 0));
    // The canvas has no alpha until the second picture brings one. It must then start at 255:
    // starting at 0 would turn the opaque first picture transparent.
    const TPngImage r = s.Run("R", Auto(2, 1) + "<AddImage name=\"opaque.png\" left=\"0\" top=\"0\"/>\n"
                                               "<AddImage name=\"clear.png\" left=\"1\" top=\"0\"/>");
    EXPECT_EQ(r.Alpha, (std::vector<uint8_t>{255, 255}));
}

TEST(PNGMorfScriptTest, BadScriptsAreErrors)
{
    // Each pair is a script and a part of the error it must raise. A missing or short number is
    // read as empty text and refused, not taken as 0.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Auto(3, 3) + "<AddImage name=\"none.png\" left=\"0\" top=\"0\"/>",
         "File none.png does not exist in File Folder!"},
        {Auto(3, 3) + "<AddImage name=\"p.png\" left=\"zero\" top=\"0\"/>", "'zero' is not a valid integer value"},
        {Auto(3, 3) + "<AddImage name=\"p.png\" top=\"0\"/>", "'' is not a valid integer value"},
        {Auto(3, 3) + "<AddImage name=\"p.png\" left=\"0\" top=\"0\" srcrect=\"0 0 1\"/>",
         "'' is not a valid integer value"},
        {Auto(3, 3) + "<AddImage name=\"p.png\" left=\"0\" top=\"0\" alfa=\"\"/>", "'' is not a valid integer value"},
        {"<AutoImage name=\"R\" width=\"3\">", "'' is not a valid integer value"},
        {Auto(3, 3) + "<AddImage name=\"p.png\" left=\"0\" top=\"0\" color=\"300 0 0\"/>", "Value out of range"},
        {Auto(0, 3), "Wrong picture size 0 x 3"},
        {Auto(-4, 3), "Wrong picture size -4 x 3"},
        {Auto(100000, 3), "Wrong picture size 100000 x 3"},
        {Auto(3, 3) + "<AddImage name=\"p.png\" left=\"0\" top=\"0\"/>\n<ScaleImage width=\"0\"/>",
         "Wrong picture size 0 x 3"},
        {Auto(3, 3) + "<AddImage name=\"p.png\" left=\"0\" top=\"0\"/>\n<CropImage width=\"-1\" height=\"2\"/>",
         "Wrong picture size -1 x 2"},
        {"<AutoImage name=\"R\" autosize=\"true\">\n<AddImage name=\"p.png\" left=\"0\" top=\"0\" srcrect=\"5 5 2 9\"/>",
         "Wrong source rectangle"},
        {Auto(3, 3), "makes no picture"},
        {"", "makes no picture"},
        {"<FlipImageVertical/>", "[TPNGMorf.RunScript]"}, // no canvas yet
        {Auto(3, 3) + "<AddImage name=\"text.dat\" left=\"0\" top=\"0\"/>", "text.dat"},
        {Auto(3, 3, "p") + "<AddImage name=\"p.png\" left=\"0\" top=\"0\"/>", "Cannot add file (dublicate)"},
    };
    for (const auto& c : cases) {
        const auto& [script, text] = c;
        // Every case gets its own archive and canvas; a canvas left by an earlier case would let
        // the lone flip succeed.
        TScripts s;
        s.Add("p.png", Numbered(3, 3));
        s.folder.AddFile("text.dat", 0, TMemoryStream(std::string_view("not a picture")));
        // Only a part of the message is compared, so text around it may differ.
        EXPECT_THAT(ErrorOf([&] { s.Run("R", c.first); }), HasSubstr(text)) << script;
    }
}

TEST(PNGMorfScriptTest, StreamOperationsReadAndWritePictures)
{
    TMemoryStream src = PngStream(Numbered(3, 2)), dest;
    TPNGMorf::FlipVertical(src, dest);
    EXPECT_EQ(ReadPng(dest).Rgb, TPNGMorf::FlipVertical(Numbered(3, 2)).Rgb);
    TMemoryStream canvas = PngStream(Solid(3, 2, {0, 0, 0}));
    // The flip has already read this source stream, yet it is read in full again. The rectangle
    // includes its ends, so 0 to 2 and 0 to 1 cover the whole 3 x 2 picture.
    TPNGMorf::AddImage(src, canvas, 0, 0, 255, TRect{0, 0, 2, 1}, 0xFFFFFF, 0, true);
    EXPECT_EQ(ReadPng(canvas).Rgb, Numbered(3, 2).Rgb);
    TMemoryStream bad(std::string_view("no picture"));
    // The error names the operation that failed to read the stream.
    EXPECT_THAT(ErrorOf([&] { TPNGMorf::ScaleImage(bad, dest, 2, 2); }), HasSubstr("[TPNGMorf.ScaleImage]"));
    uint8_t b0 = 0, b1 = 0, b2 = 0;
    // The three bytes come back as blue, green, red: pixel (2, 1) is red 20, green 10, blue 7.
    TPNGMorf::GetPixel(Numbered(3, 2), 2, 1, b0, b1, b2);
    EXPECT_EQ((Rgb{b0, b1, b2}), (Rgb{7, 10, 20}));
}
