// The packed sample archive of the program folder, and the rules that pack it.
#include "tools/GamePack.h"
#include "tools/InstallData.h"
#include "tools/LevelData.h"
#include "tools/ShaderData.h"

#include "foundation/CUnit.h"
#include "foundation/Files.h"
#include "foundation/QorException.h"
#include "graphics/PNGMorf.h"
#include "tests/graphics/InstallFixtures.h"
#include "tests/tools/SampleArchive.h"

#include <gmock/gmock.h>

#include <cstdlib>

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

// The sources of the archive lie in two places, the data folder kept with the code and the folder
// generated by the build. The tests collect both to know what the archive has to hold.
const std::string DataFolder = std::string(QOR_TEST_DATA) + "/../data";
const std::string GeneratedFolder = std::string(QOR_BINARY_DIR) + "/gamedata";
const std::string& PackedArchive = SamplePackedArchive;

TPngImage Decode(const std::vector<uint8_t>& bytes)
{
    return ReadPng(TMemoryStream(bytes));
}

std::string Text(const TMemoryStream& s) { return std::string(s.View()); }

// The alpha a picture's alpha becomes when a script draws it on a new canvas.
std::vector<uint8_t> DrawnAlpha(std::vector<uint8_t> alpha)
{
    // Drawing raises each alpha from 1 to 254 by one: for 100, 155 * 255 = 39525, shifted by 8
    // gives 154, and 255 - 154 = 101. 255 stays 255. Zero needs its own case, since the formula
    // would make it 1 and a clear pixel would no longer be clear.
    for (uint8_t& a : alpha)
        a = a == 0 ? 0 : static_cast<uint8_t>(255 - (((255 - a) * 255) >> 8));
    return alpha;
}

// The game's install of the program folder's archive, once for all tests.
class TSampleArchiveTest : public TTempFolderTest {
protected:
    // The base SetUp comes first because the install uses its folder. A failed assertion here
    // keeps the test body from running with null archives.
    void SetUp() override
    {
        TTempFolderTest::SetUp();
        ASSERT_TRUE(FileExists(PackedArchive)) << "build the game_data target first";
        copy = std::make_unique<TFileFolder>(InstallSampleArchive(folder));
        packed = std::make_unique<TFileFolder>(TFileFolder::Create(PackedArchive));
        files = CollectGameFiles({DataFolder, GeneratedFolder});
    }

    // Throws for a missing entry, so the test ends with the entry's name instead of following a
    // null pointer.
    TMemoryStream& Entry(TFileFolder& f, const std::string& name)
    {
        TMemoryStream* s = f.EntryStream(name);
        if (!s)
            throw std::runtime_error("no entry " + name);
        return *s;
    }

    // copy is the archive after the install, packed the one in the program folder as the build
    // made it. Comparing the two with files shows what packing and installing did to each source.
    std::unique_ptr<TFileFolder> copy, packed;
    std::vector<TGameFile> files;
};

} // namespace

TEST_F(TSampleArchiveTest, EveryFileInstallsAsItsSource)
{
    // The full list is needed before the loop, because the form of a picture's name depends on
    // whether a JPEG of the same name is among the files.
    std::vector<std::string> names;
    for (const TGameFile& f : files)
        names.push_back(f.Name);
    int pictures = 0, pairs = 0, exact = 0;
    for (const TGameFile& f : files) {
        SCOPED_TRACE(f.Name);
        if (f.Name.find('\\') != std::string::npos)
            continue; // a file of the program folder, not of the archive
        const std::string full = FullPictureName(f.Name, names);
        // Searched by the source's name though the entry may be spelled otherwise: Belt.png has to
        // find Belt.PNG, so the lookup must ignore case.
        const int at = copy->IndexOf(f.Name);
        ASSERT_GE(at, 0);
        EXPECT_EQ(copy->Dir(at).Name, full);
        TMemoryStream& installed = Entry(*copy, full);
        // From here the letter case of the extension decides: PNG had its colour packed as a JPEG,
        // PnG takes its colour from a JPEG among the sources, and the rest must come through
        // unchanged.
        const std::string ext = full.substr(full.find('.') + 1);
        if (ext == "PNG" || ext == "PnG") {
            const std::string base = full.substr(0, full.find('.'));
            const TPngImage source = Decode(f.Bytes);
            const TPngImage picture = ReadPng(installed);
            ASSERT_EQ(picture.Width, source.Width);
            ASSERT_EQ(picture.Height, source.Height);
            // A source without alpha counts as opaque: one 255 for each pixel, and Rgb holds three
            // bytes a pixel.
            EXPECT_EQ(picture.Alpha, source.Alpha.empty() ? std::vector<uint8_t>(source.Rgb.size() / 3, 255)
                                                          : source.Alpha);
            if (ext == "PNG") {
                // The colour is the JPEG's, close to the source where it shows
                // (small grainy pictures with lone coloured specks lose most).
                EXPECT_EQ(picture.Rgb, ReadJpeg(Entry(*packed, base + "._JPG")).Rgb);
                // Sums the differences over fully opaque pixels, counting each colour channel. Ten
                // such pixels, each 4 off in all channels, give 120 / 30 = 4.
                double error = 0;
                size_t counted = 0;
                for (size_t i = 0; i < picture.Alpha.size(); ++i)
                    if (picture.Alpha[i] == 255)
                        for (int c = 0; c < 3; ++c, ++counted)
                            error += std::abs(picture.Rgb[i * 3 + c] - source.Rgb[i * 3 + c]);
                // The small combination stamps (16 pixels a cell) are nearly all edges, where
                // the JPEG's halved colour resolution shows most.
                const double limit = std::min(source.Width, source.Height) < 40 ? 16.0 : 8.0;
                // The lower bound of 1 avoids dividing by zero for a picture without an opaque
                // pixel.
                EXPECT_LT(error / std::max<size_t>(counted, 1), limit);
                ++pictures;
            } else {
                // The colour must equal the decoded source JPEG exactly, with no tolerance, so it
                // may not be compressed a second time on the way.
                const auto jpeg = std::find_if(files.begin(), files.end(),
                                               [&](const TGameFile& g) { return g.Name == base + ".jpg"; });
                ASSERT_NE(jpeg, files.end());
                EXPECT_EQ(picture.Rgb, ReadJpeg(TMemoryStream(jpeg->Bytes)).Rgb);
                ++pairs;
            }
        } else {
            EXPECT_EQ(installed.Bytes(), f.Bytes);
            exact += ext == "png" ? 1 : 0;
        }
    }
    // These counts prove that each branch above was taken. The last one ties the pictures kept as
    // plain .png to the number of shader files, so another picture left unpacked fails here.
    EXPECT_GE(pictures, 4);
    EXPECT_GE(pairs, 1);
    EXPECT_EQ(exact, static_cast<int>(SampleShaderFiles().size()));
}

TEST_F(TSampleArchiveTest, PackedArchiveHoldsOnlyPackedPicturesAndScripts)
{
    int scripts = 0;
    for (int i = 0; i < packed->Count(); ++i) {
        const std::string name = packed->Dir(i).Name;
        const std::string ext = name.substr(name.find('.') + 1);
        // These four forms belong to the installed copy. In the packed archive a picture is stored
        // as _JPG and _PNG and a script as _aim.
        EXPECT_NE(ext, "PNG") << name;
        EXPECT_NE(ext, "PnG") << name;
        EXPECT_NE(ext, "aim") << name;
        EXPECT_NE(ext, "pNg") << name;
        scripts += ext == "_aim" ? 1 : 0;
        if (ext == "_aim" || ext == "xml") {
            // Text files keep their CR LF line ends; the one level kept
            // enciphered is no text.
            const std::string text = Text(Entry(*packed, name));
            if (name == SampleLevelFileName(EncipheredSampleLevel)) {
                EXPECT_FALSE(IsPlainText(text));
                continue;
            }
            // Looks at the byte before each LF; p > 0 keeps an LF at the very start from reading
            // in front of the text.
            for (size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 1))
                ASSERT_TRUE(p > 0 && text[p - 1] == '\r') << name;
        }
    }
    EXPECT_GE(scripts, 3);
}

TEST_F(TSampleArchiveTest, ScriptsBuildTheirPicturesFromOthersResults)
{
    for (const char* name : {"BigButton.png", "BigButtonOn.png", "BigButtonDown.png", "GreyBigButton.png",
                             "SmallButtonOn.png", "SmallButtonDown.png", "TinyButtonOn.png", "TinyButtonDown.png",
                             "UpArrow.png"}) {
        const int at = copy->IndexOf(name);
        ASSERT_GE(at, 0) << name;
        // The extension .pNg marks a picture made by a script during the install, which tells it
        // from the packed .PNG and .PnG ones.
        EXPECT_EQ(copy->Dir(at).Name.substr(copy->Dir(at).Name.find('.')), ".pNg");
        EXPECT_EQ(copy->Dir(at).Kind, 2);
    }
    const TPngImage button = ReadPng(Entry(*copy, "BigButton.png"));
    const TPngImage grey = ReadPng(Entry(*copy, "GreyBigButton.png"));
    const TPngImage on = ReadPng(Entry(*copy, "BigButtonOn.png"));
    // The grey button is the big button drawn once on a new canvas, so its alpha goes through
    // DrawnAlpha once.
    EXPECT_EQ(grey.Alpha, DrawnAlpha(button.Alpha));
    int lighter = 0;
    // Grey means here that red and blue lie within 16 of each other. The lit button must have more
    // green than the plain one in over half of the pixels. All three pictures are indexed by the
    // grey one's pixel count, so they need the same size.
    for (size_t i = 0; i < grey.Alpha.size(); ++i) {
        ASSERT_LE(std::abs(grey.Rgb[i * 3] - grey.Rgb[i * 3 + 2]), 16) << i;
        lighter += on.Rgb[i * 3 + 1] > button.Rgb[i * 3 + 1] ? 1 : 0;
    }
    EXPECT_GT(lighter, static_cast<int>(grey.Alpha.size()) / 2);

    // The pressed small button keeps the button's shape.
    EXPECT_EQ(ReadPng(Entry(*copy, "SmallButtonDown.png")).Alpha,
              DrawnAlpha(ReadPng(Entry(*copy, "SmallButton.png")).Alpha));

    // The up arrow is the left one turned: its tip is at the top.
    const TPngImage up = ReadPng(Entry(*copy, "UpArrow.png"));
    // The points are each other's coordinates swapped: the one near the top must be opaque, the
    // one near the left edge clear.
    EXPECT_EQ(AlphaAt(up, 16, 5), 255);
    EXPECT_EQ(AlphaAt(up, 5, 16), 0);
}

TEST(GamePackTest, FileNamesTakeTheirFullPictureForms)
{
    // Pair.png and pair.JPG show that a pair is found whatever the case. Loud.PNG and odd.pNg are
    // not in this list and still get a full form; x.y.png, with its second dot, keeps its name.
    const std::vector<std::string> names = {"Belt.png", "Pair.png", "pair.JPG", "Shader.png", "Board.dat"};
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Belt.png", "Belt.PNG"},       {"Loud.PNG", "Loud.PNG"},     {"odd.pNg", "odd.PNG"},
        {"Pair.png", "Pair.PnG"},       {"pair.JPG", "pair.JPG"},     {"Shader.png", "Shader.png"},
        {"Make.AIM", "Make.aim"},       {"x.y.png", "x.y.png"},       {"Sound.ogg", "Sound.ogg"},
        {"noextension", "noextension"}, {"Board.dat", "Board.dat"},
    };
    for (const auto& [name, full] : cases)
        EXPECT_EQ(FullPictureName(name, names), full) << name;
    // The packed extensions are reserved in any case, since a source named so would collide with
    // the packer's own entries. The last name is refused too; it has 34 characters.
    for (const std::string bad : {"a._JPG", "a._png", "a._Aim", "abcdefghijklmnopqrstuvwxyz0123.png"})
        EXPECT_THAT(ErrorOf([&] { FullPictureName(bad, names); }), ::testing::StartsWith("Cannot pack \"" + bad))
            << bad;
}

class TGamePackFolderTest : public TTempFolderTest {};

TEST_F(TGamePackFolderTest, PacksFoldersIntoTheProgramFolder)
{
    fs::create_directories(Path("one/lng"));
    fs::create_directories(Path("two"));
    // Alpha runs 0, 60, 120, 180, 240 from left to right, so the script's result must have 0, 61,
    // 121, 181, 241. Both products stay below 256 for a width of 5.
    const TPngImage picture = MakePicture(
        5, 4, [](int x, int y) { return std::array<uint8_t, 3>{static_cast<uint8_t>(x * 50), 100, 150}; },
        [](int x, int) { return static_cast<uint8_t>(x * 60); });
    WriteFileAtomic(Path("one/Belt.png"), PngBytes(picture).data(), PngBytes(picture).size());
    WriteFileAtomic(Path("one/lng/en.li"), "<QorInterface/>\r\n");
    fs::create_directories(Path("one/program"));
    WriteFileAtomic(Path("one/program/Site.url"), "[InternetShortcut]\r\n");
    WriteFileAtomic(Path("two/Make.aim"), "<AutoImage name=\"Made\" autosize=\"true\">\r\n"
                                          "<AddImage name=\"Belt.png\" left=\"0\" top=\"0\"/>\r\n");
    fs::create_directories(Path("game/temp"));
    // Stands for the install of an earlier archive. Packing has to remove it, or the game could go
    // on with the old contents.
    WriteFileAtomic(Path("game/temp/game.zxc"), "an old working copy");

    // Four source files give three entries: Belt is split into colour and alpha, and the script is
    // the third. The other two go beside the archive, en.li keeping its folder and Site.url losing
    // "program".
    EXPECT_EQ(PackGameFiles(CollectGameFiles({Path("one"), Path("two")}), Path("game")), 3u);
    EXPECT_THAT(Names(TFileFolder::Create(Path("game/game.zxc"))), ElementsAre("Belt._JPG", "Belt._PNG", "Make._aim"));
    EXPECT_EQ(ReadWholeFile(Path("game/lng/en.li")), Bytes("<QorInterface/>\r\n"));
    EXPECT_EQ(ReadWholeFile(Path("game/Site.url")), Bytes("[InternetShortcut]\r\n"));
    EXPECT_FALSE(FileExists(Path("game/temp/game.zxc")));

    // Runs the install on the new archive; the copy can be opened only after Execute has written
    // it.
    TPNGMorf morf(90);
    morf.Jobs.push_back("Source=\"" + Path("game/game.zxc") + "\" Dest=\"" + Path("game/temp/game.zxc") + "\"");
    morf.Execute();
    TFileFolder copy = TFileFolder::Create(Path("game/temp/game.zxc"));
    // The two parts of Belt are one picture again, the script stays, and its result Made follows
    // it. The install adds the last entry itself.
    EXPECT_THAT(Names(copy), ElementsAre("Belt.PNG", "Make.aim", "Made.pNg", InstalledFromEntry));
    EXPECT_EQ(ReadPng(*copy.EntryStream("Made.png")).Alpha, DrawnAlpha(picture.Alpha));

    // One name in two folders is refused, whatever its case.
    WriteFileAtomic(Path("two/belt.PNG"), "x");
    // This clash is made last, because the extra file would have stopped the packing above.
    EXPECT_THAT(ErrorOf([&] { CollectGameFiles({Path("one"), Path("two")}); }),
                ::testing::StartsWith("Cannot pack \"belt.PNG\""));
}
