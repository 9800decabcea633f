/*
 * Finds input that the game refuses and checks that the screen tells the player so. BeforeInput
 * decides whether the coming input asks for something and, if so, keeps a text of the game state,
 * the effects listed and a copy of the screen. AfterInput, called once the input is dispatched,
 * records a refusal when that text is unchanged. AfterFrame then looks on later frames for a hint
 * or a nearby flash that altered the kept picture, and returns a failure text, or an empty string
 * while it is undecided or satisfied. One refusal is followed at a time, the newest.
 */
#include "RefusalCues.h"

#include "PlayHarness.h"

#include "interface/QorForm.h"
#include "interface/QorHint.h"
#include "interface/QorInterfaceEngine.h"
#include "rules/GameRules.h"
#include "rules/ScreenAreas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Game time within which a refusal must be told.
constexpr uint32_t CueWithinMs = 500;
// How long a hint must be meant to stay, and a flash seen to run.
constexpr int32_t HintAtLeastMs = 1000;
constexpr uint32_t FlashAtLeastMs = 400;
// A flash counts when it starts this near the place clicked.
constexpr int32_t FlashNear = 120;
// Pixels that must look different for a cue to count as seen.
constexpr int64_t SeenPixels = 100;

// Right and Bottom lie outside, so a rectangle from 0 to 30 holds 29 but not 30. The area tests in
// AsksForSomething include both edges instead.
bool Inside(const TRect& r, TPoint p) { return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom; }

// Null when there is no such window or it is not a TQorForm; callers test the result before using
// its children.
const TQorForm* GameWindow(TPlayHarness& h)
{
    return dynamic_cast<const TQorForm*>(h.E().InterfaceEngine->FindObject("WGame"));
}

// The screen point of a screen effect's origin.
TPoint EffectPoint(TPlayHarness& h, const TPartEffect& e)
{
    if (!e.Scrollable)
        return {e.X, e.Y};
    // A scrolling effect keeps its row in board coordinates: with Y 900, CurrentY 600 and BoardTop
    // 20 it stands at screen row 320. AsksForSomething converts the other way for the mouse.
    return {e.X, e.Y - h.R().Level.CurrentY + h.R().BoardTop};
}

} // namespace

// Writes the state an accepted input would alter as one text, so that equal texts before and after
// mean a refusal. A new kind of action must change something listed here, or it will be counted as
// refused.
std::string TRefusalCues::Token(TPlayHarness& h) const
{
    TQorGameRules& r = h.R();
    std::ostringstream t;
    t << r.Game.ScreenState << ' ' << h.TopWindow() << ' ' << r.Level.LevComplete << ' ' << r.Game.CursorTool << ' '
      << r.FishkaUnderCursor << ' ' << r.Fishkas.size() << ' ' << r.Level.FishkaInOtb << ' ' << r.Game.AttackCount
      << ' ' << r.Game.MagicCount << ' ' << r.Game.TotalScore << ' ' << r.Game.TutorialStep << ' '
      << r.Level.SteckSpeed << " |";
    // The index may be -1 for an empty hand. The type is added because the held piece can change
    // while its index stays the same.
    if (r.FishkaUnderCursor >= 0 && r.FishkaUnderCursor < static_cast<int>(r.Fishkas.size()))
        t << ' ' << int(r.Fishkas[static_cast<size_t>(r.FishkaUnderCursor)].FishType);
    t << " |";
    for (int32_t p : r.Steck)
        t << ' ' << p;
    t << " |";
    // FishNum and Links are read with the indices of FragsBusy, so both must be at least as long.
    for (size_t i = 0; i < r.Level.FragsBusy.size(); ++i)
        t << ' ' << r.Level.FragsBusy[i] << ':' << r.Level.FishNum[i] << ':' << r.Level.Links[i];
    return t.str();
}

// The skill badge around the portrait under the point (not the tool icons),
// -1 none.
int TRefusalCues::BadgeAt(TPlayHarness& h, TPoint at) const
{
    TQorGameRules& r = h.R();
    // Relies on the skill values being consecutive. A badge whose rectangle has no width is passed
    // over, and the first match wins.
    for (int id = skLuck; id <= skDefence; ++id)
        if (id != skMagic && id != skAttack && r.SkillRects[id].Right > r.SkillRects[id].Left &&
            Inside(r.SkillRects[id], at))
            return id;
    return -1;
}

// Tells whether the input is a request that must either take effect or be visibly refused. The
// order of the tests matters: window controls, tool icons and badges are settled before the piece
// in the hand, and that before the tool on the cursor.
bool TRefusalCues::AsksForSomething(TPlayHarness& h, bool key) const
{
    TQorGameRules& r = h.R();
    if (r.Game.ScreenState != ssPlaying || h.TopWindow() != "WGame" || r.DemoPlaying || r.Level.LevComplete)
        return false;
    // The tutorial's steps point at what to click themselves.
    if (r.Game.CurLevel == 0 && r.Game.TutorialStep < 7)
        return false;
    // Taking by key needs an empty hand; where the mouse stands plays no part.
    if (key)
        return r.FishkaUnderCursor < 0;
    // This is the position the rules hold now, so a mouse move must have been dispatched before
    // the press is examined.
    const TPoint mouse{r.MouseX, r.MouseY};
    // The controls of the game window act for themselves.
    if (const TQorForm* form = GameWindow(h))
        for (const TQorInterfaceObject* w : form->Children)
            if (w->Visible && (!w->OnMouseDown.empty() || !w->OnMouseUp.empty()) && w->PointInside(mouse.X, mouse.Y))
                return false;
    const bool onTool = Inside(r.Game.AttackIconRect, mouse) || Inside(r.Game.MagicIconRect, mouse);
    // A tool's icon gives the tool or takes it back (it shows its charges);
    // with a piece in the hand it cannot, and says so.
    if (onTool)
        return r.FishkaUnderCursor >= 0;
    // A skill badge shows what its skill does.
    if (BadgeAt(h, mouse) >= 0 && (r.FishkaUnderCursor >= 0 || r.Game.CursorTool == ctNormal))
        return true;
    const bool onBoard = mouse.X >= BoardMouseArea.Left && mouse.X <= BoardMouseArea.Right &&
                         mouse.Y >= BoardMouseArea.Top && mouse.Y <= BoardMouseArea.Bottom;
    const bool belt = mouse.X >= BeltClickArea.Left && mouse.X <= BeltClickArea.Right &&
                      mouse.Y >= BeltClickArea.Top && mouse.Y <= BeltClickArea.Bottom;
    if (r.FishkaUnderCursor >= 0) {
        const bool drop = mouse.X >= DropSectionArea.Left && mouse.X <= DropSectionArea.Right &&
                          mouse.Y >= DropSectionArea.Top && mouse.Y <= DropSectionArea.Bottom;
        // Beside the board a click with a piece in the hand only resumes the game clock.
        return drop || belt || (mouse.X <= 600 && mouse.Y <= 500);
    }
    if (r.Game.CursorTool == ctMagicWand)
        return onBoard;
    // The hammer strikes what lies under it on the board or the belt, be it
    // a piece, an empty place or a wall.
    if (r.Game.CursorTool == ctHammer && (onBoard || belt))
        return true;
    // Pieces on the board are looked up by their scrolled row, those off it by the plain screen
    // position.
    const int32_t boardY = mouse.Y + r.Level.CurrentY - r.BoardTop;
    const int piece = onBoard ? r.UnderMouseFishNum(mouse.X + 5, boardY - 5, TQorGameRules::pkOnBoard)
                              : r.UnderMouseFishNum(mouse.X, mouse.Y, TQorGameRules::pkOffBoard);
    if (piece >= 0)
        return true;
    // A click on the belt asks for a piece, between its pieces too.
    return r.Game.CursorTool == ctNormal && belt;
}

void TRefusalCues::BeforeInput(TPlayHarness& h, bool key)
{
    // Disarmed first, so that an input that asks for nothing leaves AfterInput without work.
    m_armed = false;
    if (!h.E().Rules || !AsksForSomething(h, key))
        return;
    TQorGameRules& r = h.R();
    m_armed = true;
    m_key = key;
    m_token = Token(h);
    m_place = {r.MouseX, r.MouseY};
    const bool onTool = Inside(r.Game.AttackIconRect, m_place) || Inside(r.Game.MagicIconRect, m_place);
    // The first matching case names the request. With a piece in the hand, away from badges and
    // tool icons, (650, 520) is a "return" because the row is tested before the column, (650, 300)
    // a "drop" and (300, 300) a "put".
    m_what = key                                  ? "take by key"
             : BadgeAt(h, m_place) >= 0           ? "badge"
             : r.FishkaUnderCursor >= 0 && onTool ? "tool"
             : r.FishkaUnderCursor >= 0           ? (m_place.Y > 500 ? "return" : m_place.X > 600 ? "drop" : "put")
             : r.Game.CursorTool == ctMagicWand   ? "wand"
             : r.Game.CursorTool == ctHammer      ? "hammer"
                                                  : "take";
    // Effects are told apart by name and origin; FindCue builds the same text, so the two formats
    // must stay alike.
    m_effectNamesBefore.clear();
    for (const TPartEffect& e : h.E().PartEffects)
        m_effectNamesBefore.push_back(e.Name + "@" + std::to_string(e.X) + "," + std::to_string(e.Y));
    PPlatformSurface screen = h.Platform().Screen();
    // Without a surface the copy stays empty, ChangedPixels then gives 0 and no cue can count as
    // seen.
    m_screen.clear();
    if (screen) {
        m_pitch = screen->Pitch();
        m_screen.assign(screen->Bits(), screen->Bits() + static_cast<size_t>(screen->Pitch()) * screen->Height());
    }
}

void TRefusalCues::AfterInput(TPlayHarness& h)
{
    if (!m_armed)
        return;
    m_armed = false;
    if (Token(h) != m_token)
        return;
    // The cue is left empty here; AfterFrame fills it in through the last entry.
    Refusals.push_back({h.Now(), m_place, m_what, ""});
    m_time = h.Now();
    m_waiting = true;
    // An empty flash name puts AfterFrame back to searching for a cue.
    m_flash.clear();
}

// Counts the pixels of the area that differ from the copy made before the input; 0 when there is
// nothing to compare or the pitch has changed.
int64_t TRefusalCues::ChangedPixels(TPlayHarness& h, const TRect& area) const
{
    PPlatformSurface screen = h.Platform().Screen();
    if (!screen || m_screen.empty() || screen->Pitch() != m_pitch)
        return 0;
    // Clipping keeps the reads within both buffers: columns -10 to 50 become 0 to 50, and an area
    // wholly off the screen leaves the loops empty.
    const TRect r{std::max(area.Left, 0), std::max(area.Top, 0), std::min(area.Right, screen->Width()),
                  std::min(area.Bottom, screen->Height())};
    int64_t n = 0;
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x) {
            // Four bytes to a pixel, of which the first three are compared. With a pitch of 3200,
            // pixel (10, 2) starts at byte 6440.
            const size_t at = static_cast<size_t>(y) * m_pitch + static_cast<size_t>(x) * 4;
            n += std::memcmp(screen->Bits() + at, m_screen.data() + at, 3) != 0;
        }
    return n;
}

// Returns the name of the hint or effect that tells the refusal, empty when none does. Hints are
// searched first, so a hint wins over a flash seen in the same frame.
std::string TRefusalCues::FindCue(TPlayHarness& h)
{
    // A hint of the game window shown since the press, meant to stay a while.
    if (const TQorForm* form = GameWindow(h))
        for (const TQorInterfaceObject* w : form->Children) {
            const auto* hint = dynamic_cast<const TQorHint*>(w);
            // The signed difference survives the wrap of the tick counter: shown at 5 after a
            // press at 4294967290 gives 11, not a time before the press. A hint shown in the very
            // tick of the press counts.
            if (!hint || !hint->Visible || int32_t(hint->ShowTick - m_time) < 0 || hint->ShowTime < HintAtLeastMs)
                continue;
            if (ChangedPixels(h, hint->HintRect()) >= SeenPixels)
                return hint->GetName();
        }
    // A flash started since the press near the place.
    for (const TPartEffect& e : h.E().PartEffects) {
        const std::string id = e.Name + "@" + std::to_string(e.X) + "," + std::to_string(e.Y);
        if (!e.Started || std::find(m_effectNamesBefore.begin(), m_effectNamesBefore.end(), id) != m_effectNamesBefore.end())
            continue;
        const TPoint at = EffectPoint(h, e);
        if (std::abs(at.X - m_place.X) > FlashNear || std::abs(at.Y - m_place.Y) > FlashNear)
            continue;
        // At least 100 of the 3600 pixels around the origin must have changed, so an effect that
        // is listed but not visible is no cue.
        if (ChangedPixels(h, {at.X - 30, at.Y - 30, at.X + 30, at.Y + 30}) >= SeenPixels)
            return e.Name;
    }
    return "";
}

// A picture may reach beyond the hint's own place: AbsLeft 100, PictureLeft -10 and PictureWidth
// 80 cover columns 90 to 170.
TRect TRefusalCues::HintDrawnRect(const TQorHint& hint)
{
    if (hint.Picture.empty())
        return hint.HintRect();
    const int32_t left = hint.AbsLeft + hint.PictureLeft, top = hint.AbsTop + hint.PictureTop;
    return {left, top, left + hint.PictureWidth, top + hint.PictureHeight};
}

// Returns the end of the sentence that AfterFrame reports, or an empty string when the bubble is
// well placed or the name is no hint.
std::string TRefusalCues::BubbleMisplaced(TPlayHarness& h, const std::string& name) const
{
    const auto* hint = dynamic_cast<const TQorHint*>(h.E().InterfaceEngine->FindObject(name));
    if (!hint)
        return "";
    const TRect drawn = HintDrawnRect(*hint);
    auto text = [](const TRect& r) {
        return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " + std::to_string(r.Right) + ", " +
               std::to_string(r.Bottom) + ")";
    };
    if (drawn.Left < WholeScreen.Left || drawn.Top < WholeScreen.Top || drawn.Right > WholeScreen.Right ||
        drawn.Bottom > WholeScreen.Bottom)
        return "whose bubble " + text(drawn) + " leaves the screen";
    TQorGameRules& r = h.R();
    if (r.FishkaUnderCursor < 0 || r.FishkaUnderCursor >= static_cast<int>(r.Fishkas.size()))
        return "";
    const TComplexFishkaType* type = r.TypeOf(r.FishkaUnderCursor);
    // Stays zero when the type is unknown, and without a size the overlap with the held piece is
    // not judged.
    TPoint size{0, 0};
    if (type)
        h.E().SurfEngine.GetSurfaceSize(type->Image, size);
    if (size.X <= 0 || size.Y <= 0)
        return "";
    const TFishka& piece = r.Fishkas[static_cast<size_t>(r.FishkaUnderCursor)];
    const TRect held{piece.x, piece.y, piece.x + size.X, piece.y + size.Y};
    // Strict comparisons: a bubble that ends at column 200 does not overlap a piece that starts
    // there.
    if (drawn.Left < held.Right && held.Left < drawn.Right && drawn.Top < held.Bottom && held.Top < drawn.Bottom)
        return "whose bubble " + text(drawn) + " lies under the piece in the hand " + text(held);
    return "";
}

std::string TRefusalCues::AfterFrame(TPlayHarness& h, bool presented)
{
    if (!m_waiting || !h.E().Rules)
        return "";
    // There is an entry to read, since m_waiting is set only after AfterInput has added one.
    TRefusal& last = Refusals.back();
    const uint32_t age = h.Now() - m_time;
    if (!m_flash.empty()) {
        // The flash found must still run a while later.
        if (h.Now() - m_flashSeen < FlashAtLeastMs)
            return "";
        m_waiting = false;
        for (const TPartEffect& e : h.E().PartEffects)
            if (e.Name == m_flash)
                return "";
        return "the " + last.What + " refused at (" + std::to_string(last.Place.X) + ", " +
               std::to_string(last.Place.Y) + ") was told by a flash \"" + m_flash + "\" that ended within " +
               std::to_string(FlashAtLeastMs) + " ms";
    }
    // A frame that was not presented left the screen as it was, so searching it would tell nothing
    // new.
    if (presented) {
        const std::string cue = FindCue(h);
        if (!cue.empty()) {
            last.Cue = cue;
            // The prefix separates hints of the game window from effects. A hint settles the
            // refusal at once, by its placement.
            if (cue.rfind("WGame_", 0) == 0) {
                m_waiting = false;
                const std::string misplaced = BubbleMisplaced(h, cue);
                if (!misplaced.empty())
                    return "the " + last.What + " refused at (" + std::to_string(last.Place.X) + ", " +
                           std::to_string(last.Place.Y) + ") was told by \"" + cue + "\", " + misplaced;
            } else {
                // A flash is not settled yet: m_waiting stays set, and one found at 10020 is
                // looked up again on the first frame at 10420 or later.
                m_flash = cue;
                m_flashSeen = h.Now();
            }
            return "";
        }
    }
    // Tested after the search, so a cue found on the frame that passes the limit still counts.
    // With frames of 20 ms, an age of 500 still waits and 520 fails.
    if (age <= CueWithinMs)
        return "";
    m_waiting = false;
    return "the " + last.What + " refused at (" + std::to_string(last.Place.X) + ", " + std::to_string(last.Place.Y) +
           ") was told by no hint and no flash there within " + std::to_string(CueWithinMs) + " ms";
}
