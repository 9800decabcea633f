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
//   GameDisplay.cpp     display switches
//   GameFrame.cpp       composing a frame
//   GameHandlers.cpp    the game's window handlers and the remaining input events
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
#include "shell/ShellRecords.h"

#include "foundation/QorException.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The whole screen as the changed-rectangle lists name it (edges included).
inline constexpr TRect WholeScreenRect{0, 0, 799, 599};

// The value of the setting "DebugMode" that turns the debug mode on.
inline constexpr int32_t DebugAccessValue = 746;

class TQorGameEngine : public TQorMethodOwner {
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
    int32_t TurnOffHint = 0;
    std::string PlayerName = "Player";

    const std::string ProjectName = "Vellomir2";
    // The program folder, ending in '/'.
    const std::string GameFolder;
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

    // ----- high scores and add-on logos --------------------------------------
    THighScores HighScores;
    std::vector<std::string> AddLogoURLs;     // one slot per entry of the logo file
    std::vector<std::string> AddLogoPictures; // pictures the logo file loaded

    // The game-play parameters of "GameParams.xml".
    TGamePlayParams GamePlayParams;

    // The game record the handlers read and change.
    TGame& Game() { return Rules() ? Rules()->Game : FGame; }
    bool DebugModeOn() const { return DebugMode == DebugAccessValue; }

    // ----- log (GameLog.cpp) ----------------------------------------------------
    // Appends "{minutes:seconds:milliseconds} " + text to a file of the
    // program folder (empty fileName: the main log ProjectName + ".log"),
    // rewriting the whole file. Never throws: a log that cannot be written
    // loses the line.
    void WriteLog(const std::string& text, const std::string& fileName = {});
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
    void SaveLanguageToReg();
    // Reads a value of the settings store as text; Value unchanged when the
    // key or the value is missing or too long.
    void ReadRegistryString(const std::string& key, const std::string& valueName, std::string& value);
    void BuildLanguageList();
    void LoadLanguage();
    void WLanguage_BOk_MouseUp();

    // ----- sounds (GameSounds.cpp) -------------------------------------------------
    void PlaySound(const std::string& name);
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
    // dropped; a file that cannot be read gives an empty table (logged).
    void LoadHighScores(const std::string& fileName, THighScores& scores);
    // Writes the file atomically; QorException "Exception error in
    // TQorGameEngine.SaveHighScores!" when it cannot be written.
    void SaveHighScores(const std::string& fileName, const THighScores& scores);
    // Index of the new entry: after every entry of an equal or higher score.
    int InsertHighScore(const std::string& name, int32_t score, THighScores& scores);
    void WTitle_BHighScores_MouseUp();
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

    // ----- display (GameDisplay.cpp) ----------------------------------------------------
    // Switches between window and full screen.
    void ChangewindowMode();
    // Builds the display again in the same mode at the configured depth.
    void RecreateDisplay();
    void RefreshBackground();

    // ----- the frame (GameFrame.cpp) ------------------------------------------------------
    void DrawFrame();
    int32_t FrameCount = 0;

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

    // ----- window handlers (GameHandlers.cpp) ------------------------------------
    // The game rules the handlers and the input events work on; nullptr while
    // the window has none (the handlers then change only the window's own
    // state, and Game() is the window's own record).
    TQorGameRules* Rules() const { return HandlerRules; }
    TQorGameRules* HandlerRules = nullptr;

    // Tick at which the caption of "WGame_BSave" returns to SavedCaption; -1 none.
    int32_t SaveCaptionEnd = -1;
    std::string SavedCaption;
    // The first argument of the command line; empty without one.
    std::string CommandLineArgument;
    // Set by the quit buttons: the message loop ends and the window closes.
    bool CloseRequested = false;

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
    void WGame_BMize_MouseUp();
    void WGame_BGenerateFish_MouseUp();
    void WGameMenu_BResume_MouseUp();
    void WHelp_BClose_MouseUp();
    void WGameOver_BOk_MouseUp();
    void WAbortLevel_BOk_MouseUp();
    void WLevelComplete_BOk_MouseUp();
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

private:
    void PublishHandlers();
    void PublishWindowHandlers();
    // Fills a saves grid from the "saves" folder and copies its selected
    // text into the edit.
    void FillSavesList(const std::string& gridName, const std::string& editName);
    bool WidgetShown(const std::string& object) const;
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
    // The settings store key of the program.
    std::string RegistryKey() const;

    TGame FGame;
    TUserSettings FUserSettings;
    QorLogHook FPreviousLogHook;
};
