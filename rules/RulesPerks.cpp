// The magic wand, which makes the one-cell piece that exactly fills a frag,
// and the helpers' perks that follow a hammer blow.
#include "rules/GameRules.h"
#include "rules/ScreenAreas.h"

#include "foundation/QorException.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

constexpr int32_t MagicRechargePeriod = 60000;

bool ValidPiece(const TQorGameRules& rules, int p)
{
    return p >= 0 && p < static_cast<int>(rules.Fishkas.size());
}

// Size of the picture a belt piece shows: the quest picture or its type's.
TPoint BeltPictureSize(TQorGameRules& rules, int p)
{
    const TFishka& piece = rules.Fishkas[p];
    const TComplexFishkaType* type = rules.TypeOf(p);
    const std::string picture = piece.Hiden ? rules.Level.QuestFishkaPicture : type ? type->Image : std::string();
    int32_t w = 0, h = 0;
    rules.Host().GetPictureSize(picture, w, h);
    return Point(w, h);
}

// The result is in the piece's own coordinates: screen ones for the belt, board ones for the
// board.
TPoint PictureCentre(TQorGameRules& rules, int p, const TPoint& size)
{
    return Point(rules.Fishkas[p].x + size.X / 2, rules.Fishkas[p].y + size.Y / 2);
}

} // namespace

// Spells the borders of f that neighbours' connectors lead to, from busy cells and from ghost
// types alike, as ascending digits: borders 5 and 2 give "25", whichever neighbour comes first.
std::string TQorGameRules::MagicBorderName(int f) const
{
    bool borders[MaxFragBorders + 1] = {};
    for (const TConnection& c : Board.ConnectionsOf(f)) {
        if (c.MyBorder < 1 || c.MyBorder > MaxFragBorders)
            continue;
        const int busy = BusyIndex(c.Neighbour);
        if (busy >= 0 && busy < static_cast<int>(Level.FishNum.size()) &&
            Board.HasConnector(Level.FishNum[busy], c.ItsBorder))
            borders[c.MyBorder] = true;
        const int ghost = GhostIndex(c.Neighbour);
        if (ghost >= 0 && ghost < static_cast<int>(Level.GhostFishTypes.size()) &&
            Board.HasConnector(Level.GhostFishTypes[ghost], c.ItsBorder))
            borders[c.MyBorder] = true;
    }
    std::string name;
    for (int b = 1; b <= MaxFragBorders; ++b)
        if (borders[b])
            name += static_cast<char>('0' + b);
    return name;
}

// Answers which cell type the wand would make at this point, or -1 for none. MagicPromptFrag is
// set to the frag found even when the answer is -1. The tests mirror those of UseMagic, so a
// change to one concerns the other.
int TQorGameRules::GetCapPromptFish(int32_t x, int32_t y)
{
    try {
        const int f = FragAtPoint(x, y);
        Game.MagicPromptFrag = f;
        const int ghost = GhostIndex(f);
        if (f >= 0 && ghost >= 0) {
            // A real piece lying on the ghost frag leaves the wand nothing to do.
            const int busy = BusyIndex(f);
            if (busy >= 0 && Level.FishArrInd.at(busy) >= 0 && !HoldsGhost(f))
                return -1;
            // No test for a sealed link here, because UseMagic lets a ghost frag be filled even
            // when that closes one.
            return Level.GhostFishTypes.at(ghost);
        }
        if (f < 0)
            return -1;
        const int t = FindCellTypeByBorders(MagicBorderName(f));
        if (t <= 0)
            return -1; // no cell type, or the blocked one
        const int busy = BusyIndex(f);
        if (busy >= 0) {
            const int p = Level.FishArrInd.at(busy);
            const TComplexFishkaType* type = TypeOf(p);
            // A piece already there can be re-typed only if it has one cell, lies on the board and
            // would really change its type.
            if (!type || type->CellCount > 1 || Fishkas[p].FishState != fsBoard || Fishkas[p].FishType == t)
                return -1;
        }
        // The wand offers no piece its click would refuse.
        if (WandSealsLink(f, t))
            return -1;
        return t;
    } catch (const std::exception&) {
        // The at() calls throw when the lists do not match; the caller sees this one exception
        // type for whatever went wrong.
        throw QorException("Exception error in TQorGameEngine.GetCapPromptFish!");
    }
}

// With no piece under the cursor this makes a one-cell piece on the frag at x, y; with one it
// re-types that piece where it lies and ignores the point. The change is made on trial, tested for
// completion, then for a closed link, and undone if refused. A charge is taken only when the
// change stands and the level goes on.
void TQorGameRules::UseMagic(int32_t x, int32_t y)
{
    if (Game.CurLevel == 0 && Game.TutorialStep < 4) {
        FishkaUnderCursor = -1;
        return;
    }
    // The wand cannot be on the mouse without a charge; a stray call uses none.
    if (Game.MagicCount < 1)
        return;

    const int held = FishkaUnderCursor;
    int f = -1;
    int t = -1;
    if (held < 0) {
        f = FragAtPoint(x, y);
        if (f < 0)
            return;
        const int ghost = GhostIndex(f);
        const int busy = BusyIndex(f);
        if (ghost >= 0) {
            if (ghost >= static_cast<int>(Level.GhostFishTypes.size())) {
                WriteLog("Magic: ghost frag " + std::to_string(f) + " has no ghost type", TLogSeverity::Fault);
                return;
            }
            t = Level.GhostFishTypes[ghost];
            const TComplexFishkaType* ghostType = Board.FishkaType(t);
            if (t <= 0 || !ghostType || ghostType->CellCount != 1)
                return;
            if (busy >= 0 && Level.FishArrInd[busy] >= 0) {
                const int g = Level.FishArrInd[busy];
                if (!ValidPiece(*this, g) || Fishkas[g].FishState != fsGhost)
                    return;
                // TakeFishka would put the ghost straight back on the freed frag, so the variant
                // that restores none is used.
                RemoveFishkaFrags(g);
                DeleteFishka(g);
            }
        } else {
            const std::string name = MagicBorderName(f);
            m_host.SetDebugText(name);
            t = FindCellTypeByBorders(name);
        }
    } else {
        const TComplexFishkaType* type = TypeOf(held);
        if (!type || type->CellCount != 1 || Fishkas[held].FishState != fsBoard)
            return;
        // Board pieces keep board coordinates, while FragAtPoint takes screen ones. The 20 moves
        // the point from the corner into the cell: y 1000 at CurrentY 900 gives 120 below
        // BoardTop.
        f = FragAtPoint(Fishkas[held].x + 20, Fishkas[held].y + 20 - Level.CurrentY + BoardTop);
        if (f < 0 || GhostIndex(f) >= 0)
            return;
        const std::string name = MagicBorderName(f);
        m_host.SetDebugText(name);
        t = FindCellTypeByBorders(name);
    }
    // Cell type 0 is the blocked frag's, never a piece.
    if (t <= 0 || t >= MaxFishkaTypes || !Board.FishkaType(t))
        return;

    // The recharge clock is set only when the store was full. With a MaxMagic of 3, going from 3
    // to 2 sets it, and going from 2 to 1 leaves the running clock alone.
    auto useCharge = [this] {
        if (Game.MagicCount == Game.MaxMagic)
            Game.MagicRechargeTime = SaturatingAdd(static_cast<int32_t>(m_host.FrameTime()), MagicRechargePeriod);
        --Game.MagicCount;
    };
    auto refuse = [this](int link) {
        FlashClosedLink(link);
        TellRefusal(rfSealsLink);
    };
    int farthest = 0;

    if (held >= 0) {
        // Re-typing the piece under the wand.
        TFishka& piece = Fishkas[held];
        if (piece.FishType == t)
            return;
        int entry = -1;
        for (size_t i = 0; i < Level.FragsBusy.size() && entry < 0; ++i)
            if (Level.FragsBusy[i] == f && Level.FishArrInd[i] == held)
                entry = static_cast<int>(i);
        if (entry < 0) {
            WriteLog("Magic: piece " + std::to_string(held) + " is not on frag " + std::to_string(f),
                     TLogSeverity::Fault);
            return;
        }
        const int32_t oldCellType = Level.FishNum[entry];
        // Only the list changes for the trial, since IsLinkClosed reads the list. The piece's
        // FishType follows once the change stands, so a refusal has one value to put back.
        Level.FishNum[entry] = t;
        // Completion is tested first, because the piece that completes the level may leave its
        // link no open connector and would then be refused.
        if (FindOpenEnds(farthest)) {
            Level.LevComplete = true;
            ScrollVelocity = 2;
            piece.FishType = static_cast<uint8_t>(t);
            CheckFishCombinations(held);
            AfterLEvelComplete();
            return;
        }
        const int link = Level.Links[entry];
        if (IsLinkClosed(link)) {
            refuse(link);
            Level.FishNum[entry] = oldCellType;
            m_host.SetDebugText("closed Link!");
            // The search above saw the trial type, so it runs again on the restored one.
            FindOpenEnds(farthest);
            return;
        }
        piece.FishType = static_cast<uint8_t>(t);
        CheckFishCombinations(held);
        SetScrollTarget(farthest);
        useCharge();
        m_host.PlaySound("UseMagic.ogg");
        FishkaUnderCursor = -1;
        m_host.RedrawBackground();
        ShowMagicCount();
        return;
    }

    // A new piece on a free frag (a ghost piece there is gone already).
    if (IsBusy(f))
        return;
    const bool onGhostFrag = GhostIndex(f) >= 0;
    // Copied before the new cell joins anything: a merge overwrites link numbers, and a refusal
    // needs the old ones back.
    Level.LinksCopy = Level.Links;
    TFishka made;
    made.FishType = static_cast<uint8_t>(t);
    made.FishState = fsBoard;
    const TPoint anchor = Board.AnchorPoint(f);
    made.x = anchor.X;
    made.y = anchor.Y;
    made.Phase = m_host.RandomReal() * 2 * std::numbers::pi;
    Fishkas.push_back(std::move(made));
    const int q = static_cast<int>(Fishkas.size()) - 1;
    Level.FragsBusy.push_back(f);
    Level.FishNum.push_back(Board.CompFishkaTypes[t].Cells[0].CellType);
    Level.FishArrInd.push_back(q);
    bool joined = false;
    const int link = LinkAndSparkle(f, joined);

    if (FindOpenEnds(farthest)) {
        Level.LevComplete = true;
        ScrollVelocity = 2;
        CheckFishCombinations(q);
        AfterLEvelComplete();
        return;
    }
    // A link may be closed by filling a ghost frag, or when IsBombPending finds a bomb due.
    if (IsLinkClosed(link) && !onGhostFrag && !IsBombPending()) {
        // The link flashes while the merged numbers still stand. TakeFishka finds the cell through
        // the piece, so DeleteFishka comes after it; q is the last index, so no other piece moves.
        refuse(link);
        RestoreLinksFromCopy();
        TakeFishka(q);
        DeleteFishka(q);
        m_host.SetDebugText("closed Link!");
        FindOpenEnds(farthest);
        return;
    }
    CheckFishCombinations(q);
    SetScrollTarget(farthest);
    CheckBonusElements(true);
    useCharge();
    m_host.RedrawBackground();
    ShowMagicCount();
    m_host.PlaySound("UseMagic.ogg");
}

// Helper 2 at attack level 4 turns belt pieces near a blow beside the board into bonus pieces.
// Helper 3 breaks the pieces around the blow, on the board if the mouse is over it, otherwise on
// the belt. Other helpers do nothing here.
void TQorGameRules::HammerSplash()
{
    const TPoint mouse = Point(MouseX, MouseY);
    const bool onBoard = PointInRect(BoardRect, mouse);
    const int level = Game.SkillLevels[skAttack];

    if (Game.Helper == 2) {
        if (level != 4 || onBoard)
            return;
        for (const int32_t p : Steck) {
            if (!ValidPiece(*this, p) || Fishkas[p].BonusFishka)
                continue;
            TEffectRequest e;
            e.Name = "HammerFishkaSuc";
            e.FileName = "efCircle.xml";
            e.X = mouse.X;
            e.Y = mouse.Y;
            m_host.CreateQorEffect(e);
            if (GetDistance(PictureCentre(*this, p, BeltPictureSize(*this, p)), mouse) < 80) {
                Fishkas[p].BonusFishka = true;
                MakeBonusEffect(p);
            }
        }
        return;
    }
    if (Game.Helper != 3)
        return;

    // Level 1 reaches 40 and level 4 reaches 85.
    const int32_t radius = 15 * level + 25;
    // The pieces hit, collected first and deleted from the highest index down,
    // so that the indexes still to be deleted stay valid.
    TIntegers hit;
    if (!onBoard) {
        for (const int32_t p : Steck) {
            if (!ValidPiece(*this, p))
                continue;
            const TPoint centre = PictureCentre(*this, p, BeltPictureSize(*this, p));
            if (GetDistance(centre, mouse) < radius) {
                // Only noted here, because DeleteFishka changes Steck, which this loop is walking.
                hit.push_back(p);
                BreakEffect(Point(centre.X + 5, centre.Y));
            }
        }
    } else {
        // Added to the mouse's height, this gives board coordinates, set 5 higher; taken off a
        // piece's centre, it gives the screen position for BreakEffect.
        const int32_t shift = Level.CurrentY - BoardTop - 5;
        const TPoint blow = Point(mouse.X, mouse.Y + shift);
        for (int p = 0; p < static_cast<int>(Fishkas.size()); ++p) {
            const TFishka& piece = Fishkas[p];
            const TComplexFishkaType* type = TypeOf(p);
            // The height test spares picture lookups for far pieces, but it is also a limit: a
            // piece whose top is 100 or more from the blow is not hit, however tall it is. The
            // difference is taken in 64 bits so that it cannot overflow.
            if (piece.FishState != fsBoard || piece.Unhammer || !type || std::abs(int64_t(piece.y) - blow.Y) >= 100)
                continue;
            int32_t w = 0, h = 0;
            m_host.GetPictureSize(type->Image, w, h);
            const TPoint centre = PictureCentre(*this, p, Point(w, h));
            if (GetDistance(centre, blow) < radius) {
                hit.push_back(p);
                BreakEffect(Point(centre.X + 5, centre.Y - shift));
            }
        }
    }
    std::sort(hit.begin(), hit.end(), std::greater<>());
    for (const int32_t p : hit) {
        // Belt pieces have no cells to clear. Ghosts that TakeFishka brings back are appended at
        // the end of Fishkas, so the lower indexes still waiting in hit stay right.
        if (onBoard)
            TakeFishka(p);
        DeleteFishka(p);
    }
}
