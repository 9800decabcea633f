// What the player is told when a click of play does nothing: a hint bubble
// that says why, at the place clicked, and a red flash of the piece concerned;
// and the fit of the held piece that the arrows by its cells promise, which
// takes the closed-link rule in, so that no place shows as a fit where the
// click would be refused.
#include "rules/GameRules.h"
#include "rules/ScreenAreas.h"

#include "foundation/NumText.h"

#include <algorithm>
#include <optional>

namespace {

// The pointer bubbles of the refusal hints, their point at one corner each,
// in the order they are tried: the bubble below the point and to its right
// first.
struct TPointerBubble {
    const char* Picture;
    bool PointRight; // the point at the right corner: the bubble lies left of it
    bool PointBelow; // the point at the bottom: the bubble lies above it
};
constexpr TPointerBubble PointerBubbles[] = {
    {"HintWindowPointer.png", false, false},
    {"HintPointerTopRight.png", true, false},
    {"HintPointerBottomLeft.png", false, true},
    {"HintPointerBottomRight.png", true, true},
};
// The size of a pointer bubble while its picture is not loaded.
constexpr int32_t PointerBubbleWidth = 174;
constexpr int32_t PointerBubbleHeight = 120;

bool Overlap(const TRect& a, const TRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

bool Within(const TRect& inner, const TRect& outer)
{
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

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
    case rfHammerNothing:
        return "WGame_HintHammerNothing";
    case rfHammerRock:
        return "WGame_HintHammerRock";
    case rfBeltGap:
        return "WGame_HintBeltGap";
    case rfHandFull:
        return "WGame_HintHandFull";
    }
    return "";
}

TQorGameRules::TRefusalBubble TQorGameRules::RefusalBubble(int32_t hintHeight) const
{
    const TPoint mouse = Point(MouseX, MouseY);
    // The piece in the hand, as the frame draws it.
    TRect held{0, 0, 0, 0};
    if (const TComplexFishkaType* type = TypeOf(FishkaUnderCursor)) {
        int32_t w = 0, h = 0;
        m_host.GetPictureSize(type->Image, w, h);
        const TFishka& piece = Fishkas[FishkaUnderCursor];
        held = Rect(piece.x, piece.y, piece.x + w, piece.y + h);
    }
    const bool holding = held.Right > held.Left;
    // A refusal on the board keeps its bubble off the side panel.
    const bool onBoard = mouse.X < BoardRedrawRect.Right && mouse.Y < BeltArea.Top;
    const TRect boardSide = Rect(WholeScreen.Left, WholeScreen.Top, BoardRedrawRect.Right, WholeScreen.Bottom);
    struct TTry {
        TPointerBubble Bubble;
        TRect Drawn;
    };
    auto place = [&](const TPointerBubble& b) {
        int32_t w = PointerBubbleWidth, h = PointerBubbleHeight;
        if (!m_host.GetPictureSize(b.Picture, w, h) || w <= 0 || h <= 0) {
            w = PointerBubbleWidth;
            h = PointerBubbleHeight;
        }
        // The point: the place clicked, or the edge of the piece in the hand
        // the bubble lies beyond.
        const int32_t px = mouse.X;
        const int32_t py = !holding ? mouse.Y : b.PointBelow ? held.Top : held.Bottom;
        const int32_t left = b.PointRight ? px - w : px;
        const int32_t top = b.PointBelow ? py - h : py;
        return TTry{b, Rect(left, top, left + w, top + h)};
    };
    auto fits = [&](const TTry& t, const TRect& bounds) {
        return Within(t.Drawn, bounds) && !(holding && Overlap(t.Drawn, held));
    };
    std::optional<TTry> chosen;
    for (const TRect& bounds : {onBoard ? boardSide : WholeScreen, WholeScreen})
        for (const TPointerBubble& b : PointerBubbles)
            if (!chosen && fits(place(b), bounds))
                chosen = place(b);
    if (!chosen) {
        // Nowhere beside the point: the first bubble, moved onto the screen.
        TTry t = place(PointerBubbles[0]);
        const int32_t w = t.Drawn.Right - t.Drawn.Left, h = t.Drawn.Bottom - t.Drawn.Top;
        const int32_t left = std::clamp<int32_t>(t.Drawn.Left, 0, WholeScreen.Right - w);
        const int32_t top = std::clamp<int32_t>(t.Drawn.Top, 0, WholeScreen.Bottom - h);
        t.Drawn = Rect(left, top, left + w, top + h);
        chosen = t;
    }
    // The hint's text lies in the bubble's box: a bubble above its point is
    // aligned to the hint's top, one below it to the hint's bottom.
    const TTry& t = *chosen;
    const bool above = t.Bubble.PointBelow;
    return {t.Bubble.Picture, above ? "pvaTop" : "pvaBottom",
            Point(t.Drawn.Left, above ? t.Drawn.Top : t.Drawn.Bottom - hintHeight)};
}

void TQorGameRules::TellRefusal(TRefusal why, int piece)
{
    ++RefusalsTold;
    const std::string hint = RefusalHint(why);
    // The refusal told before gives way; one told again shows its hint anew
    // for its whole time.
    for (int r = rfNoFit; r <= LastRefusal; ++r)
        if (m_host.WidgetExists(RefusalHint(static_cast<TRefusal>(r))))
            m_host.SetWidgetProperty(RefusalHint(static_cast<TRefusal>(r)), "Visible", "false");
    if (BeginHint(hint)) {
        const TRefusalBubble bubble = RefusalBubble(TextToInt(m_host.GetWidgetProperty(hint, "Height")));
        PlaceHint(hint, bubble.At.X, bubble.At.Y, bubble.Picture, bubble.Align);
    }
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

namespace {

// The records a trial put changes, kept to be given back whole.
struct TLinkRecords {
    explicit TLinkRecords(TQorGameRules& r)
        : Rules(r), Busy(r.Level.FragsBusy.size()), Links(r.Level.Links), NewLink(r.Level.NewLink),
          Ends(r.Level.OpenEnds)
    {
        PieceLinks.reserve(r.Fishkas.size());
        for (const TFishka& piece : r.Fishkas)
            PieceLinks.push_back(piece.FishLink);
        CellTypes = r.Level.FishNum;
    }
    ~TLinkRecords()
    {
        Rules.Level.FragsBusy.resize(Busy);
        Rules.Level.FishNum = CellTypes;
        Rules.Level.FishNum.resize(Busy);
        Rules.Level.FishArrInd.resize(Busy);
        Rules.Level.Links = Links;
        for (size_t q = 0; q < Rules.Fishkas.size() && q < PieceLinks.size(); ++q)
            Rules.Fishkas[q].FishLink = PieceLinks[q];
        Rules.Level.NewLink = NewLink;
        Rules.Level.OpenEnds = Ends;
    }
    TQorGameRules& Rules;
    size_t Busy;
    TIntegers Links;
    TIntegers CellTypes;
    std::vector<int32_t> PieceLinks;
    int32_t NewLink;
    TOpenEnds Ends;
};

} // namespace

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

    const TLinkRecords kept(*this);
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
    return !complete && IsLinkClosed(m) && GhostIndex(frags[0]) < 0 && !IsBombPending();
}

bool TQorGameRules::WandSealsLink(int f, int t)
{
    const TLinkRecords kept(*this);
    int farthest = 0;
    const int busy = BusyIndex(f);
    if (busy >= 0) {
        // Re-typing the piece there: the wand checks the link as it stands.
        Level.FishNum[busy] = t;
        return !FindOpenEnds(farthest) && IsLinkClosed(Level.Links[busy]);
    }
    // A new piece on the free frag, linked as the wand links it.
    Level.FragsBusy.push_back(f);
    Level.FishNum.push_back(t);
    Level.FishArrInd.push_back(-1);
    const int link = LinkNewBusyEntry(f);
    return !FindOpenEnds(farthest) && IsLinkClosed(link) && GhostIndex(f) < 0 && !IsBombPending();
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
