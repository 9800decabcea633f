/*
 * Checks the archive format byte by byte, and what happens when an archive is damaged, full or
 * cannot be written. The fixture gives each test an empty temporary folder and can save a small
 * sample archive there; the tests read that file raw, or change its bytes and open it again. Their
 * offsets rest on one layout: a header of 8 bytes, a record of 48 bytes for each entry, then the
 * data end to end. Record i therefore starts at 8 + 48 * i, and an entry's Offset counts from the
 * end of the directory. The last test covers the digest that guards entries.
 */
#include "foundation/FileFolder.h"

#include "foundation/Digest.h"
#include "foundation/Files.h"
#include "foundation/QorException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Writes the lowest byte first, as the archive does: 0xFFFFFFF0 becomes F0 FF FF FF. The four
// bytes must already exist, since nothing here grows the vector.
void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get32(const Bytes& b, size_t at)
{
    // The top byte is widened to unsigned before the shift; as a plain int, a value of 0x80 or
    // more would be shifted into the sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

std::string Text(const TMemoryStream& s) { return std::string(s.View()); }

// A named corruption of an archive's bytes.
struct Patch {
    // Shown by SCOPED_TRACE, so a failure inside a loop tells which case it belongs to.
    const char* what;
    // Changes the bytes in place and may also resize them. A std::function lets a case capture
    // locals such as rec1.
    std::function<void(Bytes&)> apply;
};

} // namespace

class FileFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's
        // folders. What an earlier run left under the same id is removed first.
        dir = fs::temp_directory_path() / ("qor_folder_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // An archive of three entries: "Shader.png" (kind 2), "surfaces.dat"
    // (kind 1) and the empty "Empty.txt" (kind 0).
    std::string WriteSample(const std::string& name = "game.zxc")
    {
        // CreateNew makes no file; the archive reaches the disk with Save. The order of the
        // AddFile calls fixes the indexes 0, 1 and 2 that the tests use.
        TFileFolder folder = TFileFolder::CreateNew(Path(name));
        folder.AddFile("Shader.png", 2, TMemoryStream(std::string_view("PNGDATA")));
        folder.AddFile("surfaces.dat", 1, TMemoryStream(std::string_view("surface list\r\n")));
        folder.AddFile("Empty.txt", 0, TMemoryStream());
        folder.Save();
        return Path(name);
    }

    void WriteBytes(const std::string& path, const Bytes& bytes) { WriteFileAtomic(path, bytes.data(), bytes.size()); }

    // Opens the sample archive's bytes with the patch applied.
    TFileFolder OpenPatched(const Bytes& raw, const Patch& patch)
    {
        // The patch works on a copy, so each case starts from the undamaged bytes. Every call
        // overwrites the same bad.zxc, and entries are read on demand, so use a returned folder
        // before making the next one.
        Bytes bytes = raw;
        patch.apply(bytes);
        WriteBytes(Path("bad.zxc"), bytes);
        return TFileFolder::Create(Path("bad.zxc"));
    }

    fs::path dir;
};

TEST_F(FileFolderTest, EmptyArchiveIsEightBytes)
{
    TFileFolder folder = TFileFolder::CreateNew(Path("empty.zxc"));
    EXPECT_EQ(folder.Count(), 0);
    EXPECT_EQ(folder.DataStart(), 8u);
    EXPECT_FALSE(fs::exists(Path("empty.zxc")));
    folder.Save();
    // Four fields of two bytes, low byte first: the label 39 30, the version 0, the count 0 and
    // the count check, which is the count with all bits inverted, here 0xFFFF.
    EXPECT_EQ(ReadWholeFile(Path("empty.zxc")), (Bytes{0x39, 0x30, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF}));
    TFileFolder again = TFileFolder::Create(Path("empty.zxc"));
    EXPECT_EQ(again.Count(), 0);
    EXPECT_EQ(again.CountCheck(), 0xFFFF);
    EXPECT_EQ(again.IndexOf("anything"), -1);
}

TEST_F(FileFolderTest, WritesTheLayoutAndReadsEntriesOnDemand)
{
    std::string path = WriteSample();
    Bytes raw = ReadWholeFile(path);
    // The directory ends at 8 + 144 = 152. The data adds 7 + 14 + 0 bytes, which makes a file of
    // 173.
    const size_t data = 8 + 3 * 48;
    ASSERT_EQ(raw.size(), data + 7 + 14);
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 8), (Bytes{0x39, 0x30, 0, 0, 3, 0, 0xFC, 0xFF}));
    // Record 1: name length, name, zero fill and padding, Offset, Size, Kind.
    const uint8_t* rec = raw.data() + 8 + 48;
    EXPECT_EQ(rec[0], 12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + 1), 12), "surfaces.dat");
    // The name field takes bytes 1 to 32 of the record, so a name of 12 ends at byte 12. Bytes 33
    // to 35 are padding in front of Offset at 36.
    EXPECT_TRUE(std::all_of(rec + 13, rec + 36, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(Get32(raw, 8 + 48 + 36), 7u);
    EXPECT_EQ(Get32(raw, 8 + 48 + 40), 14u);
    EXPECT_EQ(rec[44] | (rec[45] << 8), 1);
    EXPECT_EQ(rec[46] | rec[47], 0);
    // The empty entry still gets an offset, 7 + 14 = 21, which is exactly the end of the data. A
    // range check has to accept that.
    EXPECT_EQ(Get32(raw, 8 + 96 + 36), 21u);
    EXPECT_EQ(std::string(raw.begin() + data, raw.end()), "PNGDATAsurface list\r\n");

    TFileFolder folder = TFileFolder::Create(path);
    ASSERT_EQ(folder.Count(), 3);
    EXPECT_EQ(folder.DataStart(), data);
    EXPECT_EQ(folder.Dir(0).Name, "Shader.png");
    EXPECT_EQ(folder.Dir(0).Kind, 2);
    EXPECT_EQ(folder.Dir(1).Offset, 7u);
    for (int i = 0; i < 3; ++i) {
        // Opening reads the directory alone; the contents stay on disk until LoadFile or LoadAll
        // asks for them.
        EXPECT_EQ(folder.Files(i).State, ffOnDisk);
        EXPECT_EQ(folder.Files(i).Stream.Size(), 0u);
    }
    EXPECT_EQ(folder.IndexOf("SHADER.PNG"), 0);
    EXPECT_EQ(folder.IndexOf("Surfaces.Dat"), 1);
    EXPECT_EQ(folder.IndexOf("Shader"), -1);

    folder.LoadFile("SURFACES.DAT");
    EXPECT_EQ(folder.Files(1).State, ffLoaded);
    EXPECT_EQ(Text(folder.Files(1).Stream), "surface list\r\n");
    EXPECT_EQ(folder.Files(1).Stream.Position(), 0u);
    EXPECT_EQ(folder.Files(0).State, ffOnDisk);
    // A reload reads the file again and rewinds.
    folder.Files(1).Stream.Seek(5);
    folder.LoadFile("surfaces.dat");
    EXPECT_EQ(folder.Files(1).Stream.Position(), 0u);
    folder.LoadAll();
    EXPECT_EQ(Text(folder.Files(0).Stream), "PNGDATA");
    // An empty entry also becomes ffLoaded. The state, not the stream's size, tells whether an
    // entry has been read.
    EXPECT_EQ(folder.Files(2).State, ffLoaded);
    EXPECT_EQ(folder.Files(2).Stream.Size(), 0u);

    try {
        folder.LoadFile("missing.png");
        FAIL() << "no error";
    } catch (const StandardException& e) {
        EXPECT_STREQ(e.what(), "Cannot load file (wrong file name)");
    }
    EXPECT_THROW(folder.Dir(3), std::out_of_range);
}

TEST_F(FileFolderTest, NamesAreUniqueIgnoringCaseAndCutTo32)
{
    TFileFolder folder = TFileFolder::CreateNew(Path("n.zxc"));
    TMemoryStream data{std::string_view("abcdef")};
    // AddFile takes the whole stream wherever its position is, and leaves the position alone: 6
    // bytes are stored, not the 2 after position 4.
    data.Seek(4);
    folder.AddFile("Shader.png", 2, data);
    EXPECT_EQ(data.Position(), 4u);
    EXPECT_EQ(folder.Files(0).State, ffAdded);
    EXPECT_EQ(Text(folder.Files(0).Stream), "abcdef");
    EXPECT_EQ(folder.Dir(0).Size, 6u);
    EXPECT_EQ(folder.Count(), 1);
    EXPECT_EQ(folder.CountCheck(), 0xFFFE);

    // The refusal comes before anything is stored, so the count stays at 1.
    EXPECT_THAT([&] { folder.AddFile("shader.png", 1, TMemoryStream()); },
                testing::ThrowsMessage<StandardException>(testing::StrEq("Cannot add file (dublicate)")));
    EXPECT_EQ(folder.Count(), 1);

    const std::string longName = "a_very_long_picture_name_of_40_chars.png";
    ASSERT_EQ(longName.size(), 40u);
    folder.AddFile(longName, 2, TMemoryStream());
    // The entry is stored as "a_very_long_picture_name_of_40_c". Duplicates are looked for with
    // the cut name, which is why the next name is refused although it differs from its 33rd
    // character on.
    EXPECT_EQ(folder.Dir(1).Name, longName.substr(0, 32));
    EXPECT_EQ(folder.IndexOf(longName.substr(0, 32)), 1);
    // Another name with the same first 32 characters would be stored twice.
    EXPECT_THROW(folder.AddFile(longName.substr(0, 32) + "X.jpg", 2, TMemoryStream()), StandardException);
    EXPECT_EQ(folder.Count(), 2);

    // An added entry's bytes live only in memory: a load keeps them.
    folder.Files(0).Stream.Seek(3);
    folder.LoadFile("shader.png");
    EXPECT_EQ(Text(folder.Files(0).Stream), "abcdef");
    EXPECT_EQ(folder.Files(0).Stream.Position(), 0u);
    // The entry stays ffAdded after the load, because the file on disk has no copy of it yet.
    EXPECT_EQ(folder.Files(0).State, ffAdded);
}

TEST_F(FileFolderTest, SaveOverItsOwnFileKeepsOldEntriesAndPadding)
{
    std::string path = WriteSample();
    // Bytes that the directory carries beside the fields survive a rewrite.
    Bytes raw = ReadWholeFile(path);
    // The name field starts at byte 9 and "Shader.png" fills 9 to 18, so byte 20 lies in the
    // unused rest. The next two bytes are the padding before Offset and the last byte of the
    // record, after Kind.
    raw[8 + 1 + 11] = 'Z'; // after "Shader.png" in the name field
    raw[8 + 34] = 0xAB;
    raw[8 + 47] = 0xCD;
    WriteBytes(path, raw);

    {
        TFileFolder folder = TFileFolder::Create(path);
        // Only one old entry is in memory when Save runs, so Save has to combine loaded, unread
        // and newly added entries.
        folder.LoadFile("surfaces.dat");
        folder.AddFile("Level1.xml", 0, TMemoryStream(std::string_view("<VellomirII_Level/>")));
        folder.Save();
        // Save has read this entry itself: its bytes had to be fetched from the old file before
        // that file was replaced.
        EXPECT_EQ(folder.Files(0).State, ffLoaded);
        EXPECT_EQ(folder.Files(3).State, ffAdded);
        // A fourth record moves the data from 152 to 200. Stored offsets stay valid because they
        // count from DataStart.
        EXPECT_EQ(folder.DataStart(), 8u + 4 * 48);
    }
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    Bytes saved = ReadWholeFile(path);
    EXPECT_EQ(saved[8 + 1 + 11], 'Z');
    EXPECT_EQ(saved[8 + 34], 0xAB);
    EXPECT_EQ(saved[8 + 47], 0xCD);

    TFileFolder folder = TFileFolder::Create(path);
    ASSERT_EQ(folder.Count(), 4);
    EXPECT_EQ(folder.CountCheck(), 0xFFFB);
    const char* names[] = {"Shader.png", "surfaces.dat", "Empty.txt", "Level1.xml"};
    const char* contents[] = {"PNGDATA", "surface list\r\n", "", "<VellomirII_Level/>"};
    uint32_t offset = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(folder.Dir(i).Name, names[i]);
        // Offsets must follow one another without gaps: 0, 7, 21 and 21 again, since Empty.txt
        // takes no room.
        EXPECT_EQ(folder.Dir(i).Offset, offset);
        offset += folder.Dir(i).Size;
        folder.LoadFile(names[i]);
        EXPECT_EQ(Text(folder.Files(i).Stream), contents[i]);
    }
    // The data is 7 + 14 + 0 + 19 = 40 bytes, so the file has 8 + 192 + 40 = 240.
    EXPECT_EQ(saved.size(), 8 + 4 * 48 + offset);
}

TEST_F(FileFolderTest, SaveDescribesTheBytesItWrites)
{
    std::string path = WriteSample();
    TFileFolder folder = TFileFolder::Create(path);
    folder.LoadFile("Shader.png");
    // A caller that consumed an entry's stream in place.
    folder.Files(0).Stream.Clear();
    folder.Save();
    TFileFolder again = TFileFolder::Create(path);
    EXPECT_EQ(again.Dir(0).Size, 0u);
    again.LoadAll();
    EXPECT_EQ(Text(again.Files(1).Stream), "surface list\r\n");
}

TEST_F(FileFolderTest, FailedSaveLeavesTheOldArchive)
{
    std::string path = WriteSample();
    Bytes before = ReadWholeFile(path);
    fs::create_directories(path + ".tmp"); // the temporary file cannot be made
    // Save writes to the .tmp name first and replaces the archive afterwards. The folder of that
    // name stops it at the first step, while the archive is still untouched.
    TFileFolder folder = TFileFolder::Create(path);
    folder.AddFile("more.dat", 0, TMemoryStream(std::string_view("more")));
    EXPECT_THROW(folder.Save(), StandardException);
    EXPECT_EQ(ReadWholeFile(path), before);
}

TEST_F(FileFolderTest, BadHeadersAndDirectoriesOpenWithoutEntries)
{
    std::string good = WriteSample("good.zxc");
    const Bytes raw = ReadWholeFile(good);
    // The cases also fix the order of the checks. The header-only file has both a wrong check and
    // no directory, and must report the check. A count of 200 carries its matching check, 0xFF37,
    // so it gets as far as the directory, which would need 8 + 200 * 48 = 9608 bytes. The short
    // directory ends at 151, one byte before the 152 it needs.
    const struct {
        Patch patch;
        // The text is kept in OpenError; a damaged archive does not make Create throw.
        const char* error;
    } cases[] = {
        {{"no bytes", [](Bytes& b) { b.clear(); }}, "Cannot open FileFolder (wrong file size)"},
        {{"short header", [](Bytes& b) { b.resize(7); }}, "Cannot open FileFolder (wrong file size)"},
        {{"bad label", [](Bytes& b) { b[0] = 0x3A; }}, "Cannot open FileFolder (broked label)"},
        {{"version 1", [](Bytes& b) { b[2] = 1; }}, "Cannot open FileFolder (wrong version)"},
        {{"count check", [](Bytes& b) { b[6] = 0; b[7] = 0; }}, "Cannot open FileFolder (wrong sizing)"},
        {{"count 3, check 0 (header only)", [](Bytes& b) { b = {0x39, 0x30, 0, 0, 3, 0, 0, 0}; }},
         "Cannot open FileFolder (wrong sizing)"},
        {{"short directory", [](Bytes& b) { b.resize(8 + 2 * 48 + 47); }}, "Cannot open Dir (wrong size)"},
        {{"count above the directory", [](Bytes& b) { b[4] = 200; b[6] = static_cast<uint8_t>(~200); }},
         "Cannot open Dir (wrong size)"},
    };
    EXPECT_EQ(TFileFolder::Create(good).OpenError(), "");
    for (const auto& [patch, error] : cases) {
        SCOPED_TRACE(patch.what);
        TFileFolder folder = OpenPatched(raw, patch);
        EXPECT_EQ(folder.OpenError(), error);
        // A bad archive yields no entries at all, not even those whose records could still be
        // read, and it keeps its file name.
        EXPECT_EQ(folder.Count(), 0);
        EXPECT_EQ(folder.DataStart(), 8u);
        EXPECT_EQ(folder.FileName(), Path("bad.zxc"));
        EXPECT_EQ(folder.IndexOf("Shader.png"), -1);
        EXPECT_THROW(folder.LoadFile("Shader.png"), StandardException);
    }
    // A file that does not exist throws, unlike one that exists but is damaged.
    EXPECT_THROW(TFileFolder::Create(Path("missing.zxc")), StandardException);
    EXPECT_EQ(TFileFolder::Create(dir.string()).Count(), 0); // a folder reads as no archive
}

TEST_F(FileFolderTest, EntriesPastTheEndFailToLoadAndLeaveTheArchiveUsable)
{
    std::string good = WriteSample("good.zxc");
    const Bytes raw = ReadWholeFile(good);
    // In this record Offset is at rec1 + 36 and Size at rec1 + 40.
    const size_t rec1 = 8 + 48; // "surfaces.dat"
    // The data is 21 bytes long and this entry ends exactly there, 7 + 14, so one byte less or a
    // size of 15 is already too much. An offset of 22 fails even with size 0. In the last case
    // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, which looks like it fits; the sum has to be
    // taken in a wider type or tested by subtraction.
    const Patch cases[] = {
        {"data cut short", [](Bytes& b) { b.pop_back(); }},
        {"size one too many", [&](Bytes& b) { Put32(b, rec1 + 40, 15); }},
        {"huge size", [&](Bytes& b) { Put32(b, rec1 + 40, 0xFFFFFFFF); }},
        {"offset past the end", [&](Bytes& b) { Put32(b, rec1 + 36, 22); Put32(b, rec1 + 40, 0); }},
        {"offset and size wrap in 32 bits", [&](Bytes& b) { Put32(b, rec1 + 36, 0xFFFFFFF0); Put32(b, rec1 + 40, 0x20); }},
    };
    for (const Patch& patch : cases) {
        SCOPED_TRACE(patch.what);
        TFileFolder folder = OpenPatched(raw, patch);
        // The archive still opens with all its entries: ranges are checked when an entry is
        // loaded, not when the directory is read.
        ASSERT_EQ(folder.Count(), 3);
        // Text put in beforehand shows that a failed load empties the stream, so old bytes cannot
        // pass for the entry's contents.
        folder.Files(1).Stream.WriteText("stale bytes");
        EXPECT_THAT([&] { folder.LoadFile("surfaces.dat"); },
                    testing::ThrowsMessage<StandardException>(testing::StrEq("Cannot load file (wrong file size)")));
        EXPECT_EQ(folder.Files(1).Stream.Size(), 0u);
        folder.LoadFile("Shader.png");
        EXPECT_EQ(Text(folder.Files(0).Stream), "PNGDATA");
    }
}

TEST_F(FileFolderTest, ANameLengthAbove32TakesTheWholeNameField)
{
    std::string path = WriteSample();
    Bytes raw = ReadWholeFile(path);
    // The length byte claims 200 while the field holds 32. The letters fill the whole field with
    // no zero at the end, so the name must stop at the field's edge and not run on into the
    // padding.
    raw[8] = 200;
    for (size_t i = 1; i <= 32; ++i)
        raw[8 + i] = static_cast<uint8_t>('a' + i % 26);
    WriteBytes(path, raw);
    TFileFolder folder = TFileFolder::Create(path);
    ASSERT_EQ(folder.Count(), 3);
    EXPECT_EQ(folder.Dir(0).Name.size(), 32u);
    EXPECT_EQ(folder.Dir(0).Name, std::string(reinterpret_cast<const char*>(raw.data() + 9), 32));
    folder.LoadFile(folder.Dir(0).Name);
    EXPECT_EQ(Text(folder.Files(0).Stream), "PNGDATA");
    // Written back with a length byte that matches the name read.
    folder.Save();
    EXPECT_EQ(ReadWholeFile(path)[8], 32);
}

TEST_F(FileFolderTest, RefusesTheEntryAfterTheLast)
{
    TFileFolder folder = TFileFolder::CreateNew(Path("full.zxc"));
    TMemoryStream empty;
    // The count has two bytes in the header, so 65535 is the highest it can hold, and its inverted
    // check is then 0. The numbers used as names are all different, so none is refused as a
    // duplicate.
    for (int i = 0; i < 65535; ++i)
        folder.AddFile(std::to_string(i), 0, empty);
    EXPECT_EQ(folder.Count(), 65535);
    EXPECT_EQ(folder.CountCheck(), 0);
    EXPECT_THAT([&] { folder.AddFile("one more", 0, empty); },
                testing::ThrowsMessage<StandardException>(testing::StrEq("Cannot add file (too many files)")));
    EXPECT_EQ(folder.Count(), 65535);
}

TEST_F(FileFolderTest, EntriesSharingANameAreAllKeptBySave)
{
    std::string path = WriteSample();
    Bytes raw = ReadWholeFile(path);
    const std::string shader = "SHADER.PNG";
    // AddFile would refuse this second name, so it is patched into record 1. The length drops from
    // 12 to 10 and the old "at" stays behind in the name field, which the last comparison expects
    // to find again.
    raw[8 + 48] = static_cast<uint8_t>(shader.size());
    std::copy(shader.begin(), shader.end(), raw.begin() + 8 + 48 + 1);
    WriteBytes(path, raw);

    TFileFolder folder = TFileFolder::Create(path);
    // A search by name finds the first match only. LoadAll must therefore go by index, or the
    // second entry would never be read.
    EXPECT_EQ(folder.IndexOf("shader.png"), 0);
    folder.LoadAll();
    EXPECT_EQ(folder.Files(1).State, ffLoaded);
    EXPECT_EQ(Text(folder.Files(1).Stream), "surface list\r\n");
    folder.Save();
    EXPECT_EQ(ReadWholeFile(path), raw);
}

// An archive given its entries' digests checks every entry it reads: changed
// bytes are refused naming the file and the entry, or handed to the handler,
// which may make the file again and reopen it; the entry is then read from
// the new file. Streams handed out before keep their bytes.
TEST_F(FileFolderTest, EntriesReadAgainstTheirDigestsAreRefusedOrReadFromTheFileMadeAgain)
{
    const std::string path = WriteSample();
    const Bytes good = ReadWholeFile(path);
    TFileFolder folder = TFileFolder::Create(path);
    // The digests are matched to entries ignoring case: the key "shader.png" guards "Shader.png".
    folder.ExpectDigests({{"shader.png", DigestOf("PNGDATA", 7)},
                          {"surfaces.dat", DigestOf("surface list\r\n", 14)},
                          {"Empty.txt", DigestOf("", 0)}});
    // This pointer is held until the end, across the reopening below, to show that the stream
    // stays valid with its old contents.
    const TMemoryStream* list = folder.EntryStream("surfaces.dat");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Text(*list), "surface list\r\n");

    // One byte of "PNGDATA" changed on disk.
    Bytes damaged = good;
    // Byte 3 of the entry, 152 + 0 + 3 = 155 in the file, is the 'D' of "PNGDATA". Flipping its
    // lowest bit gives 'E', the "PNGEATA" read at the end.
    const size_t at = folder.DataStart() + folder.Dir(0).Offset + 3;
    damaged[at] ^= 1;
    WriteFileAtomic(path, damaged.data(), damaged.size());
    try {
        folder.LoadFile("Shader.png");
        ADD_FAILURE() << "changed bytes were read";
    } catch (const TDamagedEntry& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The file " + path + " is damaged: its part Shader.png does not hold what was written there.");
    }
    // Refused bytes are not kept and the entry still counts as unread, so the next request reads
    // the file again.
    EXPECT_EQ(folder.Files(0).State, ffOnDisk);
    EXPECT_EQ(folder.Files(0).Stream.Size(), 0u);
    EXPECT_THROW(folder.EntryStream("Shader.png"), TDamagedEntry);

    // A handler that mends nothing: still refused, once asked per read.
    std::vector<std::string> asked;
    folder.OnDamagedEntry = [&](const std::string& entry) {
        asked.push_back(entry);
        // Returning true asks for another read, and that read is checked too. It fails, and the
        // handler is not called a second time, so a handler that repairs nothing cannot cause an
        // endless loop.
        return true;
    };
    EXPECT_THROW(folder.LoadFile("shader.png"), TDamagedEntry);
    // The handler gets the name as the directory spells it, not as the caller wrote it.
    EXPECT_THAT(asked, ::testing::ElementsAre("Shader.png"));

    // A handler that makes the file again: the entry comes from the new one.
    folder.OnDamagedEntry = [&](const std::string& entry) {
        asked.push_back(entry);
        WriteFileAtomic(path, good.data(), good.size());
        // This runs while EntryStream is still at work on the folder, so Reopen must be possible
        // from inside a read. The digests are given again before the entry is read from the new
        // file.
        folder.Reopen();
        folder.ExpectDigests({{"shader.png", DigestOf("PNGDATA", 7)}});
        return true;
    };
    const TMemoryStream* shader = folder.EntryStream("Shader.png");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(Text(*shader), "PNGDATA");
    // One call came from the handler before and one from this one: a single repair was enough.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(Text(*list), "surface list\r\n") << "a stream handed out before the file was made again";

    // Without digests nothing is checked.
    WriteFileAtomic(path, damaged.data(), damaged.size());
    TFileFolder plain = TFileFolder::Create(path);
    plain.LoadFile("Shader.png");
    EXPECT_EQ(Text(*plain.EntryStream("Shader.png")), "PNGEATA");
}

TEST(Digest, IsTheXxHash64OfTheBytesWhateverThePiecesTheyComeIn)
{
    EXPECT_EQ(DigestText(DigestOf("", 0)), "ef46db3751d8e999");
    EXPECT_EQ(DigestText(DigestOf("abc", 3)), "44bc2cf5ad770999");
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.push_back(static_cast<char>(i * 7));
    const uint64_t whole = DigestOf(bytes.data(), bytes.size());
    // The hash works through blocks of 32 bytes, so the cuts lie just below, at and just above one
    // block, and one byte from either end. Bytes left over from the first piece must be joined
    // with the second.
    for (size_t cut : {size_t(1), size_t(31), size_t(32), size_t(33), size_t(999)}) {
        TDigest pieces;
        pieces.Add(bytes.data(), cut);
        pieces.Add(bytes.data() + cut, bytes.size() - cut);
        EXPECT_EQ(pieces.Value(), whole) << cut;
    }
    bytes[500] ^= 1;
    EXPECT_NE(DigestOf(bytes.data(), bytes.size()), whole);
    uint64_t back = 0;
    EXPECT_TRUE(DigestFromText(DigestText(whole), back));
    EXPECT_EQ(back, whole);
    // The length of 16 digits is right, but capital letters are refused; the next text is too
    // short.
    EXPECT_FALSE(DigestFromText("0123456789ABCDEF", back));
    EXPECT_FALSE(DigestFromText("123", back));
}
