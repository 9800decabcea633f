/*
 * Runs the game engine on a scripted platform inside a temporary folder, feeds it mouse and
 * keyboard input, and checks each frame it produces. Input is queued on the platform and
 * dispatched at once without moving the clock; here game time passes in Frame, which advances the
 * ticks, runs one loop pass and then checks the result. The checks compare the screen, the kept
 * background, the logs, the rules' state and the written saves with what they should be. The first
 * failure sticks, and the later checks stand down after it. Start has to come before input and
 * before whatever reaches the engine or its rules.
 */
#include "PlayHarness.h"

#include "DrawCheck.h"
#include "GameInvariants.h"

#include "graphics/Codecs.h"
#include "graphics/SurfEngine.h"
#include "interface/QorForm.h"
#include "interface/QorInterfaceEngine.h"
#include "interface/QorWidget.h"
#include "platform/Platform.h"
#include "rules/GameRules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Writes a 32-bit surface as a PNG; false when it cannot.
bool SaveSurfacePNG(const TSurface& surface, const fs::path& path)
{
    TPngImage image;
    image.Width = surface.Width;
    image.Height = surface.Height;
    image.Rgb.resize(static_cast<size_t>(surface.Width) * surface.Height * 3);
    for (int32_t y = 0; y < surface.Height; ++y)
        for (int32_t x = 0; x < surface.Width; ++x) {
            // Source rows step by the surface's pitch, which may exceed four bytes times the
            // width, while the target is packed at three bytes a pixel. At width 100, pixel (2, 1)
            // goes to byte (100 + 2) * 3 = 306.
            const uint8_t* p = surface.Bits + static_cast<size_t>(y) * surface.Pitch + x * 4;
            uint8_t* q = &image.Rgb[(static_cast<size_t>(y) * surface.Width + x) * 3];
            // The surface holds blue first and the picture red first, so the outer bytes change
            // places and the fourth is dropped: 10 20 30 FF becomes 30 20 10.
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!EncodePng(image, bytes, error))
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Where two pictures of one size differ in colour, outside the skipped box
// (inclusive; none when its right lies left of its left): how many pixels,
// their bounding box, and the first pixel of each picture.
struct TPixelDifference {
    int64_t Count = 0;
    // The box starts inside out, so the first differing pixel sets all four edges: (5, 7) gives
    // (5, 7, 5, 7). All edges are inclusive, and the box means nothing while Count is 0.
    TRect Box{INT32_MAX, INT32_MAX, -1, -1};
    uint32_t First = 0, FirstOther = 0;
};

// Both pictures must hold at least height rows of width four-byte pixels, since nothing is clipped
// here. The pitches may differ, because each row is found from its own picture's pitch.
TPixelDifference ComparePixels(const uint8_t* a, size_t pitchA, const uint8_t* b, size_t pitchB, int32_t width,
                               int32_t height, const TRect& skip)
{
    TPixelDifference d;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* rowA = a + static_cast<size_t>(y) * pitchA;
        const uint8_t* rowB = b + static_cast<size_t>(y) * pitchB;
        // Equal rows are passed over in one comparison. A row that differs only in the fourth
        // bytes or inside the skipped box still goes through the pixel loop, which then counts
        // nothing.
        if (std::memcmp(rowA, rowB, rowBytes) == 0)
            continue;
        for (int32_t x = 0; x < width; ++x) {
            // Three bytes are compared, so a difference in the fourth byte alone is no difference
            // in colour.
            if (std::memcmp(rowA + x * 4, rowB + x * 4, 3) == 0)
                continue;
            if (x >= skip.Left && x <= skip.Right && y >= skip.Top && y <= skip.Bottom)
                continue;
            if (d.Count++ == 0) {
                // All four bytes are copied raw. On a little-endian machine blue lands lowest, so
                // the value masked to 24 bits prints as red, green, blue.
                std::memcpy(&d.First, rowA + x * 4, 4);
                std::memcpy(&d.FirstOther, rowB + x * 4, 4);
            }
            d.Box = {std::min(d.Box.Left, x), std::min(d.Box.Top, y), std::max(d.Box.Right, x),
                     std::max(d.Box.Bottom, y)};
        }
    }
    return d;
}

} // namespace

TPlayHarness::TPlayHarness(const std::string& name, TPlayOptions options) : m_options(options), m_name(name)
{
    // The process id keeps test processes running side by side apart, and the name keeps the tests
    // of one process apart. Two living harnesses of the same name in one process would share this
    // folder, and the second would empty it.
    m_dir = fs::temp_directory_path() / ("qor_play_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    m_settings = (m_dir / "user" / "settings.ini").string();
    // The program folder as the data build leaves it: the archive, and the
    // recorded demo when there is one.
    if (SampleArchiveBuilt())
        fs::copy_file(SampleArchive(), m_dir / "game.zxc");
    const fs::path demo = SampleArchive().parent_path() / "Demo.dat";
    if (fs::exists(demo))
        fs::copy_file(demo, m_dir / "Demo.dat");
    // The file has to be in place before StartEngine builds the engine on this folder, so the
    // option is fixed for the harness's whole life.
    if (m_options.DebugMode) {
        std::ofstream out(m_dir / "options.cfg", std::ios::binary);
        out << "[Options]\r\nDebugMode=746\r\n";
    }
    m_platform.SetCursorPos({400, 300});
    // QOR_PLAY_NO_SCREEN_CHECK=1 leaves the screen check out, to look at the
    // player alone.
    if (std::getenv("QOR_PLAY_NO_SCREEN_CHECK"))
        m_options.CheckScreen = false;
    // QOR_PLAY_NO_DRAW_CHECK=1 leaves out the drawing check and the invariants.
    if (std::getenv("QOR_PLAY_NO_DRAW_CHECK"))
        m_options.CheckDrawing = m_options.CheckInvariants = false;
    // QOR_PLAY_ALLOW_LOG=text lets fault lines holding the text pass (a data
    // fault known and owned elsewhere), to look at what comes after it.
    if (const char* allowed = std::getenv("QOR_PLAY_ALLOW_LOG"))
        ExpectedFaults.push_back(allowed);
}

TPlayHarness::~TPlayHarness()
{
    // There is no engine when the test never called Start, for instance when it was skipped.
    // Otherwise the engine goes before its folder is removed.
    if (m_engine) {
        // An exception leaving a destructor would end the whole test program, so a failing
        // shutdown is swallowed here. The folder is removed through the error code form for the
        // same reason.
        try {
            m_engine->FormDestroy();
        } catch (const std::exception&) {
        }
        m_engine.reset();
    }
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
}

fs::path TPlayHarness::SampleArchive() { return fs::path(QOR_BINARY_DIR) / "game" / "game.zxc"; }

bool TPlayHarness::SampleArchiveBuilt() { return fs::exists(SampleArchive()); }

void TPlayHarness::StartEngine()
{
    m_engine = std::make_unique<TQorGameEngine>(m_platform, m_audio, m_dir.string(), m_settings);
    m_engine->CommandLineArgument = m_options.CommandLine;
    // The observer is set before FormCreate so that faults during start-up are caught too. It only
    // queues the lines; ReadLogs judges them at the end of the frame. It holds a pointer to this
    // harness, which therefore has to outlive the engine.
    m_engine->LogObserver = [this](TLogSeverity severity, const std::string& text, const std::string& fileName) {
        if (severity == TLogSeverity::Fault)
            m_newFaultLines.push_back((fileName.empty() ? std::string("Vellomir2.log") : fileName) + ": " + text);
    };
    try {
        m_engine->FormCreate();
        m_engine->FormActivate();
        // Activation is left out when creating the form closed the program or did not install the
        // hooks.
        if (!m_engine->Closed && m_engine->HooksInstalled)
            m_engine->AppActivate();
    } catch (const std::exception& e) {
        m_engine->AppException(e);
    }
    // The failure is noted before the first frame, so that frame's checks stand down and the
    // message names the start, not something that followed from it.
    if (!m_engine->GameStarted)
        Fail("the game did not start");
    Frame();
}

void TPlayHarness::Start() { StartEngine(); }

void TPlayHarness::Restart()
{
    // Needs a running engine. The folder, the platform and the counts of what was already read all
    // stay, so saves and settings carry over to the new engine as they would between two runs of
    // the program. An exception from this shutdown reaches the test, unlike in the destructor.
    m_engine->FormDestroy();
    m_engine.reset();
    StartEngine();
}

void TPlayHarness::DispatchPending()
{
    TPlatformEvent event;
    // Each event has its own guard, so a handler that throws does not keep the events behind it
    // from being dispatched. Events queued by a handler are taken in the same loop.
    while (m_platform.PollEvent(event)) {
        try {
            m_engine->DispatchEvent(event);
        } catch (const std::exception& e) {
            m_engine->AppException(e);
        }
    }
}

void TPlayHarness::Frame()
{
    // The clock moves before the pass, so the events and the idle work of this frame see the new
    // time.
    m_platform.AdvanceTicks(m_options.FrameMs);
    ++m_frame;
    // Becomes true only when AppIdle returns. If it throws, the checks that need a finished
    // picture are left out for this frame.
    bool presented = false;
    const std::function<void()> idle = [this, &presented] {
        bool done = false;
        m_engine->AppIdle(done);
        presented = true;
    };
    try {
        // Whether the idle hook is there is asked before the pass dispatches its events, so a hook
        // installed by one of them first runs in the next pass.
        RunLoopPass(
            m_platform,
            [this](const TPlatformEvent& event) { m_engine->DispatchEvent(event); },
            m_engine->IdleHookInstalled ? idle : nullptr, 0);
    } catch (const std::exception& e) {
        m_engine->AppException(e);
    }
    // A pass without the idle hook (the one that installs it) presents nothing.
    CheckFrame(presented);
    // The test's own hook runs last, on a frame that has passed every enabled check.
    if (AfterFrame && !Failed())
        AfterFrame();
}

// ---- input ---------------------------------------------------------------

void TPlayHarness::MoveMouse(int32_t x, int32_t y)
{
    // The cursor position and the move event are set together, so code that asks for the position
    // and code that handles the event agree.
    m_platform.SetCursorPos({x, y});
    m_platform.Input().MouseMove(x, y);
    DispatchPending();
}

void TPlayHarness::MouseDown(TMouseButton button)
{
    const bool watched = m_options.CheckRefusalCues && button == TMouseButton::mbLeft;
    // The last argument tells the cue check a click (false) from a key (true). The state is noted
    // before the press and again after it, and the verdict falls in CheckFrame.
    if (watched)
        m_cues.BeforeInput(*this, false);
    TInputTranslator& input = m_platform.Input();
    // The press lands where the pointer last moved, so a test calls MoveMouse first or uses Click.
    input.MouseButton(button, true, 1, input.MouseX(), input.MouseY());
    DispatchPending();
    if (watched)
        m_cues.AfterInput(*this);
    if (m_options.CheckBoardCues && m_engine && m_engine->Rules)
        m_boardCues.AfterInput(*this);
}

void TPlayHarness::MouseUp(TMouseButton button)
{
    TInputTranslator& input = m_platform.Input();
    input.MouseButton(button, false, 1, input.MouseX(), input.MouseY());
    DispatchPending();
}

void TPlayHarness::Click(int32_t x, int32_t y, TMouseButton button)
{
    // Move, press and release all happen at one moment of game time and no frame runs. Whatever
    // the game does in its frame shows only after the next Frame.
    MoveMouse(x, y);
    MouseDown(button);
    MouseUp(button);
}

void TPlayHarness::Key(uint16_t key, TShiftState modifiers)
{
    // Space and the digits take a belt piece.
    const bool watched = m_options.CheckRefusalCues && (key == VK_SPACE || (key >= '1' && key <= '9'));
    if (watched)
        m_cues.BeforeInput(*this, true);
    TInputTranslator& input = m_platform.Input();
    // Both key events are made under the modifiers, which are then cleared so that later input
    // does not inherit them.
    input.SetModifiers(modifiers);
    input.KeyDown(key);
    input.KeyUp(key);
    input.SetModifiers(0);
    DispatchPending();
    if (watched)
        m_cues.AfterInput(*this);
}

void TPlayHarness::Type(const std::string& utf8)
{
    m_platform.Input().Text(utf8);
    DispatchPending();
}

void TPlayHarness::Wheel(int32_t notches)
{
    m_platform.Input().MouseWheel(0, notches);
    DispatchPending();
}

bool TPlayHarness::WidgetShown(const std::string& name)
{
    auto* widget = dynamic_cast<TQorInterfaceObject*>(E().InterfaceEngine->FindObject(name));
    if (!widget || !widget->Visible)
        return false;
    // A widget can be visible in itself while its window is not shown, so the window must be among
    // the shown forms too. A widget without a window counts by its own flag, and an unknown name
    // is simply not shown.
    const TQorForm* form = widget->ParentForm();
    const auto& shown = E().InterfaceEngine->ShownForms;
    return !form || std::find(shown.begin(), shown.end(), form) != shown.end();
}

bool TPlayHarness::ClickWidget(const std::string& name)
{
    auto* widget = dynamic_cast<TQorInterfaceObject*>(E().InterfaceEngine->FindObject(name));
    if (!widget || !WidgetShown(name))
        return false;
    // A window the game opened by itself is read before its button is
    // pressed: the press waits until the window takes presses.
    for (int i = 0; i < 100 && E().HoldsPresses(); ++i)
        Frame();
    // The bounds are read after the wait, because the frames run there may have moved the widget.
    // The wait ends after 100 frames at most, and the click is then made anyway.
    const TRect r = widget->BoundsRect();
    Click((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    return true;
}

void TPlayHarness::Press(const std::string& name)
{
    // Unlike ClickWidget, which only returns false, a press that cannot be made fails the run. The
    // frame after it lets the game act on the press.
    if (!ClickWidget(name))
        Fail("cannot click " + name + " (top window " + TopWindow() + ")");
    Frame();
}

TPoint TPlayHarness::FreePointIn(const TRect& r)
{
    // Only visible widgets with a mouse handler can take a press away from the board, so the
    // others do not count as covering it.
    std::vector<TRect> covered;
    for (const TQorForm* form : E().InterfaceEngine->ShownForms)
        for (const TQorInterfaceObject* widget : form->Children)
            if (widget->Visible && (!widget->OnMouseDown.empty() || !widget->OnMouseUp.empty()))
                covered.push_back(widget->BoundsRect());
    const TPoint centre = TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    std::vector<TPoint> points{centre};
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return {-1, -1};
    // The centre is tried first, then a grid of four pixels starting two inside the edges. For (0,
    // 0, 10, 10) that is (5, 5), then 2 and 6 each way. The result (-1, -1) means the area is
    // empty or no tried point is free.
    for (int32_t y = r.Top + 2; y <= r.Bottom - 2; y += 4)
        for (int32_t x = r.Left + 2; x <= r.Right - 2; x += 4)
            points.push_back({x, y});
    for (const TPoint& p : points)
        if (std::none_of(covered.begin(), covered.end(), [&](const TRect& c) {
                return p.X >= c.Left && p.X < c.Right && p.Y >= c.Top && p.Y < c.Bottom;
            }))
            return p;
    return {-1, -1};
}


std::string TPlayHarness::TopWindow()
{
    const TQorForm* top = E().InterfaceEngine->GetTopForm();
    return top ? top->GetName() : std::string();
}

// ---- checks ----------------------------------------------------------------

void TPlayHarness::Fail(const std::string& what)
{
    // Later faults are often consequences of the first, so only the first is kept, with its frame
    // and picture.
    if (Failed())
        return;
    std::ostringstream text;
    text << "frame " << m_frame << " (game time " << Now() << " ms): " << what;
    // A failed start may leave no rules, and then the state of the game is left out of the
    // message.
    if (m_engine && m_engine->Rules)
        text << " [screen state " << m_engine->Rules->Game.ScreenState << ", level " << m_engine->Rules->Game.CurLevel
             << ", top window " << TopWindow() << "]";
    if (m_platform.Screen()) {
        const fs::path folder = fs::path(QOR_BINARY_DIR) / "playthrough";
        std::error_code ignored;
        fs::create_directories(folder, ignored);
        const fs::path png = folder / (m_name + "_frame" + std::to_string(m_frame) + ".png");
        try {
            m_platform.SaveScreenPNG(png.string());
            text << "; screen: " << png.string();
        } catch (const std::exception& e) {
            text << "; the screen could not be written: " << e.what();
        }
    }
    // Set last, with the text complete; from here on Failed() is true.
    m_failure = text.str();
}

void TPlayHarness::CheckFrame(bool presented)
{
    if (Failed())
        return;
    const auto& boxes = m_platform.MessageBoxes();
    // Boxes pile up in the platform, so only a count above the one remembered is news. If several
    // came in one frame, the message quotes the latest.
    if (boxes.size() > m_messageBoxes) {
        m_messageBoxes = boxes.size();
        Fail("error box \"" + boxes.back().Caption + "\": " + boxes.back().Text);
        return;
    }
    ReadLogs();
    if (Failed())
        return;
    if (m_options.CheckScreen && presented)
        CheckScreen();
    // The lower bound of 1 keeps a setting of 0 from dividing by zero. With a setting of 30 the
    // check runs on frames 30, 60 and so on.
    if (m_options.CheckScreen && presented && !Failed() &&
        m_frame % std::max(m_options.BackgroundCheckEvery, 1) == 0)
        CheckBackground();
    if (m_options.CheckInvariants && !Failed() && m_engine->Rules)
        if (const std::string fault = CheckGameInvariants(R()); !fault.empty())
            Fail(fault);
    if (m_options.CheckDrawing && presented && !Failed() && m_frame % std::max(m_options.DrawCheckEvery, 1) == 0)
        CheckDrawn();
    if (m_options.CheckRefusalCues && !Failed() && m_engine->Rules)
        if (const std::string fault = m_cues.AfterFrame(*this, presented); !fault.empty())
            Fail("refusal: " + fault);
    if (m_options.CheckBoardCues && !Failed() && m_engine->Rules)
        if (const std::string fault = m_boardCues.AfterFrame(*this); !fault.empty())
            Fail("board change: " + fault);
    if (!Failed() && m_engine->Rules)
        CheckWrittenSaves();
}

void TPlayHarness::CheckWrittenSaves()
{
    // Every save the game writes loads again: each file of "saves" the game
    // (re)wrote since the last frame is read and checked as a load would.
    const fs::path folder = m_dir / "saves";
    std::error_code error;
    // Before the first save there may be no folder; the error then ends the loop at once, and the
    // next frame looks again.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path file = it->path();
        if (file.extension() != ".sav")
            continue;
        const fs::file_time_type written = fs::last_write_time(file, error);
        if (error)
            break;
        // A name met for the first time gets a default time here, which differs from the file's
        // real one, so a new save is checked like a rewritten one.
        auto& seen = m_savesSeen[file.filename().string()];
        if (seen == written)
            continue;
        seen = written;
        if (m_ownSaves.count(file.filename().string()))
            continue;
        try {
            // CheckSavedGame reports a save it refuses by throwing, and the exception's text
            // becomes the reason in the failure.
            R().CheckSavedGame(file.string());
        } catch (const std::exception& e) {
            Fail("the game wrote " + file.string() + ", which its own Load refuses: " + e.what());
            return;
        }
    }
}

void TPlayHarness::CheckDrawn()
{
    PPlatformSurface screen = m_platform.Screen();
    if (!screen)
        return;
    const std::string fault =
        CheckDrawing(E(), TScreenView{screen->Bits(), screen->Pitch(), screen->Width(), screen->Height()});
    if (fault.empty())
        return;
    std::string what = "drawing: " + fault;
    TSurface* composed = E().SurfEngine.Find("MemoryBufer");
    // Fail writes the shown screen under the same name without the suffix, so the two pictures lie
    // side by side for comparison.
    const fs::path png =
        fs::path(QOR_BINARY_DIR) / "playthrough" / (m_name + "_frame" + std::to_string(m_frame) + "_composed.png");
    std::error_code ignored;
    fs::create_directories(png.parent_path(), ignored);
    if (composed && composed->IsLive() && SaveSurfacePNG(*composed, png))
        what += "; composed: " + png.string();
    Fail(what);
}

void TPlayHarness::ReadLogs()
{
    // The log files only supply the lines that tests can search. Whether a line is a fault is
    // known from the observer's queue alone.
    ReadLog("Vellomir2.log", m_mainLogSize);
    ReadLog("debug.log", m_debugLogSize);
    // The severity comes from where the game wrote the line, not from its
    // words: any fault the test did not ask for fails the run.
    for (const std::string& line : std::exchange(m_newFaultLines, {})) {
        // Expected faults are recorded as well, so a test can still assert that one occurred.
        m_faultLines.push_back(line);
        const auto has = [&](const std::string& t) { return line.find(t) != std::string::npos; };
        // With no expected texts none_of is true, so any fault fails the run. One matching text is
        // enough to let a line pass.
        if (std::none_of(ExpectedFaults.begin(), ExpectedFaults.end(), has))
            Fail("fault in " + line);
    }
}

void TPlayHarness::ReadLog(const std::string& name, uintmax_t& size)
{
    std::error_code error;
    const fs::path path = m_dir / name;
    const uintmax_t now = fs::file_size(path, error);
    if (error || now == size)
        return;
    // A log shorter than before was begun anew, as may happen after a restart, and is read from
    // its start. With 500 bytes read, a length of 620 gives the last 120 bytes, and a length of 80
    // gives all 80.
    if (now < size)
        size = 0;
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(size));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    size = now;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t stamp = line.find("} ");
        // Strips a leading stamp, so "{stamp} text" is kept as "text". The search result is tested
        // first because front() may not be called on an empty line.
        if (stamp != std::string::npos && line.front() == '{')
            line = line.substr(stamp + 2);
        m_logLines.push_back(line);
    }
}

void TPlayHarness::CheckScreen()
{
    // The screen holds what the frames presented; the frame just composed,
    // drawn again over the whole of "MemoryBufer" (the game composes only
    // the areas it presents), must match it everywhere but at the pointer
    // (drawn only on the presented copy). A difference is a stale or missing
    // area, or an area composed otherwise than the whole frame.
    E().SurfEngine.ComposeDeferredWhole();
    PPlatformSurface screen = m_platform.Screen();
    TSurface* composed = E().SurfEngine.Find("MemoryBufer");
    // Only these four states are compared; in the others the screen is left unchecked.
    const int32_t state = R().Game.ScreenState;
    if (!screen || !composed || !composed->IsLive() || (state != ssPlaying && state != ssBetweenLevels &&
                                                          state != ssTitle && state != ssFrozen))
        return;
    // Only the part both pictures have is compared, which also keeps ComparePixels within its
    // bounds.
    const int32_t width = std::min(screen->Width(), composed->Width);
    const int32_t height = std::min(screen->Height(), composed->Height);
    const TRect pointer = E().PointerBox;
    // The pointer's box is widened by one pixel on each side, and the edges are inclusive: a box
    // from 100 to 120 leaves out 99 to 121.
    const TPixelDifference d = ComparePixels(
        screen->Bits(), static_cast<size_t>(screen->Pitch()), composed->Bits, static_cast<size_t>(composed->Pitch),
        width, height, TRect{pointer.Left - 1, pointer.Top - 1, pointer.Right + 1, pointer.Bottom + 1});
    if (d.Count == 0)
        return;
    char text[200];
    std::snprintf(text, sizeof text,
                  "the screen differs from the composed frame in %lld pixels within (%d, %d, %d, %d), first "
                  "%06X shown, %06X composed",
                  static_cast<long long>(d.Count), d.Box.Left, d.Box.Top, d.Box.Right, d.Box.Bottom,
                  d.First & 0xFFFFFF, d.FirstOther & 0xFFFFFF);
    std::string what = text;
    const fs::path png =
        fs::path(QOR_BINARY_DIR) / "playthrough" / (m_name + "_frame" + std::to_string(m_frame) + "_composed.png");
    std::error_code ignored;
    fs::create_directories(png.parent_path(), ignored);
    if (SaveSurfacePNG(*composed, png))
        what += "; composed: " + png.string();
    Fail(what);
}

void TPlayHarness::CheckBackground()
{
    // The frame draws the field over "Background", which the game keeps from
    // one change to the next; a part it forgot to draw anew shows on the
    // screen and in the composed frame alike. The background drawn afresh
    // from the records must be the one kept.
    TSurface* background = E().SurfEngine.Find("Background");
    if (!background || !background->IsLive() || R().Game.ScreenState != ssPlaying)
        return;
    const size_t bytes = static_cast<size_t>(background->Pitch) * static_cast<size_t>(background->Height);
    // DrawBackground draws into the very surface under test, so the kept pixels have to be copied
    // first.
    const std::vector<uint8_t> before(background->Bits, background->Bits + bytes);
    const TRects queued = E().RedrawRects;
    R().DrawBackground();
    // The areas queued for redrawing are put back as they were, so this extra drawing does not
    // change what the next frame presents.
    E().RedrawRects = queued;
    const size_t pitch = static_cast<size_t>(background->Pitch);
    // Both pictures have the same pitch, and the box with its right left of its left skips
    // nothing, as no pointer is drawn here.
    const TPixelDifference d = ComparePixels(before.data(), pitch, background->Bits, pitch, background->Width,
                                             background->Height, TRect{0, 0, -1, -1});
    if (d.Count == 0)
        return;
    char text[160];
    std::snprintf(text, sizeof text, "the background differs from one drawn afresh in %lld pixels within (%d, %d, %d, %d)",
                  static_cast<long long>(d.Count), d.Box.Left, d.Box.Top, d.Box.Right, d.Box.Bottom);
    std::string what = text;
    const fs::path dir = fs::path(QOR_BINARY_DIR) / "playthrough";
    const std::string stem = m_name + "_frame" + std::to_string(m_frame);
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    if (SaveSurfacePNG(*background, dir / (stem + "_background_afresh.png")))
        what += "; afresh: " + (dir / (stem + "_background_afresh.png")).string();
    // The fresh picture has been saved by now, so the kept pixels can go back. That restores the
    // game's own state and lets the same surface be saved as the kept picture.
    std::memcpy(background->Bits, before.data(), bytes);
    if (SaveSurfacePNG(*background, dir / (stem + "_background.png")))
        what += "; kept: " + (dir / (stem + "_background.png")).string();
    Fail(what);
}

void TPlayHarness::WriteStartSave(const std::string& name, int helper, int level, bool luckAtZero) const
{
    // Index 0 is unused, so the numbers match the skills 1 to 7. Each starts at 1, except the
    // first when luckAtZero is set.
    int skills[8] = {0, luckAtZero ? 0 : 1, 1, 1, 1, 1, 1, 1};
    // One point for each level already passed, dealt round the seven skills and capped at 4. For
    // level 10 that is nine points: every skill gets one, then the first two another, giving 3 3 2
    // 2 2 2 2. From level 22 on all seven stand at 4.
    for (int point = 0, skill = 1; point < level - 1; ++point, skill = skill % 7 + 1)
        skills[skill] = std::min(4, skills[skill] + 1);
    // The save stands at the end of the level before the wanted one, marked complete. For level 20
    // it holds CurLevel 19, and loading it leads on to 20.
    std::string text = "<SaveGameVellomir2 Build=\"105\" TotalScore=\"0\" PrevScore=\"0\" LevelScore=\"0\" "
                       "LevelPrevScore=\"0\" Mode=\"2\" CurLevel=\"" +
                       std::to_string(level - 1) +
                       "\" LevComplete=\"true\">\r\n"
                       "<MagicCount>10</MagicCount><AttackCount>10</AttackCount>"
                       "<PrevMagicCount>10</PrevMagicCount><PrevAttackCount>10</PrevAttackCount>"
                       "<SkillChoosed>-1</SkillChoosed><CurrentCombination>0</CurrentCombination>\r\n"
                       "<Helper Index=\"" +
                       std::to_string(helper) + "\">";
    // The current and the previous value of each skill are written alike, so the save holds no
    // change between them.
    for (int s = 1; s <= 7; ++s) {
        const std::string skill = TQorGameRules::SkillName(s);
        const std::string value = std::to_string(skills[s]);
        text += "<" + skill + ">" + value + "</" + skill + "><Prev" + skill + ">" + value + "</Prev" + skill + ">";
    }
    text += "</Helper>\r\n</SaveGameVellomir2>\r\n";
    // A test may write the save before Start, when the game has not yet made the folder. A folder
    // already there is no error.
    fs::create_directories(Folder() / "saves");
    std::ofstream out(Folder() / "saves" / (name + ".sav"), std::ios::binary);
    out << text;
    // Written by the test, not the game.
    m_ownSaves.insert(name + ".sav");
}
