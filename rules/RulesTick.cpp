// What happens by itself, once a frame: effects advance and burning pieces
// turn to ashes, the belt moves and fills, timed states end, the board
// scrolls, bosses act, a jammed belt loses the level, weapons recharge. The
// game clock pauses; its timers are shifted by the pause when play resumes.
#include "rules/GameRules.h"
#include "rules/ScreenAreas.h"

#include "foundation/NumText.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t DropBaseLine = 488;
constexpr int32_t NormalSteckSpeed = 30;
constexpr int32_t BlinkPeriod = 100;
constexpr int32_t FadeTime = 2000;
constexpr int32_t RechargePeriod = 60000;
constexpr int32_t SweepVelocity = 2;
constexpr size_t JamPieces = 7;
constexpr int32_t OneCellPieceWidth = 40;
constexpr double LuckChance = 0.3;

// Whether the timer t has passed: now is later than it.
bool Passed(int32_t t, int32_t now)
{
    return now > t;
}

} // namespace

std::string TQorGameRules::AshesPicture(int p) const
{
    const TComplexFishkaType* type = TypeOf(p);
    return type && type->Width == 2 && type->Height == 2 ? "ashes2.png" : "ashes1.png";
}

bool TQorGameRules::TickFishkaEffects(int p, uint32_t now)
{
    if (p < 0 || p >= static_cast<int>(Fishkas.size()))
        return false;
    TFishka& piece = Fishkas[p];
    if (piece.BonusFishka && piece.BonusEffect)
        m_host.UpdatePieceEffect(*piece.BonusEffect, now);
    if (!piece.SmoulderEffect || !m_host.UpdatePieceEffect(*piece.SmoulderEffect, now))
        return false;
    piece.SmoulderEffect.reset();
    QueueEffectBox(piece);
    piece.Fired = true;
    return true;
}

void TQorGameRules::TickEffectsTimer(uint32_t now)
{
    m_host.UpdateScreenEffects(now);

    for (int32_t p : Steck) {
        if (TickFishkaEffects(p, now)) {
            int32_t w = 0, h = 0;
            m_host.GetPictureSize(AshesPicture(p), w, h);
            Fishkas[p].y = SteckBaseLine - h;
        }
    }

    const int held = FishkaUnderCursor;
    if (TickFishkaEffects(held, now)) {
        // Ashes cannot be held: they go back to the belt, or are gone when
        // the belt has no room.
        if (PutFishkaBackInSteck()) {
            int32_t w = 0, h = 0;
            m_host.GetPictureSize(AshesPicture(held), w, h);
            Fishkas[held].y = SteckBaseLine - h;
        } else {
            DeleteFishka(held);
            FishkaUnderCursor = -1;
        }
    }

    const int dropped = Level.FishkaInOtb;
    if (TickFishkaEffects(dropped, now)) {
        int32_t w = 0, h = 0;
        m_host.GetPictureSize(AshesPicture(dropped), w, h);
        Fishkas[dropped].y = DropBaseLine - h;
    }

    if (Game.ScreenState == ssTitle)
        m_host.UpdateTitleEffect(now);
}

void TQorGameRules::TickGamePlayTimer(uint32_t now)
{
    const int32_t t = static_cast<int32_t>(now);
    if (!DemoPlaying)
        MoveSteck(now);

    // The open-end lights pulse.
    const int32_t pulse = RoundToInt32(std::sin(now / 250.0) * 64 + 100);
    if (pulse != Level.LightPulse) {
        Level.LightPulse = static_cast<uint8_t>(pulse);
        int32_t w = 0, h = 0;
        if (m_host.GetPictureSize("light1.png", w, h)) {
            for (const TOpenEnd& end : Level.OpenEnds) {
                if (!end.OnFarthestRow || !Board.FragUsable(end.Frag))
                    continue;
                const TPoint a = Board.AnchorPoint(end.Frag);
                const int32_t y = std::max(0, a.Y - Level.CurrentY + BoardTop + 5);
                m_host.RedrawRects().push_back(Rect(a.X, y, a.X + w, y + h));
            }
        }
    }

    if (Level.DropLocked && Passed(Level.DropUnlockTime, t)) {
        Level.DropLocked = false;
        ShowDropLock(false);
        m_host.DeletePartEffectByName("BrokenDrop");
    } else {
        m_host.SetWidgetProperty("WGame_LDropSectionCount", "Caption",
                                 std::to_string((int64_t(Level.DropUnlockTime) - t) / 1000 + 1));
    }
    if (Level.FrozenScoreEnd > 0 && Passed(Level.FrozenScoreEnd, t)) {
        Level.FrozenScoreEnd = -1;
        m_host.DeletePartEffectByName("FrozenScore");
        m_host.SetWidgetProperty("WGame_LScoreCount", "Visible", "true");
        m_host.SetWidgetProperty("WGame_LScoreFrozen", "Visible", "false");
    }
    if (Game.FogEndTime > 0 && Passed(Game.FogEndTime, t)) {
        Game.FogEndTime = -1;
        m_host.DeletePartEffectByName("SteckFog");
    }
    if (Game.SpeedBoostEnd > 0 && Passed(Game.SpeedBoostEnd, t)) {
        Game.SpeedBoostEnd = -1;
        Level.SteckSpeed = NormalSteckSpeed;
    }
    if (Passed(SaturatingAdd(BlinkTime, BlinkPeriod), t)) {
        BlinkPhase = BlinkPhase == 1 ? -1 : BlinkPhase + 1;
        BlinkTime = SaturatingAdd(t, BlinkPeriod);
    }
    if (t >= Game.NextFishkaTime && !Level.LevComplete && !DemoPlaying) {
        NewFishkaInSteck();
        Game.NextFishkaTime = SaturatingAdd(t, Level.NewFishkaPeriod);
    }
    if (Game.BackgroundRedrawTime > 0 && Passed(Game.BackgroundRedrawTime, t)) {
        m_host.RedrawBackground();
        QueueScreen(WholeScreen);
        Game.BackgroundRedrawTime = -1;
    }

    const int64_t sinceFade = int64_t(t) - Game.BoardFadeStart;
    const uint8_t alpha = sinceFade < 0          ? 0
                          : sinceFade <= FadeTime ? static_cast<uint8_t>(Round(sinceFade * 255.0 / FadeTime))
                                                  : 255;
    // The board fading in is drawn anew each frame, also once the view stands:
    // its pieces, and the pictures of its plane in the background.
    if (alpha != Level.BoardAlpha) {
        Level.BoardAlpha = alpha;
        RedrawBoardPictures();
        m_host.RedrawRects().push_back(BoardRedrawRect);
    }

    if (t >= Game.ScrollNextTime) {
        Game.ScrollNextTime = SaturatingAdd(t, Game.ScrollStepPeriod);
        ScrollStep();
    }
    if (Game.FullRedrawTime > 0 && Passed(Game.FullRedrawTime, t)) {
        QueueScreen(WholeScreen);
        Game.FullRedrawTime = -1;
    }
    TickBosses();
    if (Game.Mode == 2)
        CheckSteckJam(t);

    if (Game.SkillLevels[skMagic] == 4 && Game.MagicCount < Game.MaxMagic && Passed(Game.MagicRechargeTime, t)) {
        ++Game.MagicCount;
        ShowMagicCount();
        Game.MagicRechargeTime = SaturatingAdd(t, RechargePeriod);
    }
    if (Game.Helper == 1 && Game.SkillLevels[skAttack] == 4 && Game.AttackCount < Game.MaxAttack &&
        Passed(Game.AttackRechargeTime, t)) {
        ++Game.AttackCount;
        ShowAttackCount();
        Game.AttackRechargeTime = SaturatingAdd(t, RechargePeriod);
    }
    if (Game.SkillLevels[skLuck] == 4 && Passed(Game.LuckPerkTime, t)) {
        if (m_host.RandomReal() < LuckChance)
            GiveAllBonuses();
        Game.LuckPerkTime = SaturatingAdd(t, RechargePeriod);
    }
}

void TQorGameRules::ScrollStep()
{
    int32_t& y = Level.CurrentY;
    if (Level.LevComplete) {
        // The completed level sweeps up and down between its ends.
        if (y - BoardTop <= Level.ScrollMinY && ScrollVelocity <= 0)
            ScrollVelocity = SweepVelocity;
        if (y + BoardViewHeight >= Level.ScrollMaxY && ScrollVelocity >= 0)
            ScrollVelocity = -SweepVelocity;
        y += ScrollVelocity;
        // Added to what the frame queued already: the frame that completes
        // the level has queued the whole screen (the belt is emptied).
        m_host.RedrawRects().push_back(BoardRedrawRect);
        RedrawBoardPictures();
        return;
    }
    if (ScrollTarget == y) {
        LookingAhead = false;
        return;
    }
    if (ScrollHeld())
        return;
    if (ScrollRestart) {
        ScrollRestart = false;
        LookingAhead = false;
        ScrollVelocity = 0;
        ScrollMid = static_cast<int32_t>((int64_t(ScrollTarget) + y) / 2);
    }
    bool arrived;
    const bool up = ScrollTarget < y;
    if (up) {
        if (ScrollMid <= y)
            --ScrollVelocity;
        else if (ScrollVelocity < 0)
            ++ScrollVelocity;
        y += ScrollVelocity < ScrollMinStep ? ScrollMinStep : ScrollVelocity == 0 ? -1 : ScrollVelocity;
        arrived = y <= ScrollTarget;
    } else {
        if (ScrollMid >= y)
            ++ScrollVelocity;
        else if (ScrollVelocity >= 1)
            --ScrollVelocity;
        y += ScrollVelocity > ScrollMaxStep ? ScrollMaxStep : ScrollVelocity == 0 ? 1 : ScrollVelocity;
        arrived = y >= ScrollTarget;
    }
    if (arrived) {
        y = ScrollTarget;
        ScrollMid = y;
        ScrollVelocity = 0;
        Level.BoardAlpha = 255;
        if (up && Game.CurLevel == 0 && Game.TutorialStep == 5 && y < 9300) {
            ++Game.TutorialStep;
            DoNexttutorialStep();
        }
    }
    ViewMoved();
}

bool TQorGameRules::ScrollHeld() const
{
    return static_cast<int32_t>(static_cast<uint32_t>(m_host.FrameTime()) - static_cast<uint32_t>(ScrollHoldUntil)) < 0;
}

void TQorGameRules::HoldScroll(int32_t ms)
{
    const int32_t until = static_cast<int32_t>(static_cast<uint32_t>(m_host.FrameTime()) + static_cast<uint32_t>(ms));
    if (!ScrollHeld() || static_cast<int32_t>(static_cast<uint32_t>(until) - static_cast<uint32_t>(ScrollHoldUntil)) > 0)
        ScrollHoldUntil = until;
    if (Level.CurrentY != ScrollTarget)
        ScrollRestart = true;
}

void TQorGameRules::ReleaseScrollHold()
{
    ScrollHoldUntil = static_cast<int32_t>(m_host.FrameTime());
    ScrollRestart = false;
    LookingAhead = false;
    ScrollVelocity = 0;
}

void TQorGameRules::LookAhead(int32_t wheelDelta)
{
    if (Level.LevComplete || wheelDelta == 0)
        return;
    const int64_t notches = wheelDelta / WheelNotch != 0 ? wheelDelta / WheelNotch : wheelDelta > 0 ? 1 : -1;
    const int64_t top = int64_t(Level.ScrollMinY) + BoardTop;
    const int64_t bottom = int64_t(Level.ScrollMaxY) - BoardViewHeight;
    // The same bounds as the scroll's own target, the lower one winning.
    const int64_t y = std::min(std::max(int64_t(Level.CurrentY) - notches * LookAheadStep, top), bottom);
    if (y == Level.CurrentY)
        return;
    Level.CurrentY = static_cast<int32_t>(y);
    LookingAhead = true;
    ScrollRestart = true;
    ScrollHoldUntil = static_cast<int32_t>(static_cast<uint32_t>(m_host.FrameTime()) + LookAheadHoldMs);
    ViewMoved();
}

void TQorGameRules::EndLookAhead()
{
    if (!LookingAhead)
        return;
    LookingAhead = false;
    ScrollHoldUntil = static_cast<int32_t>(m_host.FrameTime());
}

void TQorGameRules::ViewMoved()
{
    m_host.RedrawRects().push_back(BoardRedrawRect);
    RedrawBoardPictures();
    UpdateBossVisibility();
    // The board moved under a held piece that stays with the mouse: its marks
    // show where a click would put it now.
    if (FishkaUnderCursor >= 0 && FishkaUnderCursor < static_cast<int>(Fishkas.size()) &&
        Fishkas[FishkaUnderCursor].FishState == fsHeld && UpdateHeldFit())
        Game.BoardRedrawPending = true;
    // The wand's preview shows what it would make on the cell now under it.
    if (FishkaUnderCursor < 0 && Game.CursorTool == ctMagicWand) {
        Game.MagicPromptFrag = -2;
        UpdateMagicPrompt();
    }
}

void TQorGameRules::WarnOfFullBelt(int32_t now)
{
    // The belt's length taken by its pieces and their gaps, against the room
    // of two more one-cell pieces: the jam is then two or three new pieces
    // and the grace time away, and the player is told while he can still put
    // or drop pieces. The warning comes again while the belt stays that full.
    int64_t taken = 0;
    for (const int32_t p : Steck)
        taken += int64_t(SteckPictureSize(p).X) + Game.BeltGap;
    const int64_t room = int64_t(SteckEntryX - SteckLeft) - taken;
    if (room >= 2 * (int64_t(OneCellPieceWidth) + Game.BeltGap) || Level.LevComplete) {
        BeltWarningTime = -1;
        return;
    }
    if (BeltWarningTime >= 0 && !Passed(BeltWarningTime, now))
        return;
    BeltWarningTime = SaturatingAdd(now, BeltWarningPeriod);
    ShowHintAt(BeltWarningHint, BeltWarningPoint.X, BeltWarningPoint.Y, 3);
}

void TQorGameRules::CheckSteckJam(int32_t now)
{
    WarnOfFullBelt(now);
    auto x = [this](int32_t p) { return p >= 0 && p < static_cast<int>(Fishkas.size()) ? Fishkas[p].x : 0; };
    const size_t n = Steck.size();
    bool jammed = false;
    if (n >= JamPieces && x(Steck[0]) <= SteckLeft)
        jammed = x(Steck[n - 1]) == x(Steck[n - 2]) && !Level.SteckCompacting;
    if (jammed && !Game.SteckJammed)
        Game.JamStart = now;
    Game.SteckJammed = jammed;
    if (!jammed || int64_t(now) - Game.JamStart <= Game.JamGrace || Level.LevComplete)
        return;
    // The belt is full: the level is lost, which its window says; the
    // warning gives way.
    if (m_host.WidgetExists(BeltWarningHint))
        m_host.SetWidgetProperty(BeltWarningHint, "Visible", "false");
    Game.ScreenState = ssFrozen;
    SetCursorTool(ctNormal);
    m_host.ShowWindowUnasked("WGameOver");
    m_host.PlaySound("LevelFailed.ogg");
    m_host.ChangeMusic("sorvane.mo3", 0, 1000, 0, 5000);
    QueueScreen(WholeScreen);
}

void TQorGameRules::PauseGameTime()
{
    if (GamePaused)
        return;
    Game.PauseStart = static_cast<int32_t>(m_host.TickCount());
    GamePaused = true;
}

void TQorGameRules::ResumeGameTime()
{
    if (!GamePaused)
        return;
    const int64_t d = int64_t(static_cast<int32_t>(m_host.TickCount())) - Game.PauseStart;
    auto shift = [d](int32_t& timer) { timer = SaturatingAdd(timer, d); };
    if (Game.SkillLevels[skMagic] == 4 && Game.MagicCount < Game.MaxMagic)
        shift(Game.MagicRechargeTime);
    if (Game.Helper == 1 && Game.SkillLevels[skAttack] == 4 && Game.AttackCount < Game.MaxAttack)
        shift(Game.AttackRechargeTime);
    shift(Game.LuckPerkTime);
    for (TLevelBoss& boss : Level.LevelBosses) {
        shift(boss.NextAction);
        shift(boss.NextSparkle);
    }
    if (Level.DropLocked)
        shift(Level.DropUnlockTime);
    if (Level.FrozenScoreEnd > 0)
        shift(Level.FrozenScoreEnd);
    if (Game.FogEndTime > 0)
        shift(Game.FogEndTime);
    if (Game.SteckJammed)
        shift(Game.JamStart);
    shift(Game.NextFishkaTime);
    GamePaused = false;
}
