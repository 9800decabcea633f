// The program: the main window on the real display and sound device, in the
// program's own folder, until the window closes.
#include "shell/GameEngine.h"

#include "platform/AudioSdl.h"
#include "platform/FolderLock.h"
#include "platform/SdlPlatform.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// The folder of the program file.
std::string ProgramFolder(const char* argv0)
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        self = std::filesystem::absolute(argv0, error);
    return self.parent_path().string();
}

} // namespace

int ProgramMain(int argc, char** argv)
{
    std::string errorText;
    std::unique_ptr<TPlatform> platform = CreateSdlPlatform(errorText);
    if (!platform) {
        std::fprintf(stderr, "Vellomir 2: %s\n", errorText.c_str());
        return 1;
    }
    const std::string programFolder = ProgramFolder(argv[0]);
    // One game per data folder, before any of its files is touched: a second
    // start says so and leaves the running game's files alone.
    TFolderLock lock;
    switch (lock.Take(DataFolderFor(programFolder, "Vellomir2"), "Vellomir2.lock")) {
    case TFolderLock::TResult::Taken:
        break;
    case TFolderLock::TResult::Busy:
        platform->ShowErrorBox("Vellomir 2", "Vellomir 2 is already running.");
        return 1;
    case TFolderLock::TResult::Failed:
        // Without the lock nothing keeps a second game off the same files:
        // the game does not start, and says what to mend.
        platform->ShowErrorBox("Vellomir 2", "Vellomir 2 cannot lock its folder, so it does not start: " +
                                                 lock.ErrorText() + ". Remove that file or let the game read it.");
        return 1;
    }
    std::unique_ptr<IAudio> audio = CreateSdlAudio({"Vellomir 2", "vellomir2", "game"});
    TQorGameEngine window(*platform, *audio, programFolder);
    // One optional argument: a new game then skips the tutorial's hints.
    if (argc > 1)
        window.CommandLineArgument = argv[1];
    platform->SetWindowCaption("Vellomir 2");
    try {
        window.FormCreate();
    } catch (const std::exception& e) {
        // Without its data the window cannot go on: the failure is shown and
        // the program ends.
        platform->ShowErrorBox("Vellomir 2", e.what());
        window.FormDestroy();
        return 1;
    }
    window.Run();
    window.FormDestroy();
    return window.Terminated ? 1 : 0;
}

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
