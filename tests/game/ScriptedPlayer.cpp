#include "ScriptedPlayer.h"

#include "foundation/Random.h"
#include "interface/QorForm.h"
#include "interface/QorInterfaceEngine.h"
#include "rules/GameRules.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace {

constexpr TRect PutArea{0, 0, 600, 500};          // where a held piece may be put
constexpr TRect DropArea{605, 405, 795, 495};        // the drop section
constexpr int32_t ViewTop = 10;                   // board rows shown on the screen
constexpr int32_t ViewBottom = 480;
constexpr int MaxRotations = 8;

// The game seeds its random numbers from the real clock; a play-through
// seeds them when a level starts, so that a run can be repeated (another
// seed by QOR_PLAY_SEED=n).
void SeedLevel()
{
    const char* seed = std::getenv("QOR_PLAY_SEED");
    SetRandSeed(seed ? static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)) : 1u);
}

bool Inside(const TRect& r, int32_t x, int32_t y) { return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom; }

// QOR_PLAY_TRACE=1 prints the player's decisions.
void Trace(const char* format, ...)
{
    static const bool on = std::getenv("QOR_PLAY_TRACE") != nullptr;
    if (!on)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

} // namespace

// ---- menus and windows --------------------------------------------------------

void TScriptedPlayer::NewGame(int helper)
{
    static const char* const helpers[] = {"", "WStartGame_RBKnight", "WStartGame_RBEnchantress", "WStartGame_RBGoblin"};
    H.Press("WTitle_BNewGame");
    H.Press(helpers[helper]);
    SeedLevel();
    H.Press("WStartGame_BPlay");
}

void TScriptedPlayer::LoadGame(const std::string& name)
{
    H.Press("WTitle_BLoadGame");
    if (!H.ClickWidget("WLoadGame_ELoadFile"))
        H.Fail("no file name box in the load window");
    for (int i = 0; i < 40; ++i)
        H.Key(VK_BACK);
    H.Type(name);
    H.Frame();
    H.Press("WLoadGame_BLoad");
}

void TScriptedPlayer::ChooseSkillAndPlay()
{
    TGame& game = H.R().Game;
    // The skill lowest so far, so the levels see every skill grow.
    int best = -1;
    for (int skill = skLuck; skill <= skDefence; ++skill) {
        const std::string button = "WBetweenLevel_RB" + TQorGameRules::SkillName(skill);
        if (skill == game.OfferedSkill || !H.WidgetShown(button))
            continue;
        if (best == -1 || game.SkillLevels[skill] < game.SkillLevels[best])
            best = skill;
    }
    if (best != -1 && game.SkillLevels[best] + 1 < game.SkillLevels[game.OfferedSkill]) {
        // Pressed, moved a little on it (the checked skill shows its preview),
        // released.
        auto* button = dynamic_cast<TQorInterfaceObject*>(
            H.E().InterfaceEngine->FindObject("WBetweenLevel_RB" + TQorGameRules::SkillName(best)));
        const TRect r = button->BoundsRect();
        H.MoveMouse((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        H.MouseDown();
        H.MoveMouse((r.Left + r.Right) / 2 + 1, (r.Top + r.Bottom) / 2);
        H.MouseUp();
        H.Frame();
    }
    H.Frame();
    SeedLevel();
    H.Press("WBetweenLevel_BPlayGame");
}

bool TScriptedPlayer::PlayUntil(const std::function<bool()>& stop, int64_t maxFrames)
{
    const int64_t last = H.FrameNumber() + maxFrames;
    H.AfterFrame = [this] { Act(); };
    bool reached = false;
    while (!H.Failed() && H.FrameNumber() < last) {
        H.Frame();
        if (stop()) {
            reached = true;
            break;
        }
        if (H.TopWindow() == "WLevelComplete" || H.TopWindow() == "WGameOver")
            break;
    }
    H.AfterFrame = nullptr;
    return reached;
}

bool TScriptedPlayer::PlayLevel(int64_t maxFrames)
{
    const int64_t firstFrame = H.FrameNumber();
    const uint32_t start = H.Now();
    PiecesPut = PiecesDropped = WandUses = HammerUses = 0;
    Lost = false;
    H.AfterFrame = [this] { Act(); };
    while (!H.Failed()) {
        H.Frame();
        const std::string top = H.TopWindow();
        if (top == "WLevelComplete" || top == "WGameComplete")
            break;
        if (H.R().Game.ScreenState == ssFrozen && top != "WType" && top != "WLevelComplete") {
            Lost = top == "WGameOver";
            H.Fail("an unexpected window " + top + " opened during play");
            break;
        }
        if (top == "WGameOver") {
            Lost = true;
            H.Fail("the level was lost (" + std::to_string(PiecesPut) + " pieces put)");
            break;
        }
        if (H.FrameNumber() - firstFrame > maxFrames) {
            Lost = true;
            H.Fail("the level was not complete after " + std::to_string(maxFrames) + " frames (" +
                   std::to_string(PiecesPut) + " pieces put, " +
                   std::to_string(H.R().Level.OpenEnds.size()) + " open ends)");
            break;
        }
    }
    H.AfterFrame = nullptr;
    LevelFrames = H.FrameNumber() - firstFrame;
    LevelGameTime = H.Now() - start;
    return !H.Failed();
}

// ---- play -------------------------------------------------------------------

bool TScriptedPlayer::BoardSettled()
{
    TQorGameRules& r = H.R();
    return r.Game.ScreenState == ssPlaying && !r.Level.LevComplete && r.Level.CurrentY == r.ScrollTarget &&
           H.TopWindow() == "WGame";
}

TPoint TScriptedPlayer::FragScreen(int f)
{
    TQorGameRules& r = H.R();
    const TPoint v = r.Board.FirstVertex(f);
    return {v.X, v.Y - r.Level.CurrentY + r.BoardTop};
}

std::vector<int> TScriptedPlayer::VisibleOpenEnds()
{
    TQorGameRules& r = H.R();
    std::vector<int> frags;
    for (const TOpenEnd& end : r.Level.OpenEnds) {
        if (std::find(frags.begin(), frags.end(), end.Frag) != frags.end() || !r.Board.FragUsable(end.Frag))
            continue;
        const TPoint at = FragScreen(end.Frag);
        if (at.Y >= ViewTop && at.Y <= ViewBottom)
            frags.push_back(end.Frag);
    }
    // The farthest first: the board scrolls toward it.
    std::stable_sort(frags.begin(), frags.end(), [](int a, int b) { return a > b; });
    return frags;
}

std::string TScriptedPlayer::BoardToken()
{
    TQorGameRules& r = H.R();
    return std::to_string(r.Level.FragsBusy.size()) + ":" + std::to_string(r.Level.OpenEnds.size()) + ":" +
           std::to_string(r.Level.CurrentY) + ":" + std::to_string(r.Steck.size()) + ":" +
           std::to_string(r.Level.FishkaInOtb);
}

bool TScriptedPlayer::IsExempt(int f)
{
    const TIntegers& exempt = H.R().Level.ExemptFrags;
    return std::find(exempt.begin(), exempt.end(), f) != exempt.end();
}

bool TScriptedPlayer::HasGoals()
{
    // Open ends that a link apart or a bonus point points at: the main link
    // must grow to them.
    TQorGameRules& r = H.R();
    for (const TOpenEnd& end : r.Level.OpenEnds)
        for (const TConnection& c : r.Board.ConnectionsOf(end.Frag))
            if (c.MyBorder == end.Border && LinkOf(c.Neighbour) != 0 &&
                (LinkOf(c.Neighbour) != 1 || IsExempt(c.Neighbour)))
                return true;
    return false;
}

int TScriptedPlayer::LinkOf(int f)
{
    TQorGameRules& r = H.R();
    const int busy = r.BusyIndex(f);
    return busy < 0 || r.HoldsGhost(f) ? 0 : r.Level.Links[busy];
}

const std::vector<int>& TScriptedPlayer::DistanceFromOtherLinks(int link)
{
    // Steps over free frags from the open ends that links other than this
    // one point at: how far a piece of this link is from joining them.
    auto found = m_distances.find(link);
    if (found != m_distances.end())
        return found->second;
    TQorGameRules& r = H.R();
    std::vector<int>& dist = m_distances[link];
    dist.assign(static_cast<size_t>(r.Board.FragCount()), INT32_MAX);
    std::vector<int> queue;
    for (const TOpenEnd& end : r.Level.OpenEnds) {
        if (!r.Board.FragUsable(end.Frag))
            continue;
        bool other = false;
        for (const TConnection& c : r.Board.ConnectionsOf(end.Frag))
            if (c.MyBorder == end.Border && LinkOf(c.Neighbour) != 0 &&
                (LinkOf(c.Neighbour) != link || IsExempt(c.Neighbour)))
                other = true;
        if (other && dist[end.Frag] != 0) {
            dist[end.Frag] = 0;
            queue.push_back(end.Frag);
        }
    }
    for (size_t i = 0; i < queue.size(); ++i) {
        const int f = queue[i];
        for (const TConnection& c : r.Board.ConnectionsOf(f)) {
            const int g = c.Neighbour;
            if (!r.Board.FragUsable(g) || dist[g] != INT32_MAX || (r.IsBusy(g) && !r.HoldsGhost(g)))
                continue;
            dist[g] = dist[f] + 1;
            queue.push_back(g);
        }
    }
    return dist;
}

int TScriptedPlayer::CurrentNearest(int link)
{
    auto found = m_nearest.find(link);
    if (found != m_nearest.end())
        return found->second;
    TQorGameRules& r = H.R();
    const std::vector<int>& dist = DistanceFromOtherLinks(link);
    int nearest = INT32_MAX;
    for (const TOpenEnd& end : r.Level.OpenEnds) {
        if (!r.Board.FragUsable(end.Frag))
            continue;
        for (const TConnection& c : r.Board.ConnectionsOf(end.Frag))
            if (c.MyBorder == end.Border && LinkOf(c.Neighbour) == link && !IsExempt(c.Neighbour))
                nearest = std::min(nearest, dist[static_cast<size_t>(end.Frag)]);
    }
    m_nearest[link] = nearest;
    return nearest;
}

int32_t TScriptedPlayer::Score(int piece)
{
    TQorGameRules& r = H.R();
    const TComplexFishkaType* type = r.TypeOf(piece);
    if (!type)
        return INT32_MIN;
    std::vector<int> frags;
    for (int c = 0; c < type->CellCount; ++c)
        frags.push_back(r.HeldFishkaFrags[c]);
    const auto mine = [&](int f) { return std::find(frags.begin(), frags.end(), f) != frags.end(); };
    bool allGhosts = true;
    for (int f : frags)
        allGhosts = allGhosts && r.GhostIndex(f) >= 0;
    int32_t closes = 0;
    for (const TOpenEnd& end : r.Level.OpenEnds)
        closes += mine(end.Frag) ? 1 : 0;
    if (closes == 0 && !allGhosts)
        return INT32_MIN; // the game would not take it
    int32_t opens = 0;
    std::set<int> links;
    std::vector<int> newEnds;
    for (int c = 0; c < type->CellCount; ++c) {
        const int f = frags[c];
        for (const TConnection& link : r.Board.ConnectionsOf(f)) {
            if (!r.Board.HasConnector(type->Cells[c].CellType, link.MyBorder) || mine(link.Neighbour))
                continue;
            const int l = LinkOf(link.Neighbour);
            if (l == 0) {
                ++opens;
                newEnds.push_back(link.Neighbour);
            } else {
                links.insert(l);
            }
        }
    }
    // Few open ends leave few places a piece fits, and the belt jams: then a
    // piece that branches is welcome; many open ends are work to close.
    std::set<int> endFrags;
    for (const TOpenEnd& end : r.Level.OpenEnds)
        endFrags.insert(end.Frag);
    const int32_t openWeight = endFrags.size() < 4 ? 3 : -7;
    int32_t score = closes * 10 + opens * openWeight + (allGhosts ? 5 : 0);
    // Joining two links is what a board of several links needs most; else a
    // piece that brings its link nearer another's open ends.
    if (links.size() >= 2)
        score += 30;
    // With links apart, a piece that leaves its link no open connector seals
    // it off, which the game refuses.
    else if (m_manyLinks && opens == 0)
        score -= 40;
    if (m_manyLinks && !links.empty() && links.size() < 2) {
        const std::vector<int>& dist = DistanceFromOtherLinks(*links.begin());
        int nearest = INT32_MAX;
        for (int g : newEnds) {
            nearest = std::min(nearest, dist[static_cast<size_t>(g)]);
            // An end in a pocket (no free path on) only waits for a cap.
            if (dist[static_cast<size_t>(g)] == INT32_MAX)
                score -= 10;
        }
        // Toward the other link's open ends, the nearer the better; growth
        // into a pocket from which no free path leads there is a dead end.
        if (nearest != INT32_MAX) {
            // Progress toward them against the link's nearest open end now.
            const int now = CurrentNearest(*links.begin());
            const int progress = now == INT32_MAX ? 0 : std::clamp(now - nearest, -3, 3);
            score += 8 * progress + (nearest <= 2 ? 10 : 0);
        }
        else if (opens > 0)
            score -= 25;
    }
    return score;
}

void TScriptedPlayer::Rotate(int times)
{
    for (int i = 0; i < times; ++i) {
        H.MouseDown(TMouseButton::mbRight);
        H.MouseUp(TMouseButton::mbRight);
    }
}

std::vector<TScriptedPlayer::TCandidate> TScriptedPlayer::Candidates(int piece)
{
    TQorGameRules& r = H.R();
    std::vector<TCandidate> found;
    const int first = r.Fishkas[piece].FishType;
    int rotations = 1;
    for (int t = r.Board.FindFishkaTypeByName(r.Board.FishkaType(first)->NextRotateName);
         t >= 0 && t != first && rotations < MaxRotations;
         t = r.Board.FindFishkaTypeByName(r.Board.FishkaType(t)->NextRotateName))
        ++rotations;
    const std::vector<int> ends = VisibleOpenEnds();
    for (int rot = 0; rot < rotations; ++rot) {
        const TComplexFishkaType* type = r.TypeOf(piece);
        int32_t w = 0, h = 0;
        H.E().GetPictureSize(w, h, type->Image);
        std::set<std::vector<int>> seen;
        for (int f : ends) {
            const TPoint at = FragScreen(f);
            for (int c = 0; c < type->CellCount; ++c) {
                const TPoint anchor = r.Board.AnchorPoint(type->Cells[c].FragOffset);
                const int32_t x = at.X - anchor.X + 5 + w / 2;
                const int32_t y = at.Y - anchor.Y + h / 2;
                if (!Inside(PutArea, x, y))
                    continue;
                H.MoveMouse(x, y);
                if (!r.Level.HeldFits) {
                    Trace("    frag %d at (%d, %d) cell %d: no fit (frag under cell %d, blocked %d)", f, at.X, at.Y, c,
                          r.HeldFishkaFrags[0], r.BlockedFrag);
                    continue;
                }
                std::vector<int> frags(r.HeldFishkaFrags.begin(), r.HeldFishkaFrags.begin() + type->CellCount);
                if (!seen.insert(frags).second)
                    continue;
                const int32_t score = Score(piece);
                if (score != INT32_MIN)
                    found.push_back({rot, x, y, score});
            }
        }
        Rotate(1);
    }
    std::stable_sort(found.begin(), found.end(), [](const TCandidate& a, const TCandidate& b) { return a.Score > b.Score; });
    // Back to the first rotation happened with the last turn; the count of
    // turns of each candidate is from there.
    (void)rotations;
    return found;
}

bool TScriptedPlayer::TryPiece(int beltPosition)
{
    TQorGameRules& r = H.R();
    const int piece = r.Steck[beltPosition];
    const TFishka& f = r.Fishkas[piece];
    // A piece at the belt's right end is not shown yet.
    if (f.Fired || f.x >= 794 || static_cast<int32_t>(H.Now()) < f.AppearTime)
        return false;
    int32_t w = 0, h = 0;
    H.E().GetPictureSize(w, h, r.SteckPicture(piece));
    // A point of its picture that no button covers.
    const TPoint at = H.FreePointIn(TRect{f.x + 2, f.y + 2, std::min(f.x + w - 2, 797), f.y + h - 2});
    if (at.X < 0)
        return false;
    H.Click(at.X, at.Y);
    if (r.FishkaUnderCursor != piece)
        return false;
    int rotations = 1;
    const int first = r.Fishkas[piece].FishType;
    for (int t = r.Board.FindFishkaTypeByName(r.Board.FishkaType(first)->NextRotateName);
         t >= 0 && t != first && rotations < MaxRotations;
         t = r.Board.FindFishkaTypeByName(r.Board.FishkaType(t)->NextRotateName))
        ++rotations;
    m_distances.clear();
    m_nearest.clear();
    m_manyLinks = HasGoals();
    std::vector<TCandidate> candidates = Candidates(piece);
    const bool crowded = r.Steck.size() >= 5;
    Trace("frame %lld: piece %d type %s at belt %d: %zu candidates, best %d; %zu open ends, belt %zu, step %d",
          static_cast<long long>(H.FrameNumber()), piece, r.TypeOf(piece)->Name.c_str(), beltPosition,
          candidates.size(), candidates.empty() ? 0 : candidates[0].Score, r.Level.OpenEnds.size(), r.Steck.size(),
          r.Game.TutorialStep);
    for (const TOpenEnd& end : r.Level.OpenEnds)
        Trace("  open end frag %d border %d at y %d, link %s", end.Frag, end.Border, FragScreen(end.Frag).Y,
              r.HoldsGhost(end.Frag) ? "ghost" : "");
    int current = 0;
    for (const TCandidate& c : candidates) {
        // Pieces that open more than they close, or that lead away from a
        // link apart, wait for a better place unless the belt fills.
        if (c.Score < 0 && !crowded)
            break;
        // A piece that seals the main link's ends while it must still grow
        // to a link apart or a bonus point waits even on a full belt.
        if (m_manyLinks && c.Score < -25 && r.Steck.size() < 7)
            break;
        Rotate((c.Rotation - current + rotations) % rotations);
        current = c.Rotation;
        H.Click(c.MouseX, c.MouseY);
        Trace("  put at (%d, %d) score %d: %s", c.MouseX, c.MouseY, c.Score,
              r.FishkaUnderCursor == -1 ? "taken" : "refused");
        if (r.FishkaUnderCursor == -1) {
            ++PiecesPut;
            return true;
        }
    }
    GetRidOfHeld();
    return false;
}

void TScriptedPlayer::GetRidOfHeld()
{
    TQorGameRules& r = H.R();
    if (r.FishkaUnderCursor == -1)
        return;
    const bool tutorialBlocksDrop = r.Game.CurLevel == 0 && r.Game.TutorialStep < 5;
    const TPoint drop = H.FreePointIn(DropArea);
    if (r.Level.FishkaInOtb == -1 && static_cast<int32_t>(H.Now()) >= r.Level.DropUnlockTime && !tutorialBlocksDrop &&
        drop.X >= 0) {
        H.Click(drop.X, drop.Y);
        if (r.FishkaUnderCursor == -1) {
            ++PiecesDropped;
            return;
        }
    }
    // Back to the belt, at its right end where the gaps are.
    for (int32_t x : {700, 500, 300, 100}) {
        const TPoint at = H.FreePointIn(TRect{x - 40, 540, x + 40, 580});
        if (at.X < 0)
            continue;
        H.Click(at.X, at.Y);
        if (r.FishkaUnderCursor == -1)
            return;
    }
}

std::map<int, std::set<int>> TScriptedPlayer::LinksPointingInto()
{
    TQorGameRules& r = H.R();
    std::map<int, std::set<int>> into;
    for (const TOpenEnd& end : r.Level.OpenEnds) {
        if (!r.Board.FragUsable(end.Frag))
            continue;
        for (const TConnection& c : r.Board.ConnectionsOf(end.Frag))
            if (c.MyBorder == end.Border && LinkOf(c.Neighbour) != 0)
                into[end.Frag].insert(LinkOf(c.Neighbour));
    }
    return into;
}

bool TScriptedPlayer::UseWand(int mode)
{
    // The wand makes the one piece that closes every open end pointing into
    // a frag: first where it joins two links, then (freely) where it closes
    // ends no belt piece is needed for, the farthest first. An end that is
    // the last one of its link is left, since closing it would seal the link.
    TQorGameRules& r = H.R();
    TGame& game = r.Game;
    if (game.MagicCount < 1)
        return false;
    const std::map<int, std::set<int>> into = LinksPointingInto();
    std::map<int, int> endsOfLink;
    for (const auto& [frag, links] : into)
        for (int l : links)
            ++endsOfLink[l];
    const bool manyLinks = endsOfLink.size() > 1;
    m_distances.clear();
    const bool goals = HasGoals();
    struct TPick {
        int Frag;
        int Score;
    };
    std::vector<TPick> picks;
    for (int f : VisibleOpenEnds()) {
        if (r.IsBusy(f) && !r.HoldsGhost(f))
            continue;
        if (m_wandRefused.count(f))
            continue;
        const auto found = into.find(f);
        if (found == into.end())
            continue;
        const std::set<int>& links = found->second;
        if (links.size() >= 2) {
            picks.push_back({f, 100});
            continue;
        }
        if (mode == 0)
            continue;
        // A ghost takes only its own type, which its neighbours may not
        // allow: the wand makes it real.
        if (r.HoldsGhost(f)) {
            picks.push_back({f, 20});
            continue;
        }
        const int l = *links.begin();
        if (manyLinks && endsOfLink[l] <= (l == 1 ? 2 : 1))
            continue;
        // While links apart or bonus points wait, the main link keeps its
        // open ends to grow to them.
        // While links apart or bonus points wait, only an end from which
        // no free path leads to them is closed: the others may be the way.
        if (goals && DistanceFromOtherLinks(l)[static_cast<size_t>(f)] != INT32_MAX)
            continue;
        picks.push_back({f, 10});
    }
    std::stable_sort(picks.begin(), picks.end(), [](const TPick& a, const TPick& b) { return a.Score > b.Score; });
    if (picks.size() > 3)
        picks.resize(3);
    bool used = false;
    for (const TPick& pick : picks) {
        const int f = pick.Frag;
        if (game.CursorTool != ctMagicWand) {
            PressIcon(game.MagicIconRect);
            if (game.CursorTool != ctMagicWand)
                return false;
        }
        const TPoints polygon = r.Board.FragPolygon(f);
        if (polygon.empty())
            continue;
        TPoint centre{0, 0};
        for (const TPoint& p : polygon) {
            centre.X += p.X;
            centre.Y += p.Y;
        }
        centre.X /= static_cast<int32_t>(polygon.size());
        centre.Y = centre.Y / static_cast<int32_t>(polygon.size()) - r.Level.CurrentY + r.BoardTop;
        const int32_t x = centre.X - r.ToolPointOffset.X;
        const int32_t y = centre.Y - r.ToolPointOffset.Y + 5;
        if (!Inside(PutArea, x, y))
            continue;
        H.MoveMouse(x, y);
        if (game.MagicPromptFrag != f || game.MagicPromptType == -1) {
            m_wandRefused.insert(f);
            continue;
        }
        const int32_t before = game.MagicCount;
        const size_t busyBefore = r.Level.FragsBusy.size();
        H.Click(x, y);
        if (game.MagicCount < before || r.Level.LevComplete ||
            (r.Level.FragsBusy.size() != busyBefore && r.IsBusy(f) && !r.HoldsGhost(f))) {
            ++WandUses;
            Trace("frame %lld: the wand closes frag %d (score %d)", static_cast<long long>(H.FrameNumber()), f,
                  pick.Score);
            used = true;
            break;
        }
        m_wandRefused.insert(f);
    }
    if (game.CursorTool == ctMagicWand && !r.Level.LevComplete)
        PressIcon(game.MagicIconRect);
    return used;
}

void TScriptedPlayer::PressIcon(const TRect& icon)
{
    // Where a button covers the icon, the press picks the tool and the
    // release lands on the board, so the button does not act.
    const TPoint free = H.FreePointIn(icon);
    if (free.X >= 0) {
        H.Click(free.X, free.Y);
        return;
    }
    H.MoveMouse((icon.Left + icon.Right) / 2, (icon.Top + icon.Bottom) / 2);
    H.MouseDown();
    H.MoveMouse(300, 5);
    H.MouseUp();
}

bool TScriptedPlayer::UseHammer()
{
    // A belt about to jam loses a piece no place takes: the hammer breaks it.
    TQorGameRules& r = H.R();
    TGame& game = r.Game;
    if (game.AttackCount < 1 || r.Steck.empty())
        return false;
    int target = -1;
    for (int p : r.Steck)
        if (m_useless.count(p * 256 + r.Fishkas[static_cast<size_t>(p)].FishType) && !r.Fishkas[static_cast<size_t>(p)].Fired &&
            r.Fishkas[static_cast<size_t>(p)].x < 790) {
            target = p;
            break;
        }
    if (target < 0)
        return false;
    if (game.CursorTool != ctHammer)
        PressIcon(game.AttackIconRect);
    if (game.CursorTool != ctHammer)
        return false;
    const TFishka& f = r.Fishkas[static_cast<size_t>(target)];
    int32_t w = 0, h = 0;
    H.E().GetPictureSize(w, h, r.SteckPicture(target));
    const TPoint at = H.FreePointIn(TRect{f.x + 2, f.y + 2, std::min(f.x + w - 2, 797), f.y + h - 2});
    const size_t before = r.Steck.size();
    if (at.X >= 0)
        H.Click(at.X, at.Y);
    const bool broken = r.Steck.size() < before;
    if (game.CursorTool == ctHammer)
        PressIcon(game.AttackIconRect);
    if (broken) {
        ++HammerUses;
        Trace("frame %lld: the hammer breaks a belt piece", static_cast<long long>(H.FrameNumber()));
    }
    return broken;
}

bool TScriptedPlayer::DropBeltPiece()
{
    // The drop section takes a piece no place takes, once its lock is off.
    TQorGameRules& r = H.R();
    if (r.Level.FishkaInOtb != -1 || static_cast<int32_t>(H.Now()) < r.Level.DropUnlockTime)
        return false;
    for (int p : r.Steck) {
        const TFishka& f = r.Fishkas[static_cast<size_t>(p)];
        if (!m_useless.count(p * 256 + f.FishType) || f.Fired || f.x >= 790)
            continue;
        int32_t w = 0, h = 0;
        H.E().GetPictureSize(w, h, r.SteckPicture(p));
        const TPoint at = H.FreePointIn(TRect{f.x + 2, f.y + 2, std::min(f.x + w - 2, 797), f.y + h - 2});
        if (at.X < 0)
            continue;
        H.Click(at.X, at.Y);
        if (r.FishkaUnderCursor != p)
            return false;
        const int32_t dropped = PiecesDropped;
        GetRidOfHeld();
        Trace("frame %lld: a belt piece to the drop section", static_cast<long long>(H.FrameNumber()));
        return PiecesDropped > dropped;
    }
    return false;
}

bool TScriptedPlayer::UseHammerOnBoard()
{
    // An open end in a pocket that no piece fits: the hammer takes the
    // piece that leads into it (a plain one, so the link stays whole) and
    // opens its place again.
    TQorGameRules& r = H.R();
    TGame& game = r.Game;
    if (game.AttackCount < 1)
        return false;
    int target = -1;
    for (int g : VisibleOpenEnds()) {
        if (r.IsBusy(g))
            continue;
        for (const TConnection& c : r.Board.ConnectionsOf(g)) {
            const int f = c.Neighbour;
            const int busy = r.BusyIndex(f);
            if (busy < 0 || r.HoldsGhost(f) || IsExempt(f) || m_hammered.count(f) || LinkOf(f) == 0)
                continue;
            const int p = r.Level.FishArrInd[static_cast<size_t>(busy)];
            if (p < 0 || !r.Board.HasConnector(r.Level.FishNum[static_cast<size_t>(busy)], c.ItsBorder))
                continue;
            const TFishka& piece = r.Fishkas[static_cast<size_t>(p)];
            const TComplexFishkaType* type = r.TypeOf(p);
            if (!type || type->CellCount != 1 || piece.Unhammer || piece.LevelStartLink == 1 ||
                piece.FishState != fsBoard || type->Name.size() > 2)
                continue;
            target = f;
            break;
        }
        if (target >= 0)
            break;
    }
    if (target < 0)
        return false;
    m_hammered.insert(target);
    const TPoints polygon = r.Board.FragPolygon(target);
    if (polygon.empty())
        return false;
    TPoint centre{0, 0};
    for (const TPoint& p : polygon) {
        centre.X += p.X;
        centre.Y += p.Y;
    }
    centre.X /= static_cast<int32_t>(polygon.size());
    centre.Y /= static_cast<int32_t>(polygon.size());
    const int32_t x = centre.X - 5;
    const int32_t y = centre.Y + 5 - r.Level.CurrentY + r.BoardTop;
    if (!Inside(PutArea, x, y))
        return false;
    if (game.CursorTool != ctHammer)
        PressIcon(game.AttackIconRect);
    if (game.CursorTool != ctHammer)
        return false;
    const int32_t before = game.AttackCount;
    H.Click(x, y);
    if (game.CursorTool == ctHammer)
        PressIcon(game.AttackIconRect);
    if (game.AttackCount < before) {
        ++HammerUses;
        Trace("frame %lld: the hammer takes the board piece on frag %d", static_cast<long long>(H.FrameNumber()),
              target);
        return true;
    }
    return false;
}

void TScriptedPlayer::Act()
{
    TQorGameRules& r = H.R();
    const std::string top = H.TopWindow();
    if (top == "WType") {
        H.ClickWidget("WType_BOK");
        return;
    }
    if (r.Game.ScreenState != ssPlaying || top != "WGame" || r.Level.LevComplete)
        return;
    if (r.FishkaUnderCursor != -1) {
        GetRidOfHeld();
        return;
    }
    if (!BoardSettled())
        return;
    if (m_waitFrames > 0) {
        --m_waitFrames;
        return;
    }
    const std::string token = BoardToken();
    if (token != m_uselessToken) {
        m_useless.clear();
        m_wandRefused.clear();
        m_uselessToken = token;
    }
    // A belt near jamming (seven pieces jam it) loses its first piece that
    // no place took.
    if (r.Steck.size() >= 6 && (r.Game.AttackCount > 2 || r.Steck.size() >= 7) && UseHammer())
        return;
    // The wand where it joins two links, at once.
    if (UseWand(0)) {
        m_stuckFrames = 0;
        return;
    }
    for (size_t pos = 0; pos < r.Steck.size(); ++pos) {
        const int piece = r.Steck[pos];
        if (m_useless.count(piece * 256 + r.Fishkas[piece].FishType))
            continue;
        const int key = piece * 256 + r.Fishkas[piece].FishType;
        if (TryPiece(static_cast<int>(pos))) {
            m_stuckFrames = 0;
            return;
        }
        m_useless.insert(key);
        m_uselessToken = BoardToken();
        return; // one try a frame
    }
    // No belt piece fits: the wand closes open ends (a full wand loses
    // nothing by it, its recharge starts only below full); a short belt gets
    // a new piece from the belt's button; a long one loses a piece to the
    // hammer before it jams.
    ++m_stuckFrames;
    // Stuck long with a full belt, any open end but a link's last ones.
    if ((r.Game.MagicCount >= r.Game.MaxMagic || r.Steck.size() >= 5 || m_stuckFrames > 10) &&
        UseWand(m_stuckFrames > 60 && r.Steck.size() >= 5 ? 2 : 1)) {
        m_stuckFrames = 0;
        return;
    }
    if (r.Steck.size() >= 5 && DropBeltPiece())
        return;
    if (m_stuckFrames > 30 && r.Steck.size() >= 5 && UseHammerOnBoard()) {
        m_stuckFrames = 0;
        return;
    }
    if (r.Steck.size() >= 5 && (r.Game.AttackCount > 2 || r.Steck.size() >= 6) && UseHammer())
        return;
    if (r.Steck.size() < 5 && H.WidgetShown("WGame_BGenerateFish")) {
        H.ClickWidget("WGame_BGenerateFish");
        Trace("frame %lld: a new piece from the button", static_cast<long long>(H.FrameNumber()));
        m_waitFrames = 10;
        return;
    }
    m_waitFrames = 5;
}
