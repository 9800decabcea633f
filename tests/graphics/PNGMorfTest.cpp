// The graphics install: packing and unpacking archives, jobs and progress.
#include "graphics/PNGMorf.h"

#include "foundation/Digest.h"

#include "foundation/Files.h"
#include "tests/graphics/InstallFixtures.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The alpha values x * 28 + y all differ (0 to 229), and red and blue grow with x and y, so a
// swapped row, column or channel shows up in a comparison.
TPngImage AlphaPicture()
{
    return MakePicture(
        9, 6,
        [](int x, int y) {
            return std::array<uint8_t, 3>{static_cast<uint8_t>(x * 25), 90, static_cast<uint8_t>(y * 40)};
        },
        [](int x, int y) { return static_cast<uint8_t>(x * 28 + y); });
}

TRgbImage Colour(int w, int h)
{
    TRgbImage c;
    c.Width = w;
    c.Height = h;
    for (int i = 0; i < w * h; ++i)
        c.Rgb.insert(c.Rgb.end(), {static_cast<uint8_t>(i * 3), 120, 40});
    return c;
}

const char* const SmallScript = "<AutoImage name=\"S\" width=\"3\" height=\"2\">\r\n"
                                "<AddImage name=\"c.png\" left=\"0\" top=\"0\"/>\r\n";

// Holds one converter of quality 90, made afresh for each test, so jobs and the progress callback
// set in one test do not reach the next.
class TInstallTest : public TTempFolderTest {
protected:
    // Converts the archive of the entries once (the packing direction) and
    // then back, as the game's install does.
    TFileFolder Convert(const std::vector<TArchiveEntry>& entries, const std::string& name = "src.zxc")
    {
        WriteArchive(Path(name), entries);
        TFileFolder src = TFileFolder::Create(Path(name));
        // No Save happens here; a test that opens name.out from disk calls Save on the result
        // first.
        TFileFolder dest = TFileFolder::CreateNew(Path(name + ".out"));
        morf.ConvertFolder(src, dest);
        return dest;
    }
    void Save(TFileFolder& f) { f.Save(); }

    TPNGMorf morf{90};
};

TMemoryStream& Entry(TFileFolder& f, const std::string& name)
{
    TMemoryStream* s = f.EntryStream(name);
    if (!s)
        throw std::runtime_error("no entry " + name);
    return *s;
}

} // namespace

TEST(PNGMorfTest, QualityIsClampedAndProgressTextsHaveFourDigits)
{
    EXPECT_EQ(TPNGMorf(-5).Quality, 0);
    EXPECT_EQ(TPNGMorf(101).Quality, 100);
    EXPECT_EQ(TPNGMorf(90).Quality, 90);
    // Four significant digits with trailing zeros dropped: 100 / 3 gives 33.33, 100 / 65534 gives
    // 0.001526, and 99.999 rounds up to 100.
    const std::vector<std::pair<double, const char*>> cases = {
        {0, "0"}, {100, "100"}, {12.5, "12.5"}, {100.0 / 3, "33.33"}, {200.0 / 3, "66.67"},
        {100.0 / 65534, "0.001526"}, {99.999, "100"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(ProgressPercentText(value), text) << value;
}

// The same converter goes both ways: entries with working names are packed, those with an
// underscore in the extension are unpacked, so the second pass has to undo the first.
TEST_F(TInstallTest, PackingAndUnpackingEveryKindOfEntry)
{
    const TPngImage a = AlphaPicture();
    const TRgbImage bColour = Colour(9, 6);
    const std::vector<uint8_t> cBytes = PngBytes(Solid(3, 2, {1, 2, 3}));
    const std::vector<uint8_t> dBytes = JpegBytes(Colour(4, 4));
    const std::vector<uint8_t> xyBytes = Bytes("not looked at");
    // The letter case of the extension picks the path. PNG is split into a colour JPEG and a grey
    // mask, PnG takes its colour from the jpg of the same base, pNg is dropped, and lower-case png
    // and jpg are copied.
    TFileFolder packed = Convert({{"a.PNG", 0, PngBytes(a)},
                                  {"b.PnG", 0, PngBytes(a)},
                                  {"b.jpg", 7, JpegBytes(bColour)},
                                  {"c.png", 5, cBytes},
                                  {"d.jpg", 6, dBytes},
                                  {"e.pNg", 0, PngBytes(a)},
                                  {"x.y.PNG", 3, xyBytes},
                                  {"s.aim", 0, Bytes(SmallScript)},
                                  {"noext", 4, Bytes("plain")}});
    // a.PNG turns into two entries in its place, b.jpg stays beside the b._jpg made from it, and
    // e.pNg is gone.
    EXPECT_THAT(Names(packed), ElementsAre("a._JPG", "a._PNG", "b._PnG", "b._jpg", "b.jpg", "c.png", "d.jpg",
                                           "x.y.PNG", "s._aim", "noext"));
    // Both halves of a split picture get kind 2 and the script gets kind 1, though they came in
    // with 0; copied entries keep the kind they had (7, 5, 6, 3, 4).
    const std::vector<uint16_t> kinds = {2, 2, 2, 2, 7, 5, 6, 3, 1, 4};
    for (int i = 0; i < packed.Count(); ++i)
        EXPECT_EQ(packed.Dir(i).Kind, kinds[static_cast<size_t>(i)]) << packed.Dir(i).Name;
    EXPECT_EQ(Entry(packed, "b._jpg").Bytes(), JpegBytes(bColour));
    // x.y.PNG has two dots in its name and is copied unread; its bytes are no picture, so an
    // attempt to decode it would stop the conversion.
    EXPECT_EQ(Entry(packed, "x.y.PNG").Bytes(), xyBytes);
    // A script in its working form is packed, not run.
    EXPECT_EQ(packed.IndexOf("S.pNg"), -1);
    Save(packed);

    // And back: the game's install of the packed archive.
    TFileFolder src = TFileFolder::Create(Path("src.zxc.out"));
    TFileFolder copy = TFileFolder::CreateNew(Path("copy.zxc"));
    morf.ConvertFolder(src, copy);
    EXPECT_THAT(Names(copy), ElementsAre("a.PNG", "b.PnG", "b.jpg", "c.png", "d.jpg", "x.y.PNG", "s.aim", "noext"));
    const std::vector<uint16_t> copyKinds = {2, 2, 7, 5, 6, 3, 1, 4};
    for (int i = 0; i < copy.Count(); ++i)
        EXPECT_EQ(copy.Dir(i).Kind, copyKinds[static_cast<size_t>(i)]) << copy.Dir(i).Name;

    // Alpha travels in a lossless PNG mask and must come back exactly. The colours went through
    // JPEG, so they are compared with the decoded JPEG and not with the picture first put in.
    const TPngImage aBack = ReadPng(Entry(copy, "a.PNG"));
    EXPECT_EQ(aBack.Alpha, a.Alpha);
    EXPECT_EQ(aBack.Rgb, ReadJpeg(Entry(packed, "a._JPG")).Rgb);
    const TPngImage bBack = ReadPng(Entry(copy, "b.PnG"));
    EXPECT_EQ(bBack.Alpha, a.Alpha);
    EXPECT_EQ(bBack.Rgb, ReadJpeg(Entry(packed, "b._jpg")).Rgb);
    EXPECT_EQ(Entry(copy, "c.png").Bytes(), cBytes);
    EXPECT_EQ(Entry(copy, "d.jpg").Bytes(), dBytes);

    // The scripts run on the working copy.
    morf.RunScripts(copy);
    ASSERT_GE(copy.IndexOf("S.pNg"), 0);
    EXPECT_EQ(copy.Dir(copy.IndexOf("S.pNg")).Kind, 2);
    EXPECT_EQ(ReadPng(Entry(copy, "S.pNg")).Rgb, ReadPng(TMemoryStream(cBytes)).Rgb);
}

TEST_F(TInstallTest, MissingPartnersStopTheJobNamingThem)
{
    const std::vector<uint8_t> mask = GreyPng(2, 2, 255);
    // The partner's extension follows the pattern of the entry's own: _PNG looks for _JPG, _PnG
    // for _jpg, and an unpacked PnG for jpg.
    const std::vector<std::pair<TArchiveEntry, std::string>> cases = {
        {{"f._PNG", 2, mask}, "File f._JPG does not exist!"},
        {{"g._PnG", 2, mask}, "File g._jpg does not exist!"},
        {{"h.PnG", 0, PngBytes(AlphaPicture())}, "File h.jpg does not exist!"},
    };
    for (const auto& [entry, text] : cases) {
        // A partner of another base does not count.
        const TArchiveEntry& tried = entry;
        EXPECT_EQ(ErrorOf([&] { Convert({tried, {"o._JPG", 2, JpegBytes(Colour(2, 2))}, {"o.jpg", 2, {}}}); }), text);
    }
}

TEST_F(TInstallTest, AFailedConversionIsAnErrorNamingTheEntry)
{
    const std::vector<uint8_t> jpeg = JpegBytes(Colour(4, 3));
    // The picture holds only grey values and has the size of the JPEG, so it is refused for its
    // colour type and not for its content.
    const std::vector<uint8_t> rgbMask = PngBytes(MakePicture(4, 3, [](int, int) {
        return std::array<uint8_t, 3>{7, 7, 7};
    }));
    const std::vector<uint8_t> wrongSize = GreyPng(5, 3, 9);
    const std::vector<uint8_t> greyMask = GreyPng(4, 3, 9);

    // The mask is named in the error even when the JPEG is the broken half, as with q. In the
    // first case ok.png holds no picture either, but lower-case png is copied without decoding, so
    // only bad.PNG fails.
    const std::vector<std::pair<std::vector<TArchiveEntry>, std::string>> cases = {
        {{{"ok.png", 0, Bytes("x")}, {"bad.PNG", 0, Bytes("not a picture")}}, "bad.PNG"},
        {{{"p.PnG", 0, Bytes("not a picture")}, {"p.jpg", 0, jpeg}}, "p.PnG"},
        {{{"q._JPG", 2, Bytes("not a jpeg")}, {"q._PNG", 2, greyMask}}, "q._PNG"},
        {{{"r._JPG", 2, jpeg}, {"r._PNG", 2, wrongSize}}, "r._PNG"},
        {{{"t._jpg", 2, jpeg}, {"t._PnG", 2, rgbMask}}, "t._PnG"}, // an RGB picture is no mask
    };
    for (const auto& [entries, name] : cases) {
        const auto& tried = entries;
        EXPECT_EQ(ErrorOf([&] { Convert(tried); }), "Can not convert file " + name + "!");
    }
    // The grey mask of the right size converts.
    TFileFolder ok = Convert({{"r._JPG", 2, jpeg}, {"r._PNG", 2, greyMask}});
    EXPECT_THAT(Names(ok), ElementsAre("r.PNG"));
}

TEST_F(TInstallTest, TwoEntriesOfOneNameStopTheConversion)
{
    // Splitting n.PNG makes n._PNG, and n._png differs from it only in letter case; names are
    // compared without regard to case, so the second one is refused.
    EXPECT_EQ(ErrorOf([&] { Convert({{"n.PNG", 0, PngBytes(AlphaPicture())}, {"n._png", 0, Bytes("copied")}}); }),
              "Cannot add file (dublicate)");
}

TEST_F(TInstallTest, ExecuteConvertsOnceIntoNewFoldersAndReportsProgress)
{
    WriteArchive(Path("game.zxc"), {{"a._JPG", 2, JpegBytes(Colour(4, 3))},
                                    {"a._PNG", 2, GreyPng(4, 3, 200)},
                                    {"c.png", 5, PngBytes(Solid(3, 2, {1, 2, 3}))},
                                    {"s._aim", 1, Bytes(SmallScript)}});
    std::vector<std::pair<std::string, int>> progress;
    morf.OnProgress = [&](const std::string& text, int32_t percent) { progress.emplace_back(text, percent); };
    // The folders one and two do not exist yet, so Execute has to make them. The path uses
    // backslashes, and the test passes it through MapPath before it opens the file itself.
    const std::string dest = Path("one\\two\\game.zxc");
    morf.Jobs.push_back("Source=\"" + Path("game.zxc") + "\" Dest=\"" + dest + "\"");
    morf.Execute();

    // The percentage is the entry's index over the last index: with four entries 0, 1/3, 2/3 and
    // 1. The text is rounded (66.67) while the number is cut to 66. The last report comes from the
    // script run, which has one script and so stands at 100 at once.
    EXPECT_THAT(progress, ElementsAre(std::pair<std::string, int>{"Done: 0% ( a._JPG)", 0},
                                      std::pair<std::string, int>{"Done: 33.33% ( a._PNG)", 33},
                                      std::pair<std::string, int>{"Done: 66.67% ( c.png)", 66},
                                      std::pair<std::string, int>{"Done: 100% ( s._aim)", 100},
                                      std::pair<std::string, int>{"Done: 100% ( s.aim)", 100}));
    TFileFolder copy = TFileFolder::Create(MapPath(dest));
    EXPECT_THAT(Names(copy), ElementsAre("a.PNG", "c.png", "s.aim", "S.pNg", InstalledFromEntry));
    EXPECT_EQ(ReadPng(Entry(copy, "a.PNG")).Alpha, std::vector<uint8_t>(12, 200));

    // With both archives there, nothing is converted and nothing reported.
    progress.clear();
    const auto before = ReadWholeFile(MapPath(dest));
    morf.Execute();
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(ReadWholeFile(MapPath(dest)), before);

    // Without the packed archive the install fails, even with the copy there.
    std::filesystem::remove(Path("game.zxc"));
    EXPECT_EQ(ErrorOf([&] { morf.Execute(); }), "Can not find file " + Path("game.zxc") + "!");
}

TEST_F(TInstallTest, AFailedJobWritesNothingAndRunsWithoutProgressCallback)
{
    WriteArchive(Path("game.zxc"), {{"c.png", 5, PngBytes(Solid(3, 2, {1, 2, 3}))},
                                    {"z.PNG", 0, Bytes("broken")},
                                    {"later.dat", 0, Bytes("data")}});
    morf.Jobs.push_back("Source=\"" + Path("game.zxc") + "\" Dest=\"" + Path("temp\\game.zxc") + "\"");
    EXPECT_THROW(morf.Execute(), StandardException);
    EXPECT_FALSE(FileExists(Path("temp/game.zxc")));
    EXPECT_FALSE(FileExists(Path("temp/game.zxc.tmp")));

    // A good archive installs without anyone listening to the progress.
    WriteArchive(Path("game.zxc"), {{"c.png", 5, PngBytes(Solid(3, 2, {1, 2, 3}))},
                                    {"later.dat", 0, Bytes("data")},
                                    {"s._aim", 1, Bytes(SmallScript)}});
    // The job is still in the list after the exception, so the same Execute now reads the new
    // archive.
    morf.Execute();
    EXPECT_THAT(Names(TFileFolder::Create(Path("temp/game.zxc"))),
                ElementsAre("c.png", "later.dat", "s.aim", "S.pNg", InstalledFromEntry));
}

// A packed archive that is not whole is refused with its name and what is
// wrong, and no working copy is written.
TEST_F(TInstallTest, ADamagedPackedArchiveIsRefusedAndNothingIsWritten)
{
    WriteArchive(Path("good.zxc"), {{"c.png", 5, PngBytes(Solid(3, 2, {1, 2, 3}))}, {"later.dat", 0, Bytes("data")}});
    const std::vector<uint8_t> good = ReadWholeFile(Path("good.zxc"));
    auto cut = [&good](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(size)); };
    std::vector<uint8_t> newer = good;
    newer[2] = 1;
    // The header passes its own check with a count of 0, so the archive is refused for being empty
    // and not for a broken list.
    std::vector<uint8_t> noEntries = {0x39, 0x30, 0, 0, 0, 0, 0xFF, 0xFF};
    // Each file is broken in its own way to reach its own reason. The header takes 8 bytes and a
    // directory record 48, so the cut at 8 + 48 + 20 ends inside the second of two records. The PK
    // case is 9 bytes long, so it is not refused as too short.
    const struct {
        std::vector<uint8_t> bytes;
        std::string reason;
    } cases[] = {
        {{0x39, 0x30, 0, 0, 3, 0, 0, 0}, "its list of contents is broken"}, // count 3, check 0
        {cut(7), "it is too short to be a game archive"},
        {{'P', 'K', 3, 4, 0, 0, 0, 0, 0}, "it is not a game archive"},
        {newer, "it was made for a newer version of the game"},
        {cut(8 + 48 + 20), "it is cut short inside its list of contents"},
        {cut(good.size() - 1), "it is cut short (its part later.dat is missing its end)"},
        {noEntries, "it holds no game data"},
    };
    morf.Jobs.push_back("Source=\"" + Path("game.zxc") + "\" Dest=\"" + Path("temp\\game.zxc") + "\"");
    for (const auto& c : cases) {
        WriteFileAtomic(Path("game.zxc"), c.bytes.data(), c.bytes.size());
        try {
            morf.Execute();
            ADD_FAILURE() << c.reason << ": installed";
        } catch (const TDamagedArchive& e) {
            EXPECT_EQ(e.FileName, Path("game.zxc"));
            EXPECT_EQ(e.what(), "The file " + Path("game.zxc") + " is damaged: " + c.reason + ".");
        }
        EXPECT_FALSE(FileExists(Path("temp/game.zxc"))) << c.reason;
    }
    // A picture that cannot be converted names itself.
    WriteArchive(Path("game.zxc"), {{"z._JPG", 2, Bytes("no jpeg")}, {"z._PNG", 2, Bytes("no png")}});
    // Through Execute the converter's own message is set in brackets inside the message about the
    // damaged archive; ConvertFolder alone reports it bare.
    EXPECT_THAT(ErrorOf([&] { morf.Execute(); }), HasSubstr("is damaged: a part of it cannot be read (Can not convert file z._PNG!)"));
}

// The working copy stays while it is whole and made from the packed archive
// as it is; a copy that is damaged, cut short or made from another archive is
// made again.
TEST_F(TInstallTest, TheWorkingCopyIsMadeAgainWhenItIsNotAWholeCopyOfThePackedArchive)
{
    WriteArchive(Path("game.zxc"), {{"c.png", 5, PngBytes(Solid(3, 2, {1, 2, 3}))}, {"later.dat", 0, Bytes("one")}});
    morf.Jobs.push_back("Source=\"" + Path("game.zxc") + "\" Dest=\"" + Path("temp\\game.zxc") + "\"");
    morf.Execute();
    // The first install is the yardstick: the remakes below must give the same bytes, so the
    // result may not depend on the time or the number of runs.
    const std::vector<uint8_t> whole = ReadWholeFile(Path("temp/game.zxc"));
    EXPECT_TRUE(WorkingCopyIsCurrent(Path("game.zxc"), Path("temp/game.zxc")));

    std::vector<uint8_t> longerFirst = whole;
    // The header is 8 bytes and the size field lies 40 bytes into the record. Claiming one byte
    // more makes the directory disagree with the data that follows.
    ++longerFirst[8 + 40]; // the first entry's size in the directory
    std::vector<uint8_t> appended = whole;
    appended.push_back(0);
    const std::vector<std::vector<uint8_t>> damaged = {
        {0x39, 0x30, 0, 0, 0, 0, 0xFF, 0xFF},
        std::vector<uint8_t>(whole.begin(), whole.end() - 1),
        std::vector<uint8_t>(whole.size(), 0x5A),
        longerFirst,
        appended,
    };
    for (const std::vector<uint8_t>& copy : damaged) {
        WriteFileAtomic(Path("temp/game.zxc"), copy.data(), copy.size());
        EXPECT_FALSE(WorkingCopyIsCurrent(Path("game.zxc"), Path("temp/game.zxc")));
        morf.Execute();
        EXPECT_EQ(ReadWholeFile(Path("temp/game.zxc")), whole);
    }

    // A copy that leaves out the digest of an entry, or names the packed
    // archive by its size and time, is made again.
    for (const std::string& installedFrom :
         {std::string("Source=") + DigestText(0) + "\r\n", std::string("Size=1 Time=2.3")}) {
        TFileFolder copy = TFileFolder::Create(Path("temp/game.zxc"));
        // The stale copy is saved under the same path, so the streams are loaded before that file
        // is replaced.
        copy.LoadAll();
        TFileFolder stale = TFileFolder::CreateNew(Path("temp/game.zxc"));
        // The last entry is the record InstalledFromEntry; the loop stops before it and a stale
        // text takes its place.
        for (int i = 0; i + 1 < copy.Count(); ++i)
            stale.AddFile(copy.Dir(i).Name, copy.Dir(i).Kind, copy.Files(i).Stream);
        stale.AddFile(InstalledFromEntry, 0, TMemoryStream(installedFrom));
        stale.Save();
        EXPECT_FALSE(WorkingCopyIsCurrent(Path("game.zxc"), Path("temp/game.zxc"))) << installedFrom;
        morf.Execute();
        EXPECT_EQ(ReadWholeFile(Path("temp/game.zxc")), whole);
    }

    // Bytes changed inside an entry of the copy are found when the entry is
    // read with the digests the copy holds.
    {
        std::vector<uint8_t> changed = whole;
        TFileFolder copy = TFileFolder::Create(Path("temp/game.zxc"));
        // Offset counts from the start of the data area, so DataStart is added to get the position
        // in the file. Flipping one bit leaves the directory and the file length as they were.
        changed[copy.DataStart() + copy.Dir(copy.IndexOf("later.dat")).Offset] ^= 1;
        WriteFileAtomic(Path("temp/game.zxc"), changed.data(), changed.size());
        TFileFolder read = TFileFolder::Create(Path("temp/game.zxc"));
        std::string stamp;
        std::unordered_map<std::string, uint64_t> digests;
        ASSERT_TRUE(ReadInstalledDigests(read, stamp, digests));
        EXPECT_EQ(stamp, InstallSourceStamp(Path("game.zxc")));
        // The digests have to be handed over before an entry is loaded, as the check is made while
        // reading.
        read.ExpectDigests(digests);
        EXPECT_EQ(Entry(read, "c.png").Size(), PngBytes(Solid(3, 2, {1, 2, 3})).size());
        EXPECT_THROW(read.LoadFile("later.dat"), TDamagedEntry);
        morf.ProcessJob(Path("game.zxc"), Path("temp/game.zxc"));
        EXPECT_EQ(ReadWholeFile(Path("temp/game.zxc")), whole);
    }

    // A packed archive of the same size and the same time put in its place
    // (an upgrade whose copying kept the time) reaches the copy.
    const auto installed = std::filesystem::last_write_time(Path("game.zxc"));
    // "two" is as long as "one", and the old time is put back, so only the content can tell the
    // two archives apart.
    WriteArchive(Path("game.zxc"), {{"c.png", 5, PngBytes(Solid(3, 2, {1, 2, 3}))}, {"later.dat", 0, Bytes("two")}});
    std::filesystem::last_write_time(Path("game.zxc"), installed);
    EXPECT_FALSE(WorkingCopyIsCurrent(Path("game.zxc"), Path("temp/game.zxc")));
    morf.Execute();
    TFileFolder copy = TFileFolder::Create(Path("temp/game.zxc"));
    EXPECT_EQ(Entry(copy, "later.dat").View(), "two");
}
