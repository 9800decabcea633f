// Links: numbering, merging and recomputing the groups of busy frags joined by
// connectors, the closed-link test, and taking pieces off the board.
#include "rules/GameRules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Finds the smallest positive number that no entry with a nonzero FishNum holds. Numbers of merged
// or removed groups are given out again, so a number names a group only until the links next
// change.
int TQorGameRules::NewLinkNumber() const
{
    // Blocked frags carry link 1 without holding it.
    TIntegers used;
    // LinkNewBusyEntry calls this when FishNum has the new entry and Links does not yet, so the
    // lengths can differ by one.
    const size_t n = std::min(Level.Links.size(), Level.FishNum.size());
    for (size_t i = 0; i < n; ++i)
        if (Level.FishNum[i] != 0 && Level.Links[i] > 0)
            used.push_back(Level.Links[i]);
    std::sort(used.begin(), used.end());
    int32_t candidate = 1;
    // With 1, 1, 2, 4 in use the candidate goes to 2, the second 1 changes nothing, the 2 makes it
    // 3, and the 4 ends the search at 3.
    for (int32_t link : used) {
        if (link == candidate)
            ++candidate;
        else if (link > candidate)
            break;
    }
    return candidate;
}

// Lists each link once. Only the connector on the side of f is asked for, unlike in
// CollectLinkedNeighbours, which needs one on both sides.
TIntegers TQorGameRules::GetNeighbourLinks(int f) const
{
    TIntegers result;
    const int own = BusyIndex(f);
    if (own < 0)
        return result;
    for (const TConnection& link : Board.ConnectionsOf(f)) {
        if (!Board.HasConnector(Level.FishNum[own], link.MyBorder))
            continue;
        const int busy = BusyIndex(link.Neighbour);
        if (busy >= 0 && busy < static_cast<int>(Level.Links.size()) && !IntegersContain(Level.Links[busy], result))
            result.push_back(Level.Links[busy]);
    }
    return result;
}

// The caller has already pushed the frag, its FishNum and its FishArrInd; this adds the Links
// entry, so that the four lists match again. If merged is given, it receives the link numbers that
// vanished in the merge.
int TQorGameRules::LinkNewBusyEntry(int f, TIntegers* merged)
{
    TIntegers neighbours = GetNeighbourLinks(f);
    int link;
    if (neighbours.empty()) {
        Level.NewLink = NewLinkNumber();
        link = Level.NewLink;
    } else {
        // Neighbours 5, 2 and 7 give link 2; 5 and 7 stay in the list, and entries and pieces
        // carrying either become 2.
        link = IntegersMin(neighbours);
        IntegersDelete(IntegersIndexOf(neighbours, link), neighbours);
        for (size_t i = 0; i < Level.Links.size(); ++i) {
            if (!IntegersContain(Level.Links[i], neighbours))
                continue;
            Level.Links[i] = link;
            const int p = Level.FishArrInd[i];
            if (p >= 0 && p < static_cast<int>(Fishkas.size()))
                Fishkas[p].FishLink = link;
        }
    }
    Level.Links.push_back(link);
    const int p = Level.FishArrInd.empty() ? -1 : Level.FishArrInd.back();
    if (p >= 0 && p < static_cast<int>(Fishkas.size()))
        Fishkas[p].FishLink = link;
    if (merged)
        *merged = neighbours;
    return link;
}

// The caller clears SpreadVisited first. A frag listed there is not entered again, which ends the
// flood where frags form a ring.
void TQorGameRules::SpreadLink(int f, int link)
{
    // A flood over the busy frags joined by connectors; the order in which
    // frags are reached does not matter, only the set.
    TIntegers pending{f};
    while (!pending.empty()) {
        const int g = pending.back();
        pending.pop_back();
        const int own = BusyIndex(g);
        if (own < 0 || IntegersContain(g, SpreadVisited))
            continue;
        // Every entry of the frag (a piece being put on a ghost frag gives it
        // two) joins the link.
        for (size_t i = own; i < Level.Links.size(); ++i)
            if (Level.FragsBusy[i] == g)
                Level.Links[i] = link;
        SpreadVisited.push_back(g);
        for (const TConnection& c : Board.ConnectionsOf(g))
            if (Board.HasConnector(Level.FishNum[own], c.MyBorder))
                pending.push_back(c.Neighbour);
    }
}

// Renumbers in three passes: links go to 0, meaning not numbered yet; each entry still at 0 floods
// its group with the lowest free number; the pieces then get copies. Removing a piece does not
// split its old link, so this is what separates the parts.
void TQorGameRules::RecalcLinks()
{
    for (size_t i = 0; i < Level.Links.size(); ++i)
        if (Level.FishNum[i] != 0)
            Level.Links[i] = 0;
    for (size_t i = 0; i < Level.Links.size(); ++i) {
        if (Level.Links[i] != 0)
            continue;
        Level.NewLink = NewLinkNumber();
        // Starting each flood with an empty list lets it run into a group numbered earlier, where
        // a connector leads there from one side only, and take it over.
        SpreadVisited.clear();
        SpreadLink(Level.FragsBusy[i], Level.NewLink);
        if (Level.Links[i] == 0)
            Level.Links[i] = Level.NewLink;
    }
    for (size_t i = 0; i < Level.Links.size(); ++i) {
        const int p = Level.FishArrInd[i];
        if (p >= 0 && p < static_cast<int>(Fishkas.size()))
            Fishkas[p].FishLink = Level.Links[i];
    }
}

// A link is closed when none of its connectors leads to a free frag. Past the two tests at the
// top, a number that no entry carries counts as closed too.
bool TQorGameRules::IsLinkClosed(int link) const
{
    if (link == -1)
        return false;
    // While 1 is the only link number, or nothing lies on the board, no link counts as closed,
    // even without an open connector.
    if (std::all_of(Level.Links.begin(), Level.Links.end(), [](int32_t l) { return l == 1; }))
        return false;
    for (size_t i = 0; i < Level.Links.size(); ++i) {
        if (Level.Links[i] != link)
            continue;
        for (const TConnection& c : Board.ConnectionsOf(Level.FragsBusy[i]))
            if (Board.HasConnector(Level.FishNum[i], c.MyBorder) && !IsBusy(c.Neighbour))
                return false;
    }
    return true;
}

// True when the link holds a bonus point not yet done and has no open connector on its other
// frags. Open connectors on the frag of such a point are passed over. Link 1 never qualifies.
bool TQorGameRules::ShutsWayPastPoint(int link) const
{
    if (link <= 1)
        return false;
    bool point = false;
    for (size_t i = 0; i < Level.Links.size() && i < Level.FragsBusy.size(); ++i) {
        if (Level.Links[i] != link)
            continue;
        const int f = Level.FragsBusy[i];
        if (std::any_of(Level.BonusPoints.begin(), Level.BonusPoints.end(),
                        [f](const TBonusPoint& p) { return p.Frag == f && !p.Done; })) {
            point = true;
            continue;
        }
        for (const TConnection& c : Board.ConnectionsOf(f))
            if (Board.HasConnector(Level.FishNum[i], c.MyBorder) && !IsBusy(c.Neighbour))
                return false;
    }
    return point;
}

// Works out ahead, without changing the level, whether the points reached now would set off a bomb
// that is not a picture bomb. UseMagic asks this before refusing a closed link.
bool TQorGameRules::IsBombPending() const
{
    auto isPieceBombAt = [this](int frag) {
        for (const TBonusElement& e : Level.BonusElements)
            if (!e.Done)
                for (const TBombs& b : e.Bombs)
                    if (!b.picturebomb && b.Frag == frag)
                        return true;
        return false;
    };
    std::vector<bool> done(Level.BonusPoints.size());
    for (size_t k = 0; k < Level.BonusPoints.size(); ++k) {
        const TBonusPoint& point = Level.BonusPoints[k];
        done[k] = point.Done;
        if (point.Done)
            continue;
        if (BonusPointReached(point)) {
            if (isPieceBombAt(point.Frag))
                return true;
            done[k] = true;
        }
    }
    for (const TBonusElement& e : Level.BonusElements) {
        if (e.Done)
            continue;
        // Points holds indexes into BonusPoints. With points 0 and 2, the first done earlier and
        // the second reached just now, the element is ready; an index out of range keeps it
        // unready.
        const bool ready = std::all_of(e.Points.begin(), e.Points.end(), [&](int32_t k) {
            return k >= 0 && k < static_cast<int>(done.size()) && done[k];
        });
        if (ready && std::any_of(e.Bombs.begin(), e.Bombs.end(), [](const TBombs& b) { return !b.picturebomb; }))
            return true;
    }
    return false;
}

// The list is not emptied first, so calls for several frags can gather in it without adding a frag
// twice.
void TQorGameRules::CollectLinkedNeighbours(int f, TIntegers& list) const
{
    const int own = BusyIndex(f);
    if (own < 0)
        return;
    for (const TConnection& c : Board.ConnectionsOf(f)) {
        const int busy = BusyIndex(c.Neighbour);
        if (busy >= 0 && Board.HasConnector(Level.FishNum[own], c.MyBorder) &&
            Board.HasConnector(Level.FishNum[busy], c.ItsBorder) && !IntegersContain(c.Neighbour, list))
            list.push_back(c.Neighbour);
    }
}

bool TQorGameRules::DeleteBusyEntryOf(int f, int p)
{
    // The entry of this piece: a frag that holds a ghost and the piece being
    // put on it has two entries, and only the piece's own may go. An entry of
    // another piece is never taken instead, so that piece keeps all its cells.
    int at = -1;
    bool busy = false;
    for (size_t i = 0; i < Level.FragsBusy.size() && at < 0; ++i) {
        if (Level.FragsBusy[i] != f)
            continue;
        busy = true;
        if (i < Level.FishArrInd.size() && Level.FishArrInd[i] == p)
            at = static_cast<int>(i);
    }
    if (at < 0) {
        WriteLog("Frag " + std::to_string(f) + " of piece " + std::to_string(p) +
                 (busy ? " holds another piece" : " is not busy"), TLogSeverity::Fault);
        return false;
    }
    // The four lists are parallel, so they lose the same index together. Later entries move down,
    // and entry indexes kept from before the call no longer fit.
    IntegersDelete(at, Level.FragsBusy);
    IntegersDelete(at, Level.FishNum);
    IntegersDelete(at, Level.Links);
    IntegersDelete(at, Level.FishArrInd);
    return true;
}

// Finds the frags from the piece's position, so the piece must still be where it was put. It stays
// in Fishkas, and the links of other cells are not renumbered. A cell without a usable frag ends
// the work with the cells before it already cleared.
void TQorGameRules::RemoveCells(int p, bool restoreGhosts)
{
    const TComplexFishkaType* type = TypeOf(p);
    if (!type)
        return;
    const int cells = type->CellCount;
    for (int c = 0; c < cells; ++c) {
        const int f = Board.FragUsable(TypeOf(p)->Cells[c].FragOffset) ? FragNearPoint(CellVertexPoint(p, c)) : -1;
        if (f < 0) {
            WriteLog("Error in TakeFishka", TLogSeverity::Fault);
            return;
        }
        if (!DeleteBusyEntryOf(f, p))
            continue;
        // A frag that still holds its ghost gets no second one. RestoreGhost appends to Fishkas
        // and deletes at most what it appended, so p stays valid.
        if (restoreGhosts && GhostIndex(f) >= 0 && !HoldsGhost(f))
            RestoreGhost(f);
    }
}

void TQorGameRules::RestoreGhost(int f)
{
    const int cellType = Level.GhostFishTypes[GhostIndex(f)];
    if (!Board.FishkaType(cellType) || cellType >= MaxFishkaTypes) {
        WriteLog("Ghost frag " + std::to_string(f) + " has an unknown cell type " + std::to_string(cellType),
                 TLogSeverity::Fault);
        return;
    }
    TFishka ghost;
    ghost.FishType = static_cast<uint8_t>(cellType);
    const TPoint a = Board.AnchorPoint(f);
    ghost.x = a.X;
    // A screen position for the fitting test: at CurrentY 900 an anchor at 1200 stands 300 below
    // BoardTop. The anchor that CanPutFishka fills in replaces it.
    ghost.y = a.Y - Level.CurrentY + BoardTop;
    ghost.FishState = fsGhost;
    ghost.Phase = m_host.RandomReal() * 2 * std::numbers::pi;
    Fishkas.push_back(std::move(ghost));
    const int g = static_cast<int>(Fishkas.size()) - 1;

    const int held = FishkaUnderCursor;
    // The test runs with the ghost as the piece under the cursor; the real one is put back before
    // DeleteFishka adjusts that reference.
    FishkaUnderCursor = g;
    TSmallPoint anchor;
    TFragsOfFishka frags;
    frags.fill(-1);
    const bool fits = CanPutFishka(g, anchor, frags);
    FishkaUnderCursor = held;
    if (!fits) {
        DeleteFishka(g);
        return;
    }
    Fishkas[g].x = anchor.x;
    Fishkas[g].y = anchor.y;
    Level.FragsBusy.push_back(f);
    Level.FishNum.push_back(Board.CompFishkaTypes[cellType].Cells[0].CellType);
    Level.FishArrInd.push_back(g);
    LinkNewBusyEntry(f);
}

// Call this before DeleteFishka, which needs the piece's entries gone and reports a fault if one
// is left.
void TQorGameRules::TakeFishka(int p)
{
    RemoveCells(p, true);
}

void TQorGameRules::RemoveFishkaFrags(int p)
{
    RemoveCells(p, false);
}

// Pieces after i move down by one, and the references below follow: for i = 3 a 3 becomes -1, a 5
// becomes 4 and a 2 stays. Indexes a caller holds in its own variables are not adjusted.
void TQorGameRules::DeleteFishka(int i)
{
    if (i < 0 || i >= static_cast<int>(Fishkas.size())) {
        WriteLog("DeleteFishka: no piece " + std::to_string(i), TLogSeverity::Fault);
        return;
    }
    // References to the piece itself end here; those after it move down.
    auto forget = [i](int32_t& ref) {
        if (ref == i)
            ref = -1;
        else if (ref > i)
            --ref;
    };
    forget(FishkaUnderCursor);
    forget(HoverFishka);
    forget(Level.LastPutFishka);
    forget(Level.FishkaInOtb);
    // Removed before the shift: afterwards the reference to piece i + 1 would equal i and be
    // dropped as well.
    Steck.erase(std::remove(Steck.begin(), Steck.end(), i), Steck.end());
    for (int32_t& ref : Steck)
        forget(ref);
    bool stillOnBoard = false;
    for (int32_t& ref : Level.FishArrInd) {
        stillOnBoard = stillOnBoard || ref == i;
        forget(ref);
    }
    if (stillOnBoard)
        WriteLog("DeleteFishka: piece " + std::to_string(i) + " was still on the board", TLogSeverity::Fault);
    QueueEffectBox(Fishkas[i]);
    Fishkas.erase(Fishkas.begin() + i);
}
