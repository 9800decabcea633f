// Start-up in two stages and shut-down.
//
// FormCreate runs while the window has no display: the log, sound, the
// install of the archive's working copy, fonts, the interface file and the
// language. RunGame runs at the first activation: the display, every picture
// with the loading screen, high scores, the title window. FormDestroy takes
// it all down again once the loop has ended.
#include "shell/GameEngine.h"

#include "foundation/Files.h"
#include "rules/GameRules.h"
#include "foundation/Random.h"
#include "graphics/CPUInfo.h"
#include "graphics/PNGMorf.h"
#include "graphics/WinVer.h"
#include "interface/QorForm.h"
#include "interface/QorWidget.h"
#include "platform/SystemInfo.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

// The version the log names.
constexpr const char* GameVersion = "1.05";
// The audio layer's version the game was made for: 1.8.
constexpr uint32_t WantedAudioVersion = 0x00080001;
// Milliseconds between two sea-shore sounds of the title screen.
constexpr int32_t SeaShorePeriod = 6000;

// LoadGameEffects files each of these under its name without the ending, so "efMove.xml" is found
// as "efMove". It also starts efTitle and efGameComplete without testing that they were found, so
// those two must stay in the list.
const char* const GameEffectNames[] = {
    "efBreakFishka.xml", "efMove.xml",   "efBonusFishka.xml", "efQuestFishka.xml",   "efAlphaNul.xml",
    "efColorRed.xml",    "efSparkle.xml", "efRedSparkle.xml", "efSteckFog.xml",       "efStarsOnCombination.xml",
    "efShot1.xml",       "efTitle.xml",  "efGameComplete.xml",
};

// Changes the letters A to Z and leaves other bytes alone, whatever the locale, so the bytes of a
// UTF-8 name survive. "Shader.PNG" becomes "shader.png".
std::string LowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

// The tail must be given in lower case, because only the text is lowered. The size is tested
// first, since the subtraction would wrap for a text shorter than the tail.
bool EndsWithIgnoringCase(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && LowerAscii(text.substr(text.size() - tail.size())) == tail;
}

// The lines of a text: CR, LF or CR LF end a line; empty lines are dropped.
std::vector<std::string> NonEmptyLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        // Steps over one end character. In "a\r\n\r\nb" the search then stops at once on each
        // further CR or LF, finds nothing between, and the result is "a" and "b". After a last
        // line without an end, start lies past the size and the loop ends.
        start = end + 1;
    }
    return lines;
}

} // namespace

// Loads the entry and returns the folder's own stream, so the reference is good only while the
// folder keeps it. A missing name throws, which ReadFromWorkingCopy turns into the message for the
// player.
TMemoryStream& TQorGameEngine::GetFolderFile(TFileFolder& folder, const std::string& name)
{
    if (folder.IndexOf(name) < 0)
        throw QorException("Can not find " + name + "in file folder");
    folder.LoadFile(name);
    TMemoryStream* stream = folder.EntryStream(name);
    // An earlier reader may have left the shared stream at its end.
    stream->Seek(0);
    return *stream;
}

// Written files go beside the game where that folder allows it, otherwise to the user's own data
// folder. Creating a file in a folder takes both the write and the search right, so both are asked
// for. An empty path stands for the current folder.
std::string DataFolderFor(const std::string& gameFolder, const std::string& projectName)
{
    const std::string folder = MapPath(gameFolder).empty() ? "." : MapPath(gameFolder);
    if (::access(folder.c_str(), W_OK | X_OK) == 0)
        return gameFolder;
    return UserDataFolder(projectName);
}

// Clears away temporary files that an interrupted write left behind. It has to run before this run
// writes anything, so FormCreate calls it ahead of the first log line. The saves are found by
// their extension because their names are not fixed.
void TQorGameEngine::RemoveLeftoverWrites()
{
    for (const std::string& name : {ProjectName + ".log", std::string("options.cfg"), std::string("HighScores.dat"),
                                    std::string(TQorGameRules::DemoFileName), std::string("debug.log"),
                                    std::string("temp\\game.zxc")})
        RemoveLeftoverTemporaryFile(WriteFile(name));
    RemoveLeftoverTemporaryFiles(DataFolder + SavesFolder, SaveExtension);
    RemoveLeftoverTemporaryFile(FUserSettings.Path());
}

// The order matters: the data folder must exist before the log, and MorphFileFolders must have
// opened FileFolder before the music, icon, fonts and interface are read from it.
void TQorGameEngine::FormCreate()
{
    std::error_code ignored;
    std::filesystem::create_directories(MapPath(DataFolder), ignored);
    // The previous run's log stays as the one older copy: the record of a
    // run that crashed survives the next start.
    const std::string logPath = JoinPath(DataFolder, ProjectName + ".log");
    std::filesystem::rename(logPath, JoinPath(DataFolder, ProjectName + ".old.log"), ignored);
    // After a successful rename there is nothing left to remove. When the rename failed, this
    // still lets the new log start empty.
    std::filesystem::remove(logPath, ignored);
    RemoveLeftoverWrites();
    StartTick = Platform.GetTickCount();

    WriteLog(ProjectName + " Pub. Version: " + GameVersion, TLogSeverity::Information);
    WriteLog("System Information", TLogSeverity::Information);
    WriteLog("   OS Version: " + GetWindowsVersionName(), TLogSeverity::Information);
    WriteLog("   Processor: " + GetCPUBrandString(), TLogSeverity::Information);
    // Shifting by 20 bits turns bytes into megabytes: 1073741824 gives 1024.
    WriteLog("   Total Memory: " + std::to_string(TotalPhysicalMemory() >> 20) + " Mb", TLogSeverity::Information);
    WriteLog("Form Create Method runed.", TLogSeverity::Information);

    Randomize(Platform.GetPerformanceCounter());
    ResourceList = std::make_unique<TResourceList>(0, &SurfEngine, GameFolder);

    LoadOptions();

    bool noSoundDevice = false;
    try {
        // With any other version neither Init nor Start is called, and neither of the two warnings
        // below is logged.
        if (Audio.GetVersion() == WantedAudioVersion) {
            noSoundDevice = !Audio.Init(44100);
            if (!noSoundDevice)
                Audio.Start();
        }
        Audio.SetGlobalVolumes(MusicVolume, SoundVolume);
    } catch (const std::exception&) {
        throw QorException("Bass init error.");
    }
    // TickSounds compares against this and logs only a change, so the state found at start must be
    // stored here.
    SoundOutputOpen = Audio.OutputOpen();
    if (noSoundDevice)
        WriteLog("No sound device: the game plays without sound.", TLogSeverity::Warning);
    else if (!SoundOutputOpen && Audio.GetVersion() == WantedAudioVersion)
        WriteLog("No sound device yet: the sound starts when one appears.", TLogSeverity::Warning);
    WriteLog("Bass init Ok...", TLogSeverity::Information);

    MorphFileFolders();
    WriteLog("File Folders morfed Ok...", TLogSeverity::Information);
    Platform.HideProgress();

    // This and the later reads go through ReadFromWorkingCopy, so that a failure removes the
    // unusable copy and tells the player which item could not be read.
    ReadFromWorkingCopy("the music", [this] { LoadMusicFromFolder(Audio, *FileFolder, MusicList); });
    ReadFromWorkingCopy(WindowIconName, [this] { LoadWindowIcon(); });

    // The window draws for the interface and font engines.
    InterfaceEngine->Graphic = this;
    FontEngine->Graphic = this;

    for (const char* font : {"QorUnicode.xml", "Artistik.xml", "ArtistikDigits.xml"})
        ReadFromWorkingCopy(font, [this, font] { FontEngine->LoadFontFromStream(GetFolderFile(*FileFolder, font)); });
    WriteLog("Qor Font Loaded Ok...", TLogSeverity::Information);

    const std::string interfaceFile = ProjectName + ".li";
    // An archive without an interface file is accepted; a file that is there but cannot be read
    // ends the start.
    if (FileFolder->IndexOf(interfaceFile) >= 0)
        ReadFromWorkingCopy(interfaceFile, [this, &interfaceFile] {
            InterfaceEngine->LoadInterface(GetFolderFile(*FileFolder, interfaceFile));
        });
    WriteLog(InterfaceEngine->GetInfo(), TLogSeverity::Information);
    WriteLog("Qor Interface Loaded Ok...", TLogSeverity::Information);

    LoadReg();
    BuildLanguageList();
    LoadLanguage();
    LoadReg();

    InterfaceEngine->HideModalList();
    LoadOptions();
    ApplyScreenMode();
}

std::string TQorGameEngine::PackedArchivePath() const { return MapPath(GameFolder + "game.zxc"); }

// The copy lies under DataFolder, not GameFolder, so it can be written even when the game's own
// folder is read-only.
std::string TQorGameEngine::WorkingCopyPath() const { return MapPath(DataFolder + "temp\\game.zxc"); }

// Runs one read and turns its failure into TDamagedGameData, after deleting the working copy so
// that the next start installs it again. The parameter what names the item in the message.
void TQorGameEngine::ReadFromWorkingCopy(const std::string& what, const std::function<void()>& read)
{
    try {
        read();
    } catch (const TDamagedGameData&) {
        // Its message is already meant for the player, as when one such read runs inside another;
        // wrapping it again would bury it.
        throw;
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the file, so the copy is kept.
        throw;
    } catch (const std::exception& e) {
        // Whether the copy or the packed archive holds the fault, a copy made
        // afresh is the first remedy.
        std::error_code ignored;
        // A failed removal is ignored, since the error below must reach the player in any case.
        std::filesystem::remove(WorkingCopyPath(), ignored);
        throw TDamagedGameData("The game's data file " + WorkingCopyPath() + " cannot be used: " + what +
                               " cannot be read (" + e.what() + "). The next start makes this file again from " +
                               PackedArchivePath() + "; if this message comes back, reinstalling the game mends it.");
    }
}

// Brings the working copy up to date from the packed archive, then opens it as FileFolder. Reads
// from the archive depend on this having run.
void TQorGameEngine::MorphFileFolders()
{
    const std::string source = PackedArchivePath();
    const std::string dest = WorkingCopyPath();
    if (!FileExists(source))
        throw TDamagedGameData("Can not find file " + source + "! Reinstalling the game mends it.");
    {
        // The inner block ends the converter's life before the copy it wrote is opened below.
        TPNGMorf morf(90);
        morf.OnProgress = [this](const std::string& text, int32_t percent) { InstallProgress(text, percent); };
        morf.Jobs.push_back("Source=\"" + source + "\" Dest=\"" + dest + "\"");
        Platform.ShowProgress({"Vellomir 2", "Installing game graphics ...", "", 0});
        try {
            // The progress window is taken down on every way out. A damaged archive gets words for
            // the player; other errors pass on unchanged.
            morf.Execute();
        } catch (const TDamagedArchive& e) {
            Platform.HideProgress();
            throw TDamagedGameData(std::string(e.what()) + " Reinstalling the game mends it.");
        } catch (...) {
            Platform.HideProgress();
            throw;
        }
        Platform.HideProgress();
    }
    FileFolder = std::make_unique<TFileFolder>(TFileFolder::Create(dest));
    WatchWorkingCopy();
    ResourceList->AddFolder(dest);
}

// Gives the folder the digests stored in the copy, and a handler for an entry that does not match.
// Both belong to the copy as it was opened, so RemakeWorkingCopy calls this again after reopening.
void TQorGameEngine::WatchWorkingCopy()
{
    std::string stamp;
    std::unordered_map<std::string, uint64_t> digests;
    // The install has just found the copy current, so its digests read.
    if (ReadInstalledDigests(*FileFolder, stamp, digests))
        FileFolder->ExpectDigests(digests);
    // The answer tells the folder whether there is a new copy to read from.
    FileFolder->OnDamagedEntry = [this](const std::string& entry) { return RemakeWorkingCopy(entry); };
}

// Called by FileFolder itself when an entry is damaged. It returns true when the copy was made
// again and reopened, false when that failed.
bool TQorGameEngine::RemakeWorkingCopy(const std::string& entry)
{
    WriteLog("The file " + WorkingCopyPath() + " is damaged: its part " + entry +
                 " does not hold what was written there. It is made again from " + PackedArchivePath() + ".",
             TLogSeverity::Warning);
    try {
        TPNGMorf morf(90);
        morf.ProcessJob(PackedArchivePath(), WorkingCopyPath());
    } catch (const std::exception& e) {
        WriteLog("The file " + WorkingCopyPath() + " cannot be made again: " + e.what(), TLogSeverity::Fault);
        std::error_code ignored;
        // What a failed attempt left must not be taken for a good copy at the next start.
        std::filesystem::remove(WorkingCopyPath(), ignored);
        return false;
    }
    // The same folder object is reopened, not replaced: this runs inside one of its calls, and a
    // new object in FileFolder would destroy the one still at work.
    FileFolder->Reopen();
    WatchWorkingCopy();
    return true;
}

void TQorGameEngine::InstallProgress(const std::string& text, int32_t percent)
{
    Platform.ShowProgress(
        {"Vellomir 2 (" + std::to_string(percent) + "%)", "Installing game graphics ...", text, percent});
}

void TQorGameEngine::FormActivate()
{
    // Later activations (the window regaining the focus after a message box)
    // only resume the loop: the display and the pictures exist once.
    if (GameStarted)
        return;
    // Set before RunGame, so that an activation arriving while it still loads does not start the
    // game a second time.
    GameStarted = true;
    RunGame();
}

// Takes the game from an empty window to the title screen in one long call. Surfaces need the
// display, the loading bar needs the interface, and the effects, shaders and board need the open
// archive. A failed display ends quietly through Close; any exception sets FatalError and goes on
// to the caller.
void TQorGameEngine::RunGame()
{
    try {
        WriteLog("Prepare for Game run...", TLogSeverity::Information);
        GetCPUInfo(CPUInfo());

        std::error_code ignored;
        std::filesystem::create_directories(MapPath(DataFolder + SavesFolder), ignored);

        std::string errorText;
        // The second try, at 16 bits, runs only when the first one fails.
        if (!InitDirectX(800, 600, BitsPerPixel, errorText) && !InitDirectX(800, 600, 16, errorText)) {
            FreeDirectDraw();
            WriteLog("Error in init DirectX mode FullScreen=" + std::to_string(FullScreenMode), TLogSeverity::Fault);
            Terminated = true;
            Close();
            return;
        }
        if (!Platform.HasDisplay())
            return;

        WriteLog("Init Direct Draw Ok...", TLogSeverity::Information);
        // From here on the application's activation, deactivation and
        // message hooks are live, and the screen saver stays away.
        HooksInstalled = true;
        Platform.KeepScreenSaverAway(true);

        SurfEngine.Create(&Platform, Platform.Primary(), 800, 600);
        CreateMemorySurfaces();

        PlayMusicItem(Audio, "sorvane.mo3", MusicList, MusicVolume, SoundVolume, 0, CurrentMusic, 1000);

        LoadingBar = dynamic_cast<TQorProgressBar*>(InterfaceEngine->FindObject("WGameLoading_PBGameLoading"));
        LoadingWindow = dynamic_cast<TQorForm*>(InterfaceEngine->FindObject("WGameLoading"));
        // LoadPicturesFromFolder files its pictures under lower-case names, and the window's
        // picture name is brought into the same form.
        if (LoadingWindow)
            InterfaceEngine->SetProperty("WGameLoading", "Picture", LowerAscii(LoadingWindow->Picture));
        InterfaceEngine->UpdateScreenSize();

        SurfEngine.OnProgress = [this](int32_t percent) { LoadingProgress(percent); };
        // Loose pictures come before the archive's. The list passes of LoadSurfaces skip a name
        // already loaded, so a picture in the game folder takes the place of the archive's.
        LoadPicturesFromFolder(GameFolder);
        ReadFromWorkingCopy("a picture", [this] { LoadSurfaces("surfaces.dat"); });
        // Cleared again so that pictures loaded later in the game do not bring back the loading
        // window.
        SurfEngine.OnProgress = nullptr;
        WriteLog("Pictures from Folder Load Ok...", TLogSeverity::Information);
        WriteLog("resource List Reinit Surfaces Ok...", TLogSeverity::Information);

        LoadHighScores(WrittenFile("HighScores.dat"), HighScores);
        InterfaceEngine->RefreshForms();
        WriteLog("Changed Language Ok...", TLogSeverity::Information);

        LoadGamePlayParams(GameFolder + "GameParams.xml");

        Game().ScreenState = ssTitle;
        // Read after the long loading, with PrevFrameTime set to the same value, so that the first
        // frame does not count the loading as elapsed time.
        FrameTime = Platform.GetTickCount();
        PrevFrameTime = FrameTime;

        LoadAddLogos(GameFolder + "AddLogo.xml");
        WriteLog("Game Started...", TLogSeverity::Information);

        InterfaceEngine->ClearScripts();
        InterfaceEngine->HideModalList();
        InterfaceEngine->ShowModal("WTitle");
        InterfaceEngine->ScreenWidth = 800;
        InterfaceEngine->ScreenHeight = 600;
        // No piece is held: the rules' own start value.
        UpdateRects.push_back(WholeScreen);

        // The grids, hints and labels that the window handlers use often are
        // looked up by the handlers' code.
        LevelLoadingWindow = dynamic_cast<TQorForm*>(InterfaceEngine->FindObject("WLoadLevel"));

        WOptions_BCancel_MouseUp();
        // The level-loading window borrows its text from the loading window's label, and keeps its
        // own when that label does not exist.
        if (InterfaceEngine->FindObject("WGameLoading_LLoading"))
            SetWidgetProperty("WLoadLevel_LLoadLevelText", "Caption",
                              GetWidgetProperty("WGameLoading_LLoading", "Caption"));

        // A widget stores a position and a size, the rectangle its edges: left 700 with width 60
        // gives a right edge of 760.
        if (auto* generate = dynamic_cast<TQorInterfaceObject*>(InterfaceEngine->FindObject("WGame_BGenerateFish")))
            Game().GenerateFishRect = {generate->AbsLeft, generate->AbsTop, generate->AbsLeft + generate->Width,
                                      generate->AbsTop + generate->Height};

        Game().Mode = 2;
        Game().OfferedSkill = -1;
        Game().PreviewSkill = -1;
        // The held piece, the drop section and the demo flags start empty in
        // the rules' own records.

        LoadGameEffects();
        for (const char* shader : {"Shader.png", "ShaderSwirl.png", "ShaderBig.png"})
            ReadFromWorkingCopy(shader, [this, shader] { SurfEngine.LoadShaderFromFolder(*FileFolder, shader); });
        ChangeCursorType(ctNormal);
        Game().CursorTool = ctNormal;

        Rules->BoardTop = 245;
        Rules->BoardViewHeight = 240;
        Rules->ScrollMinStep = -10;
        Rules->ScrollMaxStep = 10;
        Game().ScrollStepPeriod = 30;
        Rules->Level.SteckSpeed = 30;
        Game().AttackCount = 10;
        Game().MagicCount = 10;
        Rules->GamePaused = false;
        ReadFromWorkingCopy("the board", [this] { Rules->LoadBoardGeometry("Squares"); });

        // Continues the sound begun during loading without an overlap. With NextSeaShore at 65000
        // and FrameTime at 62000 the first queued one waits for 65000; with FrameTime at 70000 it
        // starts at that time. The signed difference stays right when the clock wraps.
        const bool loadingPlays = static_cast<int32_t>(NextSeaShore - FrameTime) > 0;
        QueueSound("SeaShore.ogg", static_cast<int32_t>(loadingPlays ? NextSeaShore : FrameTime), true, SeaShorePeriod,
                   0, 0);
    } catch (const TDamagedGameData&) {
        // Its own words reach the player.
        FatalError = true;
        throw;
    } catch (const std::exception&) {
        // Any other error is replaced by a general message, while its details are dropped here.
        FatalError = true;
        throw QorException("Exception error in TQorGameEngine.RunGame");
    }
}

// These have the size of the display. ShowLoadingWindow, for one, composes in MemoryBufer and
// copies the result to MemorySurface before the flip.
void TQorGameEngine::CreateMemorySurfaces()
{
    for (const char* name : {"MemorySurface", "MemoryBufer", "MemoryBuferAdd", "Background"})
        SurfEngine.CreateEmptySurface(name, 800, 600);
}

void TQorGameEngine::LoadPicturesFromFolder(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path path(MapPath(folder));
    // A folder that is missing or cannot be examined gives no pictures and no error.
    if (!std::filesystem::is_directory(path, error))
        return;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path, error))
        if (entry.is_regular_file(error))
            names.push_back(entry.path().filename().string());
    // The directory is listed in no particular order; sorting makes the loading order the same on
    // every run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string file = (path / name).string();
        // The surface gets the lower-case name, but the file is opened by its name as written,
        // which matters where the file system tells case apart.
        if (EndsWithIgnoringCase(name, "png"))
            SurfEngine.LoadPNGFromFile(LowerAscii(name), file);
        else if (EndsWithIgnoringCase(name, "jpg"))
            SurfEngine.LoadJPGFromFile(LowerAscii(name), file);
    }
}

// Loads the bar's own pictures, then the listed ones, then those the interface names. The names of
// the last two groups end up in PermanentPictures.
void TQorGameEngine::LoadSurfaces(const std::string& fileName)
{
    PlaySound("SeaShore.ogg");
    // The title screen's queue does not run yet, so the repeat of the sound is timed by hand here
    // and in the second pass below.
    NextSeaShore = Platform.GetTickCount() + SeaShorePeriod;

    if (LoadingBar) {
        // These come first because LoadingProgress draws nothing until the bar's two pictures and
        // the window's are loaded.
        std::vector<std::string> first = {LoadingBar->Picture, LoadingBar->BarPicture};
        if (LoadingWindow)
            first.push_back(LoadingWindow->Picture);
        first.push_back("QorUnicode.png");
        for (const std::string& name : first)
            if (!name.empty())
                SurfEngine.LoadPNGFromFolder(*FileFolder, name, name);
        InterfaceEngine->SetProperty(LoadingBar->GetName(), "Picture", LoadingBar->Picture);
        InterfaceEngine->RefreshForms();
    }

    PermanentPictures.clear();
    if (FileFolder->IndexOf(fileName) >= 0) {
        TMemoryStream& list = GetFolderFile(*FileFolder, fileName);
        // The length is passed along because the entry's bytes need not end in a zero.
        PermanentPictures = NonEmptyLines(std::string(reinterpret_cast<const char*>(list.Memory()), list.Size()));
    }

    auto loadPicture = [this](const std::string& name) {
        if (SurfEngine.IndexOf(name) >= 0)
            return;
        // Whatever does not end in "png" is read as a JPG.
        if (EndsWithIgnoringCase(name, "png"))
            SurfEngine.LoadPNGFromFolder(*FileFolder, name, name);
        else
            SurfEngine.LoadJPGFromFolder(*FileFolder, name, name);
    };
    // Progress at most about twenty times a pass: after item i when i passes
    // the next mark.
    auto pass = [this, &loadPicture](const std::vector<std::string>& names, const std::function<void()>& after) {
        const int count = static_cast<int>(names.size());
        // With 200 names step is 10: progress is reported after items 1, 11, 21 and so on up to
        // 191, twenty times. Below 20 names step is 0, and each item after the first reports.
        const int step = count / 20;
        int next = 0;
        for (int i = 0; i < count; ++i) {
            loadPicture(names[static_cast<size_t>(i)]);
            if (after)
                after();
            if (i > next) {
                if (SurfEngine.OnProgress)
                    SurfEngine.OnProgress(static_cast<int32_t>(std::nearbyint(i * 100.0 / count)));
                next += step;
            }
        }
    };
    pass(PermanentPictures, nullptr);

    const std::vector<std::string> interfacePictures = NonEmptyLines(InterfaceEngine->GetPictureNames());
    // Appends only names not listed yet, so PermanentPictures gains no double from the interface.
    // The pass below still takes the full list, and loadPicture skips what is already there.
    for (const std::string& name : interfacePictures)
        if (std::find(PermanentPictures.begin(), PermanentPictures.end(), name) == PermanentPictures.end())
            PermanentPictures.push_back(name);
    pass(interfacePictures, [this] {
        const uint32_t now = Platform.GetTickCount();
        // Looked at after each picture, so one slow picture can delay the sound but not drop it.
        // The next time counts from now, which prevents a burst of missed repeats.
        if (static_cast<int32_t>(now - NextSeaShore) > 0) {
            PlaySound("SeaShore.ogg");
            NextSeaShore = now + SeaShorePeriod;
        }
    });
}

void TQorGameEngine::LoadingProgress(int32_t percent)
{
    // Repeated reports of one percentage cost no redraw.
    if (!LoadingBar || LoadingBar->Position == percent)
        return;
    LoadingBar->SetPosition(percent);
    // The position is already stored, so the first drawing that becomes possible shows the current
    // value.
    if (!LoadingWindow || SurfEngine.IndexOf(LoadingBar->BarPicture) < 0 ||
        SurfEngine.IndexOf(LoadingBar->Picture) < 0 || SurfEngine.IndexOf(LoadingWindow->Picture) < 0)
        return;
    ShowLoadingWindow(*LoadingWindow);
}

void TQorGameEngine::LevelLoadingProgress(int32_t percent)
{
    if (!LevelLoadingWindow)
        return;
    InterfaceEngine->SetProperty("WLoadLevel_PBLoadLevel", "Position", std::to_string(percent));
    ShowLoadingWindow(*LevelLoadingWindow);
}

// Draws one complete frame by itself, because no ordinary frames run during loading: clear the
// buffer, draw the window, copy, flip.
void TQorGameEngine::ShowLoadingWindow(TQorForm& window)
{
    SurfEngine.FillSurface("MemoryBufer", 0);
    // Replaces whatever rectangles were waiting, so that the window draws in full and not just in
    // parts.
    UpdateRects.assign({TRect{0, 0, 800, 600}});
    window.Draw();
    SurfEngine.DrawSurface("MemoryBufer", "MemorySurface", 0, 0);
    FlipMemorySurface();
}

void TQorGameEngine::LoadGameEffects()
{
    try {
        // Destroys the earlier prototypes, so pointers got from FindEffectPrototype before this
        // call are no longer valid.
        EffectPrototypes.clear();
        for (const char* name : GameEffectNames) {
            auto effect = std::make_unique<TQorParticleEffect>();
            ReadFromWorkingCopy(name, [&] { effect->LoadFromStream(&GetFolderFile(*FileFolder, name)); });
            const std::string entry = name;
            // Cuts at the last dot, which gives the name that FindEffectPrototype expects.
            EffectPrototypes.emplace_back(entry.substr(0, entry.rfind('.')), std::move(effect));
        }
        // These two run as prototypes themselves, not as copies in PartEffects, so they are
        // started here.
        for (const char* running : {"efTitle", "efGameComplete"}) {
            TQorParticleEffect* effect = FindEffectPrototype(running);
            effect->Start(FrameTime);
            effect->Initialize();
        }
    } catch (const TDamagedGameData&) {
        WriteLog("Exception error in TQorGameEngine.LoadGameEffects!", TLogSeverity::Fault);
        throw;
    } catch (const std::exception&) {
        throw QorException("Exception error in TQorGameEngine.LoadGameEffects!");
    }
}

// Only sets the flag; nothing is freed until FormDestroy.
void TQorGameEngine::Close() { Closed = true; }

// Saves first, then takes things down with users ahead of what they use. A second call does
// nothing, and a failure to save or to clear the level does not stop the rest.
void TQorGameEngine::FormDestroy()
{
    if (Destroyed)
        return;
    Destroyed = true;
    WriteLog("Average FPS: " + FormatFloatGeneral(AvgFPS, 3, 6), TLogSeverity::Information);
    try {
        SaveOptions();
    } catch (const std::exception&) {
        // Logged where it was raised; the shut-down goes on.
    }
    // Must come before HighScores is cleared further down.
    if (!WriteKeptHighScores())
        WriteLog("The high scores could not be written before the game ended; the scores entered since the last "
                 "write are lost", TLogSeverity::Warning);
    // The hooks go off before anything is freed, so a late activation or idle call finds them
    // disabled.
    IdleHookInstalled = false;
    HooksInstalled = false;
    Platform.KeepScreenSaverAway(false);
    if (Rules) {
        try {
            Rules->ClearLevel();
        } catch (const std::exception&) {
            // Logged where it was raised; the shut-down goes on.
        }
    }

    // The surfaces were created on the display, so they are released before FreeDirectDraw takes
    // it away.
    SurfEngine.ReleaseSurfaces();
    SurfEngine.Surfaces.clear();
    SurfEngine.Shaders.clear();
    FreeDirectDraw();

    FileFolder.reset();
    ResourceList.reset();

    PartEffects.clear();
    CursorEffect.reset();

    StopAllMusic(Audio, MusicList, true);
    // FreeMusic finds its item by index in MusicList, so the list is cleared only after this loop,
    // and the output stops once the items are freed.
    for (int i = 0; i < static_cast<int>(MusicList.size()); ++i)
        FreeMusic(Audio, i, MusicList);
    Audio.Stop();
    MusicList.clear();

    HighScores.clear();
    AddLogoURLs.clear();
    AddLogoPictures.clear();
    UpdateRects.clear();
    RedrawRects.clear();
    EffectPrototypes.clear();
    SoundEffects.clear();
    PermanentPictures.clear();
}
