/*
 * Checks the path helpers, the replacing of files and the memory stream that carries file
 * contents. The file tests work in a temporary folder made anew for each.
 */
#include "foundation/Files.h"
#include "foundation/MemoryStream.h"
#include "foundation/QorException.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("qor_files_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "Saves");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(FilesTest, MapsBackslashesAndFindsNamesIgnoringCase)
{
    EXPECT_EQ(MapPath("temp\\game.zxc"), "temp/game.zxc");
    EXPECT_EQ(JoinPath("/a/b\\", "saves\\x.sav"), "/a/b/saves/x.sav");
    WriteFileAtomic((dir / "Saves" / "QuickSave.SAV").string(), std::string("x"));
    // Both the folder and the file name differ in case, so each part of the path has to be
    // matched, not just the last.
    auto found = FindFileIgnoringCase(dir.string(), "saves\\quicksave.sav");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (dir / "Saves" / "QuickSave.SAV").string());
    EXPECT_FALSE(FindFileIgnoringCase(dir.string(), "saves\\other.sav"));
    EXPECT_TRUE(SameTextAscii("Game.ZXC", "game.zxc"));
    EXPECT_FALSE(SameTextAscii("game.zx", "game.zxc"));
}

TEST_F(FilesTest, AtomicWriteReplacesOrKeepsTheOldFile)
{
    std::string path = (dir / "options.cfg").string();
    WriteFileAtomic(path, std::string("old"));
    TMemoryStream s(std::string_view("new contents"));
    s.SaveToFile(path);
    TMemoryStream back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.View(), "new contents");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    // A target in a missing folder fails and leaves nothing behind.
    EXPECT_THROW(WriteFileAtomic((dir / "none" / "x").string(), std::string("y")), StandardException);
    // The file holds 12 bytes, more than the limit of 3 given here, so the load is refused.
    EXPECT_THROW(back.LoadFromFile(path, 3), StandardException);
    EXPECT_THROW(back.LoadFromFile((dir / "missing").string()), StandardException);
}

TEST(MemoryStream, ReadWriteSeek)
{
    TMemoryStream s;
    s.WriteText("hello");
    s.Seek(1);
    // Writing inside the stream overwrites two bytes and leaves the size at 5.
    s.WriteText("EL");
    EXPECT_EQ(s.View(), "hELlo");
    s.Seek(3);
    char buf[8] = {};
    // Only 2 bytes remain after position 3; the zeroed buffer ends the text.
    EXPECT_EQ(s.Read(buf, 8), 2u);
    EXPECT_STREQ(buf, "lo");
    // A seek past the end stops at the end, 5.
    s.Seek(100);
    EXPECT_EQ(s.Position(), 5u);
    EXPECT_EQ(s.Read(buf, 1), 0u);
}
