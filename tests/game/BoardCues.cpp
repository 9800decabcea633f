/*
 * Watches the board from frame to frame and reports a change that no effect or control shows near
 * its place in time. AfterFrame first judges the changes already waiting, then lets Notice compare
 * the board with the last snapshot and add new ones, and finally looks for cues to those in the
 * same frame. AfterInput runs the comparison alone. The snapshot members are replaced together and
 * count only while m_have is set.
 */
#include "BoardCues.h"

#include "PlayHarness.h"

#include "interface/QorForm.h"
#include "interface/QorInterfaceEngine.h"
#include "rules/GameRules.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Game time within which a change must be shown.
constexpr uint32_t CueWithinMs = 500;
// How long the effect that shows it must be seen to run after it was found.
constexpr uint32_t CueRunsMs = 1000;
// A cue counts this near one of the changed places (an effect on the cell,
// not one on a neighbour 40 pixels away).
constexpr int32_t Near = 30;
// Beside the board a control shown this near counts.
constexpr int32_t NearControl = 130;
// More places than this changing in one frame is a new board, not a change.
constexpr size_t NewBoard = 16;

// The score and the drop section on the screen.
constexpr TPoint ScorePlace{747, 45};
constexpr TPoint DropPlace{700, 420};

// Name, place and scroll flag make the identity, so an effect of a known name at another place is
// new, while one at the same place is taken for the earlier one.
std::string EffectId(const TPartEffect& e)
{
    return e.Name + "@" + std::to_string(e.X) + "," + std::to_string(e.Y) + (e.Scrollable ? "s" : "");
}

// Scrolling effects are placed in board coordinates. With CurrentY 100 and BoardTop 20, a Y of 300
// is 220 on the screen. CellPlace applies the same shift, so the two can be compared.
TPoint EffectPoint(TPlayHarness& h, const TPartEffect& e)
{
    if (!e.Scrollable)
        return {e.X, e.Y};
    return {e.X, e.Y - h.R().Level.CurrentY + h.R().BoardTop};
}

// A square, not a circle: with d = 30 an offset of 30 on both axes still counts, one of 40 on
// either axis does not.
bool Close(TPoint a, TPoint b, int32_t d) { return std::abs(a.X - b.X) <= d && std::abs(a.Y - b.Y) <= d; }

bool Contains(const std::vector<std::string>& list, const std::string& s)
{
    return std::find(list.begin(), list.end(), s) != list.end();
}

} // namespace

// Another window on top also ends play, so what changes beneath it is not compared.
bool TBoardCues::InPlay(TPlayHarness& h) const
{
    TQorGameRules& r = h.R();
    return r.Game.ScreenState == ssPlaying && h.TopWindow() == "WGame" && !r.Level.LevComplete && !r.DemoPlaying;
}

TBoardCues::TBoard TBoardCues::Snapshot(TPlayHarness& h) const
{
    TQorGameRules& r = h.R();
    TBoard board;
    // The two lists run in parallel, one entry per piece cell; the shorter one sets the limit.
    for (size_t i = 0; i < r.Level.FragsBusy.size() && i < r.Level.FishArrInd.size(); ++i) {
        const int f = r.Level.FragsBusy[i];
        const int p = r.Level.FishArrInd[i];
        TCell cell;
        if (p < 0) {
            cell.Kind = r.Level.FishNum[i] == 0 ? 3 : 0;
        } else if (p < static_cast<int>(r.Fishkas.size())) {
            const int state = r.Fishkas[p].FishState;
            // The bonus point state still counts as a piece, so entering it is no change.
            cell.Kind = state == fsGhost ? 2 : (state == fsBoard || state == fsBonusPoint) ? 1 : 0;
            cell.Piece = p;
        }
        // Empty places are left out of the map, and Notice reads a missing key as kind 0.
        if (cell.Kind == 0)
            continue;
        // A real piece on a ghost frag is what the player sees there.
        auto it = board.find(f);
        // Several entries can name one frag. A piece wins whatever the order; between a ghost and
        // a blocked place the first entry stays.
        if (it == board.end() || cell.Kind == 1)
            board[f] = cell;
    }
    return board;
}

std::vector<std::string> TBoardCues::EffectIds(TPlayHarness& h) const
{
    std::vector<std::string> ids;
    for (const TPartEffect& e : h.E().PartEffects)
        ids.push_back(EffectId(e));
    return ids;
}

std::vector<std::string> TBoardCues::ShownWidgets(TPlayHarness& h) const
{
    std::vector<std::string> names;
    // The cast gives null if there is no such window or it is of another type, and the list is
    // then empty.
    if (const auto* form = dynamic_cast<const TQorForm*>(h.E().InterfaceEngine->FindObject("WGame")))
        for (const TQorInterfaceObject* w : form->Children)
            if (w->Visible)
                names.push_back(w->GetName());
    return names;
}

TPoint TBoardCues::CellPlace(TPlayHarness& h, int frag) const
{
    TQorGameRules& r = h.R();
    const TPoint a = r.Board.AnchorPoint(frag);
    return {a.X + 20, a.Y + 25 - r.Level.CurrentY + r.BoardTop};
}

std::vector<std::string> TBoardCues::FindCues(TPlayHarness& h, const TChange& c) const
{
    // Every new effect near the place (a link's own flash may start in the
    // same frame as the bomb's shards), or else a control shown beside it.
    std::vector<std::string> cues;
    for (const TPartEffect& e : h.E().PartEffects) {
        // Names are kept once, because AfterFrame later looks for a running cue by name.
        if (!e.Started || Contains(c.EffectsBefore, EffectId(e)) || Contains(cues, e.Name))
            continue;
        const TPoint at = EffectPoint(h, e);
        for (const TPoint& place : c.Places)
            if (Close(at, place, Near)) {
                cues.push_back(e.Name);
                break;
            }
    }
    // A change on the board accepts effects only. Controls are tried for a change beside it, and
    // only when no effect was found.
    if (!cues.empty() || !c.Beside)
        return cues;
    if (const auto* form = dynamic_cast<const TQorForm*>(h.E().InterfaceEngine->FindObject("WGame")))
        for (const TQorInterfaceObject* w : form->Children) {
            // A control already visible before the change proves nothing; it has to have appeared
            // since.
            if (!w->Visible || Contains(c.WidgetsBefore, w->GetName()))
                continue;
            const TRect b = w->BoundsRect();
            const TPoint centre{(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
            for (const TPoint& place : c.Places)
                if (Close(centre, place, NearControl))
                    return {w->GetName()};
        }
    return cues;
}

void TBoardCues::AfterInput(TPlayHarness& h)
{
    if (h.E().Rules)
        Notice(h);
}

void TBoardCues::Notice(TPlayHarness& h)
{
    TQorGameRules& r = h.R();
    // Leaving play or changing level drops the snapshot. The next call in play only records, so
    // the difference between two boards is not taken for changes.
    if (!InPlay(h) || r.Game.CurLevel != m_level) {
        m_have = false;
        m_level = r.Game.CurLevel;
        return;
    }
    TBoard board = Snapshot(h);
    const bool frozen = r.Level.FrozenScoreEnd > 0;
    const bool dropLocked = r.Level.DropLocked;
    const int dropPiece = r.Level.FishkaInOtb;
    if (m_have) {
        std::vector<TChange> found;
        // Holds indexes into the found list rather than pointers, which would break when the list
        // grows.
        std::map<int, size_t> byPiece; // a piece that went: one change, any cell may show it
        size_t changed = 0;
        // Only places occupied before are visited, so a piece put on an empty place is neither
        // reported nor counted.
        for (const auto& [f, was] : m_board) {
            const auto now = board.find(f);
            const int kind = now == board.end() ? 0 : now->second.Kind;
            if (kind == was.Kind)
                continue;
            // Counted before the filters below, so unnamed changes and those out of view also help
            // to recognise a new board.
            ++changed;
            const TPoint place = CellPlace(h, f);
            const bool inView = place.Y > 5 && place.Y < 490;
            std::string what;
            if (was.Kind == 1 && kind == 2)
                what = "piece turned into a ghost";
            else if (was.Kind == 1 && kind == 0)
                what = "piece cleared";
            else if (was.Kind == 3 && kind == 0)
                what = "blocked place freed";
            // Other transitions, such as a ghost becoming a piece, need no cue.
            if (what.empty())
                continue;
            // The player's own piece taken back into the hand.
            if (was.Kind == 1 && was.Piece == r.FishkaUnderCursor && was.Piece >= 0 &&
                was.Piece < static_cast<int>(r.Fishkas.size()) && r.Fishkas[was.Piece].FishState == fsHeld)
                continue;
            // The first cell in view opens the change for its piece; the others in view add their
            // places to it. A piece of four cells thus asks for one cue, not four.
            if (was.Kind == 1 && byPiece.count(was.Piece)) {
                if (inView)
                    found[byPiece[was.Piece]].Places.push_back(place);
                continue;
            }
            if (!inView)
                continue;
            TChange c;
            c.Time = h.Now();
            c.What = what;
            c.Places = {place};
            if (was.Kind == 1)
                byPiece[was.Piece] = found.size();
            found.push_back(c);
        }
        // Only the step from not frozen to frozen counts, or the change would be found again in
        // every frame.
        if (frozen && !m_frozen) {
            TChange c;
            c.Time = h.Now();
            c.What = "frozen score";
            c.Beside = true;
            c.Places = {ScorePlace};
            found.push_back(c);
        }
        // The section must be empty both before and now, so a lock that comes with a piece
        // arriving or leaving is passed over.
        if (dropLocked && !m_dropLocked && m_dropPiece < 0 && dropPiece < 0) {
            TChange c;
            c.Time = h.Now();
            c.What = "cracked drop section";
            c.Beside = true;
            c.Places = {DropPlace};
            found.push_back(c);
        }
        // At 17 or more changed places everything found in this call is dropped, the frozen score
        // and the drop section included.
        if (changed <= NewBoard)
            for (TChange& c : found) {
                // These lists are still those of the previous call, as they are renewed only
                // further down. An effect that started together with the change therefore counts
                // as new.
                c.EffectsBefore = m_effects;
                c.WidgetsBefore = m_widgets;
                Changes.push_back(std::move(c));
            }
    }
    m_board = std::move(board);
    m_frozen = frozen;
    m_dropLocked = dropLocked;
    m_dropPiece = dropPiece;
    m_effects = EffectIds(h);
    m_widgets = ShownWidgets(h);
    m_have = true;

}

std::string TBoardCues::AfterFrame(TPlayHarness& h)
{
    if (!h.E().Rules)
        return "";
    std::string failure;

    // The changes waiting for their cue.
    for (TChange& c : Changes) {
        // One failure is returned per call. The changes behind it stay open and are judged in the
        // next frame.
        if (c.Done || !failure.empty())
            continue;
        const uint32_t age = h.Now() - c.Time;
        if (!c.Cue.empty()) {
            if (h.Now() - c.CueSeen < CueRunsMs)
                continue;
            // Set before the verdict, so a change is judged once even if it fails.
            c.Done = true;
            bool runs = false;
            // One of the cues is enough, and the match is by name alone, wherever the effect now
            // is.
            for (const TPartEffect& e : h.E().PartEffects)
                runs = runs || Contains(c.Cues, e.Name);
            for (const std::string& cue : c.Cues)
                runs = runs || h.WidgetShown(cue);
            if (!runs)
                failure = "the " + c.What + " at (" + std::to_string(c.Places.front().X) + ", " +
                          std::to_string(c.Places.front().Y) + ") was shown by \"" + c.Cue + "\" for less than " +
                          std::to_string(CueRunsMs) + " ms";
            continue;
        }
        // The search comes before the age test, so with frames at 480 and 520 ms a cue first seen
        // at 520 still passes.
        if (std::vector<std::string> cues = FindCues(h, c); !cues.empty()) {
            c.Cue = cues.front();
            // The messages put quotes around the whole text, so only the inner ones are added
            // here: a" or "b.
            for (size_t i = 1; i < cues.size(); ++i)
                c.Cue += "\" or \"" + cues[i];
            c.Cues = std::move(cues);
            c.CueSeen = h.Now();
            continue;
        }
        if (age > CueWithinMs) {
            c.Done = true;
            failure = "the " + c.What + " at (" + std::to_string(c.Places.front().X) + ", " +
                      std::to_string(c.Places.front().Y) + ") was shown by no effect or control there within " +
                      std::to_string(CueWithinMs) + " ms";
        }
    }

    // Runs after the loop because it appends to Changes, which would invalidate the iteration
    // above.
    Notice(h);

    // A change found now may be shown in this very frame.
    for (TChange& c : Changes)
        if (!c.Done && c.Cue.empty() && c.Time == h.Now())
            if (std::vector<std::string> cues = FindCues(h, c); !cues.empty()) {
                // Without this pass, a cue gone before the next frame would be reported as missing
                // instead of too short.
                c.Cue = cues.front();
                c.Cues = std::move(cues);
                c.CueSeen = h.Now();
            }
    return failure;
}
