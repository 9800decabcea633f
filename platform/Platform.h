#pragma once
// The platform driver: the one window, its display, its events, the clock and
// the system services the game needs from the machine.
//
// TPlatform is the interface the game sees; each backend implements it whole:
// the SDL2 driver (SdlPlatform.h) for the game, the headless driver
// (HeadlessPlatform.h) for tests, which has no window and no device. Everything
// runs on the main thread; only PostUserMessage may be called from any thread.
//
// The display. The game composes an 800 x 600 picture in system memory. The
// display gives it a primary surface that stands for the window's client area
// (window mode) or the whole screen (full screen), always of the size asked
// for, with its top-left corner at client (0, 0); in full screen also a back
// buffer of the same size. Writing into the primary changes nothing on the real
// screen until Present names the changed rectangles. In full screen the picture
// is scaled to the real screen; mouse positions stay in picture coordinates.
#include "platform/Input.h"
#include "platform/Surface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// How the main window looks: a fixed window whose client area is
// ClientWidth x ClientHeight at (X, Y) on the desktop, or full screen
// (borderless, on top of everything).
struct TWindowStyle {
    bool FullScreen = false;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t ClientWidth = 800;
    int32_t ClientHeight = 600;
    // The window opens in the middle of the screen, not at X, Y.
    bool Centred = false;
};

// The picture a desktop shows for the window (title bar, task list):
// Width x Height pixels row after row, each 0xAARRGGBB, not premultiplied.
struct TWindowIcon {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels;
};

// The display asked for. In window mode the desktop keeps its own depth and
// BitsPerPixel is not used; in full screen it must be 16 or 32, any other
// depth is refused as a display mode is refused.
struct TDisplayParams {
    bool FullScreen = false;
    int32_t Width = 800;
    int32_t Height = 600;
    int32_t BitsPerPixel = 32;
};

// What the small progress window shows while the archive is converted.
struct TProgressInfo {
    std::string Caption;
    std::string Line1;
    std::string Line2;
    int32_t Percent = 0;
};

// The tick count the clock starts from: far from 0, so that rules taking 0 or
// a negative time as "none" stay sound, and far from 2^31 for the same reason
// with signed readings.
inline constexpr uint32_t ClockStartTicks = 1000000;

class TPlatform {
public:
    virtual ~TPlatform() = default;

    // ---- The main window
    // Creates the main window, or restyles it, as Style says; the window is
    // shown. False when no window can be made (the error text says why).
    virtual bool ApplyWindowStyle(const TWindowStyle& style, std::string& errorText) = 0;
    // The window's caption (UTF-8).
    virtual void SetWindowCaption(const std::string& caption) = 0;
    // The window's icon; kept for a window made later. A picture without
    // pixels, or whose pixels do not fill its size, is ignored.
    virtual void SetWindowIcon(const TWindowIcon& icon) = 0;
    // The client area in screen coordinates (also after moves); in full
    // screen the picture's own rectangle (0, 0, width, height).
    virtual TRect ClientScreenRect() const = 0;
    // The system pointer's position in screen coordinates; in full screen,
    // where the picture is the screen, in picture coordinates.
    virtual TPoint GetCursorPos() const = 0;
    // Hides or shows the system pointer over the window.
    virtual void ShowSystemCursor(bool show) = 0;
    // While on, the screen saver and display power saving stay away.
    virtual void KeepScreenSaverAway(bool on) = 0;

    // ---- The display
    // Sets the display up: a primary of Width x Height in the display's
    // format, a back buffer in full screen, the clip list in window mode.
    // False, with the reason in errorText and no display, when the mode is
    // refused (depth, size) or the window is missing. Frees a display before.
    // The window is styled for the same mode first (ApplyWindowStyle).
    virtual bool InitDisplay(const TDisplayParams& params, std::string& errorText) = 0;
    // Releases primary and back buffer and gives the desktop its own mode
    // back. Surfaces made by CreateSurface stay valid memory.
    virtual void FreeDisplay() = 0;
    virtual bool HasDisplay() const = 0;
    virtual bool IsFullScreen() const = 0;
    // The display's pixel format (the primary's); zero without a display.
    virtual TPixelFormat GetPixelFormat() const = 0;
    // The primary surface and the back buffer (full screen only); null
    // without them.
    virtual PPlatformSurface Primary() const = 0;
    virtual PPlatformSurface BackBuffer() const = 0;
    // A new system-memory surface of Width x Height in the display's format;
    // null when it cannot be made (no display, bad size, out of memory).
    virtual PPlatformSurface CreateSurface(int32_t width, int32_t height) = 0;
    // Shows the rectangles (client coordinates, right and bottom exclusive)
    // of the primary on the real screen; parts outside the primary are cut
    // off. An empty list shows nothing. False when nothing could be shown
    // (no display, primary lost). In step with the display: at most one
    // call per refresh of the screen returns at once, the next waits for the
    // following refresh (also with an empty list), so a loop that presents
    // every frame composes no more frames than the screen shows. The
    // headless driver never waits.
    virtual bool Present(const TRects& rects) = 0;
    // Restores the primary and back buffer after they were lost (another
    // program took the display). True when they are usable.
    virtual bool RestoreSurfaces() = 0;
    // Makes the desktop visible for a message box; the next Present brings
    // the game's picture back.
    virtual void FlipToDesktop() = 0;

    // ---- The clip list (window mode only)
    // True when the window has a clip list, i.e. in window mode with a display.
    virtual bool HasClipper() const = 0;
    // True once after every change of the window's visible region.
    virtual bool IsClipListChanged() = 0;
    // The visible parts of the client area, in client coordinates (right and
    // bottom exclusive): one rectangle (0, 0, width, height) when all of it
    // is visible. Empty without a clipper.
    virtual TRects GetClipList() const = 0;

    // ---- Events and the application loop
    // The next waiting event without waiting; false when there is none.
    virtual bool PollEvent(TPlatformEvent& event) = 0;
    // Waits up to timeoutMs for the next event; false when none came. The
    // headless driver never waits.
    virtual bool WaitEvent(TPlatformEvent& event, uint32_t timeoutMs) = 0;
    // Queues a User event carrying Message; safe from any thread.
    virtual void PostUserMessage(uint32_t message) = 0;

    // ---- The clock
    // Milliseconds as an unsigned 32-bit tick count, starting at
    // ClockStartTicks and wrapping after 2^32.
    virtual uint32_t GetTickCount() const = 0;
    // A high-resolution counter for seeding; only its changes mean anything.
    virtual uint64_t GetPerformanceCounter() const = 0;

    // ---- Dialogs
    // The system's default beep.
    virtual void MessageBeep() = 0;
    // A modal error box with Text and one OK button; returns when closed.
    virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;
    // The small progress window: shown (or updated and repainted at once)
    // with Info; HideProgress removes it.
    virtual void ShowProgress(const TProgressInfo& info) = 0;
    virtual void HideProgress() = 0;

    // ---- System services
    // The clipboard's text: Set puts Text there (false when the clipboard
    // cannot be opened); Get gives its text (false when it cannot be opened or
    // holds no text, Text unchanged then).
    virtual bool SetClipboardText(const std::string& text) = 0;
    virtual bool GetClipboardText(std::string& text) = 0;
    // Opens a document or address with the user's program. Only addresses
    // that IsSafeToOpen accepts for ProgramFolder are opened (no shell is
    // used); false for every other one and when opening fails.
    bool OpenDocument(const std::string& address, const std::string& programFolder);

protected:
    // Opens an address that OpenDocument already checked.
    virtual bool OpenCheckedAddress(const std::string& address) = 0;
};

// True for http://, https:// and mailto: addresses without blanks or control
// characters, and for existing regular files inside ProgramFolder (after
// links are resolved).
bool IsSafeToOpen(const std::string& address, const std::string& programFolder);
// What OpenDocument hands to the user's program for a safe address: an
// internet shortcut file (".url") becomes the address in its "URL" key when
// that is a safe address, a file becomes a "file://" address, others stay as
// they are. Empty when nothing is to be opened.
std::string ResolveAddressToOpen(const std::string& address, const std::string& programFolder);

// One pass of the application loop: dispatches every waiting event; then,
// when Idle is set, runs it once; without an idle hook it waits (up to
// waitMs) for the next event and dispatches it.
void RunLoopPass(TPlatform& platform, const std::function<void(const TPlatformEvent&)>& dispatch,
                 const std::function<void()>& idle, uint32_t waitMs = 100);
