/*
 * Recounts the board's bookkeeping from the busy-frag lists and the board geometry, and returns
 * the first mismatch as text. The lists are validated first, because the later checks index pieces
 * and parallel entries without testing them again. While validating, Run also fills a map from
 * frag to list entry, which the open-end and completion checks use to look up neighbours. The
 * pieces come next, then the open ends and their place in the view, and the joining of the pieces
 * last, only for a completed level.
 */
#include "GameInvariants.h"

#include "rules/GameRules.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

namespace {

// Pictures of pieces may reach this far past the frags under them.
constexpr int32_t PictureMargin = 10;
// Screen rows of the board view.
constexpr int32_t ViewTop = TQorGameRules::BoardViewTop;
constexpr int32_t ViewBottom = TQorGameRules::MarkViewBottom;

// The multiset is ordered, so equal sets give equal text and two printed lists can be compared by
// eye. The ends (12, 3) and (7, 1) print as "{7/1 12/3}", an empty set as "{}".
std::string EndsText(const std::multiset<std::pair<int, int>>& ends)
{
    std::string text;
    for (const auto& [frag, border] : ends)
        text += (text.empty() ? "" : " ") + std::to_string(frag) + "/" + std::to_string(border);
    return "{" + text + "}";
}

// Holds references only, so the rules must outlive it. Run is meant for one call per object, since
// Busy is filled there and not cleared.
class TInvariants {
public:
    explicit TInvariants(const TQorGameRules& rules) : R(rules), L(rules.Level) {}

    std::string Run()
    {
        // Only a board that is shown is judged: in play, frozen, and through
        // the completion sweep and the window after it (all in play). On the
        // between-level screen no board is shown, and after a game saved
        // there is loaded the records keep whatever board was there before.
        if (R.Game.ScreenState != ssPlaying && R.Game.ScreenState != ssFrozen)
            return {};
        const size_t n = L.FragsBusy.size();
        // Everything below uses one index k into all four lists, so unequal lengths must end the
        // check here.
        if (L.FishNum.size() != n || L.Links.size() != n || L.FishArrInd.size() != n)
            return "the busy-frag lists differ in length: " + std::to_string(n) + " frags, " +
                   std::to_string(L.FishNum.size()) + " cell types, " + std::to_string(L.Links.size()) + " links, " +
                   std::to_string(L.FishArrInd.size()) + " pieces";
        for (size_t k = 0; k < n; ++k) {
            const int f = L.FragsBusy[k];
            // A failed emplace leaves the first entry in place, so Busy[f] still names the earlier
            // one for the message.
            if (!Busy.emplace(f, k).second)
                return "frag " + std::to_string(f) + " is busy twice (entries " + std::to_string(Busy[f]) + " and " +
                       std::to_string(k) + ")";
            const int p = L.FishArrInd[k];
            // A piece index of -1 marks a blocked frag, which must carry cell type 0.
            if (p == -1) {
                if (L.FishNum[k] != 0)
                    return "frag " + std::to_string(f) + " holds no piece but the cell type " +
                           std::to_string(L.FishNum[k]);
                continue;
            }
            // Later checks cast this index and use it on Fishkas directly; only -1 and valid
            // indices get past here.
            if (p < 0 || p >= static_cast<int>(R.Fishkas.size()))
                return "frag " + std::to_string(f) + " holds the piece " + std::to_string(p) + ", which does not exist";
            const int32_t state = R.Fishkas[static_cast<size_t>(p)].FishState;
            // Ghosts are accepted as holders of busy frags, though CheckPieces skips them and
            // Filled treats their frags as free.
            if (state != fsBoard && state != fsBonusPoint && state != fsGhost)
                return "frag " + std::to_string(f) + " holds the piece " + std::to_string(p) + " in the state " +
                       std::to_string(state) + ", which is not on the board";
        }
        if (std::string fault = CheckPieces(); !fault.empty())
            return fault;
        if (std::string fault = CheckOpenEnds(); !fault.empty())
            return fault;
        if (std::string fault = CheckOpenEndInView(); !fault.empty())
            return fault;
        return L.LevComplete ? CheckComplete() : std::string();
    }

private:
    const TQorGameRules& R;
    const TLevel& L;
    std::map<int, size_t> Busy; // frag -> its entry in the busy lists

    bool OnBoard(int p) const
    {
        const int32_t state = R.Fishkas[static_cast<size_t>(p)].FishState;
        return state == fsBoard || state == fsBonusPoint;
    }

    std::string CheckPieces() const
    {
        // Turns the frag-to-piece list round: entries[p] collects the busy entries of piece p, so
        // a board piece with no frags shows up as an empty list.
        std::vector<std::vector<size_t>> entries(R.Fishkas.size());
        for (size_t k = 0; k < L.FishArrInd.size(); ++k)
            if (L.FishArrInd[k] >= 0)
                entries[static_cast<size_t>(L.FishArrInd[k])].push_back(k);
        for (size_t p = 0; p < R.Fishkas.size(); ++p) {
            const TFishka& piece = R.Fishkas[p];
            if (piece.FishState != fsBoard && piece.FishState != fsBonusPoint)
                continue;
            const TComplexFishkaType* type = R.Board.FishkaType(piece.FishType);
            if (!type)
                return "board piece " + std::to_string(p) + " has the unknown type " + std::to_string(piece.FishType);
            const std::string what = "board piece " + std::to_string(p) + " (" + type->Name + ")";
            if (static_cast<int>(entries[p].size()) != type->CellCount)
                return what + " has " + std::to_string(type->CellCount) + " cells but lies on " +
                       std::to_string(entries[p].size()) + " busy frags";
            std::vector<int> want, have;
            for (int c = 0; c < type->CellCount; ++c)
                want.push_back(type->Cells[static_cast<size_t>(c)].CellType);
            for (const size_t k : entries[p])
                have.push_back(L.FishNum[k]);
            // Busy entries need not follow the order of the type's cells, so both sides are
            // sorted: cells 3, 1 and frags 1, 3 match, while 1, 1 against 1, 3 does not.
            std::sort(want.begin(), want.end());
            std::sort(have.begin(), have.end());
            if (want != have)
                return what + " lies on frags whose cell types are not its cells' types";
            // A cell is taken as 40 units wide and high. A piece of width 2 at x 100 therefore
            // accepts anchors from x 90 to 190, margin and both limits included.
            int32_t w = type->Width * 40, h = type->Height * 40;
            for (const size_t k : entries[p]) {
                const int f = L.FragsBusy[k];
                if (!R.Board.FragUsable(f))
                    return what + " lies on the unusable frag " + std::to_string(f);
                const TPoint a = R.Board.AnchorPoint(f);
                if (a.X < piece.x - PictureMargin || a.X > piece.x + w + PictureMargin ||
                    a.Y < piece.y - PictureMargin || a.Y > piece.y + h + PictureMargin)
                    return what + " at (" + std::to_string(piece.x) + ", " + std::to_string(piece.y) +
                           ") lies on the frag " + std::to_string(f) + " at (" + std::to_string(a.X) + ", " +
                           std::to_string(a.Y) + "), away from its picture";
            }
        }
        return {};
    }

    // Whether a piece that is not a ghost is on the frag.
    bool Filled(int f) const
    {
        const auto it = Busy.find(f);
        if (it == Busy.end())
            return false;
        const int p = L.FishArrInd[it->second];
        // A blocked frag (p below 0) counts as filled, so a connector pointing at it makes no open
        // end.
        return p < 0 || R.Fishkas[static_cast<size_t>(p)].FishState != fsGhost;
    }

    std::string CheckOpenEnds() const
    {
        // Multisets ignore the order of the kept list but still notice an end recorded twice where
        // the board yields it once.
        std::multiset<std::pair<int, int>> counted, kept;
        for (size_t k = 0; k < L.FragsBusy.size(); ++k)
            for (const TConnection& link : R.Board.ConnectionsOf(L.FragsBusy[k]))
                if (R.Board.HasConnector(L.FishNum[k], link.MyBorder) && !Filled(link.Neighbour))
                    counted.emplace(link.Neighbour, link.ItsBorder);
        for (const TOpenEnd& end : L.OpenEnds)
            kept.emplace(end.Frag, end.Border);
        if (counted == kept)
            return {};
        return "the open ends " + EndsText(kept) + " are not those of the board " + EndsText(counted);
    }

    // A board at rest shows a place to go on from: an open end in the view
    // (the board follows the farthest one).
    std::string CheckOpenEndInView() const
    {
        // While the view is still moving to its target an end may be out of sight for a moment, so
        // only a resting view is judged.
        if (R.Game.ScreenState != ssPlaying || L.LevComplete || L.CurrentY != R.ScrollTarget || L.OpenEnds.empty())
            return {};
        std::string ends;
        for (const TOpenEnd& end : L.OpenEnds) {
            if (!R.Board.FragUsable(end.Frag))
                continue;
            // Converts level to screen coordinates: a vertex at 900 with CurrentY 700 and BoardTop
            // 20 lies at screen y 220.
            const int32_t y = R.Board.FirstVertex(end.Frag).Y - L.CurrentY + R.BoardTop;
            if (y >= ViewTop && y <= ViewBottom)
                return {};
            ends += (ends.empty() ? "" : ", ") + std::to_string(end.Frag) + " at screen y " + std::to_string(y);
        }
        // The text stays empty when all the open ends are on unusable frags, and that passes.
        return ends.empty() ? std::string() : "the board rests with every open end out of view (" + ends + ")";
    }

    std::string CheckComplete() const
    {
        if (!L.OpenEnds.empty())
            return "the level is shown complete with " + std::to_string(L.OpenEnds.size()) + " open ends";
        // Pieces joined by facing connectors, or by being one piece.
        std::vector<size_t> parent(L.FragsBusy.size());
        // Union-find over busy entries: each starts as its own root, and entries that end with the
        // same root belong to one link.
        std::iota(parent.begin(), parent.end(), size_t{0});
        const auto root = [&](size_t k) {
            // Halves the path while climbing: with 3 -> 2 -> 1 -> 0, the search from 3 points 3 at
            // 1, moves to 1 and then reaches 0.
            while (parent[k] != k)
                k = parent[k] = parent[parent[k]];
            return k;
        };
        std::map<int, size_t> firstOfPiece;
        for (size_t k = 0; k < L.FragsBusy.size(); ++k) {
            const int p = L.FishArrInd[k];
            if (p < 0 || !OnBoard(p))
                continue;
            // The first entry of a piece stands for it, and its further cells are joined to that
            // one even where no connectors face each other inside the piece.
            if (const auto [it, added] = firstOfPiece.emplace(p, k); !added)
                parent[root(k)] = root(it->second);
            for (const TConnection& link : R.Board.ConnectionsOf(L.FragsBusy[k])) {
                const auto other = Busy.find(link.Neighbour);
                // The end() test must come first, as other->second is read after it. Both sides
                // need a connector; one pointing at a closed border joins nothing.
                if (other == Busy.end() || !R.Board.HasConnector(L.FishNum[k], link.MyBorder) ||
                    !R.Board.HasConnector(L.FishNum[other->second], link.ItsBorder))
                    continue;
                parent[root(k)] = root(other->second);
            }
        }
        std::set<size_t> links;
        // Exempt pieces and those on bonus points are not counted as links of their own, but the
        // joins made through them above remain, so they can still connect two counted pieces.
        for (const auto& [p, k] : firstOfPiece)
            if (std::find(L.ExemptFrags.begin(), L.ExemptFrags.end(), L.FragsBusy[k]) == L.ExemptFrags.end() &&
                R.Fishkas[static_cast<size_t>(p)].FishState == fsBoard)
                links.insert(root(k));
        // No counted piece at all gives zero links and passes, like one link.
        if (links.size() > 1)
            return "the level is shown complete but its pieces form " + std::to_string(links.size()) + " links";
        return {};
    }
};

} // namespace

std::string CheckGameInvariants(const TQorGameRules& rules) { return TInvariants(rules).Run(); }
