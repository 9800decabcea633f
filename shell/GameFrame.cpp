// The frame loop: one frame per idle pass (tick, compose, present), the
// application's activation, deactivation, message and exception hooks that
// start and stop it, and the frame-rate measurement.
//
// The loop runs only while the application is active: an activation posts
// WM_RESUME_LOOP, whose arrival redraws and presents the whole screen and
// installs the idle hook; a deactivation removes it.
#include "shell/GameEngine.h"
#include "shell/GameRulesHost.h"

#include "rules/GameRules.h"
#include "rules/ScreenAreas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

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
    if (Rules->DemoPlaying)
        Rules->PlayGameDemo(true);
    TickTimer(FrameTime);
    if (Rules->DemoPlaying)
        Rules->PlayGameDemo();
    RefreshHoverAfterWindowChange();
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
                // Also an unchanged frame goes to Present: its wait for the
                // display's refresh keeps the loop in step.
                Platform.Present(UpdateRects.empty() ? TRects{}
                                                     : TRects{TRect{0, 0, primary->Width(), primary->Height()}});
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

    if (!PressHoldWindow.empty() && !PressHoldShown) {
        PressHoldShown = true;
        PressHoldShownAt = Platform.GetTickCount();
    }
    MouseX = Rules->MouseX;
    MouseY = Rules->MouseY;
    PrevMouseX = Rules->PrevMouseX = MouseX;
    PrevMouseY = Rules->PrevMouseY = MouseY;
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

void TQorGameEngine::RefreshHoverAfterWindowChange()
{
    // A window opened or closed under a pointer that did not move: the
    // controls under the pointer show their hover as if it had moved there.
    const TQorForm* top = InterfaceEngine->GetTopForm();
    if (top == HoverTopForm)
        return;
    HoverTopForm = top;
    if (top && !Rules->DemoPlaying)
        InterfaceEngine->MouseMove(0, Rules->MouseX, Rules->MouseY);
}

void TQorGameEngine::TickTimer(uint32_t now)
{
    try {
        Rules->TickEffectsTimer(now);
        TickSounds(now);
        RetryKeptHighScores(now);
        if (SaveCaptionEnd > 0 && static_cast<int32_t>(now - static_cast<uint32_t>(SaveCaptionEnd)) > 0) {
            SaveCaptionEnd = -1;
            SetWidgetProperty("WGame_BSave", "Caption", SavedCaption);
        }
        InterfaceEngine->UpdateTimers();
        if (Game().ScreenState == ssPlaying) {
            Rules->ResumeGameTime();
            Rules->TickGamePlayTimer(now);
        }
    } catch (const std::exception&) {
        throw QorException("Exception error in TQorGameEngine.TickTimer!");
    }
}

void TQorGameEngine::AddCursorRect()
{
    const int32_t mx = Rules->MouseX;
    const int32_t my = Rules->MouseY;
    // A pointer not drawn yet has an empty box at the mouse.
    const TRect box = PointerBox.Left == NeverDrawnBox.Left ? TRect{mx, my, mx, my} : PointerBox;
    const int32_t w = box.Right - box.Left;
    const int32_t h = box.Bottom - box.Top;
    // The box holds its last column and row; the changed list takes them outside.
    TRect r{std::min(mx, box.Left), std::min(my, box.Top), std::max(mx + w, box.Right) + 1,
            std::max(my + h, box.Bottom) + 1};
    if (const std::string* picture = HeldPicture(); picture && SurfEngine.IndexOf(*picture) >= 0) {
        int32_t pw = 0, ph = 0;
        GetPictureSize(pw, ph, *picture);
        const int32_t hw = pw / 2 + 1;
        const int32_t hh = ph / 2 + 1;
        for (const TPoint at : {TPoint{mx, my}, TPoint{Rules->PrevMouseX, Rules->PrevMouseY}}) {
            r.Left = std::min(r.Left, at.X - hw);
            r.Top = std::min(r.Top, at.Y - hh);
            r.Right = std::max(r.Right, at.X + hw);
            r.Bottom = std::max(r.Bottom, at.Y + hh);
        }
    }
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

    // The frame is drawn over the kept "Background" (or black), but only
    // the areas that reach the screen are composed, once they are known:
    // until then the drawing into "MemoryBufer" and its scratch is kept.
    struct TDeferral {
        TSurfEngine& Engine;
        ~TDeferral()
        {
            if (Engine.Deferring())
                Engine.CancelDeferred();
        }
    } deferral{SurfEngine};
    SurfEngine.BeginDeferred("MemoryBufer", "MemoryBuferAdd");

    AddCursorRect();
    if (field)
        DrawFieldLayers(state == ssPlaying);
    InterfaceEngine->GetChangedRects(RedrawRects);
    if (field) {
        if (Game().BoardRedrawPending) {
            RedrawRects.push_back(BoardRedrawRect);
            Game().BoardRedrawPending = false;
        }
        // A frame after an activation presents exactly the whole screen.
        if (UpdateRects.empty())
            SplitRects(UpdateRects, RedrawRects);
    } else if (!RedrawRects.empty()) {
        SplitRects(UpdateRects, RedrawRects);
    }
    // Outside the game field the windows are the whole picture: they are
    // drawn on black each frame, so that translucent edges do not build up
    // over the frames before.
    if (!field)
        SurfEngine.FillSurface("MemoryBufer", 0);
    InterfaceEngine->DrawInterface();

    if (state == ssBetweenLevels) {
        if (auto* hint = dynamic_cast<TQorInterfaceObject*>(InterfaceEngine->FindObject("WBetweenLevel_HSkill"));
            hint && hint->Visible)
            hint->Draw();
        // The helper's portrait and skill pictures, while they pulse: a
        // skill under the mouse, or the offered skill's flash. The helper's
        // file places the skill pictures around the portrait as it likes, so
        // the screen goes whole.
        // (also the frame after the flash, which shows the picture at rest)
        const bool flashing = Rules->OfferedSkillFlashEnd > static_cast<int32_t>(PrevFrameTime);
        if (Game().HoveredSkill != -1 || flashing)
            UpdateRects.push_back(TRect{0, 0, 800, 600});
    }
    if (state == ssPlaying) {
        DrawHeldFishka();
        // The marks are drawn after the frame's areas were gathered: theirs
        // join them, or a mark reaching past the held piece stays unseen.
        const size_t gathered = RedrawRects.size();
        Rules->DrawPlacementMarks("MemoryBufer");
        if (RedrawRects.size() > gathered)
            SplitRects(UpdateRects, TRects(RedrawRects.begin() + static_cast<std::ptrdiff_t>(gathered), RedrawRects.end()));
        DebugText = "RedrawRectsCount: " + std::to_string(RedrawRects.size());
    }

    for (TRect& r : UpdateRects) {
        r.Left = std::max(r.Left, 0);
        r.Top = std::max(r.Top, 0);
        r.Right = std::min(r.Right, 800);
        r.Bottom = std::min(r.Bottom, 600);
    }
    SurfEngine.ComposeDeferred(UpdateRects, field ? "Background" : "");
    for (TRect& r : UpdateRects) {
        TRect source = r;
        SurfEngine.DrawSurface("MemoryBufer", "MemorySurface", r.Left, r.Top, &source);
    }
    DrawCursorEffect("MemorySurface");
    ++FrameCount;
}

const std::string* TQorGameEngine::HeldPicture() const
{
    const int held = Rules->FishkaUnderCursor;
    if (held < 0 || held >= static_cast<int>(Rules->Fishkas.size()))
        return nullptr;
    const TComplexFishkaType* type = Rules->Board.FishkaType(Rules->Fishkas[static_cast<size_t>(held)].FishType);
    return type ? &type->Image : nullptr;
}

void TQorGameEngine::DrawFieldLayers(bool playing)
{
    const std::string dest = "MemoryBufer";
    TQorGameRules& rules = *Rules;
    TGame& game = rules.Game;
    if (playing && (rules.HighlightPicture != -1 || rules.BlockedFrag != -1)) {
        if (static_cast<int32_t>(FrameTime) < rules.HighlightEndTime) {
            rules.DrawPictureFrags(dest);
        } else if (rules.HighlightEndTime > 0) {
            // The blocked frags' picture reaches from the screen's top row.
            RedrawRects.push_back({BoardRedrawRect.Left, 0, BoardRedrawRect.Right, BoardRedrawRect.Bottom});
            rules.HighlightEndTime = -1;
        }
    }
    rules.DrawFishkas(dest);
    // Under a window (the lost level's among them) the belt and the drop section
    // keep the pieces they hold, standing still.
    rules.DrawSteck(dest);
    rules.DrawFishkaInOtboynic(dest);
    rules.DrawGhostFishkas(dest);
    rules.DrawOpenEnds(dest);
    rules.DrawWeaponIcons(dest);

    if (playing && game.MagicPromptType != -1 && game.MagicPromptFrag != -1) {
        // The wand's preview: the one-cell piece it would make, in white.
        const TComplexFishkaType* type = rules.Board.FishkaType(game.MagicPromptType);
        int32_t w = 0, h = 0;
        if (type && SurfEngine.IndexOf(type->Image) >= 0) {
            GetPictureSize(w, h, type->Image);
            const TPoint vertex = rules.Board.FirstVertex(game.MagicPromptFrag);
            int32_t y = vertex.Y - rules.Level.CurrentY + rules.BoardTop;
            TRect source{0, 0, w - 1, h - 1};
            if (y < 0) {
                source.Top = -y;
                y = 0;
            }
            if (h + y - 1 > 485)
                y = 486 - h;
            RulesHost->DrawPictureAlpha(dest, type->Image, vertex.X, y + 5, 100, source, 0xFFFFFF, 1);
        }
    }

    DrawQorScreenEffects(dest);

    const bool jamGauge = playing && game.SteckJammed && !rules.Level.LevComplete && game.JamGrace > 0;
    if (jamGauge) {
        const int64_t elapsed = static_cast<int64_t>(static_cast<int32_t>(FrameTime)) - game.JamStart;
        const int64_t pips = std::llround(static_cast<double>(elapsed) * 11 / game.JamGrace);
        for (int64_t i = 0; i < pips; ++i)
            RulesHost->DrawPictureAlpha(dest, "ProgressOTT.png", 784, static_cast<int32_t>(578 - 8 * i), 255,
                                        std::nullopt, 0, 0);
    }
    if (jamGauge || JamGaugeShown)
        RedrawRects.push_back(TRect{784, 500, 795, 595});
    JamGaugeShown = jamGauge;
}

void TQorGameEngine::DrawHeldFishka()
{
    const int held = Rules->FishkaUnderCursor;
    const std::string* picture = HeldPicture();
    if (!picture)
        return;
    TFishka& piece = Rules->Fishkas[static_cast<size_t>(held)];
    TQorParticleEffect* effect = piece.BonusFishka && piece.BonusEffect ? piece.BonusEffect.get()
                                 : piece.SmoulderEffect                 ? piece.SmoulderEffect.get()
                                                                        : nullptr;
    if (effect) {
        int32_t w = 0, h = 0;
        GetPictureSize(w, h, *picture);
        DrawPresentedEffect(*effect, piece.x + w / 2, piece.y + h / 2, piece.EffectBox);
        return;
    }
    RulesHost->DrawPictureAlpha("MemoryBufer", *picture, piece.x, piece.y, 255, std::nullopt, 0, 0);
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
        RedrawRects.assign({WholeScreen});
        DrawFrame();
        UpdateRects.assign({WholeScreen});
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
    if (Rules->DemoPlaying)
        Rules->StopGameDemo();
    if (Game().ScreenState == ssPlaying) {
        WGame_BMenu_MouseUp();
        InterfaceEngine->ShowModal("WGameMenu");
    } else {
        Rules->PauseGameTime();
    }
    Audio.Pause();
    Platform.ShowSystemCursor(true);
}

void TQorGameEngine::AppException(const std::exception& e)
{
    IdleHookInstalled = false;
    ShowErrorMessage(e.what());
    IdleHookInstalled = true;
}

void TQorGameEngine::ShowErrorMessage(const std::string& text)
{
    if (Platform.HasDisplay())
        Platform.FlipToDesktop();
    Platform.ShowErrorBox("Vellomir 2", text);
}

void TQorGameEngine::HoldPressesFor(const std::string& window)
{
    PressHoldWindow = window;
    PressHoldShown = false;
}

bool TQorGameEngine::HoldsPresses() const
{
    const TQorForm* top = InterfaceEngine ? InterfaceEngine->GetTopForm() : nullptr;
    return !PressHoldWindow.empty() && top && top->GetName() == PressHoldWindow &&
           (!PressHoldShown || Platform.GetTickCount() - PressHoldShownAt < PressHoldMs);
}

bool TQorGameEngine::PressHeldBack(const TPlatformEvent& event)
{
    if (PressHoldWindow.empty())
        return false;
    const TQorForm* top = InterfaceEngine->GetTopForm();
    if (!top || top->GetName() != PressHoldWindow) {
        PressHoldWindow.clear();
        return false;
    }
    const bool press = event.Kind == TEventKind::MouseDown ||
                       (event.Kind == TEventKind::KeyDown && !(event.Shift & (ssAlt | ssCtrl)) &&
                        (event.Key == VK_RETURN || event.Key == VK_SPACE || event.Key == VK_ESCAPE));
    if (!press)
        return false;
    if (!PressHoldShown || Platform.GetTickCount() - PressHoldShownAt < PressHoldMs)
        return true;
    PressHoldWindow.clear();
    return false;
}

TPoint TQorGameEngine::PointerInWindow() const
{
    const TPoint screen = Platform.GetCursorPos();
    const TRect client = Platform.ClientScreenRect();
    return TPoint{screen.X - client.Left, screen.Y - client.Top};
}

void TQorGameEngine::DispatchEvent(const TPlatformEvent& event)
{
    if (PressHeldBack(event))
        return;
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
    case TEventKind::MouseDown:
        Rules->FormMouseDown(true, event.Button, event.Shift, event.X, event.Y);
        break;
    case TEventKind::MouseMove:
        Rules->FormMouseMove(event.Shift, event.X, event.Y);
        break;
    case TEventKind::KeyDown: {
        uint16_t key = event.Key;
        Rules->FormKeyDown(key, event.Shift);
        break;
    }
    case TEventKind::MouseUp:
        FormMouseUp(event.Button, event.Shift, event.X, event.Y);
        break;
    case TEventKind::KeyPress: {
        char16_t key = event.Char;
        FormKeyPress(key);
        break;
    }
    case TEventKind::KeyUp: {
        uint16_t key = event.Key;
        FormKeyUp(key, event.Shift);
        break;
    }
    case TEventKind::MouseWheel: {
        bool handled = false;
        FormMouseWheel(event.Shift, event.WheelDelta, TPoint{event.X, event.Y}, handled);
        break;
    }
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
