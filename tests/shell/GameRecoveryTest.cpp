// The game recovers by itself from damaged or stale files of an earlier run,
// seen from outside: the files are damaged on disk, then the next start runs
// as the program runs it (the first stage, a failure shown in a box and the
// program ended, else the loop until the window closes).
#include "SampleGameFixture.h"

#include "interface/QorLabel.h"
#include "platform/UserSettings.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

using ::testing::HasSubstr;

namespace {

// What a start came to: the boxes it showed and whether the title came up.
struct TStartOutcome {
    std::vector<std::string> Boxes;
    bool Started = false;
};

class GameRecovery : public SampleGameFixture {
protected:
    // One start of the program in the test's folder, with a window that
    // closes as soon as the loop runs.
    TStartOutcome StartLikeTheProgram()
    {
        MakeEngine();
        const size_t before = platform.MessageBoxes().size();
        TStartOutcome outcome;
        try {
            E().FormCreate();
            platform.PushEvent({.Kind = TEventKind::Close});
            E().Run();
            outcome.Started = E().GameStarted && !E().FatalError && E().Game().ScreenState == ssTitle;
        } catch (const std::exception& e) {
            platform.ShowErrorBox("Vellomir 2", e.what());
        }
        E().FormDestroy();
        for (size_t i = before; i < platform.MessageBoxes().size(); ++i)
            outcome.Boxes.push_back(platform.MessageBoxes()[i].Text);
        return outcome;
    }

    std::string Archive() const { return (dir / "game.zxc").string(); }
    std::string Copy() const { return (dir / "temp" / "game.zxc").string(); }

    static std::string Bytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Put(const fs::path& path, const std::string& bytes)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    // The sample archive with extra entries, written as game.zxc.
    void WriteArchiveWith(const std::vector<std::pair<std::string, std::string>>& extra)
    {
        TFileFolder old = TFileFolder::Create(SampleArchive().string());
        old.LoadAll();
        TFileFolder folder = TFileFolder::CreateNew(Archive() + ".new");
        for (int i = 0; i < old.Count(); ++i)
            folder.AddFile(old.Dir(i).Name, old.Dir(i).Kind, old.Files(i).Stream);
        for (const auto& [name, content] : extra)
            folder.AddFile(name, 0, TMemoryStream(content));
        folder.Save();
        fs::rename(Archive() + ".new", Archive());
    }

    // The first entry of the sample archive whose name ends in ending, with
    // its directory record's place in the file.
    static std::pair<std::string, size_t> EntryEndingIn(const std::string& ending)
    {
        TFileFolder folder = TFileFolder::Create(SampleArchive().string());
        for (int i = 0; i < folder.Count(); ++i)
            if (folder.Dir(i).Name.ends_with(ending))
                return {folder.Dir(i).Name, folder.DataStart() + folder.Dir(i).Offset};
        return {};
    }
};

// The words a box about a damaged game file must hold: the file, what is
// wrong in plain words, and what to do.
void ExpectToldAsDamaged(const TStartOutcome& outcome, const std::string& file, const std::string& reason)
{
    ASSERT_EQ(outcome.Boxes.size(), 1u) << ::testing::PrintToString(outcome.Boxes);
    const std::string& box = outcome.Boxes[0];
    EXPECT_THAT(box, HasSubstr(file));
    EXPECT_THAT(box, HasSubstr(reason));
    EXPECT_THAT(box, HasSubstr("einstalling the game mends it"));
    EXPECT_FALSE(outcome.Started);
}

} // namespace

// A damaged game.zxc is never installed; the box names it, says what is wrong
// and what to do. Put back whole, the next start plays.
TEST_F(GameRecovery, DamagedArchiveIsToldAndNeverInstalledAndTheGoodOneBackPlays)
{
    const std::string good = Bytes(Archive());
    const auto [picture, pictureAt] = EntryEndingIn("._PNG");
    ASSERT_FALSE(picture.empty());
    std::string badPicture = good;
    for (size_t i = pictureAt; i < pictureAt + 64 && i < badPicture.size(); ++i)
        badPicture[i] = 'x';
    std::string newer = good;
    newer[2] = 1; // version 1
    std::string badCount = good;
    badCount[6] ^= 0x55;
    const struct {
        const char* what;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"empty", "", "too short to be a game archive"},
        {"eight bytes of nothing", std::string(8, '\0'), "not a game archive"},
        {"random bytes", std::string(5000, '\x5a'), "not a game archive"},
        {"a newer version", newer, "made for a newer version of the game"},
        {"a broken count", badCount, "list of contents is broken"},
        {"cut in its directory", good.substr(0, 100), "cut short inside its list of contents"},
        {"cut at half", good.substr(0, good.size() / 2), "cut short"},
        {"a picture overwritten", badPicture, picture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "temp");
        Put(Archive(), c.bytes);
        ExpectToldAsDamaged(StartLikeTheProgram(), Archive(), c.reason);
        EXPECT_FALSE(fs::exists(Copy())) << "a damaged archive was installed";
    }

    // The good archive back, as a player copies it: the next start plays.
    Put(Archive(), good);
    const TStartOutcome back = StartLikeTheProgram();
    EXPECT_TRUE(back.Started) << ::testing::PrintToString(back.Boxes);
    EXPECT_TRUE(back.Boxes.empty()) << ::testing::PrintToString(back.Boxes);
}

// A working copy that is damaged, cut short or left by an earlier, broken
// install is made again at the next start, which plays.
TEST_F(GameRecovery, DamagedWorkingCopyIsMadeAgain)
{
    UseInstalledCopy();
    const std::string whole = Bytes(Copy());
    // The copy the earlier install made of a damaged archive: 8 bytes.
    const std::string empty("\x39\x30\x00\x00\x00\x00\xff\xff", 8);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty archive", empty},
        {"cut at half", whole.substr(0, whole.size() / 2)},
        {"cut by one byte", whole.substr(0, whole.size() - 1)},
        {"random bytes", std::string(whole.size(), '\x5a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(Copy(), c.bytes);
        const TStartOutcome outcome = StartLikeTheProgram();
        EXPECT_TRUE(outcome.Started) << ::testing::PrintToString(outcome.Boxes);
        EXPECT_TRUE(outcome.Boxes.empty()) << ::testing::PrintToString(outcome.Boxes);
        EXPECT_EQ(Bytes(Copy()).size(), whole.size());
    }
}

// Damage inside an entry of the working copy that only reading the entry
// finds: the box names the file, the entry and what to do, and the copy goes,
// so that the next start makes it again and plays.
TEST_F(GameRecovery, UnreadableEntryOfTheWorkingCopyIsToldAndTheNextStartMendsIt)
{
    const struct {
        const char* entry;
        std::string bytes;
        const char* told;
    } cases[] = {
        {"QorUnicode.xml", "", "QorUnicode.xml cannot be read"},
        {"Vellomir2.li", "<QorInterface><o c=\"NoSuchClass\">", "Vellomir2.li cannot be read"},
        {"efMove.xml", "<NotAnEffect", "efMove.xml cannot be read"},
        {"QorUnicode.PNG", "not a picture", "a picture cannot be read ([TSurfEngine] Cannot read the picture \"QorUnicode.png\""},
        {"Shader.png", "not a picture", "Shader.png cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        fs::remove_all(dir / "temp");
        UseInstalledCopy();
        AddToArchive({{c.entry, c.bytes}});
        const TStartOutcome damaged = StartLikeTheProgram();
        ExpectToldAsDamaged(damaged, Copy(), c.told);
        EXPECT_THAT(damaged.Boxes.front(), HasSubstr("The next start makes this file again from " + Archive()));
        EXPECT_FALSE(fs::exists(Copy()));
    }
    const TStartOutcome mended = StartLikeTheProgram();
    EXPECT_TRUE(mended.Started) << ::testing::PrintToString(mended.Boxes);
}

// Bytes changed inside an entry of the working copy, where the entry still
// reads as something: reading it finds it against the digest the install
// stored, the log names the entry and the file, and the copy is made again at
// once, so the start goes on and plays. The start after keeps the mended copy.
TEST_F(GameRecovery, BytesChangedInsideAnEntryOfTheWorkingCopyAreFoundAndTheCopyIsMadeAgain)
{
    UseInstalledCopy();
    const std::string whole = Bytes(Copy());
    for (const char* entry : {"QorUnicode.xml", "Vellomir2.li", "efMove.xml", "QorUnicode.PNG", "surfaces.dat"}) {
        SCOPED_TRACE(entry);
        std::string damaged = whole;
        {
            TFileFolder copy = TFileFolder::Create(Copy());
            const int index = copy.IndexOf(entry);
            ASSERT_GE(index, 0);
            // One byte in the middle of the entry.
            damaged[copy.DataStart() + copy.Dir(index).Offset + copy.Dir(index).Size / 2] ^= 0x20;
        }
        Put(Copy(), damaged);
        const TStartOutcome outcome = StartLikeTheProgram();
        EXPECT_TRUE(outcome.Started) << ::testing::PrintToString(outcome.Boxes);
        EXPECT_TRUE(outcome.Boxes.empty()) << ::testing::PrintToString(outcome.Boxes);
        EXPECT_THAT(LogTexts(), ::testing::Contains(HasSubstr("The file " + Copy() + " is damaged: its part " +
                                                              std::string(entry))));
        EXPECT_TRUE(Bytes(Copy()) == whole) << "the copy was not made again";
    }
    struct stat before {};
    ASSERT_EQ(::stat(Copy().c_str(), &before), 0);
    ASSERT_TRUE(StartLikeTheProgram().Started);
    struct stat after {};
    ASSERT_EQ(::stat(Copy().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "a mended working copy was made again";
    EXPECT_THAT(LogTexts(), ::testing::Not(::testing::Contains(HasSubstr("is damaged"))));
}

// An upgrade of game.zxc of the same size and the same time (one byte of a
// level's text changed, the time put back) reaches the working copy at the
// next start.
TEST_F(GameRecovery, AnUpgradeOfTheSameSizeAndTimeReachesTheWorkingCopy)
{
    UseInstalledCopy();
    ASSERT_TRUE(StartLikeTheProgram().Started);
    std::string upgraded = Bytes(Archive());
    const auto [level, levelAt] = EntryEndingIn("Level1.xml");
    ASSERT_FALSE(level.empty());
    std::string text;
    {
        TFileFolder archive = TFileFolder::Create(Archive());
        text = std::string(archive.EntryStream(level)->View());
    }
    // The level's first attribute value gains a letter in place of its first
    // character: the same size.
    const size_t quote = text.find('"');
    ASSERT_NE(quote, std::string::npos);
    upgraded[levelAt + quote + 1] = upgraded[levelAt + quote + 1] == 'Q' ? 'R' : 'Q';
    const auto time = fs::last_write_time(Archive());
    Put(Archive(), upgraded);
    fs::last_write_time(Archive(), time);

    StartLikeTheProgram();
    TFileFolder copy = TFileFolder::Create(Copy());
    const int index = copy.IndexOf(level);
    ASSERT_GE(index, 0);
    EXPECT_EQ(copy.EntryStream(level)->View()[quote + 1], upgraded[levelAt + quote + 1])
        << "the working copy stayed the old one";
}

// A newer game.zxc (an upgrade) reaches the working copy at the next start;
// the start after that keeps the copy as it is.
TEST_F(GameRecovery, UpgradedArchiveReachesTheWorkingCopy)
{
    UseInstalledCopy();
    ASSERT_TRUE(StartLikeTheProgram().Started);
    EXPECT_LT(TFileFolder::Create(Copy()).IndexOf("Upgrade.dat"), 0);

    WriteArchiveWith({{"Upgrade.dat", "new in this version"}});
    const TStartOutcome upgraded = StartLikeTheProgram();
    EXPECT_TRUE(upgraded.Started) << ::testing::PrintToString(upgraded.Boxes);
    TFileFolder copy = TFileFolder::Create(Copy());
    ASSERT_GE(copy.IndexOf("Upgrade.dat"), 0) << "the working copy stayed the old one";
    EXPECT_EQ(copy.EntryStream("Upgrade.dat")->View(), "new in this version");

    struct stat before {};
    ASSERT_EQ(::stat(Copy().c_str(), &before), 0);
    ASSERT_TRUE(StartLikeTheProgram().Started);
    struct stat after {};
    ASSERT_EQ(::stat(Copy().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "a current working copy was made again";
}

// A settings folder the game cannot write costs the language choice, never
// the start: the game starts in English and says once why the choice is not
// kept; a language chosen later applies for the rest of the run.
TEST_F(GameRecovery, UnwritableSettingsCostTheLanguageChoiceNotTheStart)
{
    UseSampleLanguages();
    UseInstalledCopy();
    const struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"settings.ini is a folder", [this] { fs::create_directories(settingsPath); }},
        {"its folder is a file", [this] { Put(fs::path(settingsPath).parent_path(), "not a folder"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(fs::path(settingsPath).parent_path());
        c.spoil();
        MakeEngine();
        const size_t boxes = platform.MessageBoxes().size();
        ASSERT_NO_THROW(E().FormCreate());
        E().FormActivate();
        ASSERT_TRUE(E().GameStarted);
        EXPECT_TRUE(SameTextAscii(E().CurrentLanguage, "enu"));
        ASSERT_EQ(platform.MessageBoxes().size(), boxes + 1);
        const std::string told = platform.MessageBoxes().back().Text;
        EXPECT_THAT(told, HasSubstr("language cannot be kept"));
        EXPECT_THAT(told, HasSubstr(settingsPath.substr(0, settingsPath.rfind('/'))));

        // The player chooses German: it applies, without a second box.
        UI().ShowModal("WLanguage");
        W<TQorRadioButton>("WLanguage_RBDEU").SetChecked(true);
        W<TQorRadioButton>("WLanguage_RBENU").SetChecked(false);
        E().WLanguage_BOk_MouseUp();
        EXPECT_TRUE(SameTextAscii(E().CurrentLanguage, "deu"));
        EXPECT_EQ(platform.MessageBoxes().size(), boxes + 1);
        E().FormDestroy();
    }
}

// The log of a run that crashed survives the next start as the older copy.
TEST_F(GameRecovery, NextStartKeepsThePreviousLog)
{
    Put(dir / "Vellomir2.old.log", "the run before\r\n");
    Put(dir / "Vellomir2.log", "{0:1:2} the crash\r\n");
    UseInstalledCopy();
    E().FormCreate();
    EXPECT_EQ(Bytes(dir / "Vellomir2.old.log"), "{0:1:2} the crash\r\n");
    EXPECT_EQ(LogTexts().front(), "Vellomir2 Pub. Version: 1.05");
}

// A log line is added to the end of the file: a reader following the log
// (tail -f) sees every line, and what was there is not written again.
TEST_F(GameRecovery, LogLinesAreAppendedToTheFileAReaderFollows)
{
    E().WriteLog("first", TLogSeverity::Information);
    std::ifstream follower(dir / "Vellomir2.log", std::ios::binary);
    std::string seen((std::istreambuf_iterator<char>(follower)), {});
    struct stat before {};
    ASSERT_EQ(::stat((dir / "Vellomir2.log").c_str(), &before), 0);

    E().WriteLog("second", TLogSeverity::Fault);
    E().WriteLog("third", TLogSeverity::Warning);
    follower.clear();
    seen.append(std::istreambuf_iterator<char>(follower), {});
    EXPECT_EQ(seen, "{0:0:0} first\r\n{0:0:0} second\r\n{0:0:0} third\r\n");
    struct stat after {};
    ASSERT_EQ(::stat((dir / "Vellomir2.log").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}
