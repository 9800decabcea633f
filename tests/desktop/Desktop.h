// The game on a desktop as a user has it: a private X server (Xvfb) with the
// openbox window manager and a private PulseAudio server whose only output is a
// null sink. What the game plays is recorded from that sink's monitor
// (parec); what it shows is read with the X tools (xdotool, xprop,
// xwininfo). Every server belongs to one test, with its own display, socket
// and runtime folder, so tests run side by side.
#pragma once

#include "tests/InterfacePlace.h"
#include "tests/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace desktop {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A program started with its own environment, its output into a file.
class TProcess {
public:
    TProcess() = default;
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;
    ~TProcess() { Stop(); }

    // Starts Args[0] (looked up on PATH) in Folder (the current one when
    // empty) with the environment changed by Env; its output goes to
    // OutFile (or nowhere).
    bool Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
               const fs::path& folder = {}, const fs::path& outFile = {});
    bool Running();
    // SIGTERM, then SIGKILL after TimeoutMs; waits for the end.
    void Stop(int timeoutMs = 3000);
    // The signal given, without waiting.
    void Signal(int sig);
    // Waits up to TimeoutMs for the end; the exit status, -1 when still running.
    int Wait(int timeoutMs);
    pid_t Pid() const { return FPid; }

private:
    pid_t FPid = -1;
    int FStatus = 0;
};

// A shell command's standard output; Status gets its exit status.
std::string Output(const std::string& command, int* status = nullptr);
// Asks Done every 50 ms until it holds or Ms milliseconds have passed.
bool WaitFor(int ms, const std::function<bool()>& done);
void Sleep(int ms);
// Copies a file with its times and mode, as a player's copy keeps them.
bool CopyKeepingTime(const fs::path& from, const fs::path& to);
// Whether every named program is on PATH; the missing ones in Missing.
bool HaveTools(const std::vector<std::string>& tools, std::string& missing);

// A recorded stretch of the sink's monitor: 44100 Hz, stereo, 16 bits.
struct TRecording {
    static constexpr int Rate = 44100;
    std::vector<int16_t> Samples; // interleaved left, right
    // The recorder needs a moment to begin: the time from the asking to the
    // first frame (the last frame is the end of the asked time).
    int StartMs = 0;

    size_t Frames() const { return Samples.size() / 2; }
    // RMS level in dB relative to full scale of the frames [FromMs, ToMs);
    // -120 for silence or an empty stretch.
    double RmsDb(int fromMs, int toMs) const;
    int LengthMs() const { return int(Frames() * 1000 / Rate); }
    double RmsDb() const { return RmsDb(0, LengthMs()); }
    // The loudest RMS level of any WindowMs stretch (in steps of WindowMs / 2).
    double PeakRmsDb(int windowMs) const;
    // The first time (ms) at which a WindowMs stretch is above Db; -1 if none.
    int FirstAbove(double db, int windowMs) const;
    // Frames at full scale (clipped) in either channel.
    int FullScaleFrames() const;
};

// A private PulseAudio server with one null sink "out" as its default.
class TSoundServer {
public:
    explicit TSoundServer(const fs::path& folder);
    ~TSoundServer() { Stop(); }
    bool Start();
    // Ends the server at once, as a crash does.
    void Kill();
    void Stop() { FServer.Stop(); }
    bool Running() { return FServer.Running(); }
    // What a client needs in its environment to reach this server.
    std::map<std::string, std::string> ClientEnv() const;
    // Records the monitor for Ms milliseconds.
    TRecording Record(int ms);
    // Streams now playing into the sink.
    int PlayingStreams();

private:
    fs::path FFolder;
    TProcess FServer;
};

// A desktop: X server, window manager and sound server, and the game started
// on it from a copy of the built program folder.
class TDesktop {
public:
    static constexpr int ScreenWidth = 1024;
    static constexpr int ScreenHeight = 768;

    // Everything needed is checked first: a missing tool or program fails
    // the test (the Makefile installs them).
    explicit TDesktop(int screenWidth = ScreenWidth, int screenHeight = ScreenHeight);
    ~TDesktop();

    bool Ready() const { return FReady; }
    const std::string& Display() const { return FX ? FX->Display() : FNoDisplay; }
    TSoundServer& Sound() { return *FSound; }
    // The copy of the program folder the game runs from.
    const fs::path& GameFolder() const { return FGame; }
    // The environment a program on this desktop gets.
    std::map<std::string, std::string> Env() const;

    // Writes options.cfg: the given keys, window mode at the top left
    // unless Placed is false (the player never set the window's place).
    void WriteOptions(const std::string& extraLines, bool placed = true);
    // Starts the game from the program folder; with WaitForTitle, returns
    // once its window is mapped and the title shows.
    bool StartGame(TProcess& game, bool waitForTitle = true, const fs::path& log = {});

    // The game's main window (its client window); 0 when there is none.
    unsigned long GameWindow();
    // The shown windows xdotool finds with these search arguments.
    std::vector<unsigned long> Windows(const std::string& search);
    // The geometry of a window's outer frame (the window manager's
    // decoration around it) and of its client area, in screen coordinates.
    struct TFrame {
        int X = 0, Y = 0, Width = 0, Height = 0;
        int ClientX = 0, ClientY = 0, ClientWidth = 0, ClientHeight = 0;
        bool Inside(int width, int height) const
        {
            return X >= 0 && Y >= 0 && X + Width <= width && Y + Height <= height;
        }
    };
    bool Frame(unsigned long window, TFrame& frame);
    // xdotool with these arguments on this display.
    bool Input(const std::string& args);
    // The whole screen now (an empty shot when none can be taken).
    xvfb::TShot Shot();
    // Pixels of a box of the picture (the game's client area, within the
    // game window's frame read once by the caller) that differ between two
    // shots: a wait that looks at many shots asks the window system for the
    // frame once, so a look costs a loaded machine one screen read.
    static int Changed(const xvfb::TShot& a, const xvfb::TShot& b, const TInterfaceBox& box, const TFrame& frame);
    // Waits up to Ms until at least MinChanged pixels of Box differ from
    // Before and then the box holds (nearly) still between two shots: a
    // window that opened or a control that moved, once its fade has ended.
    bool WaitForChange(const xvfb::TShot& before, const TInterfaceBox& box, int minChanged, int ms = 20000);
    // Points at a picture position of the game's client area and clicks
    // once the game shows its own pointer there (it draws it itself, so the
    // move has reached the game); false when the game never showed it.
    bool ClickClient(int x, int y);
    // Clicks the middle of an object of the interface file.
    bool ClickControl(const std::string& name);

private:

    // The working copy of the archive a start made, kept in the build folder
    // for the next tests (none when the archive is not built).
    static fs::path InstalledCopy();
    void KeepInstalledCopy();

    bool FReady = false;
    fs::path FRoot;
    fs::path FGame;
    std::unique_ptr<xvfb::TXvfb> FX;
    std::unique_ptr<TSoundServer> FSound;
    TProcess FWindowManager;
    std::string FNoDisplay;
};

// A sample of the game's data read from the built program folder's sources:
// the place of an interface object in the sample interface file.
using TPlace = TInterfacePlace;
TPlace InterfacePlace(const std::string& name);
// Where an object of the sample interface file stands in the picture, its
// size read from the file or from its picture in the built archive.
TInterfaceBox Control(const std::string& name);

} // namespace desktop
