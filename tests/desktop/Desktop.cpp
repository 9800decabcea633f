/*
 * Runs the built game on a private screen, window manager and sound server, and drives and watches
 * it from outside through command-line tools such as xdotool, xwininfo and parec. A TDesktop
 * copies the program folder to a temporary root and starts the servers there; options are written
 * before StartGame, and clicks and waits need the game's window to be up. Env() hands the private
 * display, sound server and home folder to the programs started. Results come back as text from
 * Output, as screenshots that are compared pixel by pixel, or as raw samples measured by
 * TRecording. Nearly all waiting goes through WaitFor, which polls a condition until a limit.
 */
#include "tests/desktop/Desktop.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The environment of this process: Start copies it in the parent and replaces it in the child
// only, so the test's own variables stay as they are.
extern char** environ;

namespace desktop {

// ---- processes ---------------------------------------------------------------

bool TProcess::Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                     const fs::path& folder, const fs::path& outFile)
{
    // The object holds one process at a time, so an earlier one ends before FPid is overwritten;
    // otherwise nothing could reap it.
    Stop();
    std::vector<std::string> envText;
    // Inherited variables that env also names are left out here, so that the child never gets two
    // values for one name.
    for (char** e = environ; *e; ++e) {
        std::string line = *e;
        const std::string key = line.substr(0, line.find('='));
        if (!env.count(key))
            envText.push_back(line);
    }
    // An empty value takes the variable away.
    for (const auto& [key, value] : env)
        if (!value.empty())
            envText.push_back(key + "=" + value);
    // Both arrays hold pointers into envText and argsCopy, so neither list may change from here to
    // the exec. They are built before the fork, which leaves the child only system calls to make.
    std::vector<char*> envp, argv;
    for (std::string& s : envText)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argsCopy = args;
    for (std::string& s : argsCopy)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    FPid = fork();
    if (FPid == 0) {
        // Its own process group: a program and what it starts end together.
        setpgid(0, 0);
        if (!folder.empty() && chdir(folder.c_str()) != 0)
            _exit(127);
        // Without a file the output is dropped; with one, the log of an earlier run is
        // overwritten.
        int out = outFile.empty() ? open("/dev/null", O_WRONLY) : open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        int in = open("/dev/null", O_RDONLY);
        if (in >= 0)
            dup2(in, 0);
        // Set before execvp, which searches the PATH of environ for the program and hands environ
        // on to it.
        environ = envp.data();
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // True says only that the fork worked. A program that cannot be run, or a folder that cannot
    // be entered, shows later as exit code 127 from Wait.
    return FPid > 0;
}

bool TProcess::Running()
{
    if (FPid <= 0)
        return false;
    // With WNOHANG, 0 means the child still runs. Otherwise it has been reaped and FStatus holds
    // how it ended; FPid is then cleared, because the system may give the number to another
    // process.
    if (waitpid(FPid, &FStatus, WNOHANG) == 0)
        return true;
    FPid = -1;
    return false;
}

void TProcess::Signal(int sig)
{
    if (FPid > 0)
        kill(FPid, sig);
}

// Gives the exit code, 128 plus the signal number for a process killed by a signal (SIGKILL, 9,
// gives 137), or -1 when the time runs out with the process still running. Running() does the
// reaping inside the loop.
int TProcess::Wait(int timeoutMs)
{
    if (!WaitFor(timeoutMs, [&] { return !Running(); }))
        return -1;
    return WIFEXITED(FStatus) ? WEXITSTATUS(FStatus) : 128 + WTERMSIG(FStatus);
}

void TProcess::Stop(int timeoutMs)
{
    if (FPid <= 0)
        return;
    // Wait clears FPid once the process has ended, but its number is still needed below to reach
    // the process group.
    const pid_t pid = FPid;
    kill(pid, SIGTERM);
    // A process that outlasts SIGTERM gets SIGKILL, which it cannot catch, so the waitpid without
    // a time limit comes back.
    if (Wait(timeoutMs) < 0 && FPid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &FStatus, 0);
        FPid = -1;
    }
    // What it started (a message box runs in a process of its own) ends too.
    kill(-pid, SIGKILL);
}

// Returns what the shell command writes to standard output; its error output is not caught, which
// is why callers redirect it. The status is the exit code, or -1 when the command could not be
// started or did not exit normally.
std::string Output(const std::string& command, int* status)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return text;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    const int rc = pclose(pipe);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return text;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Tests the condition at once, then about every 50 ms, and once more after the limit, so a change
// during the last sleep still counts. The limit does not interrupt a call of done, so a slow
// condition can overrun it.
bool WaitFor(int ms, const std::function<bool()>& done)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    do {
        if (done())
            return true;
        Sleep(50);
    } while (Clock::now() < end);
    return done();
}

bool HaveTools(const std::vector<std::string>& tools, std::string& missing)
{
    missing.clear();
    // Each missing tool is added with a space before it, so the list can follow a message's colon
    // directly. The names go into a shell command unquoted and must be plain words.
    for (const std::string& tool : tools)
        if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0)
            missing += " " + tool;
    return missing.empty();
}

// ---- recordings --------------------------------------------------------------

double TRecording::RmsDb(int fromMs, int toMs) const
{
    // Milliseconds become frames, held within the recording: at a Rate of 44100, 100 ms is frame
    // 4410. An empty or reversed stretch counts as silence, -120 dB.
    const size_t from = std::min(Frames(), size_t(std::max(fromMs, 0)) * Rate / 1000);
    const size_t to = std::min(Frames(), size_t(std::max(toMs, 0)) * Rate / 1000);
    if (to <= from)
        return -120;
    double sum = 0;
    // A frame is two interleaved samples, left and right, hence the doubled bounds here and the
    // doubled divisor below.
    for (size_t i = 2 * from; i < 2 * to; ++i)
        sum += double(Samples[i]) * Samples[i];
    // Measured against full scale: a constant level of 16384 gives 0.5, about -6 dB. The floor of
    // 1e-6 is exactly -120 dB and keeps the logarithm away from zero.
    const double rms = std::sqrt(sum / double(2 * (to - from))) / 32768.0;
    return rms > 1e-6 ? 20 * std::log10(rms) : -120;
}

double TRecording::PeakRmsDb(int windowMs) const
{
    const int length = LengthMs();
    double peak = -120;
    // Windows overlap by half, so a short sound cut by the edge of one window lies further inside
    // the next. A window of 100 ms starts at 0, 50, 100 and so on; a recording shorter than one
    // window gives -120.
    for (int at = 0; at + windowMs <= length; at += std::max(windowMs / 2, 1))
        peak = std::max(peak, RmsDb(at, at + windowMs));
    return peak;
}

// The result is the start of the first loud window, in ms from the start of the recording, so the
// sound itself may begin up to a window later; -1 when no window is loud enough.
int TRecording::FirstAbove(double db, int windowMs) const
{
    const int length = LengthMs();
    for (int at = 0; at + windowMs <= length; at += std::max(windowMs / 2, 1))
        if (RmsDb(at, at + windowMs) > db)
            return at;
    return -1;
}

int TRecording::FullScaleFrames() const
{
    int n = 0;
    // A frame counts once even when both channels are at the limit. The samples are widened to int
    // first, so -32768 becomes 32768 and counts as well.
    for (size_t i = 0; i + 1 < Samples.size(); i += 2)
        n += std::abs(int(Samples[i])) >= 32767 || std::abs(int(Samples[i + 1])) >= 32767;
    return n;
}

// ---- the sound server ----------------------------------------------------------

TSoundServer::TSoundServer(const fs::path& folder) : FFolder(folder)
{
    fs::create_directories(FFolder / "runtime");
    // PulseAudio wants its runtime folder private to its owner.
    fs::permissions(FFolder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // The server plays into a null sink, which needs no sound card; the monitor of that sink,
    // out.monitor, is what Record listens to.
    std::ofstream config(FFolder / "server.pa");
    config << "load-module module-null-sink sink_name=out rate=44100\n"
           << "set-default-sink out\n"
           << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << (FFolder / "native").string()
           << "\n";
}

// These variables lead a client to this server's socket and keep its state and cookie out of the
// user's own folders.
std::map<std::string, std::string> TSoundServer::ClientEnv() const
{
    return {{"PULSE_SERVER", "unix:" + (FFolder / "native").string()},
            {"PULSE_RUNTIME_PATH", (FFolder / "runtime").string()},
            {"PULSE_STATE_PATH", (FFolder / "state").string()},
            {"PULSE_COOKIE", (FFolder / "cookie").string()},
            {"XDG_RUNTIME_DIR", (FFolder / "runtime").string()}};
}

bool TSoundServer::Start()
{
    std::map<std::string, std::string> env = ClientEnv();
    // Empty values remove the variables: the server must not take itself for a client of another
    // server, nor reach the user's session bus.
    env["PULSE_SERVER"] = "";
    env["HOME"] = FFolder.string();
    env["DBUS_SESSION_BUS_ADDRESS"] = "";
    if (!FServer.Start({"pulseaudio", "-n", "-F", (FFolder / "server.pa").string(), "--daemonize=no",
                        "--exit-idle-time=-1", "--use-pid-file=no", "--system=no", "--disallow-module-loading",
                        "--log-target=stderr"},
                       env, FFolder, FFolder / "server.log"))
        return false;
    // The client variables go before the command as shell assignments, quoted so that a folder
    // with spaces still works.
    std::string command;
    for (const auto& [key, value] : ClientEnv())
        command += key + "='" + value + "' ";
    command += "pactl info >/dev/null 2>&1";
    // A running process is not enough: pactl succeeds only once the server answers on its socket.
    return WaitFor(10000, [&] { return FServer.Running() && std::system(command.c_str()) == 0; });
}

void TSoundServer::Kill()
{
    // SIGKILL gives the server no chance to close its connections in order; the wait then reaps
    // it, so that Running() tells the truth at once.
    FServer.Signal(SIGKILL);
    FServer.Wait(3000);
}

TRecording TSoundServer::Record(int ms)
{
    TRecording recording;
    const fs::path file = FFolder / "monitor.raw";
    // A recorder that fails must not leave the samples of an earlier recording to be read as new
    // ones.
    fs::remove(file);
    // The recorder is cut off once it has given the asked stretch: the
    // recording is whole however long it takes to begin.
    const size_t bytes = size_t(ms) * TRecording::Rate / 1000 * 4;
    std::string command;
    for (const auto& [key, value] : ClientEnv())
        command += key + "='" + value + "' ";
    // A frame takes 4 bytes, so 1000 ms at a Rate of 44100 is 176400 bytes, after which head ends
    // the pipe. The timeout stops a recorder that delivers nothing. The shell reports the status
    // of head, not of parec, so a short recording is caught by its length below.
    command += "timeout " + std::to_string(ms / 1000 + 10) +
               " parec -d out.monitor --raw --format=s16le --rate=44100 --channels=2 --latency-msec=20 2>/dev/null | "
               "head -c " + std::to_string(bytes) + " > '" + file.string() + "'";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "the recorder failed: " << command;
    const int took = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    const std::vector<uint8_t> data = ReadWholeFile(file.string());
    recording.Samples.resize(data.size() / 2);
    // The samples come as s16le, low byte first, and are put together by hand whatever the byte
    // order of the machine.
    for (size_t i = 0; i < recording.Samples.size(); ++i)
        recording.Samples[i] = int16_t(uint16_t(data[2 * i] | data[2 * i + 1] << 8));
    // The time not covered by samples is taken as the delay before recording began: 2300 ms spent
    // on a 2000 ms recording gives a StartMs of 300.
    recording.StartMs = std::max(took - recording.LengthMs(), 0);
    if (recording.LengthMs() + 50 < ms)
        ADD_FAILURE() << "the recorder gave " << recording.LengthMs() << " of " << ms << " ms";
    return recording;
}

int TSoundServer::PlayingStreams()
{
    std::string command;
    for (const auto& [key, value] : ClientEnv())
        command += key + "='" + value + "' ";
    const std::string text = Output(command + "pactl list short sink-inputs 2>/dev/null");
    // pactl's short list has one line per stream, so the line ends are the count; when pactl fails
    // the text is empty and the count 0.
    return int(std::count(text.begin(), text.end(), '\n'));
}

// ---- the desktop -----------------------------------------------------------------

TDesktop::TDesktop(int screenWidth, int screenHeight)
{
    // A step that fails reports it and returns early, so FReady stays false and the later members
    // stay unset; the destructor copes with such a half-built desktop.
    std::string missing;
    if (!HaveTools({"Xvfb", "openbox", "pulseaudio", "pactl", "parec", "xdotool", "xprop", "xwininfo", "xwd"}, missing)) {
        ADD_FAILURE() << "missing on this machine (the Makefile's package list installs them):" << missing;
        return;
    }
    const fs::path built = fs::path(QOR_BINARY_DIR) / "game";
    if (!fs::exists(built / "vellomir2") || !fs::exists(built / "game.zxc")) {
        ADD_FAILURE() << "the program folder is not built: " << built;
        return;
    }
    // A short path: the sound server's socket name must fit a socket address.
    char pattern[] = "/tmp/qor_desktop_XXXXXX";
    if (!mkdtemp(pattern)) {
        ADD_FAILURE() << "no temporary folder";
        return;
    }
    // Set only once the folder exists, since the destructor deletes whatever FRoot names. The game
    // runs in a copy, so what it writes does not reach the build folder.
    FRoot = pattern;
    FGame = FRoot / "game";
    fs::create_directories(FGame);
    for (const char* name : {"vellomir2", "game.zxc", "Demo.dat", "Kestrune.url"})
        if (fs::exists(built / name))
            CopyKeepingTime(built / name, FGame / name);
    if (fs::exists(built / "lng"))
        fs::copy(built / "lng", FGame / "lng", fs::copy_options::recursive);
    // The working copy an earlier test's game made from this very archive
    // saves the install; the game checks it against the archive as it does
    // every copy.
    if (const fs::path kept = InstalledCopy(); !kept.empty() && fs::exists(kept)) {
        fs::create_directories(FGame / "temp");
        CopyKeepingTime(kept, FGame / "temp" / "game.zxc");
    }
    fs::create_directories(FRoot / "home");

    FX = std::make_unique<xvfb::TXvfb>(screenWidth, screenHeight);
    if (FX->Display().empty()) {
        ADD_FAILURE() << "Xvfb does not start";
        return;
    }
    // The window manager needs the display to be up. Env() works here without a sound server and
    // then uses the home folder as the runtime folder.
    if (!FWindowManager.Start({"openbox", "--sm-disable"}, Env(), FRoot, FRoot / "openbox.log")) {
        ADD_FAILURE() << "openbox does not start";
        return;
    }
    // openbox may run before it has taken over the screen. A window manager sets this root
    // property when it does, and xprop then prints a window id.
    const bool managed = WaitFor(10000, [&] {
        return Output("DISPLAY=" + Display() + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
               std::string::npos;
    });
    if (!managed) {
        ADD_FAILURE() << "openbox does not manage the screen";
        return;
    }
    FSound = std::make_unique<TSoundServer>(FRoot / "sound");
    if (!FSound->Start()) {
        ADD_FAILURE() << "the sound server does not start: " << Output("cat " + (FRoot / "sound" / "server.log").string());
        return;
    }
    FReady = true;
}

TDesktop::~TDesktop()
{
    // Clients go before the display they are connected to, and the folder last, since the servers'
    // logs and sockets lie in it. Setting QOR_KEEP_DESKTOP keeps the folder for a look at the
    // logs.
    if (FSound)
        FSound->Stop();
    FWindowManager.Stop();
    FX.reset();
    if (!FRoot.empty() && !std::getenv("QOR_KEEP_DESKTOP"))
        fs::remove_all(FRoot);
}

std::map<std::string, std::string> TDesktop::Env() const
{
    std::map<std::string, std::string> env = FSound ? FSound->ClientEnv() : std::map<std::string, std::string>{};
    env["DISPLAY"] = Display();
    env["HOME"] = (FRoot / "home").string();
    env["XDG_CONFIG_HOME"] = (FRoot / "home" / "config").string();
    env["XDG_DATA_HOME"] = (FRoot / "home" / "data").string();
    env["XDG_RUNTIME_DIR"] = FSound ? env["XDG_RUNTIME_DIR"] : (FRoot / "home").string();
    // The empty values drop any driver choice inherited from the caller, so SDL picks its drivers
    // from the display and sound server given here.
    env["SDL_AUDIODRIVER"] = "";
    env["SDL_VIDEODRIVER"] = "";
    env["DBUS_SESSION_BUS_ADDRESS"] = "";
    return env;
}

void TDesktop::WriteOptions(const std::string& extraLines, bool placed)
{
    std::ofstream options(FGame / "options.cfg", std::ios::binary);
    // The file is written anew, so options of an earlier call are lost. The extra lines must end
    // with their own line break, because another option may follow them directly.
    options << "[Options]\r\n" << (placed ? "WindowModeX=0\r\nWindowModeY=0\r\n" : "") << extraLines;
    // The game runs in a window unless the caller chooses the screen mode itself.
    if (extraLines.find("FullScreenMode=") == std::string::npos)
        options << "FullScreenMode=0\r\n";
}

bool TDesktop::StartGame(TProcess& game, bool waitForTitle, const fs::path& log)
{
    // The pointer starts away from every button.
    Input("mousemove 1010 760");
    if (!game.Start({(FGame / "vellomir2").string()}, Env(), FGame, log))
        return false;
    if (!waitForTitle)
        return true;
    // The title is up once the window is mapped and its picture holds still
    // for a moment (its windows fade in). A busy machine takes its time.
    if (!WaitFor(120000, [&] { return GameWindow() != 0; }))
        return false;
    xvfb::TShot previous;
    const bool title = WaitFor(120000, [&] {
        xvfb::TShot shot;
        if (!xvfb::TakeScreenshot(Display(), shot))
            return false;
        TFrame frame;
        if (!Frame(GameWindow(), frame))
            return false;
        int lit = 0, changed = 0;
        // Every fourth pixel in both directions is compared, inside the part of the window that is
        // on the screen: an 800 by 600 picture gives 200 x 150 = 30000 samples. The mask lets
        // nearly black pixels, below 16 in each channel, count as unlit.
        for (int y = std::max(frame.ClientY, 0); y < std::min(frame.ClientY + frame.ClientHeight, shot.Height); y += 4)
            for (int x = std::max(frame.ClientX, 0); x < std::min(frame.ClientX + frame.ClientWidth, shot.Width); x += 4) {
                lit += (shot.At(x, y) & 0xF0F0F0) != 0;
                changed += !previous.Pixels.empty() && previous.At(x, y) != shot.At(x, y);
            }
        // The first shot has nothing to compare with and is never steady. More than 5000 lit
        // samples rule out a still black window, and fewer than 300 changes allow small
        // animations.
        const bool steady = !previous.Pixels.empty() && lit > 5000 && changed < 300;
        previous = std::move(shot);
        return steady;
    });
    if (title)
        KeepInstalledCopy();
    return title;
}

// Gives an empty path when the archive cannot be read, which both callers check before using it.
fs::path TDesktop::InstalledCopy()
{
    // Named by the archive's size and time: a new archive finds no copy.
    struct stat info {};
    const fs::path archive = fs::path(QOR_BINARY_DIR) / "game" / "game.zxc";
    if (::stat(archive.c_str(), &info) != 0)
        return {};
    return fs::path(QOR_BINARY_DIR) / ("desktop_installed_" + std::to_string(info.st_size) + "_" +
                                       std::to_string(info.st_mtim.tv_sec) + "_" +
                                       std::to_string(info.st_mtim.tv_nsec) + ".zxc");
}

void TDesktop::KeepInstalledCopy()
{
    const fs::path kept = InstalledCopy();
    const fs::path made = FGame / "temp" / "game.zxc";
    if (kept.empty() || fs::exists(kept) || !fs::exists(made))
        return;
    // Whole or not at all: tests run side by side. The copies of older
    // archives go.
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator(QOR_BINARY_DIR, ignored))
        if (e.path().filename().string().rfind("desktop_installed_", 0) == 0)
            fs::remove(e.path(), ignored);
    // The process id keeps tests that run at once from writing the same part file. The rename
    // stays within one folder, so the kept name appears only with its full contents.
    const fs::path part = kept.string() + "." + std::to_string(getpid());
    if (CopyKeepingTime(made, part))
        fs::rename(part, kept, ignored);
    // After a successful rename nothing is left under this name; otherwise this clears away the
    // partial copy.
    fs::remove(part, ignored);
}

bool CopyKeepingTime(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, error))
        return false;
    struct stat info {};
    if (::stat(from.c_str(), &info) != 0)
        return false;
    // The times are set after the copy, since writing the file gives it a new one. utimensat takes
    // the access time first, then the modification time, here to the nanosecond, as InstalledCopy
    // uses for its names.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::chmod(to.c_str(), info.st_mode & 07777);
    return ::utimensat(AT_FDCWD, to.c_str(), times, 0) == 0;
}

// The search text goes through the shell, so patterns must come quoted. No match or a failed
// search gives an empty list.
std::vector<unsigned long> TDesktop::Windows(const std::string& search)
{
    std::istringstream text(Output("DISPLAY=" + Display() + " xdotool search --onlyvisible " + search + " 2>/dev/null"));
    std::vector<unsigned long> windows;
    unsigned long window;
    while (text >> window)
        windows.push_back(window);
    return windows;
}

unsigned long TDesktop::GameWindow()
{
    // The game's window carries the program's class; a message box does not,
    // the small window of the install does, but is smaller than the picture.
    for (const unsigned long window : Windows("--class '^vellomir2$'")) {
        TFrame frame;
        if (Frame(window, frame) && frame.ClientWidth >= 640)
            return window;
    }
    // No X window has the id 0, so it stands for no window, and Frame refuses it.
    return 0;
}

bool TDesktop::Frame(unsigned long window, TFrame& frame)
{
    if (window == 0)
        return false;
    const std::string id = std::to_string(window);
    const std::string info = Output("DISPLAY=" + Display() + " xwininfo -id " + id + " 2>/dev/null");
    std::smatch m;
    auto number = [&](const char* label, int& value) {
        if (!std::regex_search(info, m, std::regex(std::string(label) + ":\\s+(-?\\d+)")))
            return false;
        value = std::stoi(m[1]);
        return true;
    };
    if (!number("Absolute upper-left X", frame.ClientX) || !number("Absolute upper-left Y", frame.ClientY) ||
        !number("Width", frame.ClientWidth) || !number("Height", frame.ClientHeight))
        return false;
    // The window manager tells the size of its frame around the window.
    const std::string extents =
        Output("DISPLAY=" + Display() + " xprop -id " + id + " _NET_FRAME_EXTENTS 2>/dev/null");
    int left = 0, right = 0, top = 0, bottom = 0;
    // The property lists left, right, top, bottom. Without it the four stay 0 and the frame equals
    // the client area.
    if (std::regex_search(extents, m, std::regex("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"))) {
        left = std::stoi(m[1]);
        right = std::stoi(m[2]);
        top = std::stoi(m[3]);
        bottom = std::stoi(m[4]);
    }
    // A client area of 800 x 600 at 105, 130 with extents 5, 5, 30, 5 gives a frame of 810 x 635
    // at 100, 100.
    frame.X = frame.ClientX - left;
    frame.Y = frame.ClientY - top;
    frame.Width = frame.ClientWidth + left + right;
    frame.Height = frame.ClientHeight + top + bottom;
    return true;
}

bool TDesktop::Input(const std::string& args)
{
    if (Display().empty())
        return false;
    return std::system(("DISPLAY=" + Display() + " xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

xvfb::TShot TDesktop::Shot()
{
    xvfb::TShot shot;
    if (!xvfb::TakeScreenshot(Display(), shot))
        shot = {};
    return shot;
}

// The box is in client coordinates and is moved by the window's place, then cut to the screen.
// Shots that are empty or differ in size give 0, the same as no change.
int TDesktop::Changed(const xvfb::TShot& a, const xvfb::TShot& b, const TInterfaceBox& box, const TFrame& frame)
{
    if (a.Pixels.empty() || b.Pixels.empty() || a.Width != b.Width || a.Height != b.Height)
        return 0;
    int changed = 0;
    for (int y = std::max(frame.ClientY + box.Top, 0); y < std::min(frame.ClientY + box.Top + box.Height, a.Height); ++y)
        for (int x = std::max(frame.ClientX + box.Left, 0); x < std::min(frame.ClientX + box.Left + box.Width, a.Width);
             ++x)
            changed += a.At(x, y) != b.At(x, y);
    return changed;
}

bool TDesktop::WaitForChange(const xvfb::TShot& before, const TInterfaceBox& box, int minChanged, int ms)
{
    xvfb::TShot previous;
    bool seen = false;
    TFrame frame;
    bool placed = false;
    return WaitFor(ms, [&] {
        // The game window stays where it is while its picture changes.
        placed = placed || Frame(GameWindow(), frame);
        if (!placed)
            return false;
        xvfb::TShot shot = Shot();
        // Once seen, the change stays seen, even if later shots resemble the old picture again.
        // Then the wait is for stillness: a box of 200 x 100 is still when fewer than 200 of its
        // 20000 pixels differ between two shots.
        seen = seen || Changed(before, shot, box, frame) >= minChanged;
        // The title's animation plays on under its windows: a box holds still
        // once less than a hundredth of it changes between two shots.
        const bool still =
            seen && !previous.Pixels.empty() && Changed(previous, shot, box, frame) * 100 < box.Width * box.Height;
        previous = std::move(shot);
        return still;
    });
}

bool TDesktop::ClickClient(int x, int y)
{
    TFrame frame;
    if (!Frame(GameWindow(), frame)) {
        ADD_FAILURE() << "no game window to click";
        return false;
    }
    const int screenX = frame.ClientX + x, screenY = frame.ClientY + y;
    const std::string at = Output("DISPLAY=" + Display() + " xdotool getmouselocation 2>/dev/null");
    // The trailing space matters: without it a pointer at y 300 would pass for y 30. A pointer
    // already in place is not moved, as no change of the picture could then be waited for.
    const bool there = at.find("x:" + std::to_string(screenX) + " y:" + std::to_string(screenY) + " ") == 0;
    if (!there) {
        // The game's pointer is its own picture: it shows at the new place
        // once the game has taken the move.
        const xvfb::TShot before = Shot();
        Input("mousemove --sync " + std::to_string(screenX) + " " + std::to_string(screenY));
        // A small box at the target is enough to notice the pointer's picture arriving there;
        // clicking earlier could reach the game before it has taken the move.
        const TInterfaceBox pointer{x, y, 12, 12};
        if (!WaitFor(10000, [&] { return Changed(before, Shot(), pointer, frame) > 0; })) {
            ADD_FAILURE() << "the game shows no pointer at " << x << ", " << y;
            return false;
        }
    }
    return Input("click 1");
}

bool TDesktop::ClickControl(const std::string& name)
{
    const TInterfaceBox box = Control(name);
    // Picture coordinates are used as client pixels, so this fits a window that shows the picture
    // at its own size.
    return ClickClient(box.CentreX(), box.CentreY());
}

TPlace InterfacePlace(const std::string& name)
{
    return InterfacePlaceIn((fs::path(QOR_SOURCE_DIR) / "data" / "Vellomir2.li").string(), name);
}

TInterfaceBox Control(const std::string& name)
{
    // Places come from the interface file in the source tree, while sizes of controls without
    // their own come from the pictures in the build folder, so the sample data must be built
    // first.
    return InterfaceBoxIn((fs::path(QOR_SOURCE_DIR) / "data" / "Vellomir2.li").string(),
                          (fs::path(QOR_BINARY_DIR) / "gamedata").string(), name);
}

} // namespace desktop
