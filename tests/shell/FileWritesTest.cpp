// The files the game writes: whole after a crash at any step of a write, the
// leftovers of a cut write removed at the next start, and a write that fails
// told to the player with the file's name and the system's reason.
#include "ShellFixture.h"


#include <gmock/gmock.h>

#include <set>

#include <sys/wait.h>

using ::testing::HasSubstr;

namespace {

// The child process's crash point: the step-th step of a write of Target.
std::string Target;
int StepToDieAt = 0;
int StepsSeen = 0;
constexpr int KilledExitCode = 86;

void DieAtStep(TWriteStep step, const std::string& path)
{
    if (path != Target && path != Target + ".tmp")
        return;
    // The exit code names the step the child dies before.
    if (++StepsSeen == StepToDieAt)
        _exit(KilledExitCode + 1 + int(step));
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileWritesTest : public ShellFixture {
protected:
    // Runs write in a child process killed before its first, second, ...
    // step on target until a child gets through; after each the file holds
    // old or updated whole, and a start removes what the cut write left.
    // Returns the steps the children died before.
    std::set<TWriteStep> CrashAtEveryStep(const std::string& target, const std::string& old,
                                          const std::string& updated, const std::function<void()>& write)
    {
        std::set<TWriteStep> killedAt;
        for (int n = 1; n < 100; ++n) {
            std::cout.flush();
            const pid_t child = ::fork();
            if (child == 0) {
                Target = target;
                StepToDieAt = n;
                StepsSeen = 0;
                SetWriteStepHook(DieAtStep);
                try {
                    write();
                } catch (...) {
                    _exit(2);
                }
                _exit(0);
            }
            int status = 0;
            EXPECT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status));
            const int code = WEXITSTATUS(status);
            const std::string now = ReadAll(target);
            EXPECT_TRUE(now == old || now == updated) << target << " after a kill at step " << n << ":\n" << now;
            if (code == 0) {
                EXPECT_EQ(now, updated) << target;
                return killedAt;
            }
            EXPECT_GT(code, KilledExitCode) << "the write failed instead of dying at step " << n;
            killedAt.insert(TWriteStep(code - KilledExitCode - 1));
            // The next start finds the file whole and leaves no temporary one.
            E().RemoveLeftoverWrites();
            EXPECT_FALSE(fs::exists(target + ".tmp")) << target << " after a kill at step " << n;
            EXPECT_EQ(ReadAll(target), now);
        }
        ADD_FAILURE() << "the write of " << target << " never ended";
        return killedAt;
    }

    const std::set<TWriteStep> EverySteps{TWriteStep::Create, TWriteStep::Write,  TWriteStep::Sync,
                                          TWriteStep::Close,  TWriteStep::Rename, TWriteStep::SyncFolder};

    // The last error box: its text holds every piece, and it lies inside
    // the 800 x 600 window with no line longer than the box allows.
    void ExpectToldInsideTheWindow(const std::vector<std::string>& pieces)
    {
        ASSERT_FALSE(platform.MessageBoxes().empty());
        const auto& box = platform.MessageBoxes().back();
        for (const std::string& piece : pieces)
            EXPECT_THAT(box.Text, HasSubstr(piece));
        EXPECT_LE(box.Layout.Width, 800) << box.Text;
        EXPECT_LE(box.Layout.Height, 600) << box.Text;
        std::string joined;
        for (const std::string& line : box.Layout.Lines) {
            EXPECT_LE(line.size() * MessageBoxCharWidth + 2 * MessageBoxMargin, size_t(box.Layout.Width)) << line;
            joined += line;
        }
        // Broken only at blanks and after slashes: nothing of the text is lost.
        std::string letters = box.Text;
        letters.erase(std::remove(letters.begin(), letters.end(), ' '), letters.end());
        joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
        EXPECT_EQ(joined, letters);
    }

    // Makes the next write of path fail as on a full disk: its temporary
    // name leads to /dev/full.
    void FullDiskFor(const std::string& path)
    {
        fs::create_directories(fs::path(path).parent_path());
        fs::create_symlink("/dev/full", path + ".tmp");
    }
};

TEST_F(FileWritesTest, OptionsSaveAndDemoAreWholeAfterAKillAtAnyStep)
{
    // The options: every key changes; a mix of old and new would show.
    E().SaveOptions();
    const std::string options = E().WriteFile("options.cfg");
    const std::string oldOptions = ReadAll(options);
    E().PlayerName = "Zed";
    E().SoundVolume = 7;
    E().MusicVolume = 8;
    E().FullScreenMode = 1;
    E().TurnOffHint = 1;
    E().BitsPerPixel = 16;
    E().SaveOptions();
    const std::string newOptions = ReadAll(options);
    ASSERT_NE(oldOptions, newOptions);
    WriteFile("options.cfg", oldOptions);
    EXPECT_EQ(CrashAtEveryStep(options, oldOptions, newOptions, [&] { E().SaveOptions(); }), EverySteps);

    // A saved game.
    TQorGameRules& rules = *E().Rules;
    const std::string save = E().DataFolder + "saves/Crash.sav";
    fs::create_directories(E().DataFolder + "saves");
    rules.Game.TotalScore = 100;
    rules.SaveGame(save);
    const std::string oldSave = ReadAll(save);
    rules.Game.TotalScore = 200;
    rules.SaveGame(save);
    const std::string newSave = ReadAll(save);
    ASSERT_NE(oldSave, newSave);
    WriteFile("saves/Crash.sav", oldSave);
    EXPECT_EQ(CrashAtEveryStep(save, oldSave, newSave, [&] { rules.SaveGame(save); }), EverySteps);

    // The demo recording.
    const std::string demo = E().DataFolder + TQorGameRules::DemoFileName;
    auto record = [&](int32_t level) {
        rules.Game.CurLevel = level;
        rules.StartDemoRecording();
        rules.RecordDemoEvent("<MouseMove>");
        rules.StopDemoRecording();
    };
    record(1);
    const std::string oldDemo = ReadAll(demo);
    record(2);
    const std::string newDemo = ReadAll(demo);
    ASSERT_NE(oldDemo, newDemo);
    WriteFile(TQorGameRules::DemoFileName, oldDemo);
    EXPECT_EQ(CrashAtEveryStep(demo, oldDemo, newDemo, [&] { record(2); }), EverySteps);
}

TEST_F(FileWritesTest, AStartRemovesTheLeftoversOfTheFilesItOwnsOnly)
{
    const std::vector<std::string> owned = {"options.cfg.tmp",   "HighScores.dat.tmp", "Vellomir2.log.tmp",
                                            "Demo.dat.tmp",      "temp/game.zxc.tmp",  "saves/AutoSave.sav.tmp",
                                            "saves/mine.SAV.tmp"};
    const std::vector<std::string> others = {"notes.txt.tmp", "saves/readme.txt.tmp", "game.zxc.tmp"};
    for (const auto& name : owned)
        WriteFile(name, "cut short");
    for (const auto& name : others)
        WriteFile(name, "not ours");
    // A writable program folder is the folder of the written files too.
    EXPECT_EQ(E().DataFolder, dir.string() + "/");
    E().RemoveLeftoverWrites();
    for (const auto& name : owned)
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const auto& name : others)
        EXPECT_TRUE(fs::exists(dir / name)) << name;
}

TEST_F(FileWritesTest, AFailedWriteIsToldWithTheFileAndTheReasonAndNothingIsLost)
{
    // Options OK on a full disk.
    E().SoundVolume = 40;
    E().SaveOptions();
    const std::string options = E().WriteFile("options.cfg");
    const std::string before = ReadAll(options);
    FullDiskFor(options);
    E().SoundVolume = 41;
    try {
        E().WOptions_BOk_MouseUp();
        ADD_FAILURE() << "options reported as saved";
    } catch (const std::exception& e) {
        E().AppException(e);
    }
    ExpectToldInsideTheWindow({"options", options, "No space left on device"});
    EXPECT_EQ(ReadAll(options), before);

    // A save into a folder the game cannot write (a long path, as an
    // installed game's is).
    const std::string longFolder = "saves/" + std::string(90, 'x') + "/deeper";
    const std::string save = E().DataFolder + longFolder + "/Mine.sav";
    FullDiskFor(save);
    try {
        E().Rules->SaveGame(save);
        ADD_FAILURE() << "the save reported as written";
    } catch (const std::exception& e) {
        E().AppException(e);
    }
    ExpectToldInsideTheWindow({"game could not be saved", "Mine.sav", "No space left on device"});
    EXPECT_FALSE(fs::exists(save));
    EXPECT_FALSE(fs::exists(save + ".tmp"));

    // The autosave at a level's end: told, and the level ends as usual.
    const std::string autosave = E().DataFolder + "saves/AutoSave.sav";
    WriteFile("saves/AutoSave.sav", "earlier");
    FullDiskFor(autosave);
    const size_t boxes = platform.MessageBoxes().size();
    E().Rules->AfterLEvelComplete();
    ASSERT_EQ(platform.MessageBoxes().size(), boxes + 1);
    ExpectToldInsideTheWindow({"game could not be saved", "AutoSave.sav", "No space left on device"});
    EXPECT_EQ(ReadFile("saves/AutoSave.sav"), "earlier");

    // A demo recording.
    const std::string demo = E().DataFolder + "Demo.dat";
    WriteFile("Demo.dat", "1\r\n");
    FullDiskFor(demo);
    E().Rules->StartDemoRecording();
    E().Rules->RecordDemoEvent("<MouseMove>");
    EXPECT_FALSE(E().Rules->StopDemoRecording());
    ExpectToldInsideTheWindow({"demo recording could not be saved", demo, "No space left on device"});
    EXPECT_EQ(ReadFile("Demo.dat"), "1\r\n");
}

} // namespace
