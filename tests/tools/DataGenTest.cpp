/*
 * Checks the tools that write the game's data files: line-end conversion, the output folder with
 * its list of written names, the registered generators, the board tables and the packing of
 * levels. The tests that write files share a fixture whose folder is emptied before and removed
 * after each of them. They let TDataOutput or a generator fill that folder and then read the bytes
 * back from disk. The tests of WithCrLf and LevelFileBytes work in memory alone.
 */
#include "tools/BoardData.h"
#include "tools/DataGen.h"
#include "tools/LevelData.h"

#include "foundation/CUnit.h"

#include "foundation/Files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

class TDataGenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's folder.
        // Tests of one process get the same path, hence the removal before each of them.
        folder = (std::filesystem::temp_directory_path() / ("qor_datagen_" + std::to_string(getpid()))).string();
        std::filesystem::remove_all(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Hands back the raw bytes, so comparisons see line ends and control characters as they are on
    // disk.
    std::string Read(const std::string& name) const
    {
        const auto bytes = ReadWholeFile(JoinPath(folder, name));
        return std::string(bytes.begin(), bytes.end());
    }

    std::string folder;
};

} // namespace

TEST(WithCrLf, EndsEveryLineWithCrLf)
{
    // LF, CR LF and lone CR each become one CR LF; the unfinished last line gets no end.
    EXPECT_EQ(WithCrLf("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(WithCrLf("\n\n"), "\r\n\r\n");
    EXPECT_EQ(WithCrLf(""), "");
}

TEST_F(TDataGenTest, OutputMakesFoldersAndKeepsTheList)
{
    TDataOutput out(folder);
    // The backslash becomes a folder on disk, while the list keeps the name as it was given.
    // WriteText also converts line ends; WriteBytes must not touch its data.
    out.WriteText("lng\\en.txt", "one\ntwo\n");
    out.WriteBytes("raw.dat", {1, 2, 3});
    EXPECT_EQ(Read("lng/en.txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(Read("raw.dat"), std::string("\x01\x02\x03", 3));
    EXPECT_THAT(out.Written(), ::testing::ElementsAre("lng\\en.txt", "raw.dat"));
}

TEST_F(TDataGenTest, RegisteredGeneratorsRunInOrder)
{
    const auto generators = DataGenerators();
    ASSERT_FALSE(generators.empty());
    for (size_t i = 1; i < generators.size(); ++i)
        EXPECT_LE(generators[i - 1].Order, generators[i].Order);
    EXPECT_NE(std::find_if(generators.begin(), generators.end(), [](const auto& g) { return g.Name == "Board"; }),
              generators.end());

    // Five binary tables and two text files are looked for below, hence 7 as the least result.
    EXPECT_GE(RunDataGenerators(folder), 7u);
    for (const char* name : {"Squares_FragsTypes.dat", "Squares_Points.dat", "Squares_Frags.dat",
                             "Squares_Connects.dat", "Squares_FishkasTypes.dat"})
        EXPECT_TRUE(FileExists(JoinPath(folder, name))) << name;
    // Text files pass the game's plain-text test only with CR LF line ends.
    for (const char* name : {"ComplexFishkaTypes.xml", "FishCombinations.dat"}) {
        const std::string text = Read(name);
        EXPECT_EQ(WithCrLf(text), text) << name;
        // Without this a file with no line ends at all would pass the comparison above.
        EXPECT_NE(text.find("\r\n"), std::string::npos) << name;
    }
}

TEST_F(TDataGenTest, SampleBoardSizes)
{
    GenerateBoardData(TDataOutput(folder), 3);
    // 3 * 15 * 22 = 990 bytes. The points table below has one more each way, 4 and 16 in place of
    // 3 and 15.
    EXPECT_EQ(Read("Squares_Frags.dat").size(), 3u * 15 * 22);
    EXPECT_EQ(Read("Squares_Points.dat").size(), 4u * 16 * 4);
    EXPECT_EQ(Read("Squares_Connects.dat").size(), 3u * 15 * 2 * 8);
    EXPECT_EQ(Read("Squares_FishkasTypes.dat").size(), 16u * 126);
    EXPECT_EQ(SampleFishkaTypeNames().size(), SampleFishkaTypeImages().size());
    EXPECT_THROW(GenerateBoardData(TDataOutput(folder), 0), std::invalid_argument);
}

TEST(LevelFileBytesTest, OnlyCrLfLevelsArePackedAndABareLfIsNamedAsTheGameLogsIt)
{
    const std::string text = "<VellomirII_Level>\r\n</VellomirII_Level>\r\n";
    EXPECT_EQ(LevelFileBytes("Level0.xml", text, false), std::vector<uint8_t>(text.begin(), text.end()));
    std::vector<uint8_t> secret = LevelFileBytes("Level0.xml", text, true);
    // The same cipher call with the same key must turn the packed bytes back into the text.
    CryptBytes(secret.data(), secret.size(), LevelKey);
    EXPECT_EQ(secret, std::vector<uint8_t>(text.begin(), text.end()));

    // One bare LF is enough for a refusal, as the second text shows; lone CRs get the other
    // message.
    const struct {
        std::string Text, Error;
    } refused[] = {
        {"<VellomirII_Level>\n</VellomirII_Level>\n",
         "The file \"Level0.xml\" ends its lines with LF alone; a plain file must end them with CR LF"},
        {"<VellomirII_Level>\r\n</VellomirII_Level>\n",
         "The file \"Level0.xml\" ends its lines with LF alone; a plain file must end them with CR LF"},
        {"<VellomirII_Level>\r</VellomirII_Level>\r", "The level \"Level0.xml\" does not end its lines with CR LF"},
    };
    for (const auto& r : refused) {
        try {
            LevelFileBytes("Level0.xml", r.Text, false);
            ADD_FAILURE() << "packed: " << r.Text;
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), r.Error);
        }
    }
}
