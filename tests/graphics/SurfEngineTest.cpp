/*
 * Exercises a surface engine on a headless platform: loading PNG and JPEG pictures from archives
 * and loose files, finding records by name, rebuilding them after a display change, and drawing
 * and presenting them. The fixture gives each test its own folder, display, engine and log, and
 * the small helpers build pictures in memory so that the expected pixels are known exactly. The
 * reload tests keep one order of calls: release the surfaces, set up the display, then reload.
 * Records outlive the display change, so the order and state of the list are checked as well as
 * the pixels.
 */
#include "graphics/SurfEngine.h"
#include "tests/graphics/PictureFixtures.h"

#include "foundation/CUnit.h"
#include "foundation/Files.h"
#include "foundation/NumText.h"
#include "foundation/QorException.h"
#include "platform/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A 2 x 1 RGB picture (red, blue) or with alpha (0, 200).
std::vector<uint8_t> SmallPng(bool alpha = false)
{
    // Samples run pixel by pixel, R, G, B, A: red with alpha 0, then blue with alpha 200.
    if (alpha)
        return Png(Raw(2, 1, PngRgbAlpha, 8, {255, 0, 0, 0, 0, 0, 255, 200}));
    return Png(Raw(2, 1, PngRgb, 8, {255, 0, 0, 0, 0, 255}));
}

// Encodes a picture of one colour at quality 100. One flat colour leaves the codec little to lose,
// so tests can compare decoded pixels within a few levels. The check is an EXPECT because gtest's
// ASSERT macros cannot be used in a function that returns a value.
std::vector<uint8_t> Jpeg(uint8_t r, uint8_t g, uint8_t b, int w = 8, int h = 8)
{
    TRgbImage image;
    image.Width = w;
    image.Height = h;
    for (int i = 0; i < w * h; ++i)
        image.Rgb.insert(image.Rgb.end(), {r, g, b});
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(EncodeJpeg(image, 100, out, error)) << error;
    return out;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    WriteFileAtomic(path.string(), bytes.data(), bytes.size());
}

// Channels of a pixel word of the surface, scaled back to 8 bits by their
// high bits only (as the conversion keeps them).
struct Rgb {
    int R, G, B;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << c.R << "," << c.G << "," << c.B; }

// Reads one pixel through the masks of the surface's own format, so the same helper serves both
// depths. Low bits lost in the conversion come back as zero: full red in 5-6-5 is 31 in five bits,
// and 31 << 3 gives 248, not 255.
Rgb PixelAt(const TSurface& s, int x, int y)
{
    const TPixelFormat& f = s.Surface->GetPixelFormat();
    uint32_t p = s.Surface->Pixel(x, y);
    auto ch = [&](uint32_t mask) {
        uint32_t bits = TPixelFormat::MaskBits(mask);
        return int(((p & mask) >> TPixelFormat::MaskShift(mask)) << (8 - bits));
    };
    return {ch(f.RedMask), ch(f.GreenMask), ch(f.BlueMask)};
}

// Compares channel by channel, with the tolerance itself still accepted. JPEG colours need this,
// as they do not survive encoding exactly.
bool Near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance && std::abs(a.B - b.B) <= tolerance;
}

class SurfEngineTest : public ::testing::Test {
protected:
    // Builds the state each test starts from. The window style is applied before the display is
    // initialised, and the log hook is set before either, so that lines logged during the setup
    // are caught too.
    void SetUp() override
    {
        // The process id and the test name keep the folders of tests running side by side apart.
        dir = fs::temp_directory_path() / ("qor_surf_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
        oldHook = SetQorLogHook([this](const std::string& line) { log.push_back(line); });
        std::string error;
        ASSERT_TRUE(platform.ApplyWindowStyle(TWindowStyle{}, error)) << error;
        Display(false, 32);
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be taken out before the fixture is destroyed.
        SetQorLogHook(oldHook);
        fs::remove_all(dir);
    }

    // A display of the given kind, and the engine bound to it.
    void Display(bool fullScreen, int depth)
    {
        std::string error;
        // The desktop depth is set first and the same depth is then asked for, so a windowed
        // display and its desktop agree.
        platform.SetDesktopDepth(depth);
        ASSERT_TRUE(platform.InitDisplay({fullScreen, 800, 600, depth}, error)) << error;
        // Binds the engine to the new primary. Records already in the list stay there, which the
        // reload tests rely on and the depth loop below has to clear by hand.
        engine.Create(&platform, platform.Primary(), 800, 600);
    }

    // Writes an archive of the entries and opens it as the game does.
    TFileFolder& Archive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries)
    {
        // Each call writes to the same path and replaces the folder member. A reference returned
        // by an earlier call is therefore dead after the next one.
        std::string path = (dir / "game.zxc").string();
        TFileFolder made = TFileFolder::CreateNew(path);
        for (const auto& [name, bytes] : entries)
            made.AddFile(name, 2, TMemoryStream(bytes));
        made.Save();
        // Opens the saved file afresh, so tests read what was really written and not the object
        // that built it.
        folder = std::make_unique<TFileFolder>(TFileFolder::Create(path));
        return *folder;
    }

    // Names in list order, released records included, so tests can check both the order and what
    // remains.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const TSurface& s : engine.Surfaces)
            names.push_back(s.Name);
        return names;
    }

    fs::path dir;
    // Declared before the engine, which is given its address: members are destroyed in reverse
    // order, so the platform goes last.
    THeadlessPlatform platform;
    TSurfEngine engine;
    // Owns the archive that Archive() returns by reference.
    std::unique_ptr<TFileFolder> folder;
    // Lines caught by the hook, oldest first.
    std::vector<std::string> log;
    QorLogHook oldHook;
};

} // namespace

TEST_F(SurfEngineTest, ArchivePngsOfEveryColourTypeInBothDepths)
{
    // The two pixels are palette indices: entry 0 is red and marked fully transparent, entry 1 is
    // blue and opaque.
    TPngRaw palette = Raw(2, 1, PngPalette, 8, {0, 1});
    palette.Palette = {255, 0, 0, 0, 0, 255};
    palette.Trns = {0, 255};
    struct Case {
        const char* entry;
        std::vector<uint8_t> png;
        Rgb left, right;
        std::vector<uint8_t> alpha;
    };
    // Expected colours and plane for each kind of picture. A grey sample spreads to all three
    // channels. Samples of 16 bits keep only their high byte: 0x10FF gives 16, where rounding to
    // the nearest 8-bit value would give 17.
    const Case cases[] = {
        {"grey.png", Png(Raw(2, 1, PngGrey, 8, {0, 255})), {0, 0, 0}, {255, 255, 255}, {255, 255}},
        {"greyalpha.png", Png(Raw(2, 1, PngGreyAlpha, 8, {8, 7, 255, 128})), {8, 8, 8}, {255, 255, 255}, {7, 128}},
        {"rgb.png", Png(Raw(2, 1, PngRgb, 8, {255, 0, 0, 0, 0, 255})), {255, 0, 0}, {0, 0, 255}, {255, 255}},
        {"rgba.png", Png(Raw(2, 1, PngRgbAlpha, 8, {0, 255, 0, 0, 8, 4, 8, 99})), {0, 255, 0}, {8, 4, 8}, {0, 99}},
        // Transparency of a palette is not an alpha channel: the plane is 255.
        {"palette.png", Png(palette), {255, 0, 0}, {0, 0, 255}, {255, 255}},
        {"deep.png", Png(Raw(2, 1, PngRgb, 16, {0xFF, 0, 0, 0, 0, 0, 0, 0, 0x10, 0xFF, 0xFF, 0})), {255, 0, 0},
         {0, 16, 255}, {255, 255}},
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    for (const Case& c : cases)
        entries.push_back({c.entry, c.png});
    TFileFolder& archive = Archive(entries);

    for (int depth : {32, 16}) {
        Display(false, depth);
        // Both rounds use the same names, and a lookup returns the first match. Without clearing,
        // the second round would find the 32-bit records again.
        engine.Surfaces.clear();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.entry) + " at " + std::to_string(depth));
            // The entry is asked for in upper case though it is stored in lower case, so the
            // lookup must ignore case. That spelling becomes the record's FileName; the last
            // argument leaves no trace in it.
            ASSERT_TRUE(engine.LoadPNGFromFolder(archive, c.entry, AsciiUpper(c.entry), "ignored"));
            const TSurface* s = engine.Find(c.entry);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->FileName, AsciiUpper(c.entry));
            EXPECT_EQ(s->Width, 2);
            EXPECT_EQ(s->Height, 1);
            EXPECT_EQ(s->AlphaPitch, 2);
            EXPECT_EQ(s->Alpha, c.alpha);
            EXPECT_EQ(s->Surface->GetPixelFormat().BitsPerPixel, uint32_t(depth));
            // The record keeps the address of its surface's pixels, and the two must agree.
            EXPECT_EQ(s->Bits, s->Surface->Bits());
            Rgb left = PixelAt(*s, 0, 0), right = PixelAt(*s, 1, 0);
            if (depth == 32) {
                EXPECT_EQ(left, c.left);
                EXPECT_EQ(right, c.right);
            } else {
                // At 16 bits the whole word is compared. For (8, 4, 8) the channels are 8 >> 3 =
                // 1, 4 >> 2 = 1 and 8 >> 3 = 1, packed as 0x0800 + 0x0020 + 0x0001 = 0x0821.
                EXPECT_EQ(s->Surface->Pixel(0, 0), PackColor(PixelFormat565(), c.left.R, c.left.G, c.left.B));
                EXPECT_EQ(s->Surface->Pixel(1, 0), PackColor(PixelFormat565(), c.right.R, c.right.G, c.right.B));
            }
        }
    }
    // (8, 4, 8) in 5-6-5.
    EXPECT_EQ(engine.Find("rgba.png")->Surface->Pixel(1, 0), 0x0821u);

    // A missing entry or an empty one adds nothing; a bad one raises and adds
    // nothing.
    size_t count = engine.Surfaces.size();
    EXPECT_FALSE(engine.LoadPNGFromFolder(archive, "x", "missing.png"));
    // This replaces the open archive, so the earlier reference must not be used from here on.
    TFileFolder& bad = Archive({{"empty.png", {}}, {"bad.png", {1, 2, 3}}});
    EXPECT_FALSE(engine.LoadPNGFromFolder(bad, "e", "empty.png"));
    EXPECT_THROW(engine.LoadPNGFromFolder(bad, "b", "bad.png"), StandardException);
    EXPECT_EQ(engine.Surfaces.size(), count);
}

TEST_F(SurfEngineTest, LoosePicturesAndJpegs)
{
    WriteFile(dir / "plain.png", SmallPng(false));
    WriteFile(dir / "alpha.png", SmallPng(true));
    WriteFile(dir / "photo.jpg", Jpeg(200, 100, 50));
    // Starts with the JPEG start marker but holds no picture, so the file is found and opened and
    // fails only when decoded.
    WriteFile(dir / "bad.jpg", {0xFF, 0xD8, 0xFF, 0x00});

    // A loose picture without alpha channel has no plane: always opaque.
    ASSERT_TRUE(engine.LoadPNGFromFile("plain.png", (dir / "plain.png").string()));
    EXPECT_EQ(engine.Find("plain.png")->AlphaPitch, -1);
    EXPECT_TRUE(engine.Find("plain.png")->Alpha.empty());
    ASSERT_TRUE(engine.LoadPNGFromFile("alpha.png", (dir / "alpha.png").string()));
    // With an alpha channel the plane is kept as stored, one byte per pixel.
    EXPECT_EQ(engine.Find("alpha.png")->Alpha, (std::vector<uint8_t>{0, 200}));

    ASSERT_TRUE(engine.LoadJPGFromFile("photo.jpg", (dir / "photo.jpg").string()));
    const TSurface* photo = engine.Find("photo.jpg");
    EXPECT_EQ(photo->AlphaPitch, -1);
    EXPECT_EQ(photo->Width, 8);
    EXPECT_TRUE(Near(PixelAt(*photo, 3, 3), {200, 100, 50}, 3)) << PixelAt(*photo, 3, 3);

    // Every call from here to the end of the test must leave this count as it is. A missing file
    // returns false, while a file that exists but cannot be decoded raises.
    size_t count = engine.Surfaces.size();
    EXPECT_FALSE(engine.LoadPNGFromFile("none", (dir / "none.png").string()));
    EXPECT_FALSE(engine.LoadJPGFromFile("none", (dir / "none.jpg").string()));
    EXPECT_THROW(engine.LoadJPGFromFile("bad", (dir / "bad.jpg").string()), StandardException);
    EXPECT_THROW(engine.LoadPNGFromFile("bad", (dir / "bad.jpg").string()), StandardException);
    // Without a primary the format is unknown: a JPEG has nothing to be
    // written in.
    engine.Create(&platform, nullptr, 800, 600);
    // A missing primary is not an error for Create: it leaves the layout at 0 bits per pixel and
    // sounds one beep.
    EXPECT_EQ(engine.Layout.BitsPerPixel, 0);
    EXPECT_EQ(platform.Beeps(), 1);
    EXPECT_FALSE(engine.LoadJPGFromFile("photo2", (dir / "photo.jpg").string()));
    // Binds the primary again, so that the refusals below come from the platform and not from the
    // unknown format.
    engine.Create(&platform, platform.Primary(), 800, 600);
    // The platform refusing the surface: nothing added, no error.
    platform.FailSurfacesAfter(0);
    EXPECT_FALSE(engine.LoadPNGFromFile("plain2", (dir / "plain.png").string()));
    EXPECT_FALSE(engine.LoadJPGFromFile("photo2", (dir / "photo.jpg").string()));
    EXPECT_FALSE(engine.CreateEmptySurface("work", 10, 10));
    EXPECT_EQ(engine.Surfaces.size(), count);
}

TEST_F(SurfEngineTest, EncipheredJpegEntryLoadsAgainAndAgain)
{
    std::vector<uint8_t> secret = Jpeg(10, 200, 30);
    // Enciphers the buffer in place, so from here on secret holds the bytes as the archive stores
    // them.
    CryptBytes(secret.data(), secret.size(), LevelKey);
    TFileFolder& archive = Archive({{"plain.jpg", Jpeg(255, 255, 255)}, {"secret.jpg", secret}, {"junk.jpg", {9, 9}}});

    // Plain and enciphered entries go through the same call, with nothing from the caller to tell
    // them apart.
    ASSERT_TRUE(engine.LoadJPGFromFolder(archive, "plain", "plain.jpg"));
    EXPECT_TRUE(Near(PixelAt(*engine.Find("plain"), 0, 0), {255, 255, 255}, 2));
    // Loads the same entry twice under two names. If the loader deciphered the stored bytes
    // themselves, the entry would no longer match what the archive was given, which is compared
    // below.
    for (const char* name : {"first", "second"}) {
        ASSERT_TRUE(engine.LoadJPGFromFolder(archive, name, "SECRET.JPG")) << name;
        EXPECT_TRUE(Near(PixelAt(*engine.Find(name), 4, 4), {10, 200, 30}, 3)) << PixelAt(*engine.Find(name), 4, 4);
    }
    // The entry still holds its enciphered bytes.
    TMemFile& entry = archive.Files(archive.IndexOf("secret.jpg"));
    EXPECT_EQ(entry.Stream.Bytes(), secret);
    EXPECT_EQ(engine.Find("first")->AlphaPitch, -1);

    EXPECT_THROW(engine.LoadJPGFromFolder(archive, "junk", "junk.jpg"), StandardException);
    EXPECT_FALSE(engine.LoadJPGFromFolder(archive, "none", "none.jpg"));
    // The entry that raised and the one that was missing left no record.
    EXPECT_EQ(Names(), (std::vector<std::string>{"plain", "first", "second"}));
}

TEST_F(SurfEngineTest, RecordsByNameAndAlphaPlanes)
{
    ASSERT_TRUE(engine.CreateWorkSurfaces());
    EXPECT_EQ(Names(), (std::vector<std::string>{"MemorySurface", "MemoryBufer", "MemoryBuferAdd", "Background"}));
    // Cuts the tail before the head, so the index 2 still means what it did. Only "MemoryBufer" is
    // left, at index 0.
    engine.Surfaces.erase(engine.Surfaces.begin() + 2, engine.Surfaces.end());
    engine.Surfaces.erase(engine.Surfaces.begin());
    ASSERT_TRUE(engine.CreateEmptySurface("twin", 4, 4));
    // Names need not be unique: the second record is simply added behind the first, at index 2.
    ASSERT_TRUE(engine.CreateEmptySurface("twin", 6, 6));
    const TSurface& buffer = *engine.Find("MemoryBufer");
    EXPECT_TRUE(buffer.FileName.empty());
    EXPECT_EQ(buffer.AlphaPitch, -1);
    // The pitch may be longer than the 3200 bytes that 800 pixels of four bytes take, so rows must
    // be stepped by Pitch and not by the width.
    EXPECT_GE(buffer.Pitch, 800 * 4);
    EXPECT_EQ(buffer.Origin, TSurfaceOrigin::Memory);

    // Two of the same name: the first one is found and deleted.
    TPoint size;
    engine.GetSurfaceSize("twin", size);
    EXPECT_EQ(size, (TPoint{4, 4}));
    EXPECT_EQ(engine.IndexOf("twin"), 1);
    engine.DeleteSurface("twin");
    // With the first twin gone, the 6 x 6 one has moved up to index 1 and answers to the name.
    engine.GetSurfaceSize("twin", size);
    EXPECT_EQ(size, (TPoint{6, 6}));
    // Record names are matched with their case, unlike archive entries. An unknown name yields the
    // size (0, 0), overwriting what the variable held.
    engine.GetSurfaceSize("Twin", size);
    EXPECT_EQ(size, (TPoint{0, 0}));
    EXPECT_EQ(engine.IndexOf("Twin"), -1);
    engine.DeleteSurface("unknown");
    EXPECT_EQ(engine.Surfaces.size(), 2u);

    // Makes a plane of one byte per pixel filled with the value: 6 x 6 gives 36 bytes with a pitch
    // of 6.
    engine.CreateAlphaPlane("twin", 7);
    EXPECT_EQ(engine.Find("twin")->AlphaPitch, 6);
    EXPECT_EQ(engine.Find("twin")->Alpha, std::vector<uint8_t>(36, 7));
    engine.CreateAlphaPlane("twin", 9); // it has one already
    EXPECT_EQ(engine.Find("twin")->Alpha[0], 7);

    // AddSurface takes the address and the size from the surface itself and
    // drops a plane that does not fit.
    TSurface added;
    // The record is wrong on purpose. The surface is 3 x 2, so the width of 100 must be corrected
    // to 3, and the plane of 5 bytes falls short of the 6 needed and is dropped.
    added.Name = "added";
    added.Surface = platform.CreateSurface(3, 2);
    added.Width = 100;
    added.Alpha.assign(5, 1);
    engine.AddSurface(added);
    const TSurface& a = *engine.Find("added");
    EXPECT_EQ(a.Bits, added.Surface->Bits());
    EXPECT_EQ(a.Width, 3);
    EXPECT_EQ(a.AlphaPitch, -1);

    // Released records are unknown to everything, until deleted by name.
    engine.ReleaseSurfaces();
    EXPECT_EQ(engine.IndexOf("twin"), -1);
    EXPECT_EQ(engine.Find("MemoryBufer"), nullptr);
    // The record itself remains in the list; only its surface and address are gone.
    EXPECT_EQ(engine.Surfaces[0].Bits, nullptr);
    engine.Create(&platform, platform.Primary(), 800, 600);
    ASSERT_TRUE(engine.CreateEmptySurface("twin", 2, 2));
    // The list now holds "MemoryBufer", the released "twin", "added" and the new "twin". The
    // lookup passes over the released one at index 1 and returns 3.
    EXPECT_EQ(engine.IndexOf("twin"), 3);
    engine.DeleteSurface("twin"); // the live one, and the released one of that name
    EXPECT_EQ(Names(), (std::vector<std::string>{"MemoryBufer", "added"}));
}

TEST_F(SurfEngineTest, ReloadRebuildsEveryPictureFromWhereItCame)
{
    // The archive and the program folder both hold "both.png", in different
    // colours; "Loading.PNG" has an upper-case extension.
    TFileFolder& archive = Archive({{"Loading.PNG", SmallPng(true)},
                                    {"both.png", Png(Raw(1, 1, PngRgb, 8, {0, 255, 0}))},
                                    {"photo.jpg", Jpeg(0, 0, 255)},
                                    {"gone.png", SmallPng()}});
    // Same name as the green archive entry but red, so the colour after the reload tells which
    // source was used.
    WriteFile(dir / "both.png", Png(Raw(1, 1, PngRgb, 8, {255, 0, 0})));
    WriteFile(dir / "Loose.JPG", Jpeg(255, 255, 0));
    WriteFile(dir / "broken.png", SmallPng());

    ASSERT_TRUE(engine.CreateEmptySurface("MemorySurface", 800, 600));
    ASSERT_TRUE(engine.LoadPNGFromFolder(archive, "gone.png", "gone.png"));
    ASSERT_TRUE(engine.LoadPNGFromFile("both.png", (dir / "both.png").string()));
    ASSERT_TRUE(engine.LoadJPGFromFile("loose.jpg", (dir / "Loose.JPG").string()));
    ASSERT_TRUE(engine.LoadPNGFromFile("broken.png", (dir / "broken.png").string()));
    ASSERT_TRUE(engine.LoadJPGFromFolder(archive, "photo.jpg", "photo.jpg"));
    ASSERT_TRUE(engine.LoadPNGFromFolder(archive, "Loading.PNG", "Loading.PNG"));
    ASSERT_TRUE(engine.CreateEmptySurface("MemoryBufer", 800, 600));
    // Gives a memory surface a plane, to show below that the reload does not bring it back.
    engine.CreateAlphaPlane("MemoryBufer", 0);
    // A record added from outside is reloaded by its file name, found in the
    // picture folder ignoring case.
    WriteFile(dir / "extra.png", SmallPng(true));
    // This record has a file name but did not come from a loader. Its surface is 1 x 1 while the
    // file is 2 x 1, so the width shows whether it was really reloaded.
    TSurface extra;
    extra.Name = "extra";
    extra.FileName = "Extra.PNG";
    extra.Surface = platform.CreateSurface(1, 1);
    engine.AddSurface(extra);

    // The display goes to 16 bits; one picture's source is gone, another one
    // was damaged meanwhile.
    engine.ReleaseSurfaces();
    Display(true, 16);
    // Replaces the archive by one without "gone.png". The first reference is dead now, which is
    // why the reload is given folder.get().
    Archive({{"Loading.PNG", SmallPng(true)},
             {"both.png", Png(Raw(1, 1, PngRgb, 8, {0, 255, 0}))},
             {"photo.jpg", Jpeg(0, 0, 255)}});
    WriteFile(dir / "broken.png", {1, 2, 3});
    // Collects the reported percentages. With i from 1 to 7 over N = 8 the exact values include
    // 12.5, 37.5, 62.5 and 87.5, which round to the even neighbours 12, 38, 62 and 88.
    std::vector<int32_t> progress;
    engine.OnProgress = [&](int32_t p) { progress.push_back(p); };
    // The last argument names records to rebuild ahead of the others. "nothing" matches no record
    // and has no effect.
    engine.ReloadSurfaces(folder.get(), dir.string(), 800, 600, "Loading.PNG nothing");

    // "Loading.PNG" has moved to the front and the others keep their order. The picture whose
    // source is missing loses its record, while the damaged one keeps its place at index 4.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Loading.PNG", "MemorySurface", "both.png", "loose.jpg",
                                                 "broken.png", "photo.jpg", "MemoryBufer", "extra"}));
    for (const TSurface& s : engine.Surfaces)
        if (s.Name != "broken.png") {
            EXPECT_TRUE(s.IsLive()) << s.Name;
            EXPECT_EQ(s.Surface->GetPixelFormat(), PixelFormat565()) << s.Name;
        }
    // The damaged picture stays released, unknown, and is logged.
    EXPECT_EQ(engine.IndexOf("broken.png"), -1);
    EXPECT_FALSE(engine.Surfaces[4].IsLive());
    // Searches every caught line, as the order in which the two failures are logged does not
    // matter here.
    auto logged = [&](const std::string& part) {
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
    };
    EXPECT_TRUE(logged("broken.png"));
    EXPECT_TRUE(logged("gone.png"));

    // Each picture came back from where it was loaded, with its plane.
    EXPECT_EQ(engine.Find("Loading.PNG")->Alpha, (std::vector<uint8_t>{0, 200}));
    EXPECT_EQ(engine.Find("both.png")->Surface->Pixel(0, 0), 0xF800u); // the file's red, not the archive's green
    EXPECT_EQ(engine.Find("both.png")->AlphaPitch, -1);
    // The path is kept exactly as it was loaded, upper-case extension included.
    EXPECT_EQ(engine.Find("loose.jpg")->FileName, (dir / "Loose.JPG").string());
    // A channel of 255 reads back as 248 from five bits, which already uses 7 of the 8 levels
    // allowed.
    EXPECT_TRUE(Near(PixelAt(*engine.Find("loose.jpg"), 1, 1), {255, 255, 0}, 8));
    EXPECT_TRUE(Near(PixelAt(*engine.Find("photo.jpg"), 1, 1), {0, 0, 255}, 8));
    // Memory surfaces come back without plane.
    EXPECT_EQ(engine.Find("MemoryBufer")->AlphaPitch, -1);
    EXPECT_EQ(engine.Find("MemorySurface")->Width, 800);

    EXPECT_EQ(engine.Find("extra")->Alpha, (std::vector<uint8_t>{0, 200}));
    EXPECT_EQ(engine.Find("extra")->Width, 2);

    // 9 records, N = 8, Step 0: every rebuilding round from i = 1 reports,
    // halves rounded to even.
    EXPECT_EQ(progress, (std::vector<int32_t>{12, 25, 38, 50, 62, 75, 88}));
}

TEST_F(SurfEngineTest, ReloadProgressOfFortyOneRecords)
{
    for (int i = 0; i < 41; ++i)
        ASSERT_TRUE(engine.CreateEmptySurface("m" + std::to_string(i), 2, 2));
    engine.ReleaseSurfaces();
    Display(false, 32);
    std::vector<int32_t> progress;
    engine.OnProgress = [&](int32_t p) { progress.push_back(p); };
    // No archive is needed, since every record is a memory surface and is simply made again.
    engine.ReloadSurfaces(nullptr, dir.string(), 800, 600, "");
    // N = 40, Step 2: rounds 1, 3, 5, ..., 39, each Round(i x 100 / 40) with
    // halves to even.
    std::vector<int32_t> want;
    // Each step is 2.5 per round: 2.5 gives 2, 7.5 gives 8, 12.5 gives 12, up to 97.5, which gives
    // 98. That makes 20 reports, and 100 is not among them.
    for (int i = 1; i < 40; i += 2)
        want.push_back(static_cast<int32_t>(RoundToInt32(i * 100.0 / 40)));
    EXPECT_EQ(progress, want);
    // Fixed numbers beside the computed list, because the loop above uses the project's own
    // rounding and would follow it if that changed.
    EXPECT_EQ(progress.front(), 2);
    EXPECT_EQ(progress[1], 8);
    EXPECT_EQ(engine.Surfaces.front().Name, "m0");
    // The last record has been rebuilt too, though no report follows the one for round 39.
    EXPECT_TRUE(engine.Surfaces.back().IsLive());
}

TEST_F(SurfEngineTest, ReloadStopsAtAMemorySurfaceItCannotMake)
{
    TFileFolder& archive = Archive({{"a.png", SmallPng()}});
    ASSERT_TRUE(engine.CreateEmptySurface("one", 8, 8));
    ASSERT_TRUE(engine.CreateEmptySurface("two", 8, 8));
    ASSERT_TRUE(engine.LoadPNGFromFolder(archive, "a.png", "a.png"));
    engine.ReleaseSurfaces();
    Display(false, 32);
    // Lets one more surface be made and refuses the next: "one" succeeds and "two" fails.
    platform.FailSurfacesAfter(1);
    engine.ReloadSurfaces(&archive, dir.string(), 800, 600, "");
    // "one" came back; "two" could not be made: the rest stays released and
    // unknown, and the failure is logged.
    EXPECT_EQ(Names(), (std::vector<std::string>{"two", "a.png", "one"}));
    EXPECT_NE(engine.Find("one"), nullptr);
    EXPECT_EQ(engine.IndexOf("two"), -1);
    EXPECT_EQ(engine.IndexOf("a.png"), -1);
    EXPECT_EQ(engine.Surfaces[0].Bits, nullptr);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("two"), std::string::npos);
    TPoint size;
    engine.GetSurfaceSize("a.png", size);
    EXPECT_EQ(size, (TPoint{0, 0}));
    // A later reload picks up where this one stopped.
    platform.FailSurfacesAfter(-1);
    engine.ReloadSurfaces(&archive, dir.string(), 800, 600, "");
    // "one" was live already and now stands ahead of the two records rebuilt in this pass.
    EXPECT_EQ(Names(), (std::vector<std::string>{"one", "two", "a.png"}));
    EXPECT_NE(engine.Find("a.png"), nullptr);
}

TEST_F(SurfEngineTest, DrawSurfaceCopiesWhatFitsAndRefusesTheRest)
{
    ASSERT_TRUE(engine.CreateEmptySurface("MemoryBufer", 800, 600));
    ASSERT_TRUE(engine.CreateEmptySurface("pic", 100, 100));
    TPlatformSurface& pic = *engine.Find("pic")->Surface;
    // Fills column x with x + 1 in the red byte, so a copied pixel tells which source column it
    // came from. The added 1 keeps column 0 apart from a cleared target.
    for (int x = 0; x < 100; ++x) {
        TRect column{x, 0, x + 1, 100};
        pic.Fill(0x010000u * uint32_t(x + 1), &column);
    }
    TPlatformSurface& dest = *engine.Find("MemoryBufer")->Surface;
    auto clear = [&] { dest.Fill(0); };

    // Whole picture at (750, 0): it would not fit, nothing is copied.
    engine.DrawSurface("pic", "MemoryBufer", 750, 0);
    EXPECT_EQ(dest.Pixel(750, 0), 0u);
    EXPECT_EQ(dest.Pixel(799, 99), 0u);

    // With a rectangle it is shortened to the screen's edge, in place.
    TRect r{0, 0, 100, 100};
    engine.DrawSurface("pic", "MemoryBufer", 750, 0, &r);
    // The engine changes the caller's rectangle: from x = 750 only 800 - 750 = 50 columns are
    // left. The last one copied is source column 49, whose value is 50.
    EXPECT_EQ(r, (TRect{0, 0, 50, 100}));
    EXPECT_EQ(dest.Pixel(750, 0), 0x010000u);
    EXPECT_EQ(dest.Pixel(799, 99), 0x010000u * 50);

    // At X = -20 the picture moves to column 0 and is not cut.
    clear();
    engine.DrawSurface("pic", "MemoryBufer", -20, 5);
    EXPECT_EQ(dest.Pixel(0, 5), 0x010000u);
    // Column 99 of the target holds source column 99, so the picture was shifted as a whole and no
    // columns were lost at the left.
    EXPECT_EQ(dest.Pixel(99, 104), 0x010000u * 100);
    EXPECT_EQ(dest.Pixel(0, 4), 0u);
    // A rectangle with negative fields starts at 0.
    clear();
    r = {-5, -5, 10, 10};
    engine.DrawSurface("pic", "MemoryBufer", 0, 0, &r);
    // Only the negative fields are raised to 0. The right and bottom edges stay at 10, so the
    // copied part is 10 x 10 and not 15 x 15.
    EXPECT_EQ(r, (TRect{0, 0, 10, 10}));
    EXPECT_EQ(dest.Pixel(9, 9), 0x010000u * 10);
    EXPECT_EQ(dest.Pixel(10, 9), 0u);

    // Past the screen, or unknown names: nothing.
    clear();
    engine.DrawSurface("pic", "MemoryBufer", 801, 0);
    engine.DrawSurface("none", "MemoryBufer", 0, 0);
    engine.DrawSurface("pic", "none", 0, 0);
    r = {0, 0, 10, 10};
    engine.DrawSurface("pic", "MemoryBufer", 0, 601, &r);
    // Looks at the four corners of the target, which must all still be cleared.
    for (int y : {0, 599})
        for (int x : {0, 799})
            EXPECT_EQ(dest.Pixel(x, y), 0u);
}

TEST_F(SurfEngineTest, PresentsInAWindowThroughItsClipList)
{
    ASSERT_TRUE(engine.CreateEmptySurface("MemorySurface", 800, 600));
    TPlatformSurface& frame = *engine.Find("MemorySurface")->Surface;
    frame.Fill(0x123456);
    TPlatformSurface& screen = *platform.Primary();

    // Wholly visible: the list is presented unchanged, except what reaches
    // past the screen.
    engine.CheckClipper();
    EXPECT_EQ(engine.ClipList, (TRects{{0, 0, 800, 600}}));
    // The first rectangle ends at 801, one past the screen, and is skipped whole rather than cut.
    // The second ends at exactly 800 and is copied, as right edges are exclusive.
    TRects rects{{790, 10, 801, 20}, {790, 30, 800, 40}, {0, 0, 2, 2}};
    engine.PresentRects(screen, frame, rects);
    // The skipped rectangle still stays in the caller's list.
    EXPECT_EQ(rects.size(), 3u);
    EXPECT_EQ(screen.Pixel(795, 15), 0u);
    EXPECT_EQ(screen.Pixel(799, 39), 0x123456u);
    EXPECT_EQ(screen.Pixel(790, 30), 0x123456u);
    EXPECT_EQ(screen.Pixel(789, 30), 0u);
    EXPECT_EQ(screen.Pixel(1, 1), 0x123456u);
    // Every lock taken for the copy must have been given back, on both surfaces.
    EXPECT_EQ(screen.LockCount(), 0);
    EXPECT_EQ(frame.LockCount(), 0);

    // Partly covered: rectangles are cut to the visible pieces, clip
    // rectangle first; one wholly covered disappears.
    platform.SetClipList({{0, 0, 800, 300}, {0, 300, 400, 600}});
    engine.CheckClipper();
    engine.CheckClipper(); // no change: the list stays
    EXPECT_EQ(engine.ClipList.size(), 2u);
    // Wipes the pixels of the first round, which would otherwise hide a missing or a wrong copy.
    screen.Fill(0);
    rects = {{350, 250, 450, 350}, {500, 400, 600, 500}};
    engine.PresentRects(screen, frame, rects);
    // The first rectangle meets both clip pieces: above y = 300 it keeps its full width, below it
    // is cut at x = 400. The second lies under y = 300 and right of x = 400, where nothing is
    // visible, so it is gone from the caller's list.
    EXPECT_EQ(rects, (TRects{{350, 250, 450, 300}, {350, 300, 400, 350}}));
    EXPECT_EQ(screen.Pixel(449, 299), 0x123456u);
    EXPECT_EQ(screen.Pixel(399, 349), 0x123456u);
    EXPECT_EQ(screen.Pixel(400, 349), 0u);
    EXPECT_EQ(screen.Pixel(550, 450), 0u);

    // A lost screen: nothing is copied and nothing stays locked.
    platform.LoseSurfaces();
    rects = {{0, 0, 10, 10}};
    engine.PresentRects(screen, frame, rects);
    EXPECT_EQ(screen.LockCount(), 0);
    EXPECT_EQ(frame.LockCount(), 0);
}

TEST_F(SurfEngineTest, PresentsInFullScreenIntoTheBackBuffer)
{
    Display(true, 16);
    ASSERT_TRUE(engine.CreateEmptySurface("MemorySurface", 800, 600));
    TPlatformSurface& frame = *engine.Find("MemorySurface")->Surface;
    frame.Fill(0xF800);
    TPlatformSurface& back = *platform.BackBuffer();
    engine.CheckClipper(); // no clipper in full screen
    EXPECT_TRUE(engine.ClipList.empty());
    // The second rectangle starts at -1 and is skipped whole, so pixel (0, 0) stays black although
    // it lies inside it.
    TRects rects{{10, 10, 20, 20}, {-1, 0, 5, 5}};
    engine.PresentRects(back, frame, rects);
    EXPECT_EQ(rects.size(), 2u);
    EXPECT_EQ(back.Pixel(10, 10), 0xF800u);
    EXPECT_EQ(back.Pixel(19, 19), 0xF800u);
    EXPECT_EQ(back.Pixel(20, 20), 0u);
    EXPECT_EQ(back.Pixel(0, 0), 0u);

    // A stale clip list does not cut in full screen.
    engine.ClipList = {{0, 0, 5, 5}};
    // Lies wholly outside the stale list, so it would vanish if that list were used.
    rects = {{100, 100, 110, 110}};
    engine.PresentRects(back, frame, rects);
    EXPECT_EQ(back.Pixel(105, 105), 0xF800u);
    EXPECT_EQ(rects.size(), 1u);
}

TEST_F(SurfEngineTest, ResourceListKeepsItsArchivesOpen)
{
    Archive({{"a.png", SmallPng()}});
    TResourceList list(0, &engine, dir.string());
    list.AddFolder((dir / "game.zxc").string());
    // Stops the test here if the archive was not added, since the next line asks for folder 0.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Folder(0).IndexOf("A.PNG"), 0);
    EXPECT_THROW(list.AddFolder((dir / "missing.zxc").string()), StandardException);
    // The failed call has left the list as it was.
    EXPECT_EQ(list.Count(), 1);
}
