// The lock that keeps one game per data folder: every kind of lock file a
// folder may hold, the process that holds it and the processes it forks.
#include "platform/FolderLock.h"

#include "tests/MissingTool.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* LockName = "Vellomir2.lock";
// The player's user when the tests run as root (who may open every file):
// the permission cases need a user the system refuses.
constexpr uid_t PlayerUid = 65534;

class InputFolderLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qor_lock_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // A folder shared by a group: every user may make files in it.
        fs::permissions(folder, fs::perms::all);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs Check in a child process as the player (not root), its result
    // the child's exit status: 0 when every expectation held.
    static int AsPlayer(const std::function<int()>& check)
    {
        const pid_t child = fork();
        if (child == 0) {
            if (geteuid() == 0 && (setgid(PlayerUid) != 0 || setuid(PlayerUid) != 0))
                _exit(100);
            _exit(check());
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
    }

    fs::path folder;
};

struct TLockCase {
    const char* What;
    // Makes the lock file as it is found, as root where the test runs as root.
    std::function<void(const fs::path& file)> Prepare;
    bool Locks; // whether the player's game may lock it
    bool OthersFile = false; // the file stays another user's (root's)
};

void WriteFile(const fs::path& file, mode_t mode)
{
    std::ofstream(file) << "lock";
    ::chmod(file.c_str(), mode);
}

} // namespace

// Each lock file a player's folder may hold: where the game can lock it, a
// second game on the same folder is told "busy" while the first holds it and
// may start once it let go; where it cannot, the start fails with a reason
// that names the file, and nothing is changed.
TEST_F(InputFolderLockTest, EachKindOfLockFileLocksOrFailsWithItsReason)
{
    const bool root = geteuid() == 0;
    const std::vector<TLockCase> cases = {
        {"no lock file yet", [](const fs::path&) {}, true},
        {"the player's own lock file", [](const fs::path& f) { WriteFile(f, 0644); }, true},
        {"a lock file the player cannot open for writing", [](const fs::path& f) { WriteFile(f, 0444); }, true},
        {"a folder where the lock file is", [](const fs::path& f) { fs::create_directory(f); }, true},
        {"another user's lock file in a folder shared by a group",
         [](const fs::path& f) { WriteFile(f, 0644); }, true, true},
        {"a lock file no one may read", [](const fs::path& f) { WriteFile(f, 0); }, false},
        {"a link to a folder that does not exist",
         [](const fs::path& f) { fs::create_symlink("/nonexistent/qor/lock", f); }, false},
    };
    for (const TLockCase& c : cases) {
        SCOPED_TRACE(c.What);
        const fs::path sub = folder / std::to_string(&c - cases.data());
        fs::create_directory(sub);
        fs::permissions(sub, fs::perms::all);
        const fs::path file = sub / LockName;
        c.Prepare(file);
        if (root && !c.OthersFile && fs::exists(fs::symlink_status(file))) {
            EXPECT_EQ(::lchown(file.c_str(), PlayerUid, PlayerUid), 0);
        }
        struct stat before {};
        const bool existed = ::lstat(file.c_str(), &before) == 0;
        const int failed = AsPlayer([&] {
            TFolderLock first, second, third;
            const TFolderLock::TResult taken = first.Take(sub.string(), LockName);
            if (!c.Locks) {
                if (taken != TFolderLock::TResult::Failed)
                    return 1;
                // The player is told which file and why.
                return first.ErrorText().find(file.string()) == 0 && first.ErrorText().size() > file.string().size() + 2
                           ? 0
                           : 2;
            }
            if (taken != TFolderLock::TResult::Taken || !first.Held())
                return 3;
            if (second.Take(sub.string(), LockName) != TFolderLock::TResult::Busy || second.Held())
                return 4;
            first.Release();
            return third.Take(sub.string(), LockName) == TFolderLock::TResult::Taken ? 0 : 5;
        });
        EXPECT_EQ(failed, 0) << "1: locked what it cannot, 2: no reason with the file's name, 3: not locked, "
                                "4: a second game not refused, 5: not free after the release";
        struct stat after {};
        if (existed) {
            ASSERT_EQ(::lstat(file.c_str(), &after), 0) << "the lock file was taken away";
            EXPECT_EQ(after.st_ino, before.st_ino) << "the lock file was replaced";
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_size, before.st_size);
        }
    }
    if (!root)
        QOR_SKIP_MISSING("another user's lock file needs the tests to run as root");
}

// A process the game forks (the display's message box runs in one) and that
// outlives the game never holds the game's lock: once the game lets go or
// ends, the next start takes the folder.
TEST_F(InputFolderLockTest, AForkedChildDoesNotKeepTheLock)
{
    TFolderLock game;
    ASSERT_EQ(game.Take(folder.string(), LockName), TFolderLock::TResult::Taken);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t box = fork();
    if (box == 0) {
        // The box shows and waits for its button, long after the game.
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    game.Release();
    TFolderLock next;
    EXPECT_EQ(next.Take(folder.string(), LockName), TFolderLock::TResult::Taken)
        << "the forked child keeps the lock: " << next.ErrorText();
    kill(box, SIGKILL);
    waitpid(box, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
}
