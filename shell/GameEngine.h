#pragma once
// The main window TQorGameEngine: the application object that owns the
// engines and the settings, and offers the services the interface scripts
// and the game rules call by name.
//
// The class is large and split by topic into several sources:
//   GameEngine.cpp      construction, the published handler table, widget helpers
//   GameLog.cpp         the log and the exception hook
//   GameOptions.cpp     "options.cfg" and the options window
//   GameLanguage.cpp    the language code in the settings store, language files
//   GameSounds.cpp      sounds, the timed sound queue, music changes, volumes
//   GameHighScores.cpp  "HighScores.dat" and the high-score windows
//   GameAddLogos.cpp    "AddLogo.xml" and the title window's link
//   GameParams.cpp      "GameParams.xml"
//   GameStartup.cpp     start-up, loading the archive and the pictures, shut-down
//   GameDisplay.cpp     the display: window and full screen, presentation
//   GameFrame.cpp       the frame loop, composing a frame, the application hooks
//   GameHandlers.cpp    the game's window handlers and the remaining input events
//   GameDrawing.cpp     the drawing interface of the widgets and fonts, the
//                       game's drawing services and the particle drawing
//   GameScreenEffects.cpp  the running screen effects and the pointer effect
//   GameRulesHost.cpp   the rules' host: what the rules call in the window
//
// Everything runs on the main thread. Paths of the program folder are built
// on GameFolder; tests give the window a temporary folder, the headless
// platform and its recording audio.
#include "foundation/SFunctions.h"
#include "graphics/Music.h"
#include "graphics/SurfEngine.h"
#include "interface/QorFontEngine.h"
#include "interface/QorInterfaceEngine.h"
#include "platform/Audio.h"
#include "platform/Platform.h"
#include "platform/UserSettings.h"
#include "rules/GameRecords.h"
#include "rules/GameRules.h"
#include "rules/ScreenAreas.h"
#include "shell/ShellRecords.h"

#include "foundation/FileFolder.h"
#include "foundation/QorException.h"
#include "effects/QorFXParticles.h"
#include "interface/QorForm.h"
#include "interface/QorWidget.h"
#include "rules/GameRules.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The whole screen as a clip rectangle (edges included). The changed-rectangle
// lists take right and bottom outside: there the whole screen is WholeScreen.
inline constexpr TRect WholeScreenClip{0, 0, 799, 599};

// The value of the setting "DebugMode" that turns the debug mode on.
inline constexpr int32_t DebugAccessValue = 746;

// A number as Delphi's general format writes it: at most precision
// significant digits without trailing zeros, scientific with at least digits
// exponent digits when it needs more digits before the point (or is below
// 0.00001).
std::string FormatFloatGeneral(double value, int precision, int digits);

// The program's own message that resumes the frame loop after an activation.
inline constexpr uint32_t WM_RESUME_LOOP = WM_USER + 200;


class TGameRulesHost;

// Start-up data that cannot be used; its text is meant for the player.
class TDamagedGameData : public QorException {
public:
    using QorException::QorException;
};

class TQorGameEngine : public TQorMethodOwner, public IQorGraphic {
public:
    // A window over the platform and the audio layer, for the program folder
    // gameFolder. settingsPath names the user settings store; empty: the
    // user's own (UserSettingsPath). From here on every QorException is
    // written to the log; the destructor gives the previous log hook back.
    TQorGameEngine(TPlatform& platform, IAudio& audio, std::string gameFolder, std::string settingsPath = {});
    ~TQorGameEngine() override;
    TQorGameEngine(const TQorGameEngine&) = delete;
    TQorGameEngine& operator=(const TQorGameEngine&) = delete;

    TPlatform& Platform;
    IAudio& Audio;

    // ----- engines ----------------------------------------------------------
    std::unique_ptr<TQorFontEngine> FontEngine;
    std::unique_ptr<TQorInterfaceEngine> InterfaceEngine;
    TSurfEngine SurfEngine;

    // ----- settings ("options.cfg", section "Options") ----------------------
    int32_t ScreenWidth = 800;
    int32_t ScreenHeight = 600;
    int32_t BitsPerPixel = 32;
    int32_t LoadingX = 0;
    int32_t LoadingY = 0;
    int32_t MusicVolume = 100; // 0..100
    int32_t SoundVolume = 100; // 0..100
    int32_t DebugMode = 0;
    int32_t FullScreenMode = 0; // 1 full screen, 0 window
    int32_t WindowModeX = 0;
    int32_t WindowModeY = 0;
    // Whether the options set the window's place; the window opens in the
    // middle of the screen when they do not.
    bool WindowPlaced = false;
    int32_t TurnOffHint = 0;
    std::string PlayerName = "Player";

    const std::string ProjectName = "Vellomir2";
    // The saved games: files "name" + SaveExtension in DataFolder's SavesFolder.
    static constexpr const char* SavesFolder = "saves";
    static constexpr const char* SaveExtension = ".sav";
    // The archive's picture of the window's icon.
    static constexpr const char* WindowIconName = "Vellomir2Icon.png";
    // The names of the saves the game makes by itself: the quick save of the
    // game screen's Save button and the save written as a level ends.
    static constexpr const char* QuickSaveName = "QuickSave";
    static constexpr const char* AutoSaveName = "AutoSave";
    // The program folder, ending in '/'.
    const std::string GameFolder;
    // The folder of everything the game writes (the working copy of the
    // archive, saves, options, log, high scores, the demo recording), ending
    // in '/': the program folder when it can be written, else the user's
    // data folder (DataFolderFor).
    const std::string DataFolder;
    // Tick count at start-up: the time base of the log.
    uint32_t StartTick = 0;

    // ----- the frame --------------------------------------------------------
    uint32_t FrameTime = 0;
    uint32_t PrevFrameTime = 0;
    TRects RedrawRects;
    TRects UpdateRects;

    // ----- language ---------------------------------------------------------
    std::string CurrentLanguage; // three-letter code in use
    std::string PrevLanguage;    // code the options window's Cancel returns to

    // ----- sounds -------------------------------------------------------------
    TMusicList MusicList;
    std::string CurrentMusic;     // module now playing
    TSoundEffects SoundEffects;   // the timed sound queue, in insertion order
    std::string PendingMusic;     // module of the pending music change
    int32_t PendingMusicTime = -1; // tick at which it starts; -1 none
    int32_t PendingFadeIn = 1000;
    uint16_t PendingPosition = 0;
    bool SoundOutputOpen = false; // the sound device played at the last frame

    // ----- high scores and add-on logos --------------------------------------
    THighScores HighScores;
    std::vector<std::string> AddLogoURLs;     // one slot per entry of the logo file
    std::vector<std::string> AddLogoPictures; // pictures the logo file loaded

    // The game-play parameters of "GameParams.xml".
    TGamePlayParams GamePlayParams;

    // The game record the handlers read and change: the rules' own.
    TGame& Game() { return Rules->Game; }
    bool DebugModeOn() const { return DebugMode == DebugAccessValue; }

    // ----- log (GameLog.cpp) ----------------------------------------------------
    // Appends "{minutes:seconds:milliseconds} " + text to a file of the
    // program folder (empty fileName: the main log ProjectName + ".log") with
    // one appending write; a fault line is synced to the disk. Never throws: a
    // log that cannot be written, or has reached 16 MiB, loses the line. The
    // severity is not written: it goes to LogObserver. Each start keeps the
    // previous run's main log as ProjectName + ".old.log".
    void WriteLog(const std::string& text, TLogSeverity severity, const std::string& fileName = {});
    // Told of every log line as it is written (a test watching for faults);
    // fileName is empty for the main log.
    std::function<void(TLogSeverity severity, const std::string& text, const std::string& fileName)> LogObserver;
    // The time stamp WriteLog puts before a line written now.
    std::string LogTimeStamp() const;

    // ----- options (GameOptions.cpp) ---------------------------------------------
    // Reads every setting; missing keys, a missing or unreadable file give
    // the defaults; volumes are kept within 0..100.
    void LoadOptions();
    // Writes the settings the game changes, key by key (each key written
    // atomically); QorException "Exception error in TQorGameEngine.SaveOptions!"
    // when the file cannot be written.
    void SaveOptions();
    void WOptions_BOk_MouseUp();
    void WOptions_BCancel_MouseUp();

    // ----- language (GameLanguage.cpp) ----------------------------------------------
    void LoadReg();
    // Stores CurrentLanguage. A store that cannot be written costs only the
    // choice for the next start: TellLanguageNotKept says so.
    void SaveLanguageToReg();
    // Writes the language code to the settings store; empty, or the store's
    // error: its file and the reason.
    std::string StoreLanguage();
    // Logs a store error of StoreLanguage and tells the player once a run, in
    // a box naming the file and the reason; nothing for an empty error.
    void TellLanguageNotKept(const std::string& error);
    // The player has been told this run that the language is not kept.
    bool LanguageNotKeptTold = false;
    // Reads a value of the settings store as text; Value unchanged when the
    // key or the value is missing or too long.
    void ReadRegistryString(const std::string& key, const std::string& valueName, std::string& value);
    void BuildLanguageList();
    // Applies the files of CurrentLanguage. A file that cannot be read whole
    // or applied leaves the language shown before (English when none was) in
    // CurrentLanguage and on screen, and the player is told.
    void LoadLanguage();
    void WLanguage_BOk_MouseUp();
    // The code of the language whose files the texts show now; empty while
    // they are the interface file's own.
    std::string LanguageShown;

    // ----- sounds (GameSounds.cpp) -------------------------------------------------
    void PlaySound(const std::string& name) override;
    // startTime -1: now (FrameTime).
    void QueueSound(const std::string& name, int32_t startTime, bool repeat, int32_t period, int32_t workPeriod,
                    int32_t pausePeriod);
    // The pending music change and the due entries of the queue; once a frame.
    void TickSounds(uint32_t now);
    void ChangeMusic(const std::string& name, int32_t fadeOut, int32_t fadeIn, uint16_t position, int32_t delay);
    void WOptions_SMusicVolume_Change();
    void WOptions_SSoundVolume_Change();

    // ----- high scores (GameHighScores.cpp) ------------------------------------------
    // At most 21 entries are read; lines that do not hold a whole score are
    // dropped; a file that cannot be read gives an empty table (logged). The
    // table comes sorted as InsertHighScore keeps it, every name cut to what
    // a player can type (TypableName).
    void LoadHighScores(const std::string& fileName, THighScores& scores);
    // Writes the file atomically; QorException "The high scores could not be
    // saved. " + the file and the reason when it cannot be written.
    void SaveHighScores(const std::string& fileName, const THighScores& scores);
    // Index of the new entry: after every entry of an equal or higher score.
    int InsertHighScore(const std::string& name, int32_t score, THighScores& scores);
    // The name cut to what the name box of the game-complete window lets a
    // player type (its length and width); unchanged without that box.
    std::string TypableName(const std::string& name) const;
    void WTitle_BHighScores_MouseUp();
    // The table's rows from HighScores.
    void FillHighScoresGrid();
    // A score entered while the file could not be written stays in the
    // table, unwritten, until a write succeeds: tried again every
    // HighScoresRetryPeriod ms (RetryKeptHighScores, once a frame), when the
    // table is opened and as the game ends. WriteKeptHighScores is true when
    // nothing is left unwritten.
    bool HighScoresUnwritten = false;
    uint32_t HighScoresRetryTime = 0;
    static constexpr uint32_t HighScoresRetryPeriod = 5000;
    bool WriteKeptHighScores();
    void RetryKeptHighScores(uint32_t now);
    void WGameComplete_BOk_MouseUp();
    void WAfterGameComplete_BOk_MouseUp();
    void WHighScores_BClear_MouseUp();
    void WClearHighScores_BOk_MouseUp();

    // ----- add-on logos (GameAddLogos.cpp) --------------------------------------------
    void LoadAddLogos(const std::string& fileName);
    void AddLogoMouseUp();
    void WTitle_LKestruneLink_MouseUp();

    // ----- game-play parameters (GameParams.cpp) ----------------------------------------
    // Reads the file when it exists, plain or enciphered with the data-file
    // key. Raises QorException for a file that cannot be read or parsed and
    // for one without elements (fileName + "XML file does not has tags!"),
    // leaving the parameters as they were.
    void LoadGamePlayParams(const std::string& fileName);

    // ----- start-up and shut-down (GameStartup.cpp) ----------------------------------------
    // The first stage, while the window has no display: the log, sound, the
    // install of the archive's working copy, the archive, fonts, the
    // interface file, the language, and the window styled for its mode.
    // Errors pass out (a damaged archive, a missing font entry, ...).
    void FormCreate();
    // The window's activation: the second stage, once (later activations
    // only resume the loop).
    void FormActivate();
    // The second stage: display, pictures, high scores, the title window.
    // Any failure sets FatalError and raises QorException "Exception error
    // in TQorGameEngine.RunGame"; a refused display mode logs and ends the
    // program instead (Terminated).
    void RunGame();
    // Takes everything down after the loop has ended. Runs once.
    void FormDestroy();
    // The graphics install ("game.zxc" into "temp\game.zxc", with the
    // progress window) and the opening of the working copy. The copy is made
    // again whenever it is missing, damaged or made from another "game.zxc"
    // (TPNGMorf::Execute). A damaged "game.zxc" raises QorException naming
    // the file, what is wrong and that reinstalling the game mends it.
    void MorphFileFolders();
    // The packed archive of the program folder and its working copy.
    std::string PackedArchivePath() const;
    std::string WorkingCopyPath() const;
    // Has the open working copy check every entry it reads against the
    // digest the install stored for it; an entry found damaged makes the
    // copy again (RemakeWorkingCopy) and is read from the new one.
    void WatchWorkingCopy();
    // Logs that the entry of the working copy is damaged, naming both, and
    // makes the copy again from the packed archive, reopening the archive in
    // place. False when the copy cannot be made (logged; the copy is removed,
    // so that the next start tries again).
    bool RemakeWorkingCopy(const std::string& entry);
    // Runs read, which takes what (an entry or a group of entries) from the
    // working copy at start-up. A failure removes the copy, so that the next
    // start makes it again, and raises TDamagedGameData telling the player
    // which data cannot be read, why, and what to do.
    void ReadFromWorkingCopy(const std::string& what, const std::function<void()>& read);
    // The start-up pictures named in the archive entry fileName, then the
    // pictures the interface names, with the loading screen's progress.
    void LoadSurfaces(const std::string& fileName);
    // When the sea shore that the picture loading plays is next due: the
    // title's repeating one starts there, not over the one still playing.
    uint32_t NextSeaShore = 0;
    void CreateMemorySurfaces();
    // The PNG and JPEG files of the folder, named by their lower-cased names.
    void LoadPicturesFromFolder(const std::string& folder);
    // The effect prototypes; the title and game-complete effects start.
    void LoadGameEffects();
    // The entry's stream, read and rewound; the archive keeps it. Raises
    // QorException "Can not find " + name + "in file folder" for an unknown
    // entry.
    TMemoryStream& GetFolderFile(TFileFolder& folder, const std::string& name);
    void InstallProgress(const std::string& text, int32_t percent);
    void LoadingProgress(int32_t percent);
    void LevelLoadingProgress(int32_t percent);
    // Draws the window alone on black and shows the whole picture.
    void ShowLoadingWindow(TQorForm& window);
    // Closes the main window: the loop ends after the current pass.
    void Close();

    std::unique_ptr<TFileFolder> FileFolder;
    std::unique_ptr<TResourceList> ResourceList;
    std::vector<std::string> PermanentPictures;
    TQorProgressBar* LoadingBar = nullptr;
    TQorForm* LoadingWindow = nullptr;
    TQorForm* LevelLoadingWindow = nullptr;
    // Set when the window is closed or the program must end.
    bool Closed = false;
    bool Terminated = false;
    bool GameStarted = false;
    // The hooks of the application (activation, deactivation, messages) are
    // live from the display's set-up on until shut-down.
    bool HooksInstalled = false;
    bool Destroyed = false;

    // ----- display (GameDisplay.cpp) ----------------------------------------------------
    // Sets the display up for FullScreenMode; false with the reason logged
    // (full screen) and in errorText. QorException "Error in init DirectX"
    // for anything unexpected.
    bool InitDirectX(int32_t width, int32_t height, int32_t bitsPerPixel, std::string& errorText);
    // Gives the desktop its mode back and releases the display.
    void FreeDirectDraw();
    // Styles the main window for FullScreenMode.
    void ApplyScreenMode();
    // Gives the window the game's icon, the archive's picture WindowIconName;
    // without that picture the window keeps the desktop's own icon.
    void LoadWindowIcon();
    // Switches between window and full screen.
    void ChangewindowMode();
    // Builds the display again in the same mode at the configured depth.
    void RecreateDisplay();
    void RefreshBackground();
    // Shows the whole "MemorySurface" at once.
    void FlipMemorySurface();
    void FormPaint();
    void WMMove();
    TRect ClientScreenRect;

    // ----- frame loop (GameFrame.cpp) ------------------------------------------------------
    // One frame: tick, compose, present. Done is set false (call again).
    void AppIdle(bool& done);
    // The application's message hook: activation of the application and the
    // program's own resume message.
    void AppMessage(const TPlatformEvent& msg, bool& handled);
    void AppActivate();
    void AppDeactivate();
    // Shows a failure that reached the loop in a modal box.
    void AppException(const std::exception& e);
    // Shows the text in an error box over the desktop; the game goes on after.
    void ShowErrorMessage(const std::string& text);
    void TickTimer(uint32_t now);
    // After the window stack changed, the hover of the controls under the
    // pointer follows as after a mouse move.
    void RefreshHoverAfterWindowChange();
    const TQorForm* HoverTopForm = nullptr;
    void DrawFrame();
    void AddCursorRect();
    // The game field's layers under the windows (playing: also the
    // highlight, the belt, the drop section, the wand's preview and the
    // belt-jam gauge) and the screen effects, into "MemoryBufer".
    void DrawFieldLayers(bool playing);
    // The held piece over the windows: its particle effect or its picture.
    void DrawHeldFishka();
    // The picture of the held piece's type; null when none is held.
    const std::string* HeldPicture() const;
    // Runs the message loop until the window closes.
    void Run();
    // Handles one event of the platform as the window does.
    void DispatchEvent(const TPlatformEvent& event);
    // A window the game opened by itself (ShowWindowUnasked) takes no mouse
    // press and no Enter, Space or Escape until PressHoldMs after the frame
    // that first showed it was presented: a press made before the player
    // could see it (a click on the board on its way when the level is lost)
    // does not press the button that came to lie under the pointer.
    static constexpr uint32_t PressHoldMs = 400;
    void HoldPressesFor(const std::string& window);
    bool PressHeldBack(const TPlatformEvent& event);
    // Whether the top window holds presses back now.
    bool HoldsPresses() const;
    std::string PressHoldWindow; // empty: no window holds presses back
    bool PressHoldShown = false; // the window reached the screen
    uint32_t PressHoldShownAt = 0;
    // The system pointer in the window's client coordinates (the picture's
    // in full screen).
    TPoint PointerInWindow() const;
    int32_t FrameCount = 0;
    uint32_t LastFPSTick = 0;
    uint8_t FPS = 0;
    double AvgFPS = 0;
    int32_t FPSSeconds = 0;
    bool FatalError = false;
    bool IdleHookInstalled = false;
    bool ApplicationActive = false;
    int32_t MouseX = 0;
    int32_t MouseY = 0;
    int32_t PrevMouseX = 0;
    int32_t PrevMouseY = 0;
    std::string DebugText;

    // ----- widget helpers (GameEngine.cpp) ----------------------------------------------
    // Sets a widget property through the interface engine; a missing widget
    // is skipped.
    void SetWidgetProperty(const std::string& object, const std::string& property, const std::string& value);
    // The property as text; empty for a missing widget.
    std::string GetWidgetProperty(const std::string& object, const std::string& property) const;
    // Whether a Boolean property reads as true.
    bool WidgetChecked(const std::string& object) const;
    // The path of a file of the program folder: the existing one whose name
    // matches ignoring case, else the name as given.
    std::string GameFile(const std::string& name) const;
    // The path a file the game writes is written to: in DataFolder, found as
    // GameFile finds it.
    std::string WriteFile(const std::string& name) const;
    // The path such a file is read from: the written one when it exists, else
    // the program folder's (which may ship a first copy).
    std::string WrittenFile(const std::string& name) const;
    // Removes the temporary files that writes of the files above, cut short by
    // a crash, left behind.
    void RemoveLeftoverWrites();

    // ----- window handlers (GameHandlers.cpp) ------------------------------------
    // Tick at which the caption of "WGame_BSave" returns to SavedCaption; -1 none.
    int32_t SaveCaptionEnd = -1;
    std::string SavedCaption;
    // The first argument of the command line; empty without one.
    std::string CommandLineArgument;

    // A save name without double quotes and without any of * . / : < > ? \ |.
    static std::string FilterSaveName(const std::string& name);
    // The file of a saved game: "saves/" + name + ".sav" of the program
    // folder; empty for an empty name or one that leaves the folder.
    std::string SaveFilePath(const std::string& name) const;

    void WTitle_BQuit_MouseUp();
    void WGameMenu_BQuit_MouseUp();
    void WTitle_BNewGame_MouseUp();
    void WStartGame_RBKnight_MouseUp();
    void WStartGame_RBEnchantress_MouseUp();
    void WStartGame_RBGoblin_MouseUp();
    void WStartGame_CBNoLose_MouseUp();
    void WStartGame_BBack_MouseUp();
    void WStartGame_BPlay_MouseUp();
    void WGame_BUndo_MouseUp();
    void WTitle_BLoadGame_MouseUp();
    void WTitle_BDemo_MouseUp();
    void WLoadGame_GFiles_MouseDown();
    void WLoadGame_BLoad_MouseUp();
    void WLoadGame_BDelete_MouseUp();
    void WBetweenLevel_BSaveGame_MouseUp();
    void WSaveGame_GFiles_MouseDown();
    void WSaveGame_BSave_MouseUp();
    void WSaveGame_BDelete_MouseUp();
    void WReplace_BOk_MouseUp();
    void WDelete_BOk_MouseUp();
    void WExitToMainMenu_BOk_MouseUp();
    void WQuit_BCancel_MouseUp();
    void WGame_BMenu_MouseUp();
    void WGame_BQuit_MouseUp();
    void WGame_BHelp_MouseUp();
    void WGame_BSave_MouseUp();
    // A key the game rules pass on to the windows: Escape closes the top
    // window through its Cancel, Close or Back button; Enter in a window that
    // asks only for a name confirms it through its OK button. Then the key
    // goes to the interface engine.
    void InterfaceKeyDown(uint16_t& key, TShiftState shift);
    void WGame_BMize_MouseUp();
    void WGame_BGenerateFish_MouseUp();
    void WGameMenu_BResume_MouseUp();
    void WHelp_BClose_MouseUp();
    void WGameOver_BOk_MouseUp();
    void WAbortLevel_BOk_MouseUp();
    void WLevelComplete_BOk_MouseUp();
    // The game's end: the game-complete window on black, with the score that
    // goes into the high scores.
    void ShowGameComplete();
    void WType_BOK_MouseUp();
    void WBetweenLevel_RBSkillChange_MouseUp();
    void WBetweenLevel_BPlayGame_MouseUp();
    void WBetweenLevel_BChangeHelper_MouseUp();
    // The colour theme of a skill (1..7) advances 0, 1, 2, 3, 0, ...
    void AdvanceSkillColor(int skill);

    // Window events the rules do not take.
    void FormMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    void FormKeyPress(char16_t& key);
    void FormKeyUp(uint16_t& key, TShiftState shift);
    void FormMouseWheel(TShiftState shift, int32_t wheelDelta, TPoint mousePos, bool& handled);

    // ----- rules (GameRulesHost.cpp) ------------------------------------------------------
    // The rules' way into the window; made before the rules and freed after them.
    std::unique_ptr<TGameRulesHost> RulesHost;
    // The game rules over the game records; the window forwards its handlers to them.
    std::unique_ptr<TQorGameRules> Rules;
    // The effect prototypes loaded at start-up, by name without the file's
    // extension ("efSparkle"), in load order; the running title animations
    // among them.
    std::vector<std::pair<std::string, std::unique_ptr<TQorParticleEffect>>> EffectPrototypes;
    // The prototype of that name; null when none is loaded.
    TQorParticleEffect* FindEffectPrototype(const std::string& name) const;
    // The bytes of an archive entry (ASCII case ignored), rewound.
    // QorException "Can not find " + name + "in file folder" without one.
    void ReadArchiveEntry(const std::string& name, TMemoryStream& out);

    // ----- drawing services (GameDrawing.cpp) -----------------------------------------------
    // The drawing interface: every operation draws into "MemoryBufer"; the
    // surface name some of them carry is not used.
    void Draw(const std::string& picture, const std::string& bumpMap, TBlendingMode mode, int32_t x, int32_t y,
              uint8_t alpha, const TRect* sourceRect) override;
    void DrawBumpMap(const std::string& picture, const std::string& bumpMap, int32_t x, int32_t y) override;
    void DrawRect(const std::string& surface, const TRect& rect, TColor color, uint8_t alpha, bool flag) override;
    void ExtDraw(const std::string& picture, int32_t count) override;
    void DrawColoredAlpha(const std::string& picture, const std::string& bumpMap, int32_t x, int32_t y, TColor color,
                          uint8_t alpha) override;
    void GetPictureSize(int32_t& width, int32_t& height, const std::string& picture) override;
    void GetScreenSize(int32_t& width, int32_t& height) override;
    // After a shown window is drawn: the title and game-complete animations,
    // the helper portrait between levels.
    void PostFormDraw(const std::string& formName) override;
    void LowExtDraw(const std::string& picture, const TRect& sourceRect, const std::string& second, int32_t x,
                    int32_t y, TColor color, uint8_t alpha) override;
    // DrawColoredAlpha at full opacity.
    void DrawColored(const std::string& picture, const std::string& bumpMap, int32_t x, int32_t y, TColor color);
    void YesMouseUp() {}

    // Draws the picture with its top-left corner at (x, y) into dest, cut to
    // clip (edges included); sourceRect (edges included) null: the whole
    // width x height picture. level and color tint it, alpha fades it.
    void DrawPictureClipped(const std::string& name, const std::string& dest, const TRect* sourceRect, uint8_t level,
                            TColor color, uint8_t alpha, const TRect& clip, int32_t height, int32_t width, int32_t y,
                            int32_t x);
    // Draws every particle of a started effect with its origin at (x, y),
    // cut to clip (null: the whole screen). box holds where it was drawn
    // last (Left -1000: never) and gets the new place; the union of both goes
    // to RedrawRects. An effect whose start time has not passed draws nothing.
    void DrawParticleEffect(TQorParticleEffect& effect, const std::string& dest, int32_t x, int32_t y, TRect& box,
                            const TRect* clip);
    // The same onto the frame buffer for a drawing made after the frame's
    // changed list went to UpdateRects (windows' animations, the held
    // piece): the place it took last time and its new place both go straight
    // to UpdateRects, so that the screen loses what was left of it.
    void DrawPresentedEffect(TQorParticleEffect& effect, int32_t x, int32_t y, TRect& box);
    // Draws every started screen effect, in list order; their common box is
    // ScreenEffectsBox. QorException "Exception error it
    // TQorGameEngine.DrawQorScreenEffects!" on a failure outside one particle.
    void DrawQorScreenEffects(const std::string& dest);
    // Draws the pointer effect at the mouse plus CursorOffset; its box is PointerBox.
    void DrawCursorEffect(const std::string& dest);
    TRect ScreenEffectsBox = NeverDrawnBox;
    TRect PointerBox = NeverDrawnBox;
    TRect TitleAnimationBox = NeverDrawnBox;
    TRect GameCompleteAnimationBox = NeverDrawnBox;
    // The jam gauge was drawn in the last frame: its place is queued once
    // more after the jam, so that the screen loses its pips.
    bool JamGaugeShown = false;

    // ----- screen effects (GameScreenEffects.cpp) ---------------------------------------------
    // The running screen effects, in creation order, which is drawing order.
    TPartEffects PartEffects;
    // Appends a screen effect copied from template (nothing when it is null),
    // started at startTime (-1: FrameTime); clip null: the whole screen. With
    // start the effect's particles are made at once and it runs; otherwise it
    // waits for the rules to start it.
    void CreateQorEffect(const std::string& name, const TQorParticleEffect* templ, int32_t x, int32_t y,
                         int32_t startTime, const std::string& picture, bool isText, const TRect* clip,
                         bool scrollable, bool start, int32_t repeatPeriod);
    // Appends a screen effect loaded from an effect file of the archive; a
    // text effect draws picture in the font fontName and the colour color
    // (-1: the particles' own). Every failure raises QorException
    // "Exception error in TQorGameEngine.CreateQorEffectFromFile " + name;
    // the record then stays in the list without an effect.
    void CreateQorEffectFromFile(const std::string& name, const std::string& fileName, int32_t x, int32_t y,
                                 int32_t startTime, const std::string& picture, bool isText, const TRect* clip,
                                 bool scrollable, const std::string& fontName, int32_t color, bool start,
                                 int32_t repeatPeriod);
    // Removes one screen effect and queues the whole screen.
    void DeletePartEffect(int index);
    // Removes the first screen effect of that name (compared exactly).
    void DeletePartEffectByName(const std::string& name);
    // Removes every screen effect of that name.
    void DeleteScreenEffects(const std::string& name);
    // Appends a screen effect whose Effect is set: started at startTime (-1:
    // FrameTime), its particles made at once and running when start is set.
    TPartEffect& AddPartEffect(TPartEffect record, int32_t startTime, bool start);
    // Gives the path function of that name of an effect the path script.
    static void SetEffectPath(TQorParticleEffect& effect, const std::string& function, const std::string& script);
    // Index of the first screen effect of that name; -1 none.
    int FindPartEffect(const std::string& name) const;
    // Advances the screen effects and the pointer effect to now: finished
    // ones (or those past their kill time) go or wait to repeat, waiting ones
    // whose time has come start.
    void UpdateScreenEffects(uint32_t now);

    // The pointer: a particle effect chosen by the tool in the hand.
    std::unique_ptr<TQorParticleEffect> CursorEffect;
    TPoint CursorOffset;       // added to the mouse where the pointer is drawn
    uint8_t PrevCursorTool = 0;
    // Replaces the pointer effect by the effect file's, started now.
    // QorException "Exception error in TQorGameEngine.ChangeCursorEffect " +
    // fileName on any failure.
    void ChangeCursorEffect(const std::string& fileName);
    // Changes the tool in the hand (1 pointer, 2 hammer, 3 magic wand); a
    // weapon put down flies back to its icon.
    void ChangeCursorType(uint8_t tool);

private:
    void PublishHandlers();
    void PublishWindowHandlers();
    // Publishes each method of the window under its name.
    using THandlerEntry = std::pair<const char*, void (TQorGameEngine::*)()>;
    void PublishHandlerTable(std::initializer_list<THandlerEntry> handlers);
    // Fills a saves grid from the "saves" folder, the newest save first,
    // each row its name, the level it goes on with and the time it was
    // written (in grids of three columns), and puts the chosen row's name
    // into the edit.
    void FillSavesList(const std::string& gridName, const std::string& editName);
    // The name a save is listed and typed as: the game's own saves
    // (QuickSaveName, AutoSaveName) in the player's language, others as
    // their file is named; SaveNameOf turns it back into the file's name.
    std::string ShownSaveName(const std::string& name) const;
    std::string SaveNameOf(const std::string& shown) const;
    // The selection script of a saves list: the chosen row's name goes into
    // the name box, except while the list is browsed without the focus (the
    // wheel) over a name the player typed.
    // The error sound and the window's bubble window + "_HName" (when it has
    // one) for a character a name cannot hold.
    void RefuseNameCharacters(const std::string& window);
    void TakeSelectedSave(const std::string& gridName, const std::string& editName);
    // The listed name of the grid's chosen row; empty without one.
    std::string SelectedSaveShown(const std::string& gridName) const;
    bool WidgetShown(const std::string& object) const;
    // The file names of the rows of each saves grid, by grid name.
    std::map<std::string, std::vector<std::string>> ListedSaves;
    bool TopWindowIs(const std::string& name) const;
    // The save name the load or save window's edit holds, whichever is on top.
    std::string DeleteCandidateName() const;
    // Saves the game through the rules; false without them. A file that
    // cannot be written raises.
    bool SaveGameTo(const std::string& path);
    // Redraw all: the whole screen is the changed list and a frame is drawn.
    void RedrawAll();
    // Redraw later: the whole screen joins the changed list.
    void RedrawLater();
    void ReturnToTitle();
    // Puts the numbers back into the captions a language change rewrote.
    void RefreshNumbersAfterLanguageChange();
    // Reads the files of the language code in the folder whole, then puts
    // the texts of the language before back and applies them (LanguageShown
    // becomes code). Empty, or the text that tells the player why a file
    // could not be used: one that does not read leaves the texts as they
    // were, one that does not apply leaves the interface file's own.
    std::string ApplyLanguageFiles(const std::string& code, const std::string& folder,
                                   const std::vector<std::string>& files);
    // The settings store key of the program.
    std::string RegistryKey() const;

    TUserSettings FUserSettings;
    QorLogHook FPreviousLogHook;
};

// The folder for the files the game writes when its program folder is
// gameFolder: gameFolder itself when it can be written, else the user's data
// folder for projectName (UserDataFolder).
std::string DataFolderFor(const std::string& gameFolder, const std::string& projectName);
