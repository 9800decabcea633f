#pragma once
// The headless driver: the whole platform without a window or a device.
//
// The screen is a surface in memory that Present copies into and that can be
// saved as a PNG; events are scripted; the clock only moves when told; message
// boxes, opened addresses, the clipboard, the progress window, the caption and
// the pointer are recorded for tests to read. Faults are available on demand:
// refuse a depth, fail surface creation after N surfaces, lose the screen
// surfaces.
#include "platform/MessageBoxLayout.h"
#include "platform/Platform.h"

#include <deque>
#include <optional>
#include <set>

class THeadlessPlatform : public TPlatform {
public:
    THeadlessPlatform();

    bool ApplyWindowStyle(const TWindowStyle& style, std::string& errorText) override;
    void SetWindowCaption(const std::string& caption) override { FCaption = caption; }
    void SetWindowIcon(const TWindowIcon& icon) override;
    TRect ClientScreenRect() const override;
    TPoint GetCursorPos() const override { return FCursorPos; }
    void ShowSystemCursor(bool show) override { FCursorShown = show; }
    void KeepScreenSaverAway(bool on) override { FScreenSaverAway = on; }

    bool InitDisplay(const TDisplayParams& params, std::string& errorText) override;
    void FreeDisplay() override;
    bool HasDisplay() const override { return FPrimary != nullptr; }
    bool IsFullScreen() const override { return FFullScreen; }
    TPixelFormat GetPixelFormat() const override;
    PPlatformSurface Primary() const override { return FPrimary; }
    PPlatformSurface BackBuffer() const override { return FBack; }
    PPlatformSurface CreateSurface(int32_t width, int32_t height) override;
    bool Present(const TRects& rects) override;
    bool RestoreSurfaces() override;
    void FlipToDesktop() override { ++FDesktopFlips; }

    bool HasClipper() const override;
    bool IsClipListChanged() override;
    TRects GetClipList() const override;

    bool PollEvent(TPlatformEvent& event) override;
    bool WaitEvent(TPlatformEvent& event, uint32_t timeoutMs) override;
    void PostUserMessage(uint32_t message) override;

    uint32_t GetTickCount() const override { return FTicks; }
    // The manual clock's ticks, unless set otherwise: runs are repeatable.
    uint64_t GetPerformanceCounter() const override { return FCounter ? *FCounter : FTicks; }

    void MessageBeep() override { ++FBeeps; }
    void ShowErrorBox(const std::string& caption, const std::string& text) override;
    void ShowProgress(const TProgressInfo& info) override;
    void HideProgress() override { FProgressShown = false; }

    bool SetClipboardText(const std::string& text) override;
    bool GetClipboardText(std::string& text) override;

    // ---- Scripting and inspection for tests
    // Raw input goes through the same translation as the SDL driver's.
    TInputTranslator& Input() { return FInput; }
    // Appends an event as it stands, after everything translated so far.
    void PushEvent(const TPlatformEvent& event);
    size_t PendingEvents() const;

    void SetTickCount(uint32_t ticks) { FTicks = ticks; }
    void AdvanceTicks(uint32_t ms) { FTicks += ms; }
    void SetPerformanceCounter(uint64_t value) { FCounter = value; }
    void SetCursorPos(TPoint screenPos) { FCursorPos = screenPos; }
    // The user moves the window: its client area goes to (X, Y) and a Move
    // event is queued.
    void MoveWindow(int32_t x, int32_t y);
    // The desktop's depth, used in window mode (32 unless set): 16 gives the
    // 5-6-5 format, or 5-5-5 when Use555 is set; 32 the 32-bit format.
    void SetDesktopDepth(int32_t bitsPerPixel) { FDesktopDepth = bitsPerPixel; }
    // 16-bit displays take the 5-5-5 format instead of 5-6-5.
    void SetUse555(bool on) { FUse555 = on; }
    // The window's visible region from now on (client coordinates); the clip
    // list reports a change.
    void SetClipList(const TRects& rects);
    // Faults.
    void RefuseDepth(int32_t bitsPerPixel) { FRefusedDepths.insert(bitsPerPixel); }
    // The next N surfaces are made, every later one fails (-1: no limit).
    void FailSurfacesAfter(int32_t n) { FSurfacesLeft = n; }
    // The primary and the back buffer are lost until RestoreSurfaces.
    void LoseSurfaces();
    // The clipboard can no longer be opened (or again, with false).
    void SetClipboardFails(bool fails) { FClipboardFails = fails; }

    // The screen: what Present has shown so far (null without a display).
    PPlatformSurface Screen() const { return FScreen; }
    // Writes the screen as a 24-bit PNG; throws StandardException when it
    // cannot be written or there is no screen.
    void SaveScreenPNG(const std::string& path) const;
    // Every list Present received, in order.
    const std::vector<TRects>& PresentedLists() const { return FPresented; }

    struct TMessageBox {
        std::string Caption;
        std::string Text;
        // The box as the real one lays the text out.
        TMessageBoxLayout Layout;
    };
    const std::vector<TMessageBox>& MessageBoxes() const { return FMessageBoxes; }
    const std::vector<std::string>& OpenedAddresses() const { return FOpened; }
    const std::string& Caption() const { return FCaption; }
    const TWindowIcon& WindowIcon() const { return FIcon; }
    bool CursorShown() const { return FCursorShown; }
    bool ScreenSaverAway() const { return FScreenSaverAway; }
    int32_t DesktopFlips() const { return FDesktopFlips; }
    int32_t Beeps() const { return FBeeps; }
    bool WindowExists() const { return FWindow.has_value(); }
    // The window's last style; throws std::bad_optional_access without one.
    const TWindowStyle& WindowStyle() const { return FWindow.value(); }
    bool ProgressShown() const { return FProgressShown; }
    // Every update of the progress window, in order.
    const std::vector<TProgressInfo>& ProgressUpdates() const { return FProgress; }

protected:
    bool OpenCheckedAddress(const std::string& address) override;

private:
    TPixelFormat FormatForDepth(int32_t bitsPerPixel) const;
    void TakeTranslated();

    std::optional<TWindowStyle> FWindow;
    std::string FCaption;
    TWindowIcon FIcon;
    TPoint FCursorPos;
    bool FCursorShown = true;
    bool FScreenSaverAway = false;
    bool FFullScreen = false;
    PPlatformSurface FPrimary;
    PPlatformSurface FBack;
    PPlatformSurface FScreen;
    std::vector<TRects> FPresented;
    TRects FClipList;
    bool FClipChanged = false;
    int32_t FDesktopDepth = 32;
    bool FUse555 = false;
    std::set<int32_t> FRefusedDepths;
    int32_t FSurfacesLeft = -1;
    int32_t FDesktopFlips = 0;
    TInputTranslator FInput;
    std::deque<TPlatformEvent> FEvents;
    uint32_t FTicks = ClockStartTicks;
    std::optional<uint64_t> FCounter;
    int32_t FBeeps = 0;
    std::vector<TMessageBox> FMessageBoxes;
    std::vector<std::string> FOpened;
    std::string FClipboard;
    bool FClipboardHasText = false;
    bool FClipboardFails = false;
    bool FProgressShown = false;
    std::vector<TProgressInfo> FProgress;
};
