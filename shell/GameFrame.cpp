// The frame loop: one frame per idle pass (tick, compose, present), the
// application's activation, deactivation, message and exception hooks that
// start and stop it, and the frame-rate measurement.
//
// The loop runs only while the application is active: an activation posts
// WM_RESUME_LOOP, whose arrival redraws and presents the whole screen and
// installs the idle hook; a deactivation removes it.
#include "shell/GameEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The board's rectangle, queued whole when the mouse rules ask for it.
constexpr TRect BoardRect{5, 5, 605, 490};

// Tick a lies more than ms after tick b on the wrapping 32-bit clock.
bool MoreThanAfter(uint32_t a, uint32_t b, uint32_t ms) { return static_cast<int32_t>(a - b - ms) > 0; }

} // namespace

std::string FormatFloatGeneral(double value, int precision, int digits)
{
    if (value == 0)
        return "0";
    const double magnitude = std::fabs(value);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, value);
    const std::string scientific = buffer;
    const size_t e = scientific.find('e');
    const int exponent = std::stoi(scientific.substr(e + 1));
    if (exponent >= precision || magnitude < 0.00001) {
        std::string mantissa = scientific.substr(0, e);
        if (mantissa.find('.') != std::string::npos) {
            mantissa.erase(mantissa.find_last_not_of('0') + 1);
            if (mantissa.back() == '.')
                mantissa.pop_back();
        }
        std::string exp = std::to_string(std::abs(exponent));
        if (static_cast<int>(exp.size()) < digits)
            exp.insert(0, static_cast<size_t>(digits) - exp.size(), '0');
        return mantissa + (exponent < 0 ? "E-" : "E+") + exp;
    }
    std::snprintf(buffer, sizeof buffer, "%.*f", std::max(0, precision - 1 - exponent), value);
    std::string fixed = buffer;
    if (fixed.find('.') != std::string::npos) {
        fixed.erase(fixed.find_last_not_of('0') + 1);
        if (fixed.back() == '.')
            fixed.pop_back();
    }
    return fixed;
}

void TQorGameEngine::AppIdle(bool& done)
{
    if (FatalError) {
        Close();
        return;
    }
    done = false;
    FrameTime = Platform.GetTickCount();
    if (!Platform.HasDisplay())
        return;
    // A playing demo's due lines are replayed by the rules object here.
    TickTimer(FrameTime);
    if (!SurfEngine.Find("MemorySurface"))
        return;
    DrawFrame();

    try {
        TSurface* memory = SurfEngine.Find("MemorySurface");
        PPlatformSurface primary = Platform.Primary();
        if (memory && primary) {
            if (PPlatformSurface back = Platform.BackBuffer()) {
                SurfEngine.PresentRects(*back, *memory->Surface, UpdateRects);
                primary->BltFast(0, 0, *back);
                if (!UpdateRects.empty())
                    Platform.Present({TRect{0, 0, primary->Width(), primary->Height()}});
            } else {
                SurfEngine.CheckClipper();
                SurfEngine.PresentRects(*primary, *memory->Surface, UpdateRects);
                Platform.Present(UpdateRects);
            }
        }
    } catch (const std::exception&) {
        FatalError = true;
        throw QorException(FullScreenMode == 1 ? "Exception error in QorGameEngine.AppIdle! Fullscreen mode on."
                                               : "Exception error in QorGameEngine.AppIdle! Fullscreen mode off.");
    }

    PrevMouseX = MouseX;
    PrevMouseY = MouseY;
    UpdateRects.clear();
    RedrawRects.clear();

    const uint32_t now = Platform.GetTickCount();
    if (MoreThanAfter(now, LastFPSTick, 1000)) {
        LastFPSTick = now;
        FPS = static_cast<uint8_t>(FrameCount);
        if (DebugModeOn())
            Platform.SetWindowCaption("FPS:" + FormatFloatGeneral(FPS, 3, 3) + DebugText);
        ++FPSSeconds;
        AvgFPS = (AvgFPS * (FPSSeconds - 1) + FPS) / FPSSeconds;
        FrameCount = 0;
    }
    PrevFrameTime = FrameTime;
}

void TQorGameEngine::TickTimer(uint32_t now)
{
    try {
        // The screen effects are advanced, restarted or removed by the
        // pointer effect's code first.
        TickSounds(now);
        // The save button's caption is put back by the game window's handlers.
        InterfaceEngine->UpdateTimers();
        // In play the rules object resumes a paused game clock and runs its
        // game-play tick.
    } catch (const std::exception&) {
        throw QorException("Exception error in TQorGameEngine.TickTimer!");
    }
}

void TQorGameEngine::AddCursorRect()
{
    const TRect& box = CursorEffectBox;
    const int32_t w = box.Right - box.Left;
    const int32_t h = box.Bottom - box.Top;
    TRect r{std::min(MouseX, box.Left), std::min(MouseY, box.Top), std::max(MouseX + w, box.Right),
            std::max(MouseY + h, box.Bottom)};
    // The held piece's box around both mouse positions joins with the rules
    // object.
    RedrawRects.push_back(r);
}

void TQorGameEngine::DrawFrame()
{
    const int32_t state = Game().ScreenState;
    if (state != ssTitle && state != ssBetweenLevels && state != ssFrozen && state != ssPlaying) {
        ++FrameCount;
        return;
    }
    const bool field = state == ssFrozen || state == ssPlaying;

    AddCursorRect();
    if (field) {
        SurfEngine.DrawSurface("Background", "MemoryBufer", 0, 0);
        // The game field's layers (pieces, belt, ghost pieces, open-end
        // marks, weapon icons, in play also the highlight, the wand's preview
        // and the belt-jam gauge) and the screen effects are drawn here by
        // the game field's code.
    }
    InterfaceEngine->GetChangedRects(RedrawRects);
    if (field) {
        if (Game().BoardRedrawPending) {
            RedrawRects.push_back(BoardRect);
            Game().BoardRedrawPending = false;
        }
        // A frame after an activation presents exactly the whole screen.
        if (UpdateRects.empty())
            SplitRects(UpdateRects, RedrawRects);
    } else if (!RedrawRects.empty()) {
        SplitRects(UpdateRects, RedrawRects);
    }
    InterfaceEngine->DrawInterface();

    if (state == ssBetweenLevels) {
        if (auto* hint = dynamic_cast<TQorInterfaceObject*>(InterfaceEngine->FindObject("WBetweenLevel_HSkill"));
            hint && hint->Visible)
            hint->Draw();
        // The helper's portrait area, while its skill pictures pulse.
        if (Game().HoveredSkill != -1)
            UpdateRects.push_back(TRect{200, 100, 450, 450});
    }
    if (state == ssPlaying) {
        // The held piece and the placement marks are drawn over the windows
        // by the game field's code.
        DebugText = "RedrawRectsCount: " + std::to_string(RedrawRects.size());
    }

    for (TRect& r : UpdateRects) {
        r.Left = std::max(r.Left, 0);
        r.Top = std::max(r.Top, 0);
        r.Right = std::min(r.Right, 800);
        r.Bottom = std::min(r.Bottom, 600);
        TRect source = r;
        SurfEngine.DrawSurface("MemoryBufer", "MemorySurface", r.Left, r.Top, &source);
    }
    // The pointer effect is drawn on "MemorySurface" here by its own code.
    ++FrameCount;
}

void TQorGameEngine::AppMessage(const TPlatformEvent& msg, bool& handled)
{
    handled = false;
    switch (msg.Kind) {
    case TEventKind::Deactivate:
        ApplicationActive = false;
        IdleHookInstalled = false;
        Audio.Pause();
        break;
    case TEventKind::Activate:
        ApplicationActive = true;
        Platform.PostUserMessage(WM_RESUME_LOOP);
        break;
    case TEventKind::User:
        if (msg.Message != WM_RESUME_LOOP || !ApplicationActive)
            break;
        Platform.RestoreSurfaces();
        IdleHookInstalled = true;
        RedrawRects.assign({WholeScreenRect});
        DrawFrame();
        UpdateRects.assign({WholeScreenRect});
        Audio.Start();
        handled = true;
        break;
    default:
        break;
    }
}

void TQorGameEngine::AppActivate()
{
    ApplicationActive = true;
    Platform.PostUserMessage(WM_RESUME_LOOP);
    Platform.ShowSystemCursor(false);
}

void TQorGameEngine::AppDeactivate()
{
    ApplicationActive = false;
    IdleHookInstalled = false;
    // A playing demo is stopped by the rules object. During play the game
    // menu opens as its button does; otherwise the rules' game clock pauses.
    if (Game().ScreenState == ssPlaying)
        InterfaceEngine->ShowModal("WGameMenu");
    Audio.Pause();
    Platform.ShowSystemCursor(true);
}

void TQorGameEngine::AppException(const std::exception& e)
{
    IdleHookInstalled = false;
    if (Platform.HasDisplay())
        Platform.FlipToDesktop();
    Platform.ShowErrorBox("Vellomir 2", e.what());
    IdleHookInstalled = true;
}

void TQorGameEngine::DispatchEvent(const TPlatformEvent& event)
{
    switch (event.Kind) {
    case TEventKind::Activate:
    case TEventKind::Deactivate:
        // Both the message hook and the activation hooks hear of it.
        if (HooksInstalled) {
            bool handled = false;
            AppMessage(event, handled);
            if (event.Kind == TEventKind::Activate)
                AppActivate();
            else
                AppDeactivate();
        }
        break;
    case TEventKind::User: {
        bool handled = false;
        if (HooksInstalled)
            AppMessage(event, handled);
        break;
    }
    case TEventKind::Paint:
        if (Platform.HasDisplay())
            FormPaint();
        break;
    case TEventKind::Move:
        WMMove();
        break;
    case TEventKind::Close:
        Close();
        break;
    default:
        // Mouse, wheel and key events go to the window's input handlers.
        break;
    }
}

void TQorGameEngine::Run()
{
    // The window shown by FormCreate is the active one: its activation runs
    // the second stage of start-up and starts the loop.
    try {
        FormActivate();
        if (!Closed && HooksInstalled)
            AppActivate();
    } catch (const std::exception& e) {
        AppException(e);
    }
    const std::function<void()> idle = [this] {
        bool done = false;
        AppIdle(done);
    };
    while (!Closed) {
        try {
            RunLoopPass(Platform, [this](const TPlatformEvent& event) { DispatchEvent(event); },
                        IdleHookInstalled ? idle : nullptr);
        } catch (const std::exception& e) {
            AppException(e);
        }
    }
}
