// The installed game: `make install` into a staging root, then the installed
// program folder made read-only (a read-only mount where the test may make
// one, else the write permissions taken away) and the game run from it. All it
// writes lands under $XDG_DATA_HOME/Vellomir2 and nothing in its folder; a
// game saved there loads again; the real program reaches its title under Xvfb.
#include "tests/MissingTool.h"
#include "PlayHarness.h"

#include "platform/AudioHeadless.h"
#include "platform/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file under folder, relative to it.
std::vector<std::string> FilesUnder(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        files.push_back(e.path().lexically_relative(folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

// Makes folder read-only for this process: a read-only bind mount in a mount
// namespace of its own when the process may make one (it runs as root, for
// whom permissions would not count), else by taking the write permissions away.
bool MakeReadOnly(const fs::path& folder)
{
    if (::geteuid() == 0) {
        const char* f = folder.c_str();
        return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount(f, f, nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
               ::mount(nullptr, f, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    for (const auto& e : fs::recursive_directory_iterator(folder))
        fs::permissions(e.path(), (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write), fs::perm_options::remove);
    fs::permissions(folder, (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write), fs::perm_options::remove);
    return true;
}

// The child's checks, each a line on stderr when it fails.
int Failures = 0;
void Check(bool ok, const std::string& what)
{
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        ++Failures;
    }
}

// In the child: the game run headless from the read-only folder saves, loads
// and shuts down; then the real program starts under Xvfb.
int RunFromReadOnlyFolder(const fs::path& game, const fs::path& program, const fs::path& data)
{
    const fs::path own = data / "Vellomir2";
    Check(::access(game.c_str(), W_OK) != 0, "the program folder is still writable");
    {
        THeadlessPlatform platform;
        THeadlessAudio audio([&platform] { return platform.GetTickCount(); });
        TQorGameEngine engine(platform, audio, game.string(), (data / "settings.ini").string());
        Check(engine.DataFolder == own.string() + "/", "data folder " + engine.DataFolder);
        try {
            engine.FormCreate();
            engine.FormActivate();
        } catch (const std::exception& e) {
            Check(false, std::string("start-up: ") + e.what());
            return 1;
        }
        Check(engine.GameStarted, "the game did not start");
        try {
            // A new game in play, as the game offers Save only there.
            engine.WStartGame_RBKnight_MouseUp();
            engine.WStartGame_BPlay_MouseUp();
            engine.Rules->Game.TotalScore = 4321;
            engine.WGame_BSave_MouseUp();
            engine.Rules->Game.TotalScore = 0;
            Check(engine.Rules->LoadGame(engine.DataFolder + "saves/QuickSave.sav"), "the quick save does not load");
            Check(engine.Rules->Game.TotalScore == 4321, "the loaded game lost its score");
            engine.SoundVolume = 33;
            engine.FormDestroy();
        } catch (const std::exception& e) {
            Check(false, std::string("saving and loading: ") + e.what());
        }
        for (const auto& box : platform.MessageBoxes())
            Check(false, "error box: " + box.Text);
    }
    for (const char* written : {"temp/game.zxc", "saves/QuickSave.sav", "options.cfg", "Vellomir2.log"})
        Check(fs::exists(own / written), std::string("no ") + written + " under the data folder");
    Check(ReadText(own / "options.cfg").find("SoundVolume=33") != std::string::npos, "the options were not saved");

    // The real program, started by its installed command, reaches its title.
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        return Failures ? 1 : 0;
    fs::remove(own / "Vellomir2.log");
    const std::string script =
        "\"" + program.string() + "\" & p=$!; for i in $(seq 1 300); do grep -q 'Game Started' \"" +
        (own / "Vellomir2.log").string() +
        "\" 2>/dev/null && break; sleep 0.1; done; "
        "[ -n \"$QOR_INSTALL_SHOT\" ] && sleep 2 && import -window root \"$QOR_INSTALL_SHOT\"; kill $p; wait $p";
    const std::string command = "xvfb-run -a -s '-screen 0 1024x768x24' sh -c '" + [&] {
        std::string quoted;
        for (char c : script)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted;
    }() + "' >/dev/null 2>&1";
    std::system(command.c_str());
    const std::string log = ReadText(own / "Vellomir2.log");
    Check(log.find("Game Started...") != std::string::npos, "the installed program did not reach its title:\n" + log);
    return Failures ? 1 : 0;
}

TEST(InstalledGame, RunsFromAReadOnlyFolderAndKeepsItsFilesInTheUsersDataFolder)
{
    if (!TPlayHarness::SampleArchiveBuilt())
        QOR_SKIP_MISSING("the sample archive is not built");
    const fs::path root = fs::temp_directory_path() / ("qor_install_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string install = "make -s -C \"" QOR_SOURCE_DIR "\" install-files BUILD=\"" QOR_BINARY_DIR
                                "\" DESTDIR=\"" +
                                (root / "stage").string() + "\" PREFIX=/usr >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;

    const fs::path stage = root / "stage" / "usr";
    const fs::path game = stage / "lib" / "vellomir2";
    const std::vector<std::string> installed = FilesUnder(stage);
    for (const char* file : {"bin/vellomir2", "lib/vellomir2/vellomir2", "lib/vellomir2/game.zxc",
                             "lib/vellomir2/Demo.dat", "lib/vellomir2/lng/enu_1.lng",
                             "share/applications/vellomir2.desktop"})
        EXPECT_NE(std::find(installed.begin(), installed.end(), file), installed.end()) << file;
    EXPECT_EQ(fs::read_symlink(stage / "bin" / "vellomir2"), "../lib/vellomir2/vellomir2");
    const std::string entry = ReadText(stage / "share" / "applications" / "vellomir2.desktop");
    EXPECT_NE(entry.find("\nExec=/usr/bin/vellomir2\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=vellomir2\n"), std::string::npos) << entry;
    // The icon at the sizes an icon theme looks for (48 pixels and up): a PNG
    // of that width and height (in its header) in the folder of its size.
    for (uint8_t size : {48, 64, 128}) {
        const std::string side = std::to_string(size) + "x" + std::to_string(size);
        const std::string icon = ReadText(stage / "share/icons/hicolor" / side / "apps/vellomir2.png");
        ASSERT_GT(icon.size(), 24u) << side;
        EXPECT_EQ(icon.substr(1, 3), "PNG") << side;
        EXPECT_EQ(icon.substr(16, 8), std::string("\0\0\0", 3) + char(size) + std::string("\0\0\0", 3) + char(size))
            << side;
    }

    const fs::path data = root / "data";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("HOME", root.c_str(), 1);
        if (!MakeReadOnly(game)) {
            std::fprintf(stderr, "no read-only mount here\n");
            _exit(77);
        }
        _exit(RunFromReadOnlyFolder(game, stage / "bin" / "vellomir2", data));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        QOR_SKIP_MISSING("the program folder cannot be made read-only here");
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the FAILED lines above";
    // Nothing was written into the program folder.
    EXPECT_EQ(FilesUnder(stage), installed);

    // A writable program folder keeps everything in it, as before.
    fs::permissions(game, fs::perms::owner_write, fs::perm_options::add);
    for (const auto& e : fs::recursive_directory_iterator(root))
        fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(DataFolderFor(game.string(), "Vellomir2"), game.string());
    fs::remove_all(root);
}

} // namespace
