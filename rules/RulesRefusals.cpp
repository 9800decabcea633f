// What the player is told when a click of play does nothing: a hint bubble
// that says why, at the place clicked, and a red flash of the piece concerned;
// and the fit of the held piece that the arrows by its cells promise, which
// takes the closed-link rule in, so that no place shows as a fit where the
// click would be refused.
#include "rules/GameRules.h"
#include "rules/ScreenAreas.h"

#include <algorithm>

namespace {

// The pointer bubble of the refusal hints is this big; the point it shows
// is kept so far from the screen's right and bottom edges that it stays
// whole on the screen.
constexpr int32_t HintBubbleWidth = 174;
constexpr int32_t HintBubbleHeight = 120;

} // namespace

const char* TQorGameRules::RefusalHint(TRefusal why)
{
    switch (why) {
    case rfNoFit:
        return "WGame_Hint2";
    case rfGhostOnly:
        return "WGame_HintGhost";
    case rfSealsLink:
        return "WGame_Hint1";
    case rfNoOpenEnd:
        return "WGame_HintNoOpenEnd";
    case rfWandNothing:
        return "WGame_HintWand";
    case rfUnbreakable:
        return "WGame_HintHammer";
    case rfDropClosed:
        return "WGame_HintDrop";
    case rfNothingToTake:
        return "WGame_HintEmptyBelt";
    case rfAshes:
        return "WGame_HintAshes";
    case rfBeltFull:
        return "WGame_HintBeltFull";
    case rfTakeBack:
        return "WGame_HintTakeBack";
    }
    return "";
}

void TQorGameRules::TellRefusal(TRefusal why, int piece)
{
    const int32_t x = std::clamp<int32_t>(MouseX, 0, WholeScreen.Right - HintBubbleWidth);
    const int32_t y = std::clamp<int32_t>(MouseY, 0, WholeScreen.Bottom - HintBubbleHeight);
    ++RefusalsTold;
    const std::string hint = RefusalHint(why);
    // The refusal told before gives way; one told again shows its hint anew
    // for its whole time.
    for (int r = rfNoFit; r <= rfTakeBack; ++r)
        if (m_host.WidgetExists(RefusalHint(static_cast<TRefusal>(r))))
            m_host.SetWidgetProperty(RefusalHint(static_cast<TRefusal>(r)), "Visible", "false");
    ShowHintAt(hint, x, y, -1);
    if (piece < 0 || piece >= static_cast<int>(Fishkas.size()))
        return;
    const int state = Fishkas[piece].FishState;
    if (state == fsBoard || state == fsBonusPoint) {
        BoardPieceEffect(piece, "Refused", "efColorRed");
    } else if (state == fsBelt) {
        // A belt piece flashes as the belt shows it (its ashes, or the quest picture).
        int32_t w = 0, h = 0;
        const std::string picture = SteckPicture(piece);
        m_host.GetPictureSize(picture, w, h);
        TEffectRequest e;
        e.Name = "Refused";
        e.Prototype = "efColorRed";
        e.Picture = picture;
        e.X = Fishkas[piece].x + w / 2;
        e.Y = Fishkas[piece].y + h / 2;
        m_host.CreateQorEffect(e);
    }
}

bool TQorGameRules::PutSealsLink(int p, const TFragsOfFishka& frags)
{
    const TComplexFishkaType* type = TypeOf(p);
    if (!type)
        return false;
    const int cells = std::clamp(type->CellCount, 0, MaxFishkaCells);
    bool allOnGhosts = true;
    for (int c = 0; c < cells; ++c)
        allOnGhosts = allOnGhosts && GhostIndex(frags[c]) >= 0;
    // A piece that covers no open end is refused before any link is made.
    if (cells == 0 || (!allOnGhosts && !FragsTouchOpenEnd(frags, cells)))
        return false;

    // What the put changes, kept to be given back.
    const size_t busy = Level.FragsBusy.size();
    const TIntegers links = Level.Links;
    std::vector<int32_t> pieceLinks(Fishkas.size());
    for (size_t q = 0; q < Fishkas.size(); ++q)
        pieceLinks[q] = Fishkas[q].FishLink;
    const int32_t newLink = Level.NewLink;
    const TOpenEnds ends = Level.OpenEnds;

    // The put's link merge, cell by cell, as the click makes it: a cell that
    // completes the level ends it, accepted.
    int m = -1;
    bool complete = false;
    for (int c = 0; c < cells && !complete; ++c) {
        const int f = frags[c];
        Level.FragsBusy.push_back(f);
        Level.FishNum.push_back(type->Cells[c].CellType);
        Level.FishArrInd.push_back(p);
        const bool joined = !GetNeighbourLinks(f).empty();
        const int link = LinkNewBusyEntry(f);
        int farthest = 0;
        const bool done = FindOpenEnds(farthest);
        m = joined ? link : -1;
        complete = joined && done;
    }
    const bool sealed = !complete && IsLinkClosed(m) && GhostIndex(frags[0]) < 0 && !IsBombPending();

    Level.FragsBusy.resize(busy);
    Level.FishNum.resize(busy);
    Level.FishArrInd.resize(busy);
    Level.Links = links;
    for (size_t q = 0; q < Fishkas.size(); ++q)
        Fishkas[q].FishLink = pieceLinks[q];
    Level.NewLink = newLink;
    Level.OpenEnds = ends;
    return sealed;
}

bool TQorGameRules::UpdateHeldFit()
{
    const int p = FishkaUnderCursor;
    const TFragsOfFishka before = HeldFishkaFrags;
    const bool fitted = Level.HeldFits;
    ConflictBorder = -1;
    TSmallPoint anchor;
    Level.HeldFits = CanPutFishka(p, anchor, HeldFishkaFrags);
    if (Level.HeldFits) {
        // The fit test leaves ConflictBorder as the crosses need it.
        const int32_t conflict = ConflictBorder;
        Level.HeldFits = !PutSealsLink(p, HeldFishkaFrags);
        ConflictBorder = conflict;
    }
    return Level.HeldFits != fitted || HeldFishkaFrags != before;
}
