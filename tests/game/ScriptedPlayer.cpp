#include "ScriptedPlayer.h"

#include "foundation/Random.h"
#include "interface/QorForm.h"
#include "interface/QorInterfaceEngine.h"
#include "rules/GameRules.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>

namespace {

constexpr TRect PutArea{0, 0, 600, 500};          // where a held piece may be put
constexpr TRect DropArea{605, 405, 795, 495};        // the drop section
constexpr int32_t LeadLost = 60;                  // a place that gives up the link's lead
constexpr int32_t ApartGrown = 30;                // a place that grows a link apart only
// Board rows shown on the screen, by the top of their cells: the view starts
// where the game starts drawing the board.
constexpr int32_t ViewTop = TQorGameRules::BoardViewTop;
constexpr int32_t ViewBottom = 480;
constexpr int MaxRotations = 8;
// The belt jams only when it is packed from end to end (some fifteen
// pieces): from this many on, a piece takes a poor place rather than wait.
constexpr size_t CrowdedBelt = 8;
// From this many on, a place that walls off the way to a link apart is taken
// too.
constexpr size_t FullBelt = 12;

bool Inside(const TRect& r, int32_t x, int32_t y) { return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom; }

// QOR_PLAY_TRACE=1 prints the player's decisions.
bool Tracing()
{
    static const bool on = std::getenv("QOR_PLAY_TRACE") != nullptr;
    return on;
}

void Trace(const char* format, ...)
{
    if (!Tracing())
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

} // namespace

// ---- menus and windows --------------------------------------------------------

uint32_t TScriptedPlayer::PaceFromEnvironment(uint32_t fallback)
{
    const char* pace = std::getenv("QOR_PLAY_PACE");
    return pace && *pace ? static_cast<uint32_t>(std::strtoul(pace, nullptr, 10)) : fallback;
}

uint32_t TScriptedPlayer::SeedFromEnvironment(uint32_t fallback)
{
    const char* seed = std::getenv("QOR_PLAY_SEED");
    return seed && *seed ? static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)) : fallback;
}

void TScriptedPlayer::NewGame(int helper)
{
    static const char* const helpers[] = {"", "WStartGame_RBKnight", "WStartGame_RBEnchantress", "WStartGame_RBGoblin"};
    H.Press("WTitle_BNewGame");
    H.Press(helpers[helper]);
    SetRandSeed(Seed);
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

std::vector<int> TScriptedPlayer::PlayersSkillPlan()
{
    return {skDefence, skMagic, skSpeed, skAttack, skLuck, skEconomy, skMind};
}

void TScriptedPlayer::ChooseSkillAndPlay()
{
    TGame& game = H.R().Game;
    int best = -1;
    if (!SkillPlan.empty()) {
        // The offered skill holds the point already.
        for (const int skill : SkillPlan) {
            const int before = game.SkillLevels[skill] - (skill == game.OfferedSkill ? 1 : 0);
            if (before < 4 &&
                (skill == game.OfferedSkill || H.WidgetShown("WBetweenLevel_RB" + TQorGameRules::SkillName(skill)))) {
                best = skill;
                break;
            }
        }
    } else {
        // The skill lowest so far, so the levels see every skill grow.
        for (int skill = skLuck; skill <= skDefence; ++skill) {
            const std::string button = "WBetweenLevel_RB" + TQorGameRules::SkillName(skill);
            if (skill == game.OfferedSkill || !H.WidgetShown(button))
                continue;
            if (best == -1 || game.SkillLevels[skill] < game.SkillLevels[best])
                best = skill;
        }
        if (best != -1 && game.SkillLevels[best] + 1 >= game.SkillLevels[game.OfferedSkill])
            best = -1;
    }
    if (best != -1 && best != game.OfferedSkill) {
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
        if (game.OfferedSkill != best)
            H.Fail("the skill point did not move to " + TQorGameRules::SkillName(best));
    }
    H.Frame();
    SetRandSeed(Seed);
    H.Press("WBetweenLevel_BPlayGame");
}

bool TScriptedPlayer::PlayUntil(const std::function<bool()>& stop, int64_t maxFrames)
{
    const int64_t last = H.FrameNumber() + maxFrames;
    H.AfterFrame = [this] { CountNewPiece(); };
    bool reached = false;
    while (!H.Failed() && H.FrameNumber() < last) {
        H.Frame();
        if (stop()) {
            reached = true;
            break;
        }
        if (H.TopWindow() == "WLevelComplete" || H.TopWindow() == "WGameOver")
            break;
        Act();
        if (stop()) {
            reached = true;
            break;
        }
    }
    H.AfterFrame = nullptr;
    return reached;
}

bool TScriptedPlayer::PlayLevel(int64_t maxFrames)
{
    const int64_t firstFrame = H.FrameNumber();
    const uint32_t start = H.Now();
    PiecesPut = PiecesDropped = WandUses = HammerUses = PiecesOffered = PiecesFitting = 0;
    Lost = false;
    LostBy.clear();
    m_lastNew = -1;
    H.AfterFrame = [this] { CountNewPiece(); };
    while (!H.Failed()) {
        H.Frame();
        const std::string top = H.TopWindow();
        if (top == "WLevelComplete" || top == "WGameComplete")
            break;
        TQorGameRules& r = H.R();
        const std::string state = std::to_string(r.Level.OpenEnds.size()) + " open ends, belt " +
                                  std::to_string(r.Steck.size()) + ", hammer " + std::to_string(r.Game.AttackCount) +
                                  ", wand " + std::to_string(r.Game.MagicCount);
        if (top == "WGameOver" || H.FrameNumber() - firstFrame > maxFrames) {
            std::string links;
            for (int32_t l : std::set<int32_t>(r.Level.Links.begin(), r.Level.Links.end()))
                links += " " + std::to_string(l);
            Trace("lost: links%s, CurrentY %d", links.c_str(), r.Level.CurrentY);
            for (const TOpenEnd& end : r.Level.OpenEnds) {
                const TPoint at = FragScreen(end.Frag);
                std::string from;
                for (const TConnection& c : r.Board.ConnectionsOf(end.Frag))
                    if (c.MyBorder == end.Border)
                        from = std::to_string(LinkOf(c.Neighbour)) + (IsExempt(c.Neighbour) ? " exempt" : "");
                Trace("  open end frag %d border %d at (%d, %d) from link %s, usable %d", end.Frag, end.Border, at.X,
                      at.Y, from.c_str(), r.Board.FragUsable(end.Frag));
            }
        }
        if (H.R().Game.ScreenState == ssFrozen && top != "WType" && top != "WLevelComplete") {
            Lost = top == "WGameOver";
            LostBy = "window " + top + " (" + state + ")";
            H.Fail("an unexpected window " + top + " opened during play");
            break;
        }
        if (top == "WGameOver") {
            Lost = true;
            LostBy = "belt jammed (" + state + ")";
            H.Fail("the level was lost (" + std::to_string(PiecesPut) + " pieces put, " + state + ")");
            break;
        }
        if (H.FrameNumber() - firstFrame > maxFrames) {
            Lost = true;
            LostBy = "time limit (" + state + ")";
            H.Fail("the level was not complete after " + std::to_string(maxFrames) + " frames (" +
                   std::to_string(PiecesPut) + " pieces put, " + state + ")");
            break;
        }
        // QOR_PLAY_SHOTS=n writes the screen every n frames as
        // shot_<frame of the level>.png into the temporary folder (to look
        // at how a level goes).
        static const int64_t shots = std::getenv("QOR_PLAY_SHOTS") ? std::atoll(std::getenv("QOR_PLAY_SHOTS")) : 0;
        static int64_t lastShot = 0;
        if (shots > 0 && H.FrameNumber() - lastShot >= shots) {
            lastShot = H.FrameNumber();
            H.Platform().SaveScreenPNG(
                (std::filesystem::temp_directory_path() / ("shot_" + std::to_string(H.FrameNumber() - firstFrame) + ".png"))
                    .string());
        }
        Act();
    }
    H.AfterFrame = nullptr;
    LevelFrames = H.FrameNumber() - firstFrame;
    LevelGameTime = H.Now() - start;
    return !H.Failed();
}

// ---- the hand -----------------------------------------------------------------

bool TScriptedPlayer::InPlay()
{
    TQorGameRules& r = H.R();
    return !H.Failed() && r.Game.ScreenState == ssPlaying && !r.Level.LevComplete && H.TopWindow() == "WGame";
}

bool TScriptedPlayer::Pass()
{
    const uint32_t before = H.Now();
    H.Frame();
    m_frameMs = std::max<uint32_t>(1, H.Now() - before);
    return InPlay();
}

bool TScriptedPlayer::TravelTo(const std::function<bool(TPoint&)>& target)
{
    for (;;) {
        TPoint to;
        if (!target(to))
            return false;
        const double dx = to.X - m_mouse.X, dy = to.Y - m_mouse.Y;
        const double distance = std::sqrt(dx * dx + dy * dy);
        const double step = static_cast<double>(MouseSpeed) * m_frameMs / 1000.0;
        if (PaceMs == 0 || distance <= step) {
            m_mouse = to;
            H.MoveMouse(to.X, to.Y);
            return true;
        }
        m_mouse = {m_mouse.X + static_cast<int32_t>(std::lround(dx * step / distance)),
                   m_mouse.Y + static_cast<int32_t>(std::lround(dy * step / distance))};
        H.MoveMouse(m_mouse.X, m_mouse.Y);
        if (!Pass())
            return false;
    }
}

bool TScriptedPlayer::TravelTo(int32_t x, int32_t y)
{
    return TravelTo([x, y](TPoint& to) {
        to = {x, y};
        return true;
    });
}

bool TScriptedPlayer::ClickAt(int32_t x, int32_t y)
{
    if (!TravelTo(x, y))
        return false;
    H.MouseDown();
    H.MouseUp();
    return true;
}

bool TScriptedPlayer::ClickWidget(const std::string& name)
{
    auto* widget = dynamic_cast<TQorInterfaceObject*>(H.E().InterfaceEngine->FindObject(name));
    if (!widget || !H.WidgetShown(name))
        return false;
    const TRect b = widget->BoundsRect();
    return ClickAt((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2);
}

void TScriptedPlayer::Rest(uint32_t ms)
{
    if (PaceMs == 0 || ms == 0)
        return;
    const uint32_t until = H.Now() + ms;
    while (static_cast<int32_t>(until - H.Now()) > 0)
        if (!Pass())
            return;
}

void TScriptedPlayer::Rotate(int times)
{
    for (int i = 0; i < times; ++i) {
        H.MouseDown(TMouseButton::mbRight);
        H.MouseUp(TMouseButton::mbRight);
        Rest(TurnMs);
    }
}

// ---- looking at the board -------------------------------------------------------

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
        if (InView(end.Frag))
            frags.push_back(end.Frag);
    }
    // The farthest first: the board scrolls toward it.
    std::stable_sort(frags.begin(), frags.end(), [](int a, int b) { return a > b; });
    return frags;
}

bool TScriptedPlayer::InView(int f)
{
    const int32_t y = FragScreen(f).Y;
    return y >= ViewTop && y <= ViewBottom;
}

void TScriptedPlayer::TraceEnds()
{
    // Frag, screen row, the links pointing in ("-" off the screen), and
    // where the view is going.
    if (!Tracing())
        return;
    TQorGameRules& r = H.R();
    std::string text = "  view " + std::to_string(r.Level.CurrentY) + " -> " + std::to_string(r.ScrollTarget) + ";";
    for (const auto& [frag, links] : LinksPointingInto()) {
        text += " " + std::to_string(frag) + (InView(frag) ? "@" : "-") + std::to_string(FragScreen(frag).Y) + ":";
        for (int l : links)
            text += "L" + std::to_string(l);
    }
    Trace("%s", text.c_str());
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
                LinkOf(c.Neighbour) != 1)
                return true;
    return false;
}

int TScriptedPlayer::LinkOf(int f)
{
    TQorGameRules& r = H.R();
    const int busy = r.BusyIndex(f);
    return busy < 0 || r.HoldsGhost(f) ? 0 : r.Level.Links[busy];
}

bool TScriptedPlayer::LosesLead(const std::set<int>& links, const std::vector<int>& covered,
                                const std::vector<int>& newEnds)
{
    // The open ends of the links, those nearest the links apart and bonus
    // points: whether covering frags (a piece or the wand's, and the ghosts
    // the piece closes in) and opening the new ends leaves them farther away.
    TQorGameRules& r = H.R();
    const std::vector<int>& dist = DistanceFromLinksApart(links);
    const auto in = [](const std::vector<int>& v, int f) { return std::find(v.begin(), v.end(), f) != v.end(); };
    int now = INT32_MAX, after = INT32_MAX;
    for (int g : newEnds)
        after = std::min(after, dist[static_cast<size_t>(g)]);
    for (const TOpenEnd& end : r.Level.OpenEnds) {
        if (!r.Board.FragUsable(end.Frag))
            continue;
        for (const TConnection& c : r.Board.ConnectionsOf(end.Frag))
            if (c.MyBorder == end.Border && links.count(EndOwner(c.Neighbour))) {
                now = std::min(now, dist[static_cast<size_t>(end.Frag)]);
                if (!in(covered, end.Frag))
                    after = std::min(after, dist[static_cast<size_t>(end.Frag)]);
            }
    }
    return now != INT32_MAX && (after == INT32_MAX || after > now + 1);
}

int TScriptedPlayer::EndOwner(int f)
{
    // A ghost is the link's that points into it.
    TQorGameRules& r = H.R();
    const int l = LinkOf(f);
    const int ghost = r.BusyIndex(f);
    if (l != 0 || ghost < 0 || !r.HoldsGhost(f))
        return l;
    for (const TConnection& c : r.Board.ConnectionsOf(f)) {
        const int busy = r.BusyIndex(c.Neighbour);
        if (busy >= 0 && !r.HoldsGhost(c.Neighbour) &&
            r.Board.HasConnector(r.Level.FishNum[static_cast<size_t>(ghost)], c.MyBorder) &&
            r.Board.HasConnector(r.Level.FishNum[static_cast<size_t>(busy)], c.ItsBorder))
            return r.Level.Links[static_cast<size_t>(busy)];
    }
    return 0;
}

const std::vector<int>& TScriptedPlayer::DistanceFromOtherLinks(int link)
{
    return DistanceFromLinksApart({link});
}

const std::vector<int>& TScriptedPlayer::DistanceFromLinksApart(const std::set<int>& own)
{
    // Steps over free frags from the open ends that links other than these
    // point at: how far a piece of these links is from joining them.
    auto found = m_distances.find(own);
    if (found != m_distances.end())
        return found->second;
    TQorGameRules& r = H.R();
    std::vector<int>& dist = m_distances[own];
    dist.assign(static_cast<size_t>(r.Board.FragCount()), INT32_MAX);
    std::vector<int> queue;
    for (const TOpenEnd& end : r.Level.OpenEnds) {
        if (!r.Board.FragUsable(end.Frag))
            continue;
        bool other = false;
        for (const TConnection& c : r.Board.ConnectionsOf(end.Frag))
            if (c.MyBorder == end.Border && LinkOf(c.Neighbour) != 0 && !own.count(LinkOf(c.Neighbour)))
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
            if (c.MyBorder == end.Border && EndOwner(c.Neighbour) == link)
                nearest = std::min(nearest, dist[static_cast<size_t>(end.Frag)]);
    }
    m_nearest[link] = nearest;
    return nearest;
}

bool TScriptedPlayer::CellConnects(int f, int cellType)
{
    // The game's connector agreement, read only: every connector meets a
    // connector of a busy or ghost neighbour and no connector meets a side
    // without one; no connector points off the board.
    TQorGameRules& r = H.R();
    std::set<int> borders;
    for (const TConnection& link : r.Board.ConnectionsOf(f)) {
        borders.insert(link.MyBorder);
        const bool mine = r.Board.HasConnector(cellType, link.MyBorder);
        const int busy = r.BusyIndex(link.Neighbour);
        if (busy >= 0 && mine != r.Board.HasConnector(r.Level.FishNum[static_cast<size_t>(busy)], link.ItsBorder))
            return false;
        const int ghost = r.GhostIndex(link.Neighbour);
        if (ghost >= 0 &&
            mine != r.Board.HasConnector(r.Level.GhostFishTypes[static_cast<size_t>(ghost)], link.ItsBorder))
            return false;
    }
    if (cellType >= 0 && cellType < static_cast<int>(r.Board.FishkasTypes.size()))
        for (char digit : r.Board.FishkasTypes[static_cast<size_t>(cellType)].Name)
            if (digit >= '1' && digit <= '9' && !borders.count(digit - '0'))
                return false;
    return true;
}

bool TScriptedPlayer::Fits(int type, int32_t x, int32_t y, std::vector<int>& frags)
{
    TQorGameRules& r = H.R();
    const TComplexFishkaType* t = r.Board.FishkaType(type);
    if (!t)
        return false;
    int32_t w = 0, h = 0;
    H.E().GetPictureSize(w, h, t->Image);
    // The held piece's picture is centred on the mouse.
    const int32_t left = x - w / 2, top = y - h / 2;
    frags.clear();
    for (int c = 0; c < t->CellCount; ++c) {
        const TFishkaCell& cell = t->Cells[static_cast<size_t>(c)];
        if (!r.Board.FragUsable(cell.FragOffset))
            return false;
        const TPoint a = r.Board.AnchorPoint(cell.FragOffset);
        const int f = r.FragNearPoint({left + a.X - 5, top + a.Y + r.Level.CurrentY - r.BoardTop});
        if (f < 0)
            return false;
        const int busy = r.BusyIndex(f);
        if (busy >= 0) {
            const int owner = r.Level.FishArrInd[static_cast<size_t>(busy)];
            if (owner < 0 || owner >= static_cast<int>(r.Fishkas.size()) ||
                r.Fishkas[static_cast<size_t>(owner)].FishState != fsGhost)
                return false;
        }
        if (!CellConnects(f, cell.CellType))
            return false;
        const int ghost = r.GhostIndex(f);
        if (ghost >= 0 && r.Level.GhostFishTypes[static_cast<size_t>(ghost)] != cell.CellType)
            return false;
        frags.push_back(f);
    }
    return true;
}

int TScriptedPlayer::Rotations(int type)
{
    TQorGameRules& r = H.R();
    int rotations = 1;
    for (int t = r.Board.FindFishkaTypeByName(r.Board.FishkaType(type)->NextRotateName);
         t >= 0 && t != type && rotations < MaxRotations;
         t = r.Board.FindFishkaTypeByName(r.Board.FishkaType(t)->NextRotateName))
        ++rotations;
    return rotations;
}

TPoint TScriptedPlayer::PlacePoint(int type, int frag, int cell)
{
    TQorGameRules& r = H.R();
    const TComplexFishkaType* t = r.Board.FishkaType(type);
    int32_t w = 0, h = 0;
    H.E().GetPictureSize(w, h, t->Image);
    const TPoint at = FragScreen(frag);
    const TPoint anchor = r.Board.AnchorPoint(t->Cells[static_cast<size_t>(cell)].FragOffset);
    return {at.X - anchor.X + 5 + w / 2, at.Y - anchor.Y + h / 2};
}

const std::vector<TScriptedPlayer::TPlace>& TScriptedPlayer::Places(int type)
{
    TQorGameRules& r = H.R();
    // A hash of the board: unsigned, so that it wraps instead of overflowing.
    uint64_t board = 0;
    for (size_t i = 0; i < r.Level.FragsBusy.size(); ++i)
        board = board * 31 + static_cast<uint64_t>(r.Level.FragsBusy[i]) * 64 +
                static_cast<uint64_t>(r.Level.FishNum[i]) + static_cast<uint64_t>(r.Level.Links[i]) * 7;
    const std::string token = std::to_string(board) + ":" + std::to_string(r.Level.OpenEnds.size()) + ":" +
                              std::to_string(r.Level.CurrentY) + ":" + std::to_string(r.Game.CurLevel);
    if (token != m_placesToken) {
        m_places.clear();
        m_placesToken = token;
        m_distances.clear();
        m_nearest.clear();
        m_reached.clear();
        m_manyLinks = HasGoals();
    }
    auto found = m_places.find(type);
    if (found != m_places.end())
        return found->second;
    std::vector<TPlace>& places = m_places[type];
    const std::vector<int> ends = VisibleOpenEnds();
    int t = type;
    const int rotations = Rotations(type);
    for (int turns = 0; turns < rotations; ++turns) {
        const TComplexFishkaType* shape = r.Board.FishkaType(t);
        std::set<std::vector<int>> seen;
        std::vector<int> frags;
        for (int f : ends)
            for (int c = 0; c < shape->CellCount; ++c) {
                const TPoint at = PlacePoint(t, f, c);
                if (!Inside(PutArea, at.X, at.Y) || !Fits(t, at.X, at.Y, frags) || !seen.insert(frags).second)
                    continue;
                const int32_t score = Score(shape, frags);
                if (score != INT32_MIN)
                    places.push_back({turns, t, f, c, score});
            }
        t = r.Board.FindFishkaTypeByName(shape->NextRotateName);
        if (t < 0)
            break;
    }
    std::stable_sort(places.begin(), places.end(), [](const TPlace& a, const TPlace& b) { return a.Score > b.Score; });
    return places;
}

bool TScriptedPlayer::EndFillable(int g, const std::map<int, int>& placed)
{
    TQorGameRules& r = H.R();
    if (r.GhostIndex(g) >= 0)
        return true;
    if (m_shapesLevel != r.Game.CurLevel) {
        m_shapesLevel = r.Game.CurLevel;
        m_shapes.clear();
        for (size_t i = 0; i < r.Level.FishkaWeights.size(); ++i) {
            const TComplexFishkaType* type = r.Board.FishkaType(static_cast<int>(i));
            if (r.Level.FishkaWeights[i] <= 0 || !type || type->CellCount != 1)
                continue;
            int t = static_cast<int>(i);
            for (int turn = 0; turn < MaxRotations && t >= 0; ++turn) {
                m_shapes.insert(r.Board.FishkaType(t)->Cells[0].CellType);
                t = r.Board.FindFishkaTypeByName(r.Board.FishkaType(t)->NextRotateName);
            }
        }
    }
    // Each side of g: a connector must meet it, must not, or either way.
    std::set<int> need, forbid, sides;
    for (const TConnection& c : r.Board.ConnectionsOf(g)) {
        sides.insert(c.MyBorder);
        int other = -1;
        const auto mine = placed.find(c.Neighbour);
        if (mine != placed.end())
            other = mine->second;
        else if (r.IsBusy(c.Neighbour))
            other = r.Level.FishNum[static_cast<size_t>(r.BusyIndex(c.Neighbour))];
        if (other < 0)
            continue;
        (r.Board.HasConnector(other, c.ItsBorder) ? need : forbid).insert(c.MyBorder);
    }
    for (int shape : m_shapes) {
        bool fits = shape >= 0 && shape < static_cast<int>(r.Board.FishkasTypes.size());
        for (int b : need)
            fits = fits && r.Board.HasConnector(shape, b);
        for (int b = 1; fits && b <= MaxFragBorders; ++b)
            if (r.Board.HasConnector(shape, b) && (forbid.count(b) || !sides.count(b)))
                fits = false;
        if (fits)
            return true;
    }
    return false;
}

int32_t TScriptedPlayer::Score(const TComplexFishkaType* type, const std::vector<int>& frags)
{
    TQorGameRules& r = H.R();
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
    std::vector<int> newEnds, ghosts;
    for (int c = 0; c < type->CellCount; ++c) {
        const int f = frags[c];
        for (const TConnection& link : r.Board.ConnectionsOf(f)) {
            if (!r.Board.HasConnector(type->Cells[c].CellType, link.MyBorder) || mine(link.Neighbour))
                continue;
            // A ghost belongs to the link that points into it: a piece that
            // meets it meets that link, and leaves the ghost no way on.
            const int l = EndOwner(link.Neighbour);
            if (l == 0) {
                ++opens;
                newEnds.push_back(link.Neighbour);
            } else {
                links.insert(l);
                if (r.HoldsGhost(link.Neighbour))
                    ghosts.push_back(link.Neighbour);
            }
        }
    }
    // The game refuses a piece that leaves its link (the links it joins, as
    // one) without an open connector while links apart remain: such a place
    // is no place.
    if (!allGhosts && Seals(type, frags, links))
        return INT32_MIN;
    // Few open ends leave few places a piece fits, and the belt jams: then a
    // piece that branches is welcome; many open ends are work to close.
    std::set<int> endFrags;
    for (const TOpenEnd& end : r.Level.OpenEnds)
        endFrags.insert(end.Frag);
    const int32_t openWeight = endFrags.size() < 4 ? 3 : -7;
    int32_t score = closes * 10 + opens * openWeight + (allGhosts ? 5 : 0);
    // Open ends around the piece, new ones and the ones it borders, that no
    // piece of the level fills any more: each asks for the wand or the hammer.
    std::map<int, int> placed;
    for (int c = 0; c < type->CellCount; ++c)
        placed[frags[static_cast<size_t>(c)]] = type->Cells[static_cast<size_t>(c)].CellType;
    std::set<int> around(newEnds.begin(), newEnds.end());
    for (int f : frags)
        for (const TConnection& link : r.Board.ConnectionsOf(f))
            if (endFrags.count(link.Neighbour) && !mine(link.Neighbour))
                around.insert(link.Neighbour);
    for (int g : around)
        if (r.Board.FragUsable(g) && !(r.IsBusy(g) && !r.HoldsGhost(g)) && !EndFillable(g, placed))
            score -= 15;
    // While links apart or bonus points wait, a piece that takes its link's
    // last free way to them leaves a board no piece can finish.
    if (m_manyLinks && WallsOff(frags, links, newEnds))
        return INT32_MIN;
    // Joining two links is what a board of several links needs most; else a
    // piece that brings its link nearer another's open ends.
    if (links.size() >= 2)
        score += 30;
    // With links apart, a piece that leaves its link no open connector seals
    // it off, which the game refuses.
    else if (m_manyLinks && opens == 0)
        score -= 40;
    // Only the main link opens gates and wins: a piece that grows a link apart
    // without joining it to the main link waits for a better place.
    if (m_manyLinks && !links.empty() && !links.count(1))
        score -= ApartGrown;
    // The link's lead, its end nearest them, is kept: a place that covers it
    // and leaves the link farther from them (a cap, or a turn back) throws
    // away the way it has made; so does a ghost the piece closes in.
    if (m_manyLinks && links.size() == 1) {
        std::vector<int> covered = frags;
        covered.insert(covered.end(), ghosts.begin(), ghosts.end());
        if (LosesLead(links, covered, newEnds))
            score -= LeadLost;
    }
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

bool TScriptedPlayer::Seals(const TComplexFishkaType* type, const std::vector<int>& frags, const std::set<int>& links)
{
    TQorGameRules& r = H.R();
    if (links.empty())
        return false;
    bool apart = false;
    for (int32_t l : r.Level.Links)
        apart = apart || !links.count(l);
    if (!apart)
        return false;
    const auto mine = [&](int f) { return std::find(frags.begin(), frags.end(), f) != frags.end(); };
    // A connector of the piece or of its links into a free frag keeps the
    // link open (a ghost's frag counts as taken).
    for (int c = 0; c < type->CellCount; ++c)
        for (const TConnection& link : r.Board.ConnectionsOf(frags[static_cast<size_t>(c)]))
            if (r.Board.HasConnector(type->Cells[static_cast<size_t>(c)].CellType, link.MyBorder) &&
                !r.IsBusy(link.Neighbour) && !mine(link.Neighbour))
                return false;
    for (size_t i = 0; i < r.Level.FragsBusy.size(); ++i) {
        if (!links.count(r.Level.Links[i]))
            continue;
        for (const TConnection& c : r.Board.ConnectionsOf(r.Level.FragsBusy[i]))
            if (r.Board.HasConnector(r.Level.FishNum[i], c.MyBorder) && !r.IsBusy(c.Neighbour) && !mine(c.Neighbour))
                return false;
    }
    return true;
}

bool TScriptedPlayer::WallsOff(const std::vector<int>& frags, const std::set<int>& links, const std::vector<int>& newEnds)
{
    if (links.empty())
        return false;
    auto found = m_reached.find(links);
    if (found == m_reached.end())
        found = m_reached.emplace(links, GoalsReached(links, {}, {})).first;
    if (found->second.empty())
        return false;
    // Every link apart or bonus point the links could reach, they can reach
    // still (or the piece joins it): a way cut off to one of them leaves
    // the board unfinished as surely as a way cut off to all.
    const std::set<int> after = GoalsReached(links, frags, newEnds);
    for (int goal : found->second)
        if (!links.count(goal) && !after.count(goal))
            return true;
    return false;
}

std::set<int> TScriptedPlayer::GoalsReached(const std::set<int>& links, const std::vector<int>& taken,
                                            const std::vector<int>& newEnds)
{
    TQorGameRules& r = H.R();
    const auto isTaken = [&](int f) { return std::find(taken.begin(), taken.end(), f) != taken.end(); };
    // The open ends of the links, and those of the others by link.
    std::vector<int> queue;
    std::vector<char> seen(static_cast<size_t>(r.Board.FragCount()), 0);
    const auto start = [&](int g) {
        if (g >= 0 && g < r.Board.FragCount() && !seen[static_cast<size_t>(g)]) {
            seen[static_cast<size_t>(g)] = 1;
            queue.push_back(g);
        }
    };
    std::map<int, std::set<int>> goalsAt;
    std::map<int, std::vector<int>> endsOf;
    for (int g : newEnds)
        start(g);
    for (const TOpenEnd& end : r.Level.OpenEnds) {
        if (!r.Board.FragUsable(end.Frag) || isTaken(end.Frag))
            continue;
        for (const TConnection& c : r.Board.ConnectionsOf(end.Frag)) {
            if (c.MyBorder != end.Border || LinkOf(c.Neighbour) == 0)
                continue;
            const int l = LinkOf(c.Neighbour);
            if (links.count(l)) {
                start(end.Frag);
            } else {
                goalsAt[end.Frag].insert(l);
                endsOf[l].push_back(end.Frag);
            }
        }
    }
    // A link reached is joined: the way goes on from its other open ends.
    std::set<int> reached;
    for (size_t i = 0; i < queue.size(); ++i) {
        const int f = queue[i];
        if (const auto at = goalsAt.find(f); at != goalsAt.end())
            for (int l : at->second)
                if (reached.insert(l).second)
                    for (int g : endsOf[l])
                        start(g);
        for (const TConnection& c : r.Board.ConnectionsOf(f)) {
            const int g = c.Neighbour;
            if (r.Board.FragUsable(g) && !isTaken(g) && !(r.IsBusy(g) && !r.HoldsGhost(g)))
                start(g);
        }
    }
    return reached;
}

bool TScriptedPlayer::Acceptable(int32_t score, size_t belt) const
{
    // Pieces that open more than they close, or that lead away from a link
    // apart, wait for a better place unless the belt fills; a piece that
    // seals the main link's ends while it must still grow to a link apart
    // or a bonus point waits even on a crowded belt.
    if (score < 0 && belt < CrowdedBelt)
        return false;
    return !(m_manyLinks && score < -25 && belt < FullBelt);
}

bool TScriptedPlayer::TravelToBeltPiece(int piece)
{
    // The hand follows the piece as the belt carries it.
    TQorGameRules& r = H.R();
    return TravelTo([&r, this, piece](TPoint& to) {
        if (std::find(r.Steck.begin(), r.Steck.end(), piece) == r.Steck.end())
            return false;
        const TFishka& f = r.Fishkas[static_cast<size_t>(piece)];
        if (f.Fired || f.x >= 794 || static_cast<int32_t>(H.Now()) < f.AppearTime)
            return false;
        int32_t w = 0, h = 0;
        H.E().GetPictureSize(w, h, r.SteckPicture(piece));
        // A point of its picture that no button covers.
        to = H.FreePointIn(TRect{f.x + 2, f.y + 2, std::min(f.x + w - 2, 797), f.y + h - 2});
        return to.X >= 0;
    });
}

bool TScriptedPlayer::TakeBeltPiece(int piece)
{
    if (!TravelToBeltPiece(piece))
        return false;
    TQorGameRules& r = H.R();
    H.MouseDown();
    H.MouseUp();
    return r.FishkaUnderCursor == piece;
}

bool TScriptedPlayer::PutHeld(const std::vector<TPlace>& places, size_t belt)
{
    // The held piece goes to the best of its places that the game's own fit
    // test accepts when the piece is over it; the board may have moved on
    // since the look, so the place is found again on the way.
    TQorGameRules& r = H.R();
    int turned = 0;
    for (const TPlace& place : places) {
        // Frames pass while the hand moves: the piece may burn, and the
        // pieces' numbers change when one is deleted.
        const int piece = r.FishkaUnderCursor;
        if (piece < 0 || piece >= static_cast<int>(r.Fishkas.size()))
            return false;
        if (!Acceptable(place.Score, belt))
            break;
        const int rotations = Rotations(r.Fishkas[static_cast<size_t>(piece)].FishType);
        Rotate((place.Turns - turned + rotations) % rotations);
        turned = place.Turns;
        const int held = r.FishkaUnderCursor;
        if (held < 0 || held >= static_cast<int>(r.Fishkas.size()) ||
            r.Fishkas[static_cast<size_t>(held)].FishType != place.Type)
            return false;
        const bool reached = TravelTo([&](TPoint& to) {
            if (!r.Board.FragUsable(place.Frag))
                return false;
            to = PlacePoint(place.Type, place.Frag, place.Cell);
            return Inside(PutArea, to.X, to.Y);
        });
        if (!reached) {
            if (!InPlay())
                return false;
            continue;
        }
        if (!r.Level.HeldFits) {
            Trace("  the game's fit test refuses the place at frag %d", place.Frag);
            continue;
        }
        H.MouseDown();
        H.MouseUp();
        Trace("  put on frag %d score %d: %s", place.Frag, place.Score, r.FishkaUnderCursor == -1 ? "taken" : "refused");
        if (r.FishkaUnderCursor == -1) {
            ++PiecesPut;
            return true;
        }
    }
    return false;
}

void TScriptedPlayer::CountNewPiece()
{
    // A new piece stands at the belt's right end in the frame it came.
    TQorGameRules& r = H.R();
    if (r.Game.ScreenState != ssPlaying || r.Steck.empty())
        return;
    const int last = r.Steck.back();
    const TFishka& f = r.Fishkas[static_cast<size_t>(last)];
    if (f.x != TQorGameRules::SteckEntryX || last == m_lastNew)
        return;
    m_lastNew = last;
    ++PiecesOffered;
    if (!Places(f.FishType).empty())
        ++PiecesFitting;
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
        ClickAt(drop.X, drop.Y);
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
        ClickAt(at.X, at.Y);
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
    m_reached.clear();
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
        // The wand's piece closes the frag: never the main link's lead while
        // links apart or bonus points wait for it.
        if (goals && links.count(1) && LosesLead(links, {f}, {}))
            continue;
        if (links.size() >= 2) {
            // Its piece joins the links and has no connector on: the joined
            // link must still have a free way to every link apart and bonus
            // point it can reach now, or the join walls them off for good.
            if (!goals || !WallsOff({f}, links, {}))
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
        Trace("  wand may close frag %d of link %d: goals %d, ends of link %d", f, l, goals, endsOfLink[l]);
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
        if (!TravelTo(x, y))
            break;
        if (game.MagicPromptFrag != f || game.MagicPromptType == -1) {
            m_wandRefused.insert(f);
            continue;
        }
        const int32_t before = game.MagicCount;
        const size_t busyBefore = r.Level.FragsBusy.size();
        std::string joined;
        if (const auto it = into.find(f); it != into.end())
            for (int l : it->second)
                joined += " " + std::to_string(l);
        ClickAt(x, y);
        if (game.MagicCount < before || r.Level.LevComplete ||
            (r.Level.FragsBusy.size() != busyBefore && r.IsBusy(f) && !r.HoldsGhost(f))) {
            ++WandUses;
            Trace("frame %lld: the wand closes frag %d (score %d, links%s)", static_cast<long long>(H.FrameNumber()),
                  f, pick.Score, joined.c_str());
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
        ClickAt(free.X, free.Y);
        return;
    }
    if (!TravelTo((icon.Left + icon.Right) / 2, (icon.Top + icon.Bottom) / 2))
        return;
    H.MouseDown();
    TravelTo(300, 5);
    H.MouseUp();
}

bool TScriptedPlayer::Useless(int p) const
{
    // A quest piece hides another type each time it goes back: once tried on
    // this board it is as useless as a piece whose type no place takes, or
    // the belt fills with them.
    const TFishka& f = H.R().Fishkas[static_cast<size_t>(p)];
    return m_useless.count(p * 256 + f.FishType) || (f.Hiden && m_triedHidden.count(p));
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
        if (Useless(p) && !r.Fishkas[static_cast<size_t>(p)].Fired && r.Fishkas[static_cast<size_t>(p)].x < 790) {
            target = p;
            break;
        }
    if (target < 0)
        return false;
    if (game.CursorTool != ctHammer)
        PressIcon(game.AttackIconRect);
    if (game.CursorTool != ctHammer)
        return false;
    const size_t before = r.Steck.size();
    if (TravelToBeltPiece(target)) {
        H.MouseDown();
        H.MouseUp();
    }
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
        if (!Useless(p) || f.Fired || f.x >= 790)
            continue;
        if (!TakeBeltPiece(p))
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
    // An end no piece of the level fills first; any end only when the board
    // has been stuck long.
    std::vector<int> ends;
    for (int g : VisibleOpenEnds())
        if (!EndFillable(g, {}))
            ends.push_back(g);
    if (ends.empty() && m_stuckFrames > 60)
        ends = VisibleOpenEnds();
    for (int g : ends) {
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
    ClickAt(x, y);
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
        ClickWidget("WType_BOK");
        return;
    }
    if (r.Game.ScreenState != ssPlaying || top != "WGame" || r.Level.LevComplete)
        return;
    const bool crowded = r.Steck.size() >= CrowdedBelt;
    if (r.FishkaUnderCursor != -1) {
        // The held piece came from the belt: judged as the belt was with it.
        if (!BoardSettled() ||
            !PutHeld(Places(r.Fishkas[static_cast<size_t>(r.FishkaUnderCursor)].FishType), r.Steck.size() + 1))
            GetRidOfHeld();
        Rest(PaceMs);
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
    const std::string board = std::to_string(r.Level.FragsBusy.size()) + ":" +
                              std::to_string(r.Level.OpenEnds.size()) + ":" + std::to_string(r.Level.CurrentY);
    if (board != m_hiddenToken) {
        m_triedHidden.clear();
        m_hiddenToken = board;
    }
    // The wand where it joins two links, at once; once every link is joined,
    // a full wand closes an end at once too (it recharges only below full,
    // so waiting with it full wastes its charge), but not in the tutorial,
    // which is played step by step as it asks.
    const bool fullWand = r.Game.MagicCount >= r.Game.MaxMagic && r.Game.CurLevel > 0;
    if (UseWand(0) || (fullWand && !HasGoals() && UseWand(1))) {
        m_stuckFrames = 0;
        Rest(PaceMs);
        return;
    }
    // The belt pieces as they lie: the one with the best place is taken;
    // those without an acceptable place are of no use now.
    int best = -1;
    int hidden = -1;
    int32_t bestScore = INT32_MIN;
    for (int piece : r.Steck) {
        const TFishka& f = r.Fishkas[static_cast<size_t>(piece)];
        const int key = piece * 256 + f.FishType;
        if (f.Fired || f.x >= 794 || static_cast<int32_t>(H.Now()) < f.AppearTime || m_useless.count(key))
            continue;
        // A quest piece shows its type only in the hand, and hides another
        // when it goes back: each is tried once while the board stays as
        // it is.
        if (f.Hiden) {
            if (hidden < 0 && !m_triedHidden.count(piece))
                hidden = piece;
            continue;
        }
        int32_t score = INT32_MIN;
        for (const TPlace& place : Places(f.FishType)) {
            if (!Acceptable(place.Score, r.Steck.size()))
                break;
            score = place.Score;
            break;
        }
        if (score == INT32_MIN)
            m_useless.insert(key);
        else if (score > bestScore) {
            bestScore = score;
            best = piece;
        }
    }
    // Long before the belt jams, a piece of no use goes to the drop section.
    if (r.Steck.size() >= 5 && DropBeltPiece()) {
        Rest(PaceMs);
        return;
    }
    if (best < 0 && hidden >= 0) {
        best = hidden;
        m_triedHidden.insert(hidden);
    }
    if (best >= 0) {
        const int key = best * 256 + r.Fishkas[static_cast<size_t>(best)].FishType;
        Trace("frame %lld: piece %d type %s, best score %d; %zu open ends, belt %zu, step %d, lead %d",
              static_cast<long long>(H.FrameNumber()), best, r.TypeOf(best)->Name.c_str(), bestScore,
              r.Level.OpenEnds.size(), r.Steck.size(), r.Game.TutorialStep, m_manyLinks ? CurrentNearest(1) : -1);
        TraceEnds();
        const size_t belt = r.Steck.size();
        if (TakeBeltPiece(best)) {
            if (PutHeld(Places(r.Fishkas[static_cast<size_t>(r.FishkaUnderCursor)].FishType), belt)) {
                m_stuckFrames = 0;
                Rest(PaceMs);
                return;
            }
            GetRidOfHeld();
            Rest(PaceMs);
        }
        m_useless.insert(key);
        m_uselessToken = BoardToken();
        return;
    }
    // No belt piece fits: the wand closes open ends (a full wand loses
    // nothing by it, its recharge starts only below full); a short belt gets
    // a new piece from the belt's button; the hammer opens a pocket on the
    // board, and breaks a belt piece only when the belt is about to jam and
    // the drop section cannot take it.
    ++m_stuckFrames;
    if ((r.Game.MagicCount >= r.Game.MaxMagic || crowded || m_stuckFrames > 10) &&
        UseWand(m_stuckFrames > 60 && crowded ? 2 : 1)) {
        m_stuckFrames = 0;
        Rest(PaceMs);
        return;
    }
    if (m_stuckFrames > 30 && r.Steck.size() >= 5 && UseHammerOnBoard()) {
        m_stuckFrames = 0;
        Rest(PaceMs);
        return;
    }
    // The belt is packed: the jam's grace runs, or soon will.
    if ((r.Game.SteckJammed || r.Steck.size() >= FullBelt + 2) && UseHammer()) {
        Rest(PaceMs);
        return;
    }
    if (r.Steck.size() < 5 && H.WidgetShown("WGame_BGenerateFish")) {
        ClickWidget("WGame_BGenerateFish");
        Trace("frame %lld: a new piece from the button", static_cast<long long>(H.FrameNumber()));
        m_waitFrames = 10;
        Rest(PaceMs);
        return;
    }
    m_waitFrames = 5;
}
