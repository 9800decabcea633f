#pragma once
// The main window over the headless platform in a temporary program folder
// holding the sample archive the data build packs, with helpers to start the
// game, dispatch events and run frames.
#include "tests/MissingTool.h"
#include "ShellFixture.h"

#include "graphics/Codecs.h"
#include "graphics/PNGMorf.h"
#include "rules/GameRules.h"

#include "foundation/Random.h"

#include <algorithm>
#include <optional>

// The sample archive the data build packs, and its working copy, made once.
inline const fs::path& SampleArchive() { static const fs::path path = fs::path(QOR_BINARY_DIR) / "game" / "game.zxc"; return path; }

inline const fs::path& InstalledCopy()
{
    // Installed once per test program into a folder of its own, removed when
    // the program ends.
    struct TInstall {
        fs::path Dir = fs::temp_directory_path() / ("qor_shell_install_" + std::to_string(::getpid()));
        fs::path Copy = Dir / "game.zxc";
        TInstall()
        {
            // A folder left by an earlier run of the same process number holds
            // an older copy, which the install would keep.
            fs::remove_all(Dir);
            fs::create_directories(Dir);
            TPNGMorf morf(90);
            morf.Jobs.push_back("Source=\"" + SampleArchive().string() + "\" Dest=\"" + Copy.string() + "\"");
            morf.Execute();
        }
        ~TInstall()
        {
            std::error_code ignored;
            fs::remove_all(Dir, ignored);
        }
    };
    static const TInstall install;
    return install.Copy;
}

class SampleGameFixture : public ShellFixture {
protected:
    std::optional<uint32_t> Seed;

    void SetUp() override
    {
        ShellFixture::SetUp();
        if (!fs::exists(SampleArchive()))
            QOR_SKIP_MISSING("the sample archive is not built");
        fs::copy_file(SampleArchive(), dir / "game.zxc");
        // The same archive as far as the install can tell, so that the
        // working copy of UseInstalledCopy is taken as it is.
        fs::last_write_time(dir / "game.zxc", fs::last_write_time(SampleArchive()));
    }

    // The working copy as a first start leaves it, so that a test needs no
    // install of its own.
    void UseInstalledCopy()
    {
        fs::create_directories(dir / "temp");
        fs::copy_file(InstalledCopy(), dir / "temp" / "game.zxc");
    }

    // The sample program folder's language files, beside the archive.
    void UseSampleLanguages()
    {
        const fs::path languages = SampleArchive().parent_path() / "lng";
        if (fs::exists(languages))
            fs::copy(languages, dir / "lng", fs::copy_options::recursive);
    }

    // Adds entries to the working copy, in place of those of the same name,
    // as if the install had made them (their digests stored with the rest).
    void AddToArchive(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        const std::string path = (dir / "temp" / "game.zxc").string();
        TFileFolder old = TFileFolder::Create(path);
        old.LoadAll();
        TFileFolder folder = TFileFolder::CreateNew(path + ".new");
        for (int i = 0; i < old.Count(); ++i) {
            const std::string& name = old.Dir(i).Name;
            if (name != InstalledFromEntry &&
                std::none_of(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; }))
                folder.AddFile(name, old.Dir(i).Kind, old.Files(i).Stream);
        }
        for (const auto& [name, content] : entries)
            folder.AddFile(name, 0, TMemoryStream(content));
        AddInstalledDigests(folder, InstallSourceStamp((dir / "game.zxc").string()));
        folder.Save();
        fs::rename(path + ".new", path);
    }

    // A grey PNG of the size.
    static std::string Png(int32_t width, int32_t height)
    {
        TPngImage image;
        image.Width = width;
        image.Height = height;
        image.Rgb.assign(static_cast<size_t>(width * height * 3), 100);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(EncodePng(image, bytes, error)) << error;
        return std::string(bytes.begin(), bytes.end());
    }

    TPoint SurfaceSize(const std::string& name)
    {
        TPoint size;
        E().SurfEngine.GetSurfaceSize(name, size);
        return size;
    }

    // Both stages of start-up, and the activation that starts the loop.
    void StartGame()
    {
        UseInstalledCopy();
        E().FormCreate();
        // Start-up seeds the random generator from the clock; a test that
        // needs the same effects every run sets Seed.
        if (Seed)
            SetRandSeed(*Seed);
        E().FormActivate();
        ASSERT_TRUE(E().GameStarted);
        E().AppActivate();
    }

    // Dispatches every waiting event.
    void Dispatch()
    {
        TPlatformEvent event;
        while (platform.PollEvent(event))
            E().DispatchEvent(event);
    }

    void Frame()
    {
        bool done = true;
        E().AppIdle(done);
        EXPECT_FALSE(done);
    }

    // A left click in the middle of the widget through the event queue, and
    // a frame 20 ms later.
    void Click(const std::string& name)
    {
        const TRect r = W(name).BoundsRect();
        const int32_t x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
        platform.PushEvent({.Kind = TEventKind::MouseMove, .X = x, .Y = y});
        platform.PushEvent({.Kind = TEventKind::MouseDown, .Button = TMouseButton::mbLeft, .X = x, .Y = y});
        platform.PushEvent({.Kind = TEventKind::MouseUp, .Button = TMouseButton::mbLeft, .X = x, .Y = y});
        Dispatch();
        platform.AdvanceTicks(20);
        Frame();
    }

    // Frames 20 ms apart.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            platform.AdvanceTicks(20);
            Frame();
        }
    }

    // The title, then a new game with the first helper offered, a few frames
    // into play.
    void StartPlaying()
    {
        StartGame();
        Dispatch();
        Frame();
        Click("WTitle_BNewGame");
        Click("WStartGame_BPlay");
        Frames(5);
        ASSERT_EQ(E().Game().ScreenState, ssPlaying);
    }

    // A new game, the tutorial left, and level N played to its end: the
    // between-level screen that offers level N + 1.
    void AfterLevel(int level)
    {
        StartPlaying();
        E().Rules->StartLevel(level);
        Frames(2);
        Click("WType_BOK");
        Frames(5);
        ExecMethod(&E(), "WLevelComplete_BOk_MouseUp");
        Frames(5);
        ASSERT_EQ(E().Game().ScreenState, ssBetweenLevels);
    }
};
