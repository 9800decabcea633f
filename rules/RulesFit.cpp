// Where a piece may lie: the fit test, connector agreement, open ends and the
// piece under a point.
#include "rules/GameRules.h"

#include "foundation/QorException.h"

#include <algorithm>
#include <stdexcept>

// Tests positions on the board by mapping a piece's cells to frags and comparing connectors across
// their borders. CanPutFishka walks the cells of a piece and calls CheckConnects for each, and the
// two leave the reason for a refusal in BlockedFrag, OnOtherGhost, ConflictBorder and
// ConflictCell, which the drawing code partly reads. FindOpenEnds rebuilds Level.OpenEnds from the
// busy frags, and FragsTouchOpenEnd then searches that list, so it has to run after any change to
// the board.
bool TQorGameRules::CanPutFishka(int p, TSmallPoint& anchor, TFragsOfFishka& frags)
{
    BlockedFrag = -1;
    OnOtherGhost = false;
    // A start value larger than the anchors expected, so that the minimum taken per cell replaces
    // it. It remains when the test fails before the first cell is measured.
    anchor = {10000, 10000};
    const TComplexFishkaType* type = TypeOf(p);
    if (!type)
        return false;
    bool result = true;
    for (int c = 1; c <= type->CellCount; ++c) {
        const TFishkaCell& cell = type->Cells[c - 1];
        if (!Board.FragUsable(cell.FragOffset))
            return false;
        TPoint point = CellAnchorPoint(p, c - 1);
        // Turns the screen position into a board position, the reverse of the shift used for
        // drawing.
        point.Y += Level.CurrentY - BoardTop;
        const int f = FragNearPoint(point);
        if (f < 0)
            return false;

        // A ghost takes only a piece just like it; the refusal says so
        // rather than only that the piece does not fit.
        const int ghostHere = GhostIndex(f);
        if (ghostHere >= 0 && Level.GhostFishTypes[ghostHere] != cell.CellType)
            OnOtherGhost = true;

        const int busy = BusyIndex(f);
        if (busy >= 0) {
            const int owner = Level.FishArrInd[busy];
            // A busy frag without an owning piece is a blocked one, and it is recorded so that it
            // can be highlighted. A frag owned by a piece that is not a ghost refuses without that
            // mark.
            if (owner < 0) {
                BlockedFrag = f;
                return false;
            }
            if (owner >= static_cast<int>(Fishkas.size()) || Fishkas[owner].FishState != fsGhost)
                return false;
        }

        // A mismatch does not end the loop, so later cells can still report a ghost or a conflict
        // and the anchor still covers them.
        if (!CheckConnects(f, cell.CellType))
            result = false;
        if (ConflictBorder != -1) {
            // A conflict on a border outside ConnectedBorders ends the test. ConflictCell counts
            // from 1, while frags is indexed from 0.
            if (!IntegersContain(ConflictBorder, cell.ConnectedBorders)) {
                ConflictCell = c;
                frags[c - 1] = f;
                return false;
            }
            ConflictBorder = -1;
        }

        const TPoint a = Board.AnchorPoint(f);
        // The anchor is the corner of the box around all cells: anchors (40, 80) and (80, 40) give
        // (40, 40), where no cell need lie.
        anchor.x = static_cast<int16_t>(std::min<int32_t>(anchor.x, a.X));
        anchor.y = static_cast<int16_t>(std::min<int32_t>(anchor.y, a.Y));

        if (OnOtherGhost)
            return false;
        frags[c - 1] = f;
    }
    return result;
}

// Compares a cell of this type on frag f with each neighbour. Both sides must have a connector on
// the shared border or both must lack one; an empty neighbour accepts either.
bool TQorGameRules::CheckConnects(int f, int cellType)
{
    bool result = true;
    ConflictBorder = -1;
    TIntegers borders;
    for (const TConnection& link : Board.ConnectionsOf(f)) {
        borders.push_back(link.MyBorder);
        const bool mine = Board.HasConnector(cellType, link.MyBorder);
        const int busy = BusyIndex(link.Neighbour);
        if (busy >= 0) {
            const int other = Level.FishNum[busy];
            const bool its = Board.HasConnector(other, link.ItsBorder);
            if (!mine && its) {
                result = false;
                continue;
            }
            if (mine && !its) {
                result = false;
                // Only a connector that meets a closed side sets ConflictBorder; the opposite case
                // just fails. With several such borders the last one is kept.
                ConflictBorder = link.MyBorder;
                if (other == 0)
                    BlockedFrag = link.Neighbour;
                continue;
            }
        }
        const int ghost = GhostIndex(link.Neighbour);
        if (ghost >= 0 && mine != Board.HasConnector(Level.GhostFishTypes[ghost], link.ItsBorder))
            result = false;
    }
    if (result && cellType >= 0 && cellType < static_cast<int>(Board.FishkasTypes.size())) {
        // A connector may not point off the board.
        for (char digit : Board.FishkasTypes[cellType].Name) {
            // The digits in a type's name are its connector borders. A digit 3 fails on a frag
            // whose links cover only borders 1, 2 and 4.
            if (digit >= '1' && digit <= '9' && !IntegersContain(digit - '0', borders))
                return false;
        }
    }
    return result;
}

// Returns true when every busy frag is linked or exempt and no connector leads to a frag that is
// empty or holds only a ghost. farthest receives the highest such frag index, or 0 if none counts.
bool TQorGameRules::FindOpenEnds(int& farthest)
{
    bool complete = true;
    farthest = 0;
    Level.OpenEnds.clear();
    for (size_t i = 0; i < Level.Links.size(); ++i) {
        if (Level.Links[i] != 1 && !IntegersContain(Level.FragsBusy[i], Level.ExemptFrags)) {
            complete = false;
            break;
        }
    }
    for (size_t i = 0; i < Level.FragsBusy.size(); ++i) {
        const int f = Level.FragsBusy[i];
        const bool exempt = IntegersContain(f, Level.ExemptFrags);
        for (const TConnection& link : Board.ConnectionsOf(f)) {
            if (!Board.HasConnector(Level.FishNum[i], link.MyBorder))
                continue;
            const int g = link.Neighbour;
            if (IsBusy(g) && !HoldsGhost(g))
                continue;
            complete = false;
            // A bonus point's far end counts once the main link runs through
            // it: the board follows the link there.
            if (g > farthest && (!exempt || Level.Links[i] == 1))
                farthest = g;
            // The entry names the empty frag and the border on its own side. A frag reached from
            // two sides is listed twice, once per border.
            Level.OpenEnds.push_back({g, static_cast<uint8_t>(link.ItsBorder), false});
        }
    }
    // The row can be marked only now, because farthest is not final until every connector has been
    // seen.
    if (!complete && Board.FragUsable(farthest)) {
        const int32_t rowY = Board.FirstVertex(farthest).Y;
        for (TOpenEnd& end : Level.OpenEnds)
            end.OnFarthestRow = Board.FragUsable(end.Frag) && Board.FirstVertex(end.Frag).Y == rowY;
    }
    return complete;
}

bool TQorGameRules::FragsTouchOpenEnd(const TFragsOfFishka& frags, int n) const
{
    // Keeps the loop within the fixed-size array whatever count is passed.
    n = std::clamp(n, 0, MaxFishkaCells);
    for (int c = 0; c < n; ++c)
        for (const TOpenEnd& end : Level.OpenEnds)
            if (end.Frag == frags[c])
                return true;
    return false;
}

void TQorGameRules::GetFishkaFrags(int p, TFragsOfFishka& frags)
{
    // Every entry starts at -1, so after a failure the cells not reached can be told from those
    // already found.
    frags.fill(-1);
    const TComplexFishkaType* type = TypeOf(p);
    if (!type)
        return;
    for (int c = 0; c < type->CellCount; ++c) {
        const int f = Board.FragUsable(type->Cells[c].FragOffset) ? FragNearPoint(CellVertexPoint(p, c)) : -1;
        if (f < 0) {
            WriteLog("Error in GetFishkaFrags", TLogSeverity::Fault);
            return;
        }
        frags[c] = f;
    }
}

// Returns the piece at a point, or -1. The search goes on after a polygon hit, so of overlapping
// pieces the highest index wins, the one DrawFishkas draws last. Ghosts are never returned.
int TQorGameRules::UnderMouseFishNum(int32_t x, int32_t y, TPieceKind kind)
{
    try {
        int result = -1;
        const int typeZeroVertexes = Board.FragsTypes.empty() ? 0 : Board.FragsTypes[0].VertexCount;
        for (int p = 0; p < static_cast<int>(Fishkas.size()); ++p) {
            const TFishka& piece = Fishkas[p];
            if (piece.FishState == fsGhost)
                continue;
            const bool onBoard = piece.FishState == fsBoard || piece.FishState == fsBonusPoint;
            if ((kind == pkOnBoard && !onBoard) || (kind == pkOffBoard && onBoard))
                continue;
            // A hidden piece on the belt is tested against the rectangle of the quest picture, so
            // its real shape is not given away. A hit here returns at once.
            if (piece.Hiden && piece.FishState == fsBelt) {
                int32_t w = 0, h = 0;
                m_host.GetPictureSize(Level.QuestFishkaPicture, w, h);
                if (PointInRect(Rect(piece.x, piece.y, piece.x + w, piece.y + h), Point(x, y)))
                    return p;
                continue;
            }
            const TComplexFishkaType* type = TypeOf(p);
            if (!type)
                throw std::out_of_range("piece type");
            for (int c = 0; c < type->CellCount; ++c) {
                TPoints polygon = Board.FragPolygon(type->Cells[c].FragOffset, typeZeroVertexes);
                for (TPoint& v : polygon) {
                    v.X += piece.x;
                    v.Y += piece.y;
                }
                if (!polygon.empty() && PointInPolygon(polygon, x, y)) {
                    result = p;
                    break;
                }
            }
        }
        return result;
    } catch (const std::exception&) {
        throw QorException("Exception error in TQorGameEngine.UnderMouseFishNum!");
    }
}

// Halves are rounded down, so a width of 41 gives 20. An unknown type gives zeros.
void TQorGameRules::GetFishkaHalfSize(int p, int32_t& halfWidth, int32_t& halfHeight)
{
    int32_t w = 0, h = 0;
    if (const TComplexFishkaType* type = TypeOf(p))
        m_host.GetPictureSize(type->Image, w, h);
    halfWidth = w / 2;
    halfHeight = h / 2;
}
