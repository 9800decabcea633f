// What one press of a mouse button does during play: taking a piece, putting
// it on the board, dropping it, returning it to the belt, the hammer, the
// wand, the tools and turning the held piece.
#include "rules/GameRules.h"
#include "rules/ScreenAreas.h"

#include "foundation/NumText.h"
#include "foundation/QorException.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// A click here means the board: a little wider with a piece on the mouse.
const TRect BoardAreaHeld = {0, 0, 600, 500};

constexpr int32_t DropX = 615;
// This is the bottom edge of a piece in the drop section: DropFishka subtracts the picture height
// from it, so pieces of different heights stand on one line.
constexpr int32_t DropBaseLine = 488;
constexpr int32_t SteckGapEnd = 795;        // the gap after the last belt piece reaches here
constexpr int32_t SteckEndGapLimit = 775;   // and exists only while that piece is left of this
constexpr int32_t DropFlightLength = 200;
constexpr double DropFlyAwayChance = 0.3;
constexpr int32_t RechargePeriod = 60000;

// A straight flight from a to b in the given number of seconds.
std::string RouteScript(const char* seconds, TPoint a, TPoint b)
{
    // RouteScript("0.2", (640,468), (840,468)) gives "Set Linear; Set Timing 0.2; Path (640,468)
    // (840,468); Ending Stop;".
    return std::string("Set Linear; Set Timing ") + seconds + "; Path (" + std::to_string(a.X) + "," +
           std::to_string(a.Y) + ") (" + std::to_string(b.X) + "," + std::to_string(b.Y) + "); Ending Stop;";
}

} // namespace

void TQorGameRules::QueueScreen(const TRect& rect)
{
    // The assignment replaces the whole list, so rectangles queued earlier are dropped. That loses
    // nothing when the new one covers the whole screen.
    m_host.RedrawRects().assign(1, rect);
}

void TQorGameRules::SetScrollTarget(int farthest)
{
    // An unusable frag counts as height 0. The lower limit is applied before the upper one, so the
    // upper one wins if the level is shorter than the view.
    ScrollTarget = (Board.FragUsable(farthest) ? Board.AnchorPoint(farthest).Y : 0) - ScrollLead;
    if (Level.ScrollMinY + BoardTop > ScrollTarget)
        ScrollTarget = Level.ScrollMinY + BoardTop;
    if (Level.ScrollMaxY - BoardViewHeight < ScrollTarget)
        ScrollTarget = Level.ScrollMaxY - BoardViewHeight;
    // The sum is made in 64 bits because two large 32-bit heights could overflow before the
    // halving.
    ScrollMid = static_cast<int32_t>((int64_t(ScrollTarget) + Level.CurrentY) / 2);
}

// A piece without a type has no picture size, so its position itself comes back, with the board
// shift if it applies. The index must be valid, as the piece is read without a check.
TPoint TQorGameRules::FishkaCentre(int p)
{
    int32_t w = 0, h = 0;
    if (const TComplexFishkaType* type = TypeOf(p))
        m_host.GetPictureSize(type->Image, w, h);
    const TFishka& piece = Fishkas[p];
    // A board piece's picture is drawn 5 pixels below its board position.
    const bool onBoard = piece.FishState == fsBoard || piece.FishState == fsBonusPoint || piece.FishState == fsGhost;
    return Point(piece.x + w / 2, piece.y + (onBoard ? 5 : 0) + h / 2);
}

void TQorGameRules::BoardPieceEffect(int p, const std::string& name, const std::string& prototype)
{
    const TComplexFishkaType* type = TypeOf(p);
    if (!type)
        return;
    const TPoint centre = FishkaCentre(p);
    TEffectRequest e;
    e.Name = name;
    e.Prototype = prototype;
    e.Picture = type->Image;
    e.X = centre.X;
    e.Y = centre.Y;
    e.Clip = BoardRect;
    e.Scrollable = true;
    m_host.CreateQorEffect(e);
}

// Enters frag f into the links, reports through joined whether it had linked neighbours, and
// returns its link. Pieces that come onto the main link, number 1, through this frag sparkle.
int TQorGameRules::LinkAndSparkle(int f, bool& joined)
{
    TIntegers joining = GetNeighbourLinks(f);
    joined = !joining.empty();
    // The entries that the merge moves into the main link.
    TIntegers moved;
    if (joined) {
        // With neighbour links 1, 3 and 5 the lowest is 1, so the entries on 3 and 5 are noted.
        // With 2 and 4 nothing is noted, because the main link is not involved.
        const int m = IntegersMin(joining);
        IntegersDelete(IntegersIndexOf(joining, m), joining);
        if (m == 1)
            for (size_t i = 0; i < Level.Links.size(); ++i)
                if (IntegersContain(Level.Links[i], joining))
                    moved.push_back(static_cast<int32_t>(i));
    }
    // This comes after the search above: once the links are merged, the entries that came over
    // can't be told from those already on the main link.
    const int link = LinkNewBusyEntry(f);
    int shown = 0;
    for (int32_t i : moved) {
        const int q = Level.FishArrInd[i];
        if (q < 0 || q >= static_cast<int>(Fishkas.size()) || Fishkas[q].FishState == fsGhost ||
            IntegersContain(Level.FragsBusy[i], Level.ExemptFrags))
            continue;
        BoardPieceEffect(q, "ConnectLink", "efSparkle");
        ++shown;
    }
    // The count is of entries, so a piece with two moved cells counts twice. A single moved entry
    // sparkles without the sound.
    if (shown > 1)
        m_host.PlaySound("LinkFishka.ogg");
    return link;
}

// Reads the links as they stand with the refused piece still entered, so PutHeldFishka calls it
// before it restores the links and takes the piece off.
void TQorGameRules::FlashClosedLink(int link)
{
    // A board height y shows at screen height y - CurrentY + BoardTop, so this limit is screen
    // height -40. Pieces slightly above the screen still count as in view.
    const int64_t top = int64_t(Level.CurrentY) - BoardTop - 40;
    const int64_t bottom = int64_t(Level.CurrentY) + BoardViewHeight + 10;
    // Each piece once; a piece with a cell on an exempt frag not at all.
    TIntegers members, exempt;
    for (size_t i = 0; i < Level.Links.size() && i < Level.FishArrInd.size(); ++i) {
        const int q = Level.FishArrInd[i];
        if (Level.Links[i] != link || q < 0 || q >= static_cast<int>(Fishkas.size()))
            continue;
        TIntegers& list = IntegersContain(Level.FragsBusy[i], Level.ExemptFrags) ? exempt : members;
        if (!IntegersContain(q, list))
            list.push_back(q);
    }
    for (int32_t q : members)
        if (!IntegersContain(q, exempt) && Fishkas[q].y > top && Fishkas[q].y < bottom)
            BoardPieceEffect(q, "ClosedLink", "efColorRed");
    // Where the link must still go: the pieces and bonus points in view that
    // are not on the main link yet sparkle.
    TIntegers apart;
    // A piece that has just flashed red is left out here, unless one of its cells lies on an
    // exempt frag: then it did not flash and may sparkle.
    for (size_t i = 0; i < Level.Links.size() && i < Level.FishArrInd.size(); ++i) {
        const int q = Level.FishArrInd[i];
        if (Level.Links[i] == 1 || q < 0 || q >= static_cast<int>(Fishkas.size()) || IntegersContain(q, apart))
            continue;
        if (Fishkas[q].FishState == fsGhost || (IntegersContain(q, members) && !IntegersContain(q, exempt)))
            continue;
        apart.push_back(q);
    }
    for (int32_t q : apart)
        if (Fishkas[q].y > top && Fishkas[q].y < bottom)
            BoardPieceEffect(q, "StillToJoin", "efSparkle");
}

// Works entry by entry, so it relies on new entries having been added only at the end since the
// copy. With a copy of 1,1,2 and links now 1,1,1,1, the first three go back to 1,1,2 and the
// fourth stays.
void TQorGameRules::RestoreLinksFromCopy()
{
    // The entries added since the copy keep their links; they go with their piece.
    for (size_t i = 0; i < Level.LinksCopy.size() && i < Level.Links.size(); ++i) {
        Level.Links[i] = Level.LinksCopy[i];
        const int q = i < Level.FishArrInd.size() ? Level.FishArrInd[i] : -1;
        // A piece of several cells is written once for each of its entries, and the last one
        // decides its FishLink.
        if (q >= 0 && q < static_cast<int>(Fishkas.size()))
            Fishkas[q].FishLink = Level.Links[i];
    }
}

// The interface sees the click first and the demo recorder second, whatever the screen state. Only
// then is it decided whether the click plays.
void TQorGameRules::FormMouseDown(bool fromUser, TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    try {
        m_host.InterfaceMouseDown(button, shift, x, y);
        if (button == TMouseButton::mbLeft)
            RecordDemoEvent("<MouseLDown>");
        else if (button == TMouseButton::mbRight)
            RecordDemoEvent("<MouseRDown>");
        // A real click during a demo only ends it. Clicks with fromUser false go on and are
        // played.
        if (DemoPlaying && fromUser) {
            StopGameDemo();
            return;
        }
        if (Game.ScreenState != ssPlaying) {
            if (button == TMouseButton::mbRight && Game.ScreenState == ssBetweenLevels)
                CheckShowBLHints();
            return;
        }
        // A finished level still takes right clicks, but left clicks no longer reach the board.
        if (button == TMouseButton::mbRight)
            ClickRight(shift);
        else if (button == TMouseButton::mbLeft && !Level.LevComplete)
            ClickLeft();
    } catch (...) {
        // Whatever was thrown is replaced by an exception that names this method; the first
        // message is not kept.
        throw QorException("Exception error in TQorGameEngine.FormMouseDown");
    }
}

void TQorGameRules::ClickRight(TShiftState shift)
{
    // Putting the tool away does not use up the click: the same press also turns the held piece or
    // shows the skill hint.
    if (Game.CursorTool == ctHammer || Game.CursorTool == ctMagicWand)
        SetCursorTool(ctNormal);
    if (FishkaUnderCursor >= 0)
        RotateHeldFishka((shift & ssShift) != 0);
    else
        ShowSkillHint();
    QueueScreen(WholeScreen);
}

void TQorGameRules::RotateHeldFishka(bool back)
{
    const int p = FishkaUnderCursor;
    const TComplexFishkaType* type = TypeOf(p);
    if (!type)
        return;
    m_host.PlaySound("RotateFishka.ogg");
    if (back) {
        RotateFishkaBack(p);
    } else {
        // A next type that can't be found leaves the piece as it is, although the turning sound
        // has already played.
        const int next = FindFishkaTypeByName(type->NextRotateName);
        if (next >= 0)
            Fishkas[p].FishType = static_cast<uint8_t>(next);
    }
    // The turn changed FishType, so the type is looked up again. The half size and the effect
    // pictures below must come from the new one.
    type = TypeOf(p);
    int32_t hw = 0, hh = 0;
    GetFishkaHalfSize(p, hw, hh);
    // A turned piece may have another width and height, so it is centred on the mouse again before
    // its fit is worked out.
    Fishkas[p].x = MouseX - hw;
    Fishkas[p].y = MouseY - hh;
    UpdateHeldFit();

    TFishka& piece = Fishkas[p];
    // The effects carry a picture of their own, which would go on showing the old direction if it
    // were not changed here.
    if (piece.BonusEffect) {
        m_host.SetPieceEffectPicture(*piece.BonusEffect, "SFire", type->Image);
        m_host.SetPieceEffectPicture(*piece.BonusEffect, "SPic", type->Image);
    }
    if (piece.SmoulderEffect) {
        m_host.SetPieceEffectPicture(*piece.SmoulderEffect, "SPic", type->Image);
        // The ashes of an upright two-cell piece lie lower.
        const bool upright = type->Width == 1 && type->Height == 2;
        m_host.SetPieceEffectOffset(*piece.SmoulderEffect, "SAshes", 0, upright ? 20 : 0, 0);
    }
}

// A full hand is dealt with first and completely: drop section, belt, outside the board, then
// board. With an empty hand the board comes first, then the tool icons, then the tool or the belt.
// The areas are tested in order, so moving a branch changes which one gets a click.
void TQorGameRules::ClickLeft()
{
    const TPoint mouse = Point(MouseX, MouseY);
    const int32_t now = static_cast<int32_t>(m_host.FrameTime());
    // The board stands still under the player's clicks on it.
    if (PointInRect(FishkaUnderCursor >= 0 ? BoardAreaHeld : BoardMouseArea, mouse))
        HoldScroll(ScrollSettleMs);

    if (FishkaUnderCursor >= 0) {
        if (PointInRect(DropSectionArea, mouse) && Level.FishkaInOtb == -1) {
            // The tutorial's own hint says what to do before the drop section's step.
            if (Game.CurLevel == 0 && Game.TutorialStep < 5)
                return;
            // DropFishka sets this time. After a drop at 10000 with a cooldown of 3000, a click at
            // 12999 is refused and one at 13000 passes.
            if (Level.DropUnlockTime > now) {
                TellRefusal(rfDropClosed);
                return;
            }
            DropFishka();
        } else if (PointInRect(DropSectionArea, mouse) && !PointInRect(BeltClickArea, mouse)) {
            // The piece dropped before is still sliding out.
            TellRefusal(rfDropClosed);
            QueueScreen(WholeScreen);
        } else if (PointInRect(BeltClickArea, mouse)) {
            // The result is not needed: when the belt refuses the piece, FishkaUnderCursor is
            // unchanged and the piece stays in the hand.
            PutFishkaBackInSteck();
        } else if (!PointInRect(BoardAreaHeld, mouse)) {
            // A tool stays by its icon while the hand holds a piece; a skill
            // badge shows what its skill does.
            if ((PointInRect(Game.AttackIconRect, mouse) || PointInRect(Game.MagicIconRect, mouse)) &&
                !TutorialGuides())
                TellRefusal(rfHandFull);
            else
                ShowSkillHint();
            ResumeGameTime();
            QueueScreen(WholeScreen);
        } else {
            PutHeldFishka();
        }
        return;
    }

    // Turns the screen height into a board height. With the mouse at 300, CurrentY at 1000 and
    // BoardTop at 50 it is 1250.
    const int32_t boardY = MouseY + Level.CurrentY - BoardTop;
    if (PointInRect(BoardMouseArea, mouse)) {
        if (Game.CursorTool == ctMagicWand) {
            UseWand();
        } else if (Game.CursorTool == ctHammer) {
            // The 5 taken off the height makes up for board pictures being drawn 5 pixels below
            // their position.
            const int p = UnderMouseFishNum(MouseX + 5, boardY - 5, pkOnBoard);
            if (p < 0) {
                // A wall, a rock or a gate holds its place without a piece.
                const int f = FragAtPoint(MouseX + 5, MouseY - 5);
                if (!TutorialGuides())
                    TellRefusal(f >= 0 && IsBusy(f) ? rfHammerRock : rfHammerNothing);
                return;
            }
            const TFishka& piece = Fishkas[p];
            if (piece.LevelStartLink == 1 || piece.FishState == fsBonusPoint || piece.Unhammer) {
                TellRefusal(rfUnbreakable, p);
                return;
            }
            // The piece must leave the board lists before HammerBlow deletes it. Neither p nor the
            // reference to the piece may be used after that, since a deletion can move pieces in
            // the list. Links and open ends are then worked out anew, as the gap may have split a
            // link.
            TakeFishka(p);
            HammerBlow(p);
            RecalcLinks();
            int farthest = 0;
            FindOpenEnds(farthest);
            SetScrollTarget(farthest);
            m_host.RedrawBackground();
        } else {
            // The index may be negative here; TakeFishkaAt checks it and handles a click that hits
            // no piece.
            TakeFishkaAt(UnderMouseFishNum(MouseX + 5, boardY - 5, pkOnBoard));
        }
        return;
    }

    const bool inAttack = PointInRect(Game.AttackIconRect, mouse);
    const bool inMagic = PointInRect(Game.MagicIconRect, mouse);
    // A second click on the icon of the tool in use puts it away. This test comes first, or the
    // click would only pick up the same tool again.
    if ((inAttack && Game.CursorTool == ctHammer) || (inMagic && Game.CursorTool == ctMagicWand)) {
        SetCursorTool(ctNormal);
    } else if (inAttack && Game.AttackCount >= 1) {
        SetCursorTool(ctHammer);
        m_host.PlaySound("GetWeapon.ogg");
    } else if (inMagic && Game.MagicCount >= 1) {
        SetCursorTool(ctMagicWand);
    } else if (Game.CursorTool == ctHammer) {
        const int p = UnderMouseFishNum(MouseX, MouseY, pkOffBoard);
        // Only belt pieces can be struck here; the drop-section piece cannot.
        if (p < 0) {
            if (PointInRect(BeltClickArea, mouse) && !TutorialGuides())
                TellRefusal(rfHammerNothing);
            return;
        }
        if (Fishkas[p].FishState != fsBelt) {
            TellRefusal(rfUnbreakable);
            return;
        }
        if (Game.CurLevel == 0 && (Game.TutorialStep == 1 || Game.TutorialStep == 3))
            return;
        if (Fishkas[p].Fired) {
            m_host.PlaySound("Error.ogg");
            TellRefusal(rfAshes, p);
            return;
        }
        // The belt list holds piece numbers, so this one goes out before the piece is deleted.
        Steck.erase(std::remove(Steck.begin(), Steck.end(), p), Steck.end());
        HammerBlow(p);
        QueueScreen(WholeScreen);
    } else if (Game.CursorTool == ctMagicWand) {
        // A wand click off the board, other than on an icon handled above, puts the wand away and
        // spends no charge.
        SetCursorTool(ctNormal);
    } else {
        const int p = UnderMouseFishNum(MouseX, MouseY, pkOffBoard);
        if (p < 0 && !PointInRect(BeltClickArea, mouse))
            ShowSkillHint();
        // Away from the belt a negative index makes this call return without a refusal, so the
        // skill hint stands alone.
        TakeFishkaAt(p);
    }
}

void TQorGameRules::BreakEffect(const TPoint& at)
{
    TEffectRequest e;
    e.Name = "HammerFishka";
    e.Prototype = "efBreakFishka";
    e.X = at.X;
    e.Y = at.Y;
    m_host.CreateQorEffect(e);
}

// Deletes the piece and pays one charge. The caller must already have taken it off the board or
// out of the belt, and must not use p afterwards.
void TQorGameRules::HammerBlow(int p)
{
    DeleteFishka(p);
    BreakEffect(Point(MouseX + 5, MouseY));
    m_host.PlaySound("HammerFishka.ogg");
    // Tested before the charge is taken, so only a blow from a full count starts the clock. With a
    // maximum of 3, going from 3 to 2 sets the time and going from 2 to 1 leaves it running.
    if (Game.AttackCount == Game.MaxAttack)
        Game.AttackRechargeTime = SaturatingAdd(static_cast<int32_t>(m_host.FrameTime()), RechargePeriod);
    --Game.AttackCount;
    ShowAttackCount();
    HammerSplash();
    if (Game.AttackCount == 0)
        SetCursorTool(ctNormal);
}

void TQorGameRules::UseWand()
{
    const int32_t x = MouseX + ToolPointOffset.X;
    const int32_t y = MouseY + ToolPointOffset.Y;
    const int p = UnderMouseFishNum(x, y + Level.CurrentY - BoardTop - 5, pkOnBoard);
    const TComplexFishkaType* type = TypeOf(p);
    // A piece of more than one cell is refused before any charge can be spent. An empty spot has
    // no type and goes on to UseMagic.
    if (type && type->CellCount > 1) {
        TellRefusal(rfWandNothing, p);
        return;
    }
    // Both counts are kept from before the call. If neither has changed afterwards, the wand did
    // nothing and nobody has told the player.
    const int32_t charges = Game.MagicCount;
    const int32_t told = RefusalsTold;
    // UseMagic gets no piece number as an argument, so the struck piece is put in the hand for the
    // call. The hand was empty before and is emptied again.
    FishkaUnderCursor = p;
    UseMagic(x, y - 5);
    FishkaUnderCursor = -1;
    // The wand made nothing and no refusal was told yet (the tutorial's steps
    // before the wand say what to do themselves).
    if (Game.MagicCount == charges && !Level.LevComplete && RefusalsTold == told &&
        !(Game.CurLevel == 0 && Game.TutorialStep < 4))
        TellRefusal(rfWandNothing, p);
    if (Game.MagicCount == 0)
        SetCursorTool(ctNormal);
}

// Takes a piece from the belt, the board or the drop section. The refusals come before any list is
// changed, so a refused click leaves the piece where it was.
void TQorGameRules::TakeFishkaAt(int p)
{
    if (p < 0 || p >= static_cast<int>(Fishkas.size())) {
        // A click on the belt beside its pieces, or while it brings none.
        if (PointInRect(BeltClickArea, Point(MouseX, MouseY)) && !TutorialGuides())
            TellRefusal(Steck.empty() ? rfNothingToTake : rfBeltGap);
        return;
    }
    const int state = Fishkas[p].FishState;
    if (state == fsNone || state == fsBonusPoint || state == fsGhost ||
        PointInRect(Game.GenerateFishRect, Point(MouseX, MouseY))) {
        QueueScreen(WholeScreen);
        return;
    }
    // In these two tutorial steps only the first belt piece may be taken, and other pieces are
    // passed over in silence.
    if (Game.CurLevel == 0 && (Game.TutorialStep == 1 || Game.TutorialStep == 3) &&
        (Steck.empty() || Steck.front() != p))
        return;
    if (Fishkas[p].Fired) {
        m_host.PlaySound("Error.ogg");
        TellRefusal(rfAshes, p);
        return;
    }
    TSmallPoint anchor;
    TFragsOfFishka frags;
    frags.fill(-1);
    // Only the yes or no is kept; the anchor and the frags found here are thrown away. It is asked
    // while the piece still has its old state and position.
    Level.HeldFits = CanPutFishka(p, anchor, frags);
    // Only the piece put last can come back. Taking it sets LastPutFishka to -1, so an earlier
    // piece does not become free in its turn.
    if (state == fsBoard && p != Level.LastPutFishka) {
        TellRefusal(rfTakeBack, p);
        return;
    }

    // Each place has its own records to clear. A board piece also gives back its score and has the
    // links worked out again. One from the drop section ends the waiting time, so it can be
    // dropped again at once.
    if (state == fsBelt) {
        Steck.erase(std::remove(Steck.begin(), Steck.end(), p), Steck.end());
    } else if (state == fsBoard) {
        TakeFishka(p);
        RecalcLinks();
        Level.LastPutFishka = -1;
        SubFishkaScore(p);
    } else if (state == fsDropSection) {
        Level.FishkaInOtb = -1;
        Level.DropUnlockTime = 0;
    }

    // A piece in hand: the view goes back to the play.
    EndLookAhead();
    FishkaUnderCursor = p;
    Fishkas[p].FishState = fsHeld;
    if (Fishkas[p].Hiden) {
        int32_t w = 0, h = 0;
        m_host.GetPictureSize(Level.QuestFishkaPicture, w, h);
        TEffectRequest e;
        e.Name = "TakeQuestFishka";
        e.Prototype = "efQuestFishka";
        e.Picture = Level.QuestFishkaPicture;
        // The piece has not been moved to the mouse yet, so the effect plays where it was lying.
        e.X = Fishkas[p].x + w / 2;
        e.Y = Fishkas[p].y + h / 2;
        m_host.CreateQorEffect(e);
        m_host.PlaySound("TakeQuestFishka.ogg");
    } else {
        m_host.PlaySound("TakeFishka.ogg");
    }
    int32_t hw = 0, hh = 0;
    GetFishkaHalfSize(p, hw, hh);
    Fishkas[p].x = MouseX - hw;
    Fishkas[p].y = MouseY - hh;
    if (Game.CurLevel == 0 && (Game.TutorialStep < 4 || Game.TutorialStep == 6)) {
        ++Game.TutorialStep;
        DoNexttutorialStep();
    }
    int farthest = 0;
    FindOpenEnds(farthest);
    m_host.RedrawBackground();
    // These are values of an earlier held piece and must not carry over to this one.
    ConflictBorder = -1;
    HeldFishkaFrags.fill(-1);
    QueueScreen(WholeScreen);
}

// The caller has checked that the section is free and its waiting time is over; neither is tested
// again here.
void TQorGameRules::DropFishka()
{
    const int p = FishkaUnderCursor;
    const TComplexFishkaType* type = TypeOf(p);
    if (!type)
        return;
    int32_t w = 0, h = 0;
    m_host.GetPictureSize(type->Image, w, h);
    Level.FishkaInOtb = p;
    TFishka& piece = Fishkas[p];
    piece.x = DropX;
    // A picture 40 high gets y = 448, so its lower edge is at 488.
    piece.y = DropBaseLine - h;
    piece.FishState = fsDropSection;
    piece.Hiden = false;
    const int32_t now = static_cast<int32_t>(m_host.FrameTime());
    // With the skill at 4, three drops in ten on average end this way. No new waiting time is set,
    // so the next piece can be dropped at once.
    if (Game.SkillLevels[skSpeed] == 4 && m_host.RandomReal() < DropFlyAwayChance) {
        // The piece flies off to the right and the drop section stays free.
        const TPoint centre = Point(piece.x + w / 2, piece.y + h / 2);
        TEffectRequest e;
        e.Name = "Fishka";
        e.Prototype = "efMove";
        e.Picture = type->Image;
        m_host.CreatePathEffect(e, "FContour",
                                RouteScript("0.2", centre, Point(centre.X + DropFlightLength, centre.Y)));
        // The effect has its picture and route by now. After this line the reference to the piece
        // must not be used.
        DeleteFishka(p);
        Level.FishkaInOtb = -1;
    } else {
        Level.DropLocked = false;
        Level.DropUnlockTime = SaturatingAdd(now, Level.DropCooldown);
    }
    FishkaUnderCursor = -1;
    m_host.PlaySound("DropFishka.ogg");
    QueueScreen(WholeScreen);
}

// Checks the place, enters the cells one by one into the board lists, and then either takes them
// all out again or settles the piece with bonus, score and combinations. The level can end during
// the entering or after the settling.
void TQorGameRules::PutHeldFishka()
{
    const int p = FishkaUnderCursor;
    const TComplexFishkaType* type = TypeOf(p);
    if (!type)
        return;
    const int cells = type->CellCount;
    const int32_t now = static_cast<int32_t>(m_host.FrameTime());

    TSmallPoint anchor;
    TFragsOfFishka frags;
    frags.fill(-1);
    if (!CanPutFishka(p, anchor, frags)) {
        TellRefusal(OnOtherGhost ? rfGhostOnly : rfNoFit);
        m_host.PlaySound("Error.ogg");
        // When a frag is named as the obstacle, the picture standing there is lit up for
        // HighlightTime.
        if (BlockedFrag != -1) {
            HighlightPicture = FindPictureAtFrag(BlockedFrag);
            HighlightEndTime = SaturatingAdd(now, HighlightTime);
            m_host.PlaySound("Error.ogg");
        }
        QueueScreen(WholeScreen);
        return;
    }

    // A piece lying wholly on ghost frags needs no open end. With one cell on a ghost frag and one
    // beside it, it must touch one like any other piece.
    bool allOnGhosts = true;
    for (int c = 0; c < cells; ++c)
        allOnGhosts = allOnGhosts && GhostIndex(frags[c]) >= 0;
    if (!allOnGhosts && !FragsTouchOpenEnd(frags, cells)) {
        TellRefusal(rfNoOpenEnd);
        return;
    }

    Fishkas[p].x = anchor.x;
    Fishkas[p].y = anchor.y;
    Fishkas[p].FishState = fsBoard;
    Fishkas[p].Hiden = false;
    Fishkas[p].SmoulderEffect.reset();
    QueueEffectBox(Fishkas[p]);
    // The copy has to be taken before the first cell is entered, because RestoreLinksFromCopy
    // treats what lies beyond its length as new.
    Level.LinksCopy = Level.Links;

    int m = -1;
    int farthest = 0;
    for (int c = 0; c < cells; ++c) {
        const int f = frags[c];
        // The three lists grow together, so one index means the same cell in each of them. Adding
        // to one alone would shift the rest.
        Level.FragsBusy.push_back(f);
        Level.FishNum.push_back(type->Cells[c].CellType);
        Level.FishArrInd.push_back(p);
        bool joined = false;
        const int link = LinkAndSparkle(f, joined);
        if (!joined) {
            FindOpenEnds(farthest);
            // After the loop m is the link of the last cell, or -1 if that cell joined nothing.
            // The closed-link test below rests on it.
            m = -1;
            continue;
        }
        m = link;
        // A true answer ends the level at once; cells that have not been entered yet are left out.
        if (FindOpenEnds(farthest)) {
            Level.LevComplete = true;
            ScrollVelocity = 2;
            CheckFishCombinations(p);
            FishkaUnderCursor = -1;
            AfterLEvelComplete();
            QueueScreen(WholeScreen);
            return;
        }
    }

    // A closed link is allowed when the first cell lies on a ghost frag or while a bomb is
    // pending.
    const bool refused = IsLinkClosed(m) && GhostIndex(frags[0]) < 0 && !IsBombPending();
    if (refused) {
        FlashClosedLink(m);
        m_host.PlaySound("Error.ogg");
        TellRefusal(rfSealsLink);
        // The links go back first, while the entries still stand in the order of the copy; then
        // the piece itself is taken off and returned to the mouse.
        RestoreLinksFromCopy();
        TakeFishka(p);
        Fishkas[p].FishLink = -1;
        Fishkas[p].FishState = fsHeld;
        int32_t hw = 0, hh = 0;
        GetFishkaHalfSize(p, hw, hh);
        Fishkas[p].x = MouseX - hw;
        Fishkas[p].y = MouseY - hh;
    } else {
        if (Fishkas[p].BonusFishka) {
            Fishkas[p].BonusFishka = false;
            Fishkas[p].BonusEffect.reset();
            QueueEffectBox(Fishkas[p]);
            GiveBonus(p);
            m_host.PlaySound("PutBonusFishka.ogg");
        } else {
            // The four-cell bonus is only for ordinary pieces: one that carried a bonus has taken
            // the branch above.
            if (Game.SkillLevels[skEconomy] == 4 && cells == 4)
                GiveFourCellBonus(p);
            m_host.PlaySound(allOnGhosts ? "PutGhostFishka.ogg" : cells > 1 ? "PutBigFishka.ogg" : "PutFishka.ogg");
        }
        Level.LastPutFishka = p;
        AddFishkaScore(p);

        // Ghost pieces under the new piece go; the frags stay ghost frags.
        for (int c = 0; c < cells; ++c) {
            const int f = frags[c];
            if (GhostIndex(f) < 0 || !HoldsGhost(f))
                continue;
            const int ghost = Level.FishArrInd[BusyIndex(f)];
            // The ghost's entries are removed while its number still points to it; DeleteFishka
            // may give that number to another piece.
            RemoveFishkaFrags(ghost);
            DeleteFishka(ghost);
        }
        // Deleting a ghost may have moved the piece down the list.
        const int placed = Level.LastPutFishka;
        // From here on placed is the piece, and p may be out of date.
        CheckFishCombinations(placed);
        FishkaUnderCursor = -1;
        CheckBonusElements(true);
        // A cap that leaves a bonus point only the side the main link must
        // come in by: once the link arrives, nothing can go on past the point.
        // Said at once, while the piece, put last, can still be taken back.
        if (ShutsWayPastPoint(m) && BeginHint("WGame_HintCapShuts")) {
            const TRefusalBubble bubble =
                RefusalBubble(TextToInt(m_host.GetWidgetProperty("WGame_HintCapShuts", "Height")));
            PlaceHint("WGame_HintCapShuts", bubble.At.X, bubble.At.Y, bubble.Picture, bubble.Align);
        }
    }

    // Asked again because the loop's answer is old: the piece may have been taken off or ghosts
    // removed since. It also gives SetScrollTarget a fresh farthest frag.
    if (FindOpenEnds(farthest)) {
        Level.LevComplete = true;
        ScrollVelocity = 2;
        FishkaUnderCursor = -1;
        AfterLEvelComplete();
        QueueScreen(WholeScreen);
        return;
    }
    if (Game.CurLevel == 0 && Game.TutorialStep < 5) {
        ++Game.TutorialStep;
        DoNexttutorialStep();
    }
    SetScrollTarget(farthest);
    m_host.RedrawBackground();
    ResumeGameTime();
    QueueScreen(WholeScreen);
}

// Returns true once the piece lies on the belt. On false it is still in the hand.
bool TQorGameRules::PutFishkaBackInSteck()
{
    try {
        // Taking a piece in steps 1 and 3 moves the tutorial to 2 and 4, and that piece may not go
        // back to the belt.
        if (Game.CurLevel == 0 && (Game.TutorialStep == 2 || Game.TutorialStep == 4))
            return false;
        const int p = FishkaUnderCursor;
        const TComplexFishkaType* type = TypeOf(p);
        if (!type)
            return false;
        // The width a belt piece takes: the quest picture or its own, never
        // its ashes.
        auto width = [this](int q) {
            int32_t w = 0, h = 0;
            const TComplexFishkaType* t = TypeOf(q);
            m_host.GetPictureSize(Fishkas[q].Hiden ? Level.QuestFishkaPicture : t ? t->Image : std::string(), w, h);
            return w;
        };
        int32_t w = 0, h = 0;
        m_host.GetPictureSize(Fishkas[p].Hiden ? Level.QuestFishkaPicture : type->Image, w, h);

        int32_t x = 0;
        size_t at = 0;
        const size_t n = Steck.size();
        if (n == 0) {
            // On an empty belt the piece is centred on the mouse but never starts left of the
            // belt.
            x = std::max(SteckLeft, MouseX - w / 2);
        } else {
            // Gap k ends at belt piece k; the last one, when there is room,
            // at the right end of the belt.
            struct TGap {
                int32_t Start, End;
            };
            std::vector<TGap> gaps;
            // Gap k is also the place in the belt list: a piece laid in it goes in before belt
            // piece k, and in the end gap after the last.
            gaps.push_back({SteckLeft, Fishkas[Steck[0]].x});
            for (size_t i = 1; i < n; ++i) {
                const int q = Steck[i - 1];
                gaps.push_back({Fishkas[q].x + width(q) + Game.BeltGap, Fishkas[Steck[i]].x});
            }
            const int last = Steck[n - 1];
            if (Fishkas[last].x < SteckEndGapLimit)
                gaps.push_back({Fishkas[last].x + width(last) + Game.BeltGap, SteckGapEnd});
            auto distance = [this](const TGap& g) {
                // This measures to the nearer edge, even from inside a gap. With the mouse at 150,
                // a gap from 100 to 200 is 50 away.
                return std::min(std::abs(int64_t(MouseX) - g.Start), std::abs(int64_t(MouseX) - g.End));
            };
            // The gap must be wider than the piece: one 60 wide does not fit into 60 but does into
            // 61.
            auto fits = [w](const TGap& g) { return int64_t(g.End) - g.Start > w; };
            size_t nearest = 0;
            for (size_t k = 1; k < gaps.size(); ++k)
                if (distance(gaps[k]) < distance(gaps[nearest]))
                    nearest = k;
            int left = -1, right = -1;
            // The nearest gap may be too narrow, so the search goes outwards from it. Both
            // searches begin with the nearest gap itself, and if that one fits, both find it.
            for (int k = static_cast<int>(nearest); k >= 0 && left < 0; --k)
                if (fits(gaps[k]))
                    left = k;
            for (size_t k = nearest; k < n && right < 0; ++k)
                if (fits(gaps[k]))
                    right = static_cast<int>(k);
            if (left < 0 && right < 0) {
                m_host.PlaySound("Error.ogg");
                TellRefusal(rfBeltFull);
                return false;
            }
            int chosen = left < 0 ? right : right < 0 ? left : -1;
            // When both sides offer a gap, the one closer to the mouse is taken; at equal distance
            // it is the right one.
            if (chosen < 0)
                chosen = distance(gaps[left]) < distance(gaps[right]) ? left : right;
            const TGap& g = gaps[chosen];
            // Centres the piece in the gap: 60 wide between 300 and 400, it lies at 300 + (100 -
            // 60) / 2 = 320.
            x = std::max(SteckLeft, g.Start + (g.End - g.Start - w) / 2);
            at = static_cast<size_t>(chosen);
        }
        // This keeps the list in order from left to right, which the reckoning of the gaps depends
        // on.
        Steck.insert(Steck.begin() + static_cast<std::ptrdiff_t>(at), p);

        const int32_t now = static_cast<int32_t>(m_host.FrameTime());
        TFishka& piece = Fishkas[p];
        piece.x = x;
        piece.FishState = fsBelt;
        piece.y = SteckBaseLine - h;
        // AppearTime lies ReturnFlightTime ahead, while the effect below carries the picture from
        // the mouse to the new place.
        piece.AppearTime = SaturatingAdd(now, ReturnFlightTime);

        TEffectRequest e;
        e.Name = "Fishka";
        e.Prototype = "efMove";
        e.Picture = SteckPicture(p);
        e.Clip = WholeScreenInside;
        m_host.CreatePathEffect(e, "FContour",
                                RouteScript("0.3", Point(MouseX, MouseY), Point(x + w / 2, piece.y + h / 2)));

        if (piece.Hiden) {
            // A quest piece keeps its secret: it hides another type now.
            const int drawn = Level.FishkaWeights.empty() ? -1 : WeightedRandom(Level.FishkaWeights);
            // Without weights, or with a number outside the type list, the piece keeps the type it
            // had.
            if (drawn >= 0 && drawn < static_cast<int>(Board.CompFishkaTypes.size()))
                piece.FishType = static_cast<uint8_t>(drawn);
            // A bonus is not carried over to the newly hidden type, and its effect goes with it.
            piece.BonusFishka = false;
            piece.BonusEffect.reset();
            QueueEffectBox(piece);
        }
        FishkaUnderCursor = -1;
        m_host.PlaySound("DropFishka.ogg");
        QueueScreen(WholeScreen);
        return true;
    } catch (...) {
        throw QorException("Exception error in TQorGameEngine.PutFishkaBackInSteck!");
    }
}
