// The player's paths through the whole program on the sample data, each with
// one damaged file: a saved game loaded from the title, the demo played from
// the title, the tutorial's level file (an entry of the archive) started by a
// new game, and the German language file chosen in the language window. The
// first byte chooses the path, the rest is the file. Whatever the file, the
// player sees a started game or is told in a box over the title screen: never
// an empty board, never the game window without a level.
#include "shell/GameEngine.h"

#include "foundation/Files.h"
#include "interface/QorLabel.h"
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

namespace fs = std::filesystem;

namespace {

enum TPath : uint8_t { pSave, pDemo, pLevel, pLanguage, PathCount };

class TPlayerPaths {
public:
    TPlayerPaths()
    {
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? "/dev/shm" : fs::temp_directory_path();
        Folder = base / ("qor_fuzz_paths_" + std::to_string(::getpid()));
        fs::remove_all(Folder, ec);
        fs::create_directories(Folder / "user");
        fs::create_directories(Folder / "saves");
        const fs::path sample = fs::path(QOR_BINARY_DIR) / "game";
        fs::copy_file(sample / "game.zxc", Folder / "game.zxc");
        fs::copy(sample / "lng", Folder / "lng", fs::copy_options::recursive);
        German = ReadText("lng/deu_2.lng");
        Engine = std::make_unique<TQorGameEngine>(Platform, Audio, Folder.string(),
                                                  (Folder / "user" / "settings.ini").string());
        // The first start installs the working copy of the archive.
        Engine->FormCreate();
        Engine->FormActivate();
        if (!Engine->GameStarted)
            std::abort();
        Engine->AppActivate();
        Frames(2);
        const int tutorial = Engine->FileFolder->IndexOf("Level0.xml");
        if (tutorial < 0)
            std::abort();
        TMemoryStream stream;
        Engine->ReadArchiveEntry("Level0.xml", stream);
        Tutorial = std::string(stream.View());
    }
    ~TPlayerPaths()
    {
        Engine.reset();
        std::error_code ec;
        fs::remove_all(Folder, ec);
    }
    TPlayerPaths(const TPlayerPaths&) = delete;
    TPlayerPaths& operator=(const TPlayerPaths&) = delete;

    TQorGameEngine& E() { return *Engine; }

    std::string ReadText(const std::string& name) const
    {
        const std::vector<uint8_t> bytes = ReadWholeFile((Folder / name).string());
        return std::string(bytes.begin(), bytes.end());
    }
    void Write(const std::string& name, const std::string& bytes) const
    {
        WriteFileAtomic((Folder / name).string(), bytes);
    }
    // The archive's entry holds the bytes from now on, as a damaged working
    // copy would.
    void SetEntry(const std::string& name, const std::string& bytes)
    {
        TMemFile& file = E().FileFolder->Files(E().FileFolder->IndexOf(name));
        file.Stream = TMemoryStream(bytes);
        file.State = ffAdded;
    }

    // A handler as a button's script runs it: what escapes it reaches the
    // application's exception hook, which shows it in a box.
    void Run(const std::string& handler)
    {
        try {
            ExecMethod(&E(), handler);
        } catch (const std::exception& e) {
            E().AppException(e);
        }
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            Platform.AdvanceTicks(20);
            bool done = true;
            try {
                E().AppIdle(done);
            } catch (const std::exception& e) {
                E().AppException(e);
            }
        }
    }

    // The title screen alone, no demo, the English texts.
    void ToTitle()
    {
        if (E().Rules->DemoPlaying)
            E().Rules->StopGameDemo();
        E().InterfaceEngine->HideModalList();
        E().InterfaceEngine->ShowModal("WTitle");
        E().Game().ScreenState = ssTitle;
        E().Rules->DemoLines.clear();
    }

    std::string TopWindow() const
    {
        const TQorForm* top = Engine->InterfaceEngine->GetTopForm();
        return top ? top->GetName() : std::string();
    }

    fs::path Folder;
    std::string Tutorial;
    std::string German;
    THeadlessPlatform Platform;
    THeadlessAudio Audio{[] { return 0u; }};
    std::unique_ptr<TQorGameEngine> Engine;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TPlayerPaths paths;
    if (size == 0)
        return 0;
    TQorGameEngine& e = paths.E();
    const auto path = static_cast<TPath>(data[0] % PathCount);
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    paths.ToTitle();
    const size_t boxes = paths.Platform.MessageBoxes().size();

    switch (path) {
    case pSave:
        paths.Write("saves/fuzz.sav", file);
        e.InterfaceEngine->ShowModal("WLoadGame");
        e.SetWidgetProperty("WLoadGame_ELoadFile", "Caption", "fuzz");
        paths.Run("WLoadGame_BLoad_MouseUp");
        break;
    case pDemo:
        paths.Write("Demo.dat", file);
        paths.Run("WTitle_BDemo_MouseUp");
        break;
    case pLevel:
        paths.SetEntry("Level0.xml", file);
        e.InterfaceEngine->ShowModal("WStartGame");
        paths.Run("WTitle_BNewGame_MouseUp");
        paths.Run("WStartGame_BPlay_MouseUp");
        break;
    case pLanguage:
        paths.Write("lng/deu_2.lng", file);
        e.InterfaceEngine->ShowModal("WLanguage");
        e.SetWidgetProperty("WLanguage_RBDEU", "Checked", "true");
        paths.Run("WLanguage_BOk_MouseUp");
        break;
    default:
        break;
    }
    paths.Frames(3);

    const bool told = paths.Platform.MessageBoxes().size() > boxes;
    const int32_t state = e.Game().ScreenState;
    const std::string top = paths.TopWindow();
    bool sound = false;
    if (path == pLanguage) {
        // German shows, or English stays and the box says why; the window
        // closed with the one OK either way.
        sound = top == "WTitle" && (told ? SameTextAscii(e.CurrentLanguage, "enu") && SameTextAscii(e.LanguageShown, "enu")
                                         : SameTextAscii(e.CurrentLanguage, "deu"));
    } else if (state == ssPlaying) {
        // A game on its level's board (a saved game brings its own board).
        sound = (path == pSave || !e.Rules->Level.FragsBusy.empty()) &&
                (top == "WGame" || top == "WType" || top == "WGameMenu");
    } else if (state == ssBetweenLevels) {
        sound = path == pSave && top == "WBetweenLevel";
    } else {
        // Back at the title: told why, or a demo that ended.
        sound = top == "WTitle" && (told || (path == pDemo && !e.Rules->DemoLines.empty()));
    }
    if (!sound)
        std::abort();

    // The next input starts from the sample data.
    if (path == pLevel)
        paths.SetEntry("Level0.xml", paths.Tutorial);
    if (path == pLanguage) {
        paths.Write("lng/deu_2.lng", paths.German);
        e.CurrentLanguage = "enu";
        e.LoadLanguage();
    }
    return 0;
}
