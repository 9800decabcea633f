// Every file the game can ask for is in the program folder's packed archive (or
// beside it in the program folder): the list is built from the code and the
// data themselves, so that a name added to either without its file fails here.
//
// From the code: every file-name literal ("LinkFishka.ogg") and every name the
// code builds from a pattern ("light" + border + ".png"), the patterns expanded
// over their ranges. A pattern is listed below together with a piece of the
// code that builds it; when that code changes, the pattern must be looked at
// again. From the data: the picture, sound and music names of the levels, the
// helper files and the interface file, the effect files' resources, the start-up
// picture list, the piece types' pictures and their small stamps, and the
// smoulder effects of every piece size.
#include "tools/GamePack.h"

#include "foundation/CUnit.h"
#include "foundation/FileFolder.h"
#include "foundation/Files.h"
#include "tests/graphics/InstallFixtures.h"
#include "tests/tools/SampleArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string SourceRoot = std::string(QOR_TEST_DATA) + "/..";
const std::string& ProgramFolder = SampleProgramFolder;
const std::string& PackedArchive = SamplePackedArchive;

// The rules' ranges: three helpers (Knight, Enchantress, Goblin), skill levels
// 1 to 4, borders 1 to 4 of a square cell.
constexpr int Helpers = 3;
constexpr int SkillLevels = 4;
constexpr int Borders = 4;

// Names in the code that are not files of the sample data, with the reason.
const std::map<std::string, std::string> NotSampleFiles = {
    {"HighScores.dat", "the game writes it"},
    {"GameParams.xml", "optional: read when a player puts it in the program folder"},
    {"AddLogo.xml", "optional: read when a player puts it in the program folder"},
    {"settings.ini", "the game writes it"},
    {"options.cfg", "the game writes it"},
    {"game.zxc", "the archive itself"},
    {"debug.log", "the game writes it"},
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// C++ source without its comments (string literals kept).
std::string WithoutComments(const std::string& code)
{
    std::string out;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '"') {
            const size_t start = i++;
            while (i < code.size() && code[i] != '"')
                i += code[i] == '\\' ? 2 : 1;
            out += code.substr(start, i - start + 1);
        } else if (code.compare(i, 2, "//") == 0) {
            while (i < code.size() && code[i] != '\n')
                ++i;
            out += '\n';
        } else if (code.compare(i, 2, "/*") == 0) {
            const size_t end = code.find("*/", i + 2);
            i = end == std::string::npos ? code.size() : end + 1;
        } else {
            out += code[i];
        }
    }
    return out;
}

// The game's own code: every source file of the program's libraries.
std::string GameCode()
{
    std::string all;
    for (const char* folder : {"foundation", "graphics", "platform", "interface", "effects", "rules", "shell"}) {
        const fs::path dir = fs::path(SourceRoot) / folder;
        if (!fs::is_directory(dir))
            continue;
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().extension() == ".cpp" || e.path().extension() == ".h")
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files)
            all += WithoutComments(ReadText(f.string())) + "\n";
    }
    return all;
}

std::vector<std::string> Matches(const std::string& text, const std::regex& re, int group = 1)
{
    std::vector<std::string> out;
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
        out.push_back((*it)[group]);
    return out;
}

std::string WithoutXmlComments(std::string text)
{
    for (size_t at; (at = text.find("<!--")) != std::string::npos;) {
        const size_t end = text.find("-->", at);
        text.erase(at, end == std::string::npos ? std::string::npos : end + 3 - at);
    }
    return text;
}

std::string Numbered(const std::string& prefix, int n, const std::string& suffix)
{
    return prefix + std::to_string(n) + suffix;
}

// Files the game opens in the program folder itself, never in the archive: a
// copy inside the archive does not stand in for them.
const std::set<std::string> ProgramFolderFiles = {"Demo.dat", "Kestrune.url"};

// The installed working copy of the packed archive, as the game reads it.
class TGameNamesTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        TTempFolderTest::SetUp();
        ASSERT_TRUE(FileExists(PackedArchive)) << "build the game_data target first";
        archive = std::make_unique<TFileFolder>(InstallSampleArchive(folder));
    }

    bool Has(const std::string& name) const
    {
        if (!ProgramFolderFiles.count(name) && archive->IndexOf(name) >= 0)
            return true;
        std::string path = name;
        std::replace(path.begin(), path.end(), '\\', '/');
        return FileExists(ProgramFolder + "/" + path);
    }

    std::string Entry(const std::string& name) const
    {
        TMemoryStream* s = archive->EntryStream(name);
        return s ? std::string(s->View()) : std::string();
    }

    std::vector<std::string> EntriesMatching(const std::regex& re) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < archive->Count(); ++i)
            if (std::regex_match(archive->Dir(i).Name, re))
                names.push_back(archive->Dir(i).Name);
        return names;
    }

    std::unique_ptr<TFileFolder> archive;
};

} // namespace

TEST_F(TGameNamesTest, EveryNameTheCodeAndTheDataAskForIsThere)
{
    const std::string code = GameCode();
    ASSERT_GT(code.size(), 100000u) << "the game's code is not where the test looks";
    std::map<std::string, std::string> wanted; // name -> where it comes from
    const auto want = [&](const std::string& name, const std::string& from) { wanted.emplace(name, from); };

    // Literal file names of the code.
    const std::regex literal("\"([A-Za-z0-9][A-Za-z0-9_]*\\.(png|jpg|xml|ogg|mo3|dat|li|aim|url))\"");
    for (const std::string& name : Matches(code, literal))
        if (!NotSampleFiles.count(name))
            want(name, "a name in the code");
    for (const auto& [name, why] : NotSampleFiles)
        EXPECT_NE(code.find("\"" + name + "\""), std::string::npos)
            << name << " is no longer named by the code: drop it from NotSampleFiles";
    // Effect prototypes the code finds by name are the effect files of that name.
    for (const std::string& name : Matches(code, std::regex("\"(ef[A-Z][A-Za-z0-9]*)\"")))
        if (name != "efSmoulderFishka")
            want(name + ".xml", "an effect prototype of the code");

    // Names the code builds: a piece of the code that builds each, and its
    // expansion.
    struct TPattern {
        std::string Code;
        std::function<void()> Expand;
    };
    const std::string pieceTypes = Entry("ComplexFishkaTypes.xml");
    const std::string cellTypes = Entry("Squares_FishkasTypes.dat");
    ASSERT_FALSE(pieceTypes.empty());
    ASSERT_FALSE(cellTypes.empty());
    struct TPiece {
        std::string Image;
        int Width = 1, Height = 1;
    };
    std::vector<TPiece> pieces;
    for (size_t at = 0; at + 126 <= cellTypes.size(); at += 126) {
        const auto text = [&](size_t offset) {
            return cellTypes.substr(at + offset + 1, static_cast<uint8_t>(cellTypes[at + offset]));
        };
        pieces.push_back({(text(0) + text(66)).substr(0, 37).append(".png").substr(0, 32)});
    }
    const std::regex fishkaType("<FishkaType([^>]*)>");
    for (const std::string& attributes : Matches(WithoutXmlComments(pieceTypes), fishkaType)) {
        std::smatch m;
        TPiece p;
        const auto attribute = [&](const char* name) {
            return std::regex_search(attributes, m, std::regex(std::string(name) + "=\"([^\"]*)\"")) ? m[1].str()
                                                                                                    : std::string();
        };
        p.Image = attribute("Image").empty() ? attribute("Name") : attribute("Image");
        p.Width = std::stoi(attribute("Width"));
        p.Height = std::stoi(attribute("Height"));
        pieces.push_back(p);
    }
    ASSERT_GT(pieces.size(), 16u);
    const int lastLevel = [&] {
        std::smatch m;
        return std::regex_search(code, m, std::regex("LastLevel = (\\d+);")) ? std::stoi(m[1]) : -1;
    }();
    ASSERT_GT(lastLevel, 0) << "the last level's number is not found in the code";

    const std::vector<TPattern> patterns = {
        {"\"Level\" + std::to_string(n) + \".xml\"",
         [&] {
             for (int n = 0; n <= lastLevel; ++n)
                 want(Numbered("Level", n, ".xml"), "the levels 0 .. LastLevel");
         }},
        {"ProjectName + \".li\"", [&] { want("Vellomir2.li", "the interface file"); }},
        {"DrawPicture(background, \"GamePlay1\",", [&] { want("GamePlay1", "the screen between levels"); }},
        {"\"hp_\" + std::to_string(helper) + \".xml\"",
         [&] {
             for (int h = 1; h <= Helpers; ++h)
                 want(Numbered("hp_", h, ".xml"), "the helper files");
         }},
        {"\"_attack\" + std::to_string(Game.SkillLevels[skAttack]) + \"_.png\"",
         [&] {
             for (int h = 1; h <= Helpers; ++h)
                 for (int l = 1; l <= SkillLevels; ++l)
                     want("hp_" + std::to_string(h) + Numbered("_attack", l, "_.png"), "the hammer in the hand");
         }},
        {"{{skAttack, ctHammer, \"_attack\"}, {skMagic, ctMagicWand, \"_magic\"}}",
         [&] {
             for (int h = 1; h <= Helpers; ++h)
                 for (int l = 1; l <= SkillLevels; ++l)
                     for (const char* kind : {"_attack", "_magic"})
                         want("hp_" + std::to_string(h) + Numbered(kind, l, ".png"), "the weapon icons");
         }},
        {"\"efHp_\" + helper + \"_attack\"",
         [&] {
             for (int h = 1; h <= Helpers; ++h)
                 for (int l = 1; l <= SkillLevels; ++l)
                     want("efHp_" + std::to_string(h) + Numbered("_attack", l, ".xml"), "the hammer pointer");
         }},
        {"\"light\" + std::to_string(end.Border) + \".png\"",
         [&] {
             for (int b = 1; b <= Borders; ++b)
                 want(Numbered("light", b, ".png"), "the open-end lights");
         }},
        {"\"Ar\" + std::to_string(b) + \".png\"",
         [&] {
             for (int b = 1; b <= Borders; ++b)
                 want(Numbered("Ar", b, ".png"), "the placement arrows");
         }},
        {"\"s\" + image.substr(0, image.size() > 6 ? image.size() - 6 : 0) + \".png\"",
         [&] {
             for (const TPiece& p : pieces)
                 want("s" + p.Image.substr(0, p.Image.size() > 6 ? p.Image.size() - 6 : 0) + ".png",
                      "the stamp of " + p.Image);
         }},
        {"\"efSmoulderFishka\" + std::to_string(type->Width) + \"x\" + std::to_string(type->Height) + \".xml\"",
         [&] {
             for (const TPiece& p : pieces)
                 want("efSmoulderFishka" + std::to_string(p.Width) + "x" + std::to_string(p.Height) + ".xml",
                      "the smoulder effect of " + p.Image);
         }},
        {"t.Image = ((cell.Name + cell.PictureSuffix)",
         [&] {
             for (const TPiece& p : pieces)
                 want(p.Image, "a piece type's picture");
         }},
    };
    for (const TPattern& p : patterns) {
        EXPECT_NE(code.find(p.Code), std::string::npos) << "the code no longer builds names as\n  " << p.Code
                                                        << "\nlook at this pattern again";
        p.Expand();
    }

    // Names in the data: the start-up list, and every picture, sound, music or
    // effect file named by a value or a text of the levels, helper files,
    // effect files and interface files.
    std::istringstream list(Entry("surfaces.dat"));
    for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            want(line, "surfaces.dat");
    }
    const std::regex named("[\">]\\s*([A-Za-z0-9][A-Za-z0-9_]*\\.(png|jpg|ogg|mo3|xml|aim))\\s*[\"<]");
    std::vector<std::string> dataFiles = EntriesMatching(std::regex("(Level\\d+|hp_\\d+|ef.*)\\.xml|.*\\.li"));
    for (const auto& e : fs::recursive_directory_iterator(ProgramFolder))
        if (e.path().extension() == ".li")
            dataFiles.push_back(fs::relative(e.path(), ProgramFolder).string());
    ASSERT_GT(dataFiles.size(), 30u);
    for (const std::string& file : dataFiles) {
        std::string raw = archive->IndexOf(file) >= 0 ? Entry(file) : ReadText(ProgramFolder + "/" + file);
        // A level kept enciphered is read as the game reads it.
        if (!IsPlainText(raw))
            CryptBytes(reinterpret_cast<uint8_t*>(raw.data()), raw.size(), LevelKey);
        const std::string text = WithoutXmlComments(raw);
        for (const std::string& name : Matches(text, named))
            want(name, file);
    }

    std::vector<std::string> missing;
    for (const auto& [name, from] : wanted)
        if (!Has(name))
            missing.push_back(name + " (" + from + ")");
    std::string report;
    for (const std::string& m : missing)
        report += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << wanted.size() << " names have no file:" << report;
    EXPECT_GT(wanted.size(), 300u);
}
