#pragma once
// The whole program over the headless platform, as a player meets it: a fresh
// program folder holding the packed sample archive (installed on the first
// start), the real main window, and a frame loop driven only by the headless
// clock and platform input events. After every frame the harness checks that
// the screen shows what the frame composed, that the game wrote no fault line
// to its logs, and that no error box was raised; the first failure is
// kept with its frame and a picture of the screen.
#include "BoardCues.h"
#include "RefusalCues.h"

#include "shell/GameEngine.h"

#include "platform/AudioHeadless.h"
#include "platform/HeadlessPlatform.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

struct TPlayOptions {
    bool DebugMode = false;         // DebugMode 746 in "options.cfg"
    std::string CommandLine;        // the program's argument (a level file in debug mode)
    uint32_t FrameMs = 20;          // game time of one frame
    bool CheckScreen = true;        // the presented picture against the composed one, every frame
    bool CheckDrawing = true;       // the presented picture against the records and the pictures (DrawCheck.h)
    int DrawCheckEvery = 1;         // the drawing check on every Nth presented frame (a stale or missing
                                    // object stays on the screen, so it is still found within N frames)
    int BackgroundCheckEvery = 10;  // the kept level background against one drawn afresh, on every Nth frame in
                                    // play (with CheckScreen; a stale part stays until the background is drawn again)
    bool CheckInvariants = true;    // the board's records against each other (GameInvariants.h)
    bool CheckRefusalCues = true;   // every refusal told on the screen (RefusalCues.h)
    bool CheckBoardCues = true;     // every change of the board not the player's shown where it acts (BoardCues.h)
};

class TPlayHarness {
public:
    // A program folder of its own under the temporary folder, named after the
    // test; the sample archive from the data builder goes into it.
    TPlayHarness(const std::string& name, TPlayOptions options = {});
    ~TPlayHarness();
    TPlayHarness(const TPlayHarness&) = delete;
    TPlayHarness& operator=(const TPlayHarness&) = delete;

    // Whether the data builder's archive exists.
    static bool SampleArchiveBuilt();
    static std::filesystem::path SampleArchive();

    // Starts the program as a player's first start does: the window's creation
    // (the archive is installed), its activation and the first frame.
    void Start();
    // Ends the program and starts it again in the same folder (a second start
    // of the player's installed game).
    void Restart();

    // One pass of the frame loop: the waiting events, then the idle pass that
    // ticks, composes and presents; the clock moves by FrameMs before it.
    void Frame();
    // Dispatches the waiting events without an idle pass (several events that
    // arrive within one frame).
    void DispatchPending();

    // ---- input, as the platform delivers it
    void MoveMouse(int32_t x, int32_t y);
    void MouseDown(TMouseButton button = TMouseButton::mbLeft);
    void MouseUp(TMouseButton button = TMouseButton::mbLeft);
    // A move to (x, y), a press and a release, each dispatched at once.
    void Click(int32_t x, int32_t y, TMouseButton button = TMouseButton::mbLeft);
    void Key(uint16_t key, TShiftState modifiers = 0);
    void Type(const std::string& utf8);
    void Wheel(int32_t notches);
    // Clicks the middle of a shown widget; false when it is missing or hidden.
    bool ClickWidget(const std::string& name);
    // A point of the rectangle that no clickable widget of the shown windows
    // covers, so that a click there reaches the game; (-1, -1) when every
    // point is covered.
    TPoint FreePointIn(const TRect& r);
    // Clicks a widget and lets a frame pass; fails the run when it cannot.
    void Press(const std::string& name);

    // A game saved between levels after level - 1 into "saves" of the program
    // folder as the end of that level saves it (no skill point offered yet),
    // with the skill points a player has gathered by then spread over
    // the skills: the way into a level without playing the ones before it.
    // With luckAtZero the Luck skill has no point yet, so that the point
    // offered between levels can make every skill 1 (a demo plays back with
    // every skill at 1).
    void WriteStartSave(const std::string& name, int helper, int level, bool luckAtZero = false) const;

    // ---- reading the program
    TQorGameEngine& E() { return *m_engine; }
    TQorGameRules& R() { return *m_engine->Rules; }
    THeadlessPlatform& Platform() { return m_platform; }
    THeadlessAudio& Audio() { return m_audio; }
    std::string TopWindow();
    bool WidgetShown(const std::string& name);
    const std::filesystem::path& Folder() const { return m_dir; }
    std::string FolderFile(const std::string& name) const { return (m_dir / name).string(); }
    int64_t FrameNumber() const { return m_frame; }
    uint32_t Now() const { return m_platform.GetTickCount(); }

    // ---- the checks
    // Empty while every check passed; else the first failure with its frame.
    const std::string& Failure() const { return m_failure; }
    bool Failed() const { return !m_failure.empty(); }
    // Records a failure of the run (only the first one is kept) and writes
    // the screen as a PNG whose path the message names.
    void Fail(const std::string& what);
    // Every line the game logs as a fault fails the run, except the faults a
    // test causes on purpose: a fault line holding one of these texts.
    std::vector<std::string> ExpectedFaults;
    // Every fault line written so far, expected ones included, as
    // "<log file>: <text>".
    const std::vector<std::string>& FaultLines() const { return m_faultLines; }
    // Every log line read so far, without time stamps, of every log file.
    const std::vector<std::string>& LogLines() const { return m_logLines; }

    // The refusals seen so far and how each was told.
    const TRefusalCues& Cues() const { return m_cues; }
    // The board's changes not made by the player and how each was shown.
    const TBoardCues& BoardChanges() const { return m_boardCues; }

    // Called after every frame (the scripted player).
    std::function<void()> AfterFrame;

private:
    void CheckFrame(bool presented);
    void CheckScreen();
    // In play: "Background" as the game keeps it against one drawn afresh
    // from the records (a part not drawn anew is wrong on the screen and in
    // the composed frame alike).
    void CheckBackground();
    void CheckDrawn();
    void CheckWrittenSaves();
    void ReadLogs();
    void ReadLog(const std::string& name, uintmax_t& size);
    void StartEngine();

    TPlayOptions m_options;
    std::string m_name;
    std::filesystem::path m_dir;
    std::string m_settings;
    THeadlessPlatform m_platform;
    THeadlessAudio m_audio{[this] { return m_platform.GetTickCount(); }};
    std::unique_ptr<TQorGameEngine> m_engine;
    int64_t m_frame = 0;
    std::string m_failure;
    uintmax_t m_mainLogSize = 0;
    uintmax_t m_debugLogSize = 0;
    std::vector<std::string> m_logLines;
    std::vector<std::string> m_newFaultLines; // written since the last check
    std::vector<std::string> m_faultLines;
    size_t m_messageBoxes = 0;
    TRefusalCues m_cues;
    TBoardCues m_boardCues;
    std::map<std::string, std::filesystem::file_time_type> m_savesSeen; // by file name, its last write
    mutable std::set<std::string> m_ownSaves; // files the tests wrote into "saves"
};
