#include "platform/SdlPlatform.h"

#include "platform/FramePacer.h"
#include "platform/MessageBoxLayout.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The Windows virtual-key code of an SDL key; 0 for keys the game cannot
// name. Letters and digits follow the keyboard layout, like the Windows codes
// do; other keys go by their position.
uint16_t VirtualKey(const SDL_Keysym& k)
{
    SDL_Keycode sym = k.sym;
    if (sym >= SDLK_a && sym <= SDLK_z)
        return uint16_t('A' + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return uint16_t('0' + (sym - SDLK_0));
    SDL_Scancode sc = k.scancode;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return uint16_t('A' + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return uint16_t('1' + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return uint16_t(VK_F1 + (sc - SDL_SCANCODE_F1));
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return uint16_t(VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1));
    switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    default: return 0;
    }
}

TShiftState ModifiersOf(uint16_t mod)
{
    TShiftState s = 0;
    if (mod & KMOD_SHIFT)
        s |= ssShift;
    if (mod & KMOD_CTRL)
        s |= ssCtrl;
    if (mod & KMOD_ALT)
        s |= ssAlt;
    return s;
}

int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint32_t TextureFormat(const TPixelFormat& f)
{
    if (f == PixelFormat565())
        return SDL_PIXELFORMAT_RGB565;
    if (f == PixelFormat555())
        return SDL_PIXELFORMAT_RGB555;
    return SDL_PIXELFORMAT_RGB888;
}

// SDL shows a message box in a process of its own, forked from the game, and
// waits for it. While one shows, the box's process ends with the game (a
// kill, a crash), and SIGTERM and SIGINT end the game as they do any program:
// SDL's own handlers only queue a quit that no one reads while the box waits.
class TBoxWithTheGame {
public:
    TBoxWithTheGame()
    {
        static std::once_flag registered;
        std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, BoxChildStarts); });
        GamePid = getpid();
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        sigaction(SIGTERM, &plain, &FTerm);
        sigaction(SIGINT, &plain, &FInt);
        BoxShowing = true;
    }
    ~TBoxWithTheGame()
    {
        BoxShowing = false;
        sigaction(SIGTERM, &FTerm, nullptr);
        sigaction(SIGINT, &FInt, nullptr);
    }
    TBoxWithTheGame(const TBoxWithTheGame&) = delete;
    TBoxWithTheGame& operator=(const TBoxWithTheGame&) = delete;

private:
    static void BoxChildStarts()
    {
        if (!BoxShowing)
            return;
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The game may have gone before the line above.
        if (getppid() != GamePid)
            _exit(1);
    }

    static inline std::atomic<bool> BoxShowing{false};
    static inline std::atomic<pid_t> GamePid{0};
    struct sigaction FTerm {};
    struct sigaction FInt {};
};

class TSdlPlatform : public TPlatform {
public:
    TSdlPlatform() { FUserEvent = SDL_RegisterEvents(1); }

    ~TSdlPlatform() override
    {
        HideProgress();
        FreeDisplay();
        if (FWindow)
            SDL_DestroyWindow(FWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    bool ApplyWindowStyle(const TWindowStyle& style, std::string& errorText) override
    {
        errorText.clear();
        if (style.ClientWidth < 1 || style.ClientHeight < 1) {
            errorText = "Bad window size";
            return false;
        }
        if (!FWindow) {
            const int x = style.Centred ? int(SDL_WINDOWPOS_CENTERED) : style.X;
            const int y = style.Centred ? int(SDL_WINDOWPOS_CENTERED) : style.Y;
            FWindow = SDL_CreateWindow(FCaption.c_str(), x, y, style.ClientWidth, style.ClientHeight, SDL_WINDOW_HIDDEN);
            if (!FWindow) {
                errorText = SDL_GetError();
                return false;
            }
            ShowIcon();
        }
        if (style.FullScreen) {
            // The window goes back where it stands now when full screen ends.
            if (FWindowShown && !FStyle.FullScreen) {
                FWindowFrame = CurrentFrame();
                int top = 0, left = 0, bottom = 0, right = 0;
                FrameBorders(top, left, bottom, right);
                FFramed = top > 0 || left > 0;
            }
            // Where no window manager takes the full-screen request, the
            // window first covers the screen by itself, so that the picture
            // fills it. A window manager is left the window as the player had
            // it, which it gives back when full screen ends. The window is not
            // kept above the others: the window manager shows a full-screen
            // window on top while it has the focus, and the program the player
            // turns to (or the box of a second start) above it once it has not.
            if (!FFramed) {
                SDL_Rect bounds;
                int display = SDL_GetWindowDisplayIndex(FWindow);
                if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0)
                    bounds = {0, 0, style.ClientWidth, style.ClientHeight};
                SDL_SetWindowBordered(FWindow, SDL_FALSE);
                SDL_SetWindowSize(FWindow, bounds.w, bounds.h);
                SDL_SetWindowPosition(FWindow, bounds.x, bounds.y);
            }
            SDL_ShowWindow(FWindow);
            SDL_SetWindowFullscreen(FWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            SDL_SetWindowFullscreen(FWindow, 0);
            SDL_SetWindowBordered(FWindow, SDL_TRUE);
            SDL_SetWindowSize(FWindow, style.ClientWidth, style.ClientHeight);
            // The window manager puts its frame back around the window in a
            // moment: the window's place counts from that frame.
            if (FWindowFrame && FFramed)
                WaitForFrame();
            if (FWindowFrame) {
                PlaceFrame(*FWindowFrame, style);
            } else {
                // The first time: the window manager frames the window only
                // once it is shown, and the frame is placed again then
                // (SettlePlace), so that it stands where it was asked and
                // inside the screen with its title bar.
                PlaceFrame(style.Centred ? CentredFrame(style) : TPoint{style.X, style.Y}, style);
                FPlacing = style;
                FPlacingEnd = SDL_GetTicks64() + PlaceWaitMs;
            }
            SDL_ShowWindow(FWindow);
        }
        SDL_SetWindowResizable(FWindow, SDL_FALSE);
        FStyle = style;
        FWindowShown = true;
        return true;
    }

    void SetWindowCaption(const std::string& caption) override
    {
        FCaption = caption;
        if (FWindow)
            SDL_SetWindowTitle(FWindow, caption.c_str());
    }

    void SetWindowIcon(const TWindowIcon& icon) override
    {
        if (icon.Width < 1 || icon.Height < 1 || icon.Pixels.size() != size_t(icon.Width) * size_t(icon.Height))
            return;
        FIcon = icon;
        ShowIcon();
    }

    TRect ClientScreenRect() const override
    {
        if (!FWindow)
            return {};
        if (FStyle.FullScreen)
            return {0, 0, FStyle.ClientWidth, FStyle.ClientHeight};
        int x = 0, y = 0;
        SDL_GetWindowPosition(FWindow, &x, &y);
        return {x, y, x + FStyle.ClientWidth, y + FStyle.ClientHeight};
    }

    TPoint GetCursorPos() const override
    {
        int x = 0, y = 0;
        if (FStyle.FullScreen && FRenderer && FWindow) {
            // The picture is the screen: its own coordinates.
            SDL_GetMouseState(&x, &y);
            float lx = 0, ly = 0;
            SDL_RenderWindowToLogical(FRenderer, x, y, &lx, &ly);
            return {int32_t(lx), int32_t(ly)};
        }
        SDL_GetGlobalMouseState(&x, &y);
        return {x, y};
    }

    void ShowSystemCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

    void KeepScreenSaverAway(bool on) override
    {
        if (on)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }

    bool InitDisplay(const TDisplayParams& params, std::string& errorText) override
    {
        FreeDisplay();
        errorText.clear();
        if (!FWindow) {
            errorText = "No window";
            return false;
        }
        TPixelFormat format;
        if (params.FullScreen) {
            if (params.BitsPerPixel == 16)
                format = PixelFormat565();
            else if (params.BitsPerPixel == 32)
                format = PixelFormat32();
        } else {
            SDL_DisplayMode mode;
            int index = SDL_GetWindowDisplayIndex(FWindow);
            bool desktop16 = SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &mode) == 0 &&
                             SDL_BITSPERPIXEL(mode.format) == 16;
            format = desktop16 ? PixelFormat565() : PixelFormat32();
        }
        if (format.BitsPerPixel == 0) {
            errorText = "Unsupported display mode " + std::to_string(params.Width) + "x" +
                        std::to_string(params.Height) + "x" + std::to_string(params.BitsPerPixel);
            return false;
        }
        if (params.Width < 1 || params.Height < 1 || params.Width > 16384 || params.Height > 16384) {
            errorText = "Unsupported display size";
            return false;
        }
        FPrimary = std::make_shared<TPlatformSurface>(params.Width, params.Height, format);
        // A window shows its picture through the window's own surface, so
        // that only the changed rectangles travel to the screen; where the
        // window has none, or in full screen (scaled to the real screen), a
        // renderer shows the whole picture.
        if (params.FullScreen || !OpenWindowSurface(format)) {
            if (!OpenRenderer(format, params.Width, params.Height, errorText)) {
                FreeDisplay();
                return false;
            }
        }
        FFullScreen = params.FullScreen;
        if (FFullScreen)
            FBack = std::make_shared<TPlatformSurface>(params.Width, params.Height, format);
        FClipChanged = !FFullScreen;
        SDL_DisplayMode mode;
        int index = SDL_GetWindowDisplayIndex(FWindow);
        FPacer.SetRefreshRate(SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) == 0 ? mode.refresh_rate : 0);
        SDL_RendererInfo info;
        FPacer.SetDriverWaits(FRenderer && SDL_GetRendererInfo(FRenderer, &info) == 0 &&
                              (info.flags & SDL_RENDERER_PRESENTVSYNC));
        return true;
    }

    void FreeDisplay() override
    {
        if (FTexture)
            SDL_DestroyTexture(FTexture);
        if (FRenderer)
            SDL_DestroyRenderer(FRenderer);
        if (FSource)
            SDL_FreeSurface(FSource);
        FTexture = nullptr;
        FRenderer = nullptr;
        FSource = nullptr;
        FPrimary.reset();
        FBack.reset();
        FFullScreen = false;
        FClipChanged = false;
    }

    bool HasDisplay() const override { return FPrimary != nullptr; }
    bool IsFullScreen() const override { return FFullScreen; }
    TPixelFormat GetPixelFormat() const override { return FPrimary ? FPrimary->GetPixelFormat() : TPixelFormat{}; }
    PPlatformSurface Primary() const override { return FPrimary; }
    PPlatformSurface BackBuffer() const override { return FBack; }

    PPlatformSurface CreateSurface(int32_t width, int32_t height) override
    {
        if (!FPrimary || width < 1 || height < 1 || width > 16384 || height > 16384)
            return nullptr;
        try {
            return std::make_shared<TPlatformSurface>(width, height, FPrimary->GetPixelFormat());
        } catch (const std::exception&) {
            return nullptr;
        }
    }

    bool Present(const TRects& rects) override
    {
        if (!FPrimary || FPrimary->IsLost() || (!FTexture && !FSource))
            return false;
        std::vector<SDL_Rect> areas;
        areas.reserve(rects.size());
        for (TRect r : rects) {
            r.Left = std::max(r.Left, 0);
            r.Top = std::max(r.Top, 0);
            r.Right = std::min(r.Right, FPrimary->Width());
            r.Bottom = std::min(r.Bottom, FPrimary->Height());
            if (r.Right > r.Left && r.Bottom > r.Top)
                areas.push_back(SDL_Rect{r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top});
        }
        // Never more pictures than the display shows: wait for this one's
        // turn (the driver waits itself where it keeps to the refresh).
        if (int64_t wait = FPacer.Delay(SteadyNow(), !areas.empty()); wait > 0)
            std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
        if (areas.empty())
            return true;
        if (FSource)
            return PresentToWindowSurface(areas);
        const size_t bpp = FPrimary->GetPixelFormat().BytesPerPixel();
        for (const SDL_Rect& area : areas) {
            const uint8_t* bits = FPrimary->Bits() + size_t(area.y) * FPrimary->Pitch() + size_t(area.x) * bpp;
            SDL_UpdateTexture(FTexture, &area, bits, FPrimary->Pitch());
        }
        // The renderer's own buffers do not keep the last frame: the whole
        // texture goes out every time, only the changed parts were uploaded.
        SDL_SetRenderDrawColor(FRenderer, 0, 0, 0, 255);
        SDL_RenderClear(FRenderer);
        SDL_RenderCopy(FRenderer, FTexture, nullptr, nullptr);
        SDL_RenderPresent(FRenderer);
        if (FPacer.DriverWaits())
            FPacer.Presented(SteadyNow());
        return true;
    }

    bool RestoreSurfaces() override
    {
        if (!FPrimary)
            return false;
        FPrimary->Restore();
        if (FBack)
            FBack->Restore();
        return true;
    }

    void FlipToDesktop() override
    {
        // Nothing to do: the message box belongs to the game's window, and
        // the window manager shows it above the window, full screen or not.
    }

    bool HasClipper() const override { return FPrimary && !FFullScreen; }

    bool IsClipListChanged() override
    {
        bool changed = FClipChanged && HasClipper();
        FClipChanged = false;
        return changed;
    }

    TRects GetClipList() const override
    {
        // The window system composes windows itself; the client area is
        // always drawn whole.
        if (!HasClipper())
            return {};
        return {TRect{0, 0, FPrimary->Width(), FPrimary->Height()}};
    }

    bool PollEvent(TPlatformEvent& event) override
    {
        SettlePlace();
        SDL_Event e;
        while (FInput.Out.empty() && SDL_PollEvent(&e))
            Translate(e);
        return Take(event);
    }

    bool WaitEvent(TPlatformEvent& event, uint32_t timeoutMs) override
    {
        if (PollEvent(event))
            return true;
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, int(std::min<uint32_t>(timeoutMs, INT32_MAX))))
            Translate(e);
        return PollEvent(event);
    }

    void PostUserMessage(uint32_t message) override
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = FUserEvent;
        e.user.code = int32_t(message);
        SDL_PushEvent(&e);
    }

    uint32_t GetTickCount() const override { return uint32_t(ClockStartTicks + SDL_GetTicks64()); }

    uint64_t GetPerformanceCounter() const override { return SDL_GetPerformanceCounter(); }

    void MessageBeep() override
    {
        // The terminal's bell, where the program runs from one.
        if (isatty(STDERR_FILENO))
            (void)!write(STDERR_FILENO, "\a", 1);
    }

    void ShowErrorBox(const std::string& caption, const std::string& text) override
    {
        // Broken into lines that keep the box inside the window.
        const std::string lines = JoinMessageLines(WrapMessageText(text));
        TBoxWithTheGame box;
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), lines.c_str(), FWindow);
    }

    void ShowProgress(const TProgressInfo& info) override
    {
        const int w = 360, h = 60;
        if (!FProgressWindow) {
            FProgressWindow = SDL_CreateWindow(info.Caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                               w, h, SDL_WINDOW_SHOWN);
            if (!FProgressWindow)
                return;
            FProgressRenderer = SDL_CreateRenderer(FProgressWindow, -1, SDL_RENDERER_SOFTWARE);
        }
        // No font exists yet: the window title carries both lines of text.
        std::string title = info.Caption;
        for (const std::string* line : {&info.Line1, &info.Line2}) {
            if (!line->empty())
                title += " - " + *line;
        }
        SDL_SetWindowTitle(FProgressWindow, title.c_str());
        if (FProgressRenderer) {
            int percent = std::clamp(info.Percent, 0, 100);
            SDL_SetRenderDrawColor(FProgressRenderer, 212, 208, 200, 255);
            SDL_RenderClear(FProgressRenderer);
            SDL_Rect frame{20, 20, w - 40, 20};
            SDL_SetRenderDrawColor(FProgressRenderer, 64, 64, 64, 255);
            SDL_RenderDrawRect(FProgressRenderer, &frame);
            SDL_Rect bar{22, 22, (w - 44) * percent / 100, 16};
            SDL_SetRenderDrawColor(FProgressRenderer, 0, 0, 128, 255);
            SDL_RenderFillRect(FProgressRenderer, &bar);
            SDL_RenderPresent(FProgressRenderer);
        }
        SDL_PumpEvents();
    }

    void HideProgress() override
    {
        if (FProgressRenderer)
            SDL_DestroyRenderer(FProgressRenderer);
        if (FProgressWindow)
            SDL_DestroyWindow(FProgressWindow);
        FProgressRenderer = nullptr;
        FProgressWindow = nullptr;
    }

    bool SetClipboardText(const std::string& text) override { return SDL_SetClipboardText(text.c_str()) == 0; }

    bool GetClipboardText(std::string& text) override
    {
        if (!SDL_HasClipboardText())
            return false;
        char* t = SDL_GetClipboardText();
        if (!t)
            return false;
        text = t;
        SDL_free(t);
        return true;
    }

protected:
    bool OpenCheckedAddress(const std::string& address) override { return SDL_OpenURL(address.c_str()) == 0; }

private:
    // The window manager's frame around the client area, as SDL knows it
    // (nothing before the window manager has told it).
    void FrameBorders(int& top, int& left, int& bottom, int& right) const
    {
        if (SDL_GetWindowBordersSize(FWindow, &top, &left, &bottom, &right) != 0)
            top = left = bottom = right = 0;
    }

    // Where the window's outer frame stands.
    TPoint CurrentFrame() const
    {
        int x = 0, y = 0, top = 0, left = 0, bottom = 0, right = 0;
        SDL_GetWindowPosition(FWindow, &x, &y);
        FrameBorders(top, left, bottom, right);
        return {x - left, y - top};
    }

    // Waits (up to FrameWaitMs) until the window manager has told the size of
    // its frame around the window.
    void WaitForFrame() const
    {
        const uint64_t end = SDL_GetTicks64() + FrameWaitMs;
        int top = 0, left = 0, bottom = 0, right = 0;
        for (;;) {
            SDL_PumpEvents();
            FrameBorders(top, left, bottom, right);
            if (top > 0 || left > 0 || SDL_GetTicks64() >= end)
                return;
            SDL_Delay(10);
        }
    }

    // The screen's area that windows may cover (without panels).
    bool UsableArea(SDL_Rect& usable) const
    {
        const int display = SDL_GetWindowDisplayIndex(FWindow);
        return SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) == 0;
    }

    // Where the outer frame stands in the middle of the usable area.
    TPoint CentredFrame(const TWindowStyle& style) const
    {
        int top = 0, left = 0, bottom = 0, right = 0;
        FrameBorders(top, left, bottom, right);
        SDL_Rect usable;
        if (!UsableArea(usable))
            return {0, 0};
        return {usable.x + (usable.w - style.ClientWidth - left - right) / 2,
                usable.y + (usable.h - style.ClientHeight - top - bottom) / 2};
    }

    // Puts the window's outer frame, title bar and all, at Frame, moved
    // inside the screen's usable area where it would stand out of it. On a
    // screen too small for the whole frame the picture stays whole on it and
    // the title bar goes past the top. SDL places the client area: the
    // frame's borders are added.
    void PlaceFrame(TPoint frame, const TWindowStyle& style)
    {
        int top = 0, left = 0, bottom = 0, right = 0;
        FrameBorders(top, left, bottom, right);
        SDL_Rect usable;
        if (UsableArea(usable)) {
            const int width = style.ClientWidth + left + right;
            const int height = style.ClientHeight + top + bottom;
            frame.X = std::max(std::min(frame.X, usable.x + usable.w - width), usable.x);
            frame.Y = std::max(std::min(frame.Y, usable.y + usable.h - height), usable.y);
            frame.X = std::min(frame.X, usable.x + usable.w - left - style.ClientWidth);
            frame.Y = std::min(frame.Y, usable.y + usable.h - top - style.ClientHeight);
        }
        SDL_SetWindowPosition(FWindow, frame.X + left, frame.Y + top);
    }

    // Once the window manager has framed the newly shown window: its frame
    // placed again with the borders known (given up after PlaceWaitMs, where
    // no window manager frames it).
    void SettlePlace()
    {
        if (!FPlacing || !FWindow)
            return;
        // The frame's size comes with the window manager's events.
        SDL_PumpEvents();
        int top = 0, left = 0, bottom = 0, right = 0;
        FrameBorders(top, left, bottom, right);
        if (top > 0 || left > 0) {
            const TWindowStyle style = *FPlacing;
            FPlacing.reset();
            if (!style.FullScreen && !FStyle.FullScreen)
                PlaceFrame(style.Centred ? CentredFrame(style) : TPoint{style.X, style.Y}, style);
        } else if (SDL_GetTicks64() >= FPlacingEnd) {
            FPlacing.reset();
        }
    }

    void ShowIcon()
    {
        if (!FWindow || FIcon.Pixels.empty())
            return;
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(FIcon.Pixels.data(), FIcon.Width, FIcon.Height, 32,
                                                                  FIcon.Width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!picture)
            return;
        SDL_SetWindowIcon(FWindow, picture);
        SDL_FreeSurface(picture);
    }

    // The window's own surface, with the primary's memory as the source of
    // its copies. False (and nothing kept) where the window has none.
    bool OpenWindowSurface(const TPixelFormat& format)
    {
        if (!SDL_GetWindowSurface(FWindow))
            return false;
        FSource = SDL_CreateRGBSurfaceWithFormatFrom(FPrimary->Bits(), FPrimary->Width(), FPrimary->Height(),
                                                     int(format.BitsPerPixel), FPrimary->Pitch(),
                                                     TextureFormat(format));
        return FSource != nullptr;
    }

    bool OpenRenderer(const TPixelFormat& format, int width, int height, std::string& errorText)
    {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        FRenderer = SDL_CreateRenderer(FWindow, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!FRenderer)
            FRenderer = SDL_CreateRenderer(FWindow, -1, SDL_RENDERER_SOFTWARE);
        if (!FRenderer) {
            errorText = SDL_GetError();
            return false;
        }
        SDL_RenderSetLogicalSize(FRenderer, width, height);
        FTexture = SDL_CreateTexture(FRenderer, TextureFormat(format), SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!FTexture) {
            errorText = SDL_GetError();
            return false;
        }
        return true;
    }

    // Copies the areas into the window's surface and shows just them.
    bool PresentToWindowSurface(const std::vector<SDL_Rect>& areas)
    {
        SDL_Surface* screen = SDL_GetWindowSurface(FWindow);
        if (!screen)
            return false;
        for (SDL_Rect area : areas) {
            SDL_Rect to = area;
            SDL_BlitSurface(FSource, &area, screen, &to);
        }
        return SDL_UpdateWindowSurfaceRects(FWindow, areas.data(), int(areas.size())) == 0;
    }

    bool Take(TPlatformEvent& event)
    {
        if (FInput.Out.empty())
            return false;
        event = FInput.Out.front();
        FInput.Out.erase(FInput.Out.begin());
        return true;
    }

    bool IsMainWindow(uint32_t windowID) const { return FWindow && SDL_GetWindowID(FWindow) == windowID; }

    void Translate(const SDL_Event& e)
    {
        FInput.SetModifiers(ModifiersOf(uint16_t(SDL_GetModState())));
        switch (e.type) {
        case SDL_QUIT:
            FInput.Window(TEventKind::Close);
            break;
        case SDL_WINDOWEVENT:
            if (!IsMainWindow(e.window.windowID))
                break;
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                FInput.Window(TEventKind::Activate);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                FInput.Window(TEventKind::Deactivate);
                SDL_CaptureMouse(SDL_FALSE);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                FInput.Window(TEventKind::Paint);
                break;
            case SDL_WINDOWEVENT_MOVED:
                FInput.Window(TEventKind::Move, e.window.data1, e.window.data2);
                break;
            case SDL_WINDOWEVENT_CLOSE:
                FInput.Window(TEventKind::Close);
                break;
            default:
                break;
            }
            break;
        case SDL_MOUSEMOTION:
            if (IsMainWindow(e.motion.windowID))
                FInput.MouseMove(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (!IsMainWindow(e.button.windowID))
                break;
            TMouseButton b;
            if (e.button.button == SDL_BUTTON_LEFT)
                b = TMouseButton::mbLeft;
            else if (e.button.button == SDL_BUTTON_RIGHT)
                b = TMouseButton::mbRight;
            else if (e.button.button == SDL_BUTTON_MIDDLE)
                b = TMouseButton::mbMiddle;
            else
                break;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            FInput.MouseButton(b, down, e.button.clicks, e.button.x, e.button.y);
            // Moves keep coming while a button is held, also outside.
            SDL_CaptureMouse(FInput.HeldButtons() ? SDL_TRUE : SDL_FALSE);
            break;
        }
        case SDL_MOUSEWHEEL: {
            int y = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                y = -y;
            FInput.MouseWheel(e.wheel.x, y);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            FInput.SetModifiers(ModifiersOf(e.key.keysym.mod));
            uint16_t vk = VirtualKey(e.key.keysym);
            if (vk == 0)
                break;
            if (e.type == SDL_KEYDOWN)
                FInput.KeyDown(vk);
            else
                FInput.KeyUp(vk);
            break;
        }
        case SDL_TEXTINPUT:
            FInput.Text(e.text.text);
            break;
        default:
            if (e.type == FUserEvent && FUserEvent != Uint32(-1))
                FInput.User(uint32_t(e.user.code));
            break;
        }
    }

    SDL_Window* FWindow = nullptr;
    SDL_Renderer* FRenderer = nullptr;
    SDL_Texture* FTexture = nullptr;
    SDL_Surface* FSource = nullptr;
    TFramePacer FPacer;
    SDL_Window* FProgressWindow = nullptr;
    SDL_Renderer* FProgressRenderer = nullptr;
    TWindowStyle FStyle;
    // The window's outer frame in window mode, kept while full screen lasts;
    // none before the window was first shown in window mode.
    std::optional<TPoint> FWindowFrame;
    // Whether a window manager framed the window then.
    bool FFramed = false;
    // The first window-mode style while its frame is awaited, and until when.
    std::optional<TWindowStyle> FPlacing;
    uint64_t FPlacingEnd = 0;
    bool FWindowShown = false;
    static constexpr uint64_t FrameWaitMs = 1000;
    // Long enough for a busy desktop to frame a new window.
    static constexpr uint64_t PlaceWaitMs = 10000;
    std::string FCaption;
    TWindowIcon FIcon;
    PPlatformSurface FPrimary;
    PPlatformSurface FBack;
    bool FFullScreen = false;
    bool FClipChanged = false;
    Uint32 FUserEvent = Uint32(-1);
    TInputTranslator FInput;
};

} // namespace

std::unique_ptr<TPlatform> CreateSdlPlatform(std::string& errorText)
{
    errorText.clear();
    // Closing the window is the game's decision, reported as a Close event.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A window's surface is the system's own (shared memory on X11), not a
    // texture of a renderer that would send the whole picture every time.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        errorText = SDL_GetError();
        return nullptr;
    }
    return std::make_unique<TSdlPlatform>();
}
