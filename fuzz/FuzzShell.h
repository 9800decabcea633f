#pragma once
// The main window over the headless platform and its audio, in a scratch
// program folder of its own (in memory where /dev/shm exists) with its own
// settings store. One window serves the whole run: the readers the shell
// targets call keep no state between files beyond what each target resets.
#include "shell/GameEngine.h"

#include "foundation/Files.h"
#include "platform/AudioHeadless.h"
#include "platform/HeadlessPlatform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

class TFuzzShell {
public:
    explicit TFuzzShell(const std::string& name)
    {
        std::error_code ec;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
        Folder = base / ("qor_fuzz_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(Folder, ec);
        std::filesystem::create_directories(Folder / "user");
        Engine = std::make_unique<TQorGameEngine>(Platform, Audio, Folder.string(),
                                                  (Folder / "user" / "settings.ini").string());
        std::string error;
        TWindowStyle window;
        window.ClientWidth = 800;
        window.ClientHeight = 600;
        if (!Platform.ApplyWindowStyle(window, error) || !Platform.InitDisplay({false, 800, 600, 32}, error))
            std::abort();
        Engine->SurfEngine.Create(&Platform, Platform.Primary(), 800, 600);
    }
    ~TFuzzShell()
    {
        Engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
    TFuzzShell(const TFuzzShell&) = delete;
    TFuzzShell& operator=(const TFuzzShell&) = delete;

    // The path of a file of the program folder.
    std::string Path(const std::string& name) const { return (Folder / name).string(); }
    // Puts the bytes into a file of the program folder.
    std::string Write(const std::string& name, const uint8_t* data, size_t size) const
    {
        const std::string path = Path(name);
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        WriteFileAtomic(path, data, size);
        return path;
    }

    TQorGameEngine& E() { return *Engine; }

    std::filesystem::path Folder;
    THeadlessPlatform Platform;
    THeadlessAudio Audio{[] { return 0u; }};
    std::unique_ptr<TQorGameEngine> Engine;
};
