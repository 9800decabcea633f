// Level pictures and the frags they block, bonus points, bonus elements with
// their scripts, bombs and the pieces they put.
#include "rules/GameRules.h"
#include "rules/LevelFile.h"
#include "rules/ScreenAreas.h"

#include "foundation/QorException.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Removes entry i from the four busy lists.
void DeleteBusyEntry(TLevel& level, int i)
{
    // The four lists are parallel, so an entry must leave all of them at once. Later entries move
    // down, and an index found earlier has to be looked up again.
    IntegersDelete(i, level.FragsBusy);
    IntegersDelete(i, level.FishNum);
    IntegersDelete(i, level.Links);
    IntegersDelete(i, level.FishArrInd);
}

} // namespace

// Puts the pictures in drawing order, the greatest z first. MakeNulFishes and FindPictureAtFrag
// both go by this order.
void TQorGameRules::SortPictures()
{
    std::vector<TLevelPicture>& pictures = Level.Pictures;
    std::stable_sort(pictures.begin(), pictures.end(),
                     [](const TLevelPicture& a, const TLevelPicture& b) { return a.z > b.z; });
    // Pictures marked OnTop go behind all others, and both groups keep their order. From A (z 0,
    // OnTop), B (z 0) and C (z 3) the sort makes C, A, B and this step C, B, A.
    std::stable_partition(pictures.begin(), pictures.end(), [](const TLevelPicture& p) { return !p.OnTop; });
    // The mark is used up here, so a later sort goes by z alone.
    for (TLevelPicture& picture : pictures)
        picture.OnTop = false;
}

// Finds the frags that each depth-0 picture covers, stores them in the picture, and blocks those
// under visible pictures. It needs FirstBusyFrag set and the pictures sorted and loaded.
void TQorGameRules::MakeNulFishes()
{
    try {
        // The frags looked at, and their vertexes sorted by y: a picture finds
        // the frags with a vertex in its area from the vertexes of its own rows,
        // so the work grows with the pictures' area, not with frags x pictures.
        struct TVertex {
            int64_t y, x;
            int32_t frag;
        };
        const int first = std::max(0, Level.FirstBusyFrag);
        // Entry 0 belongs to frag first, hence the f - first in every look-up below. The inner max
        // gives an empty list when first lies beyond the last frag.
        std::vector<TPoints> polygons(size_t(std::max(0, Board.FragCount() - first)));
        std::vector<TVertex> vertexes;
        for (int f = first; f < Board.FragCount(); ++f) {
            TPoints& polygon = polygons[size_t(f - first)];
            polygon = Board.FragPolygon(f);
            for (const TPoint& v : polygon)
                vertexes.push_back({v.Y, v.X, f});
        }
        std::sort(vertexes.begin(), vertexes.end(), [](const TVertex& a, const TVertex& b) {
            return a.y != b.y ? a.y < b.y : a.x != b.x ? a.x < b.x : a.frag < b.frag;
        });

        // (frag, picture) for every frag an opaque pixel of a depth-0 picture covers.
        std::vector<std::pair<int32_t, size_t>> covered;
        std::vector<int32_t> candidates;
        for (size_t i = 0; i < Level.Pictures.size(); ++i) {
            const TLevelPicture& picture = Level.Pictures[i];
            int32_t w = 0, h = 0;
            if (picture.z != 0 || picture.Images.empty() || !m_host.GetPictureSize(picture.Images[0], w, h) ||
                w <= 0 || h <= 0)
                continue;
            const int64_t left = picture.x, top = picture.y;
            // The last column and row still inside the picture, held in 64 bits so that the sums
            // cannot overflow.
            const int64_t right = left + w - 1, bottom = top + h - 1;
            candidates.clear();
            // Jumps to the first vertex at or below the picture's top and stops past its bottom,
            // which works only because the vertexes are sorted by y. A picture with no vertex in
            // its area blocks nothing.
            for (auto v = std::lower_bound(vertexes.begin(), vertexes.end(), top,
                                           [](const TVertex& a, int64_t y) { return a.y < y; });
                 v != vertexes.end() && v->y <= bottom; ++v)
                if (v->x >= left && v->x <= right)
                    candidates.push_back(v->frag);
            if (candidates.empty())
                continue;
            // A frag with several vertexes in the picture was added once for each, and unique
            // drops only neighbouring equals, so the sort has to come first.
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
            const uint8_t* alpha = m_host.GetPictureAlpha(picture.Images[0]);
            // Without alpha data no pixel can be judged opaque, and the picture blocks no frag.
            if (!alpha)
                continue;
            for (const int32_t f : candidates) {
                const TPoints& polygon = polygons[size_t(f - first)];
                // A vertex lies in the picture, so these differences are small.
                TRect box = PolygonBounds(polygon);
                // The box is moved into the picture's own pixels and cut to its size. For a
                // picture at x 100 and 50 wide, a frag reaching from 90 to 130 gives Left 0 and
                // Right 30.
                box.Left = static_cast<int32_t>(std::max<int64_t>(0, int64_t(box.Left) - picture.x));
                box.Top = static_cast<int32_t>(std::max<int64_t>(0, int64_t(box.Top) - picture.y));
                box.Right = static_cast<int32_t>(std::min<int64_t>(w - 1, int64_t(box.Right) - picture.x));
                box.Bottom = static_cast<int32_t>(std::min<int64_t>(h - 1, int64_t(box.Bottom) - picture.y));
                bool hit = false;
                // One opaque pixel inside the polygon is enough, and both loops stop at the first.
                // Right and Bottom themselves are not tested, so the example above looks at
                // columns 0 to 29.
                for (int32_t row = box.Top; row < box.Bottom && !hit; ++row)
                    for (int32_t col = box.Left; col < box.Right && !hit; ++col)
                        hit = alpha[size_t(row) * size_t(w) + size_t(col)] != 0 &&
                              PointInPolygon(polygon, picture.x + col, picture.y + row);
                if (hit)
                    covered.emplace_back(f, i);
            }
        }

        // Frag by frag, each frag's pictures in drawing order: the busy list
        // gets the blocked frags in frag order.
        std::sort(covered.begin(), covered.end());
        // Flags for the frags already busy, so that the loop below need not search FragsBusy for
        // each pair. They are kept up to date there, so two pictures over one frag make one entry.
        std::vector<bool> busy(polygons.size(), false);
        for (const int32_t f : Level.FragsBusy)
            if (f >= first && f - first < static_cast<int64_t>(busy.size()))
                busy[size_t(f - first)] = true;
        for (const auto& [f, i] : covered) {
            TLevelPicture& picture = Level.Pictures[i];
            // A hidden picture blocks nothing yet but still gets its frag list, which
            // ShowLevelPicture uses when it appears.
            if (picture.Visible && !busy[size_t(f - first)]) {
                AddBlockedFrag(f);
                busy[size_t(f - first)] = true;
            }
            if (!IntegersContain(f, picture.Frags))
                picture.Frags.push_back(f);
        }
    } catch (const std::exception&) {
        // The text of the first exception is not carried over; callers see only this one.
        throw QorException("Exception error in TQorGameEngine.MakeNulFishes!");
    }
}

// Returns the first depth-0 picture in drawing order that covers the frag, visible or hidden, or
// -1.
int TQorGameRules::FindPictureAtFrag(int frag) const
{
    for (size_t i = 0; i < Level.Pictures.size(); ++i)
        if (Level.Pictures[i].z == 0 && IntegersContain(frag, Level.Pictures[i].Frags))
            return static_cast<int>(i);
    return -1;
}

// Blocks the frags that MakeNulFishes stored for the picture, except those already busy, so pieces
// standing there stay. An unknown name or a visible picture changes nothing.
void TQorGameRules::ShowLevelPicture(const std::string& name)
{
    const auto it = std::find_if(Level.Pictures.begin(), Level.Pictures.end(),
                                 [&](const TLevelPicture& p) { return p.Name == name; });
    if (it == Level.Pictures.end() || it->Visible)
        return;
    for (int32_t f : it->Frags)
        if (!IsBusy(f))
            AddBlockedFrag(f);
    it->Visible = true;
}

// Only hides the picture and frees its frags. The picture and its frag list stay in the level, so
// ShowLevelPicture can bring it back.
void TQorGameRules::DeleteLevelPicture(const std::string& name)
{
    const auto it = std::find_if(Level.Pictures.begin(), Level.Pictures.end(),
                                 [&](const TLevelPicture& p) { return p.Name == name; });
    if (it == Level.Pictures.end() || !it->Visible)
        return;
    for (int32_t f : it->Frags) {
        // The frag loses its exempt mark even when a piece stands on it, so a ghost bomb treats a
        // one-cell piece there like any other from then on.
        IntegersDelete(IntegersIndexOf(Level.ExemptFrags, f), Level.ExemptFrags);
        const int i = BusyIndex(f);
        // Number 0 means scenery; the entry of a piece on this frag is left alone.
        if (i >= 0 && Level.FishNum[i] == 0) {
            DeleteBusyEntry(Level, i);
            // The place the picture blocked comes free where the player sees it.
            FragEffect(f, "PictureGone");
        }
    }
    it->Visible = false;
}

// Hides each depth-0 picture that has a corner nearer than r. An empty bombImage takes pictures of
// any image, otherwise the first image must match. Only corners count, so a bomb in the middle of
// a large picture can miss it.
void TQorGameRules::ExplodePictureBomb(int32_t x, int32_t y, const std::string& bombImage, int32_t r)
{
    // Names first: deleting by name acts on the first picture of that name.
    std::vector<std::string> hit;
    for (const TLevelPicture& picture : Level.Pictures) {
        if (picture.z != 0 || picture.Images.empty() || (!bombImage.empty() && picture.Images[0] != bombImage))
            continue;
        int32_t w = 0, h = 0;
        m_host.GetPictureSize(picture.Images[0], w, h);
        const int64_t right = int64_t(picture.x) + w - 1;
        const int64_t bottom = int64_t(picture.y) + h - 1;
        const int64_t corners[4][2] = {{picture.x, picture.y}, {right, picture.y}, {picture.x, bottom}, {right, bottom}};
        for (const auto& c : corners) {
            const int64_t dx = c[0] - x;
            const int64_t dy = c[1] - y;
            // Strictly nearer than r, measured exactly.
            if (r > 0 && std::abs(dx) < r && std::abs(dy) < r && dx * dx + dy * dy < int64_t(r) * r) {
                hit.push_back(picture.Name);
                // One near corner settles it, so a picture enters its name once.
                break;
            }
        }
    }
    for (const std::string& name : hit)
        DeleteLevelPicture(name);
}

// Gives the index of the piece on a frag, or -1 if there is only scenery or a ghost. The search
// goes on past such entries in case the frag has another.
int TQorGameRules::BoardPieceOnFrag(int f) const
{
    for (size_t i = 0; i < Level.FragsBusy.size(); ++i) {
        if (Level.FragsBusy[i] != f)
            continue;
        const int p = Level.FishArrInd[i];
        if (p >= 0 && p < static_cast<int>(Fishkas.size()) && Fishkas[p].FishState != fsGhost)
            return p;
    }
    return -1;
}

// The start frag uses up one step: with steps 1 only that frag is hit, with 2 its neighbours as
// well. BombedFrags collects the frags hit, for the hint in FireBonusElement.
void TQorGameRules::ExplodeFishkaBomb(int frag, int steps, const std::string&, bool ghost)
{
    // Depth first over the frags that share a border, each frag once; a frag's
    // piece goes after all frags reached from it. An explicit stack keeps deep
    // spreads off the call stack.
    struct TVisit {
        int Frag;
        int Steps;
        TConnections Next;
        size_t At = 0;
        int Half = 0;
    };
    std::vector<TVisit> stack;
    auto enter = [&](int f, int s) {
        // SpreadVisited is shared by all fishka bombs of one bonus element, so a later bomb
        // neither hits nor passes through a frag an earlier one reached. The caller must empty it
        // before the first bomb.
        if (s <= 0 || IntegersContain(f, SpreadVisited))
            return;
        SpreadVisited.push_back(f);
        stack.push_back({f, s, Board.ConnectionsOf(f)});
    };
    enter(frag, steps);
    while (!stack.empty()) {
        TVisit& top = stack.back();
        if (top.At < top.Next.size()) {
            const int next = top.Next[top.At++].Neighbour;
            const int nextSteps = top.Steps - 1;
            enter(next, nextSteps); // may move the stack: top is not used after it
            continue;
        }
        // Copied before pop_back, since top refers to the entry that is removed.
        const int f = top.Frag;
        stack.pop_back();

        // Looked up only now, not when the frag was entered, because pieces deleted in the
        // meantime can change the indexes.
        const int p = BoardPieceOnFrag(f);
        if (p < 0)
            continue;
        const bool bonusFrag = IntegersContain(f, Level.ExemptFrags);
        // A ghost bomb changes one-cell pieces only; larger ones stay as they are. The changed
        // piece keeps its place and busy entry, and just its state becomes fsGhost.
        if (ghost && !bonusFrag) {
            const TComplexFishkaType* type = TypeOf(p);
            if (type && type->CellCount == 1) {
                FragEffect(f, "BombFishka");
                BombedFrags.push_back(f);
                Fishkas[p].FishState = fsGhost;
                // The frag may be in the ghost lists from before, and a second entry is not
                // wanted.
                if (GhostIndex(f) < 0) {
                    Level.GhostFragsBusy.push_back(f);
                    Level.GhostFishTypes.push_back(type->Cells[0].CellType);
                }
            }
        } else {
            FragEffect(f, "BombFishka");
            BombedFrags.push_back(f);
            // TakeFishka still needs the piece, so DeleteFishka comes after it.
            TakeFishka(p);
            DeleteFishka(p);
        }
    }
}

// Plays a break effect on a frag, 20 right of its anchor and 25 below it: an anchor at 100, 200
// gives 120, 225. A frag that is not usable is passed over.
void TQorGameRules::FragEffect(int frag, const std::string& name)
{
    if (!Board.FragUsable(frag))
        return;
    const TPoint a = Board.AnchorPoint(frag);
    TEffectRequest e;
    e.Name = name;
    e.Prototype = "efBreakFishka";
    e.X = a.X + 20;
    e.Y = a.Y + 25;
    e.Clip = BoardRect;
    e.Scrollable = true;
    m_host.CreateQorEffect(e);
}

void TQorGameRules::PutFishka(int frag, int fishType, bool ghost)
{
    // Checked before the cast to uint8_t below, which would quietly cut off a type that is too
    // large.
    if (!Board.FragUsable(frag) || !Board.FishkaType(fishType) || fishType >= MaxFishkaTypes) {
        WriteLog("PutFishka: no frag " + std::to_string(frag) + " or no piece type " + std::to_string(fishType),
                 TLogSeverity::Fault);
        return;
    }
    if (IsBusy(frag)) {
        // A ghost meant for a frag where a piece stands now (the player's, or
        // one the ghost bomb leaves alone) is not made: the piece stays. Any
        // other put onto a busy frag is a fault of the level.
        if (ghost && BoardPieceOnFrag(frag) >= 0)
            WriteLog("PutFishka: a piece stands on frag " + std::to_string(frag) + "; no ghost is put there",
                     TLogSeverity::Information);
        else
            WriteLog("PutFishka: frag " + std::to_string(frag) + " is busy", TLogSeverity::Fault);
        return;
    }
    TFishka piece;
    piece.FishType = static_cast<uint8_t>(fishType);
    const TPoint a = Board.AnchorPoint(frag);
    piece.x = a.X;
    piece.y = a.Y;
    piece.FishState = ghost ? fsGhost : fsBoard;
    if (ghost && GhostIndex(frag) < 0) {
        Level.GhostFragsBusy.push_back(frag);
        Level.GhostFishTypes.push_back(fishType);
    }
    Fishkas.push_back(std::move(piece));
    Level.FragsBusy.push_back(frag);
    Level.FishNum.push_back(fishType);
    // The piece has just been appended, so its index is the size less one. LinkNewBusyEntry
    // follows once the other lists have their entry.
    Level.FishArrInd.push_back(static_cast<int32_t>(Fishkas.size()) - 1);
    LinkNewBusyEntry(frag);
}

void TQorGameRules::AimScrollAtOpenEnds()
{
    int farthest = 0;
    FindOpenEnds(farthest);
    SetScrollTarget(farthest);
}

// A point is reached when it has a connector on a border and the frag beyond that border is busy
// with link 1. The links must therefore be current when this is asked.
bool TQorGameRules::BonusPointReached(const TBonusPoint& point) const
{
    for (const TConnection& c : Board.ConnectionsOf(point.Frag)) {
        if (!Board.HasConnector(point.Border, c.MyBorder))
            continue;
        const int busy = BusyIndex(c.Neighbour);
        if (busy >= 0 && busy < static_cast<int>(Level.Links.size()) && Level.Links[busy] == 1)
            return true;
    }
    return false;
}

// Points are settled first and elements after them, so an element can fire in the same call that
// completes its last point. A point stays done even if its connection is lost later.
void TQorGameRules::CheckBonusElements(bool playSounds)
{
    for (TBonusPoint& point : Level.BonusPoints) {
        if (!point.Done && BonusPointReached(point)) {
            point.Done = true;
            AimScrollAtOpenEnds();
        }
    }
    for (size_t e = 0; e < Level.BonusElements.size(); ++e) {
        TBonusElement& element = Level.BonusElements[e];
        if (element.Done)
            continue;
        // An index outside the list counts as not done. An element without points is ready at the
        // first call, since all_of is true for an empty range.
        const bool ready = std::all_of(element.Points.begin(), element.Points.end(), [&](int32_t k) {
            return k >= 0 && k < static_cast<int>(Level.BonusPoints.size()) && Level.BonusPoints[k].Done;
        });
        if (ready)
            FireBonusElement(element, playSounds);
    }
}

// The order lets each step build on the one before. Deleted pictures and bombs free frags, and the
// pieces come after them because PutFishka refuses a busy frag.
void TQorGameRules::FireBonusElement(TBonusElement& element, bool playSounds)
{
    for (const std::string& name : element.DeletePictures)
        DeleteLevelPicture(name);
    for (const std::string& name : element.ShowPictures)
        ShowLevelPicture(name);
    if (!element.Bombs.empty()) {
        // Cleared once for all the element's bombs, not for each, so no frag is hit twice.
        SpreadVisited.clear();
        BombedFrags.clear();
        for (const TBombs& bomb : element.Bombs) {
            if (bomb.picturebomb)
                ExplodePictureBomb(bomb.x, bomb.y, bomb.bombimage, bomb.r);
            else
                ExplodeFishkaBomb(bomb.Frag, bomb.r, bomb.effectname, bomb.ghost);
        }
        // Once after the last bomb is enough; pieces put below are linked by PutFishka itself.
        RecalcLinks();
        m_host.RedrawBackground();
        // The first bomb that takes pieces of the player's is said at its
        // place (a ghost bomb's piece waits to be put again).
        if (playSounds && BombHintPending && !BombedFrags.empty()) {
            const int f = BombedFrags.front();
            const bool ghosted = GhostIndex(f) >= 0 && HoldsGhost(f);
            const std::string hint = ghosted ? "WGame_HintBombGhost" : "WGame_HintBomb";
            if (m_host.WidgetExists(hint)) {
                const TPoint a = Board.AnchorPoint(f);
                // The hint stands on the screen, so the scroll is taken off and BoardTop added.
                // The pending flag falls only once a hint is shown; if the widget is missing, a
                // later bomb can still give it.
                ShowHintAt(hint, a.X + 20, a.Y + 20 - Level.CurrentY + BoardTop, -1);
                BombHintPending = false;
            }
        }
    }
    for (const TPutFishka& put : element.PutFishkas)
        PutFishka(put.Frag, put.type, put.ghost);
    if (element.Effects)
        RunBonusScript(*element.Effects, playSounds);
    element.Done = true;
    AimScrollAtOpenEnds();
}

// Carries out the script's tags in their order and passes over names it does not know. With
// playSounds false only the sounds are left out; effects still start and stop.
void TQorGameRules::RunBonusScript(const TQorXMLTag& script, bool playSounds)
{
    if (script.Tags.empty())
        throw QorException("Script does not has tags!");
    // Read once, so all delays count from the same moment: at 5000 a wait of 300 means 5300.
    const int32_t now = static_cast<int32_t>(m_host.FrameTime());
    auto text = [](const TQorXMLTag& tag, const char* name) {
        const TQorParserAttribute* a = tag.FindAttribute(name);
        return a ? a->Value : std::string();
    };
    for (const auto& child : script.Tags) {
        const TQorXMLTag& tag = *child;
        if (tag.Name == "KillEffect") {
            // Without WaitBeforeKill the effect is killed at once.
            if (const TQorParserAttribute* wait = tag.FindAttribute("WaitBeforeKill"))
                m_host.SetPartEffectKillTime(text(tag, "Name"), SaturatingAdd(now, DecimalInteger(wait->Value)));
            else
                m_host.KillPartEffect(text(tag, "Name"));
        } else if (tag.Name == "StartEffect") {
            if (!tag.FindAttribute("Name"))
                throw QorException("Error in CreateEffect tag in Script!");
            m_host.SetPartEffectStartTime(text(tag, "Name"), SaturatingAdd(now, TextToInt(text(tag, "WaitBeforeStart"))));
        } else if (tag.Name == "PlaySound" && playSounds) {
            m_host.QueueSound(text(tag, "Name"), SaturatingAdd(now, TextToInt(text(tag, "WaitBeforeStart"))), false, 0,
                              0, 0);
        }
    }
}
