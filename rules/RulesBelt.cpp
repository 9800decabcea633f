// The belt: which piece comes next, how the belt carries its pieces to the
// left on the game clock, and how it is drawn.
#include "rules/GameRules.h"
#include "rules/ScreenAreas.h"

#include "foundation/NumText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// Clip of the belt pieces' particle effects, edges included.
const TRect SteckEffectClip = {5, 5, 795, 595};
// Changed areas of the moving textures: the belt and the drop section.
const TRect SteckStripArea = {5, 587, 795, 595};
const TRect DropStripArea = {610, 485, 795, 500};

constexpr int32_t HoverTintColor = 0xFFFFFF;
constexpr uint8_t HoverTintLevel = 200;
// Nothing of a belt piece is drawn right of this screen column.
constexpr int32_t SteckLastColumn = 794;

// Both shifts return to 0 at their period instead of keeping the excess: a belt shift of 62 plus a
// step of 2 gives 64, which becomes 0. Shifts therefore run up to 62 for the belt and 63 for the
// drop section.
constexpr int32_t SteckShiftPeriod = 63;
constexpr int32_t DropShiftPeriod = 64;

} // namespace

// Picks the picture by precedence: a Hiden piece shows the quest picture even when Fired, a Fired
// one shows ashes, and the rest show their type's image. An index outside Fishkas gives an empty
// name.
std::string TQorGameRules::SteckPicture(int p) const
{
    if (p < 0 || p >= static_cast<int>(Fishkas.size()))
        return {};
    const TFishka& piece = Fishkas[p];
    if (piece.Hiden)
        return Level.QuestFishkaPicture;
    const TComplexFishkaType* type = TypeOf(p);
    if (piece.Fired)
        return type && type->Width == 2 && type->Height == 2 ? "ashes2.png" : "ashes1.png";
    return type ? type->Image : std::string();
}

// Measures the picture on show, not the type's image, so the result changes when Hiden or Fired
// changes. Anything placed by this size has to be placed again after such a change.
TPoint TQorGameRules::SteckPictureSize(int p)
{
    int32_t w = 0, h = 0;
    if (!m_host.GetPictureSize(SteckPicture(p), w, h)) {
        // Once per picture: the belt asks for it every frame.
        const TComplexFishkaType* type = TypeOf(p);
        const std::string image = type ? type->Image : std::string();
        if (std::find(m_missingSteckPictures.begin(), m_missingSteckPictures.end(), image) ==
            m_missingSteckPictures.end()) {
            m_missingSteckPictures.push_back(image);
            WriteLog("Could not find surface name " + image, TLogSeverity::Fault);
        }
    }
    return Point(w, h);
}

// Looks for the one-cell type that would close every open end under consideration, which works
// only if they all lie on one frag. The caller falls back to the weighted draw on false, and type
// is then -1.
bool TQorGameRules::ChooseNeededFishType(int& type)
{
    type = -1;
    if (Level.CurrentY != ScrollTarget)
        return false;
    int frag = -1;
    std::array<bool, 5> borders{};
    for (const TOpenEnd& end : Level.OpenEnds) {
        // FragUsable is tested first, so AnchorPoint is asked only about usable frags. Ends on the
        // farthest row count even when they are out of view.
        const bool inView =
            Board.FragUsable(end.Frag) && Board.AnchorPoint(end.Frag).Y > Level.CurrentY - BoardTop;
        if (!end.OnFarthestRow && !inView)
            continue;
        // A second frag with open ends means that no single one-cell piece can close them all.
        if (frag >= 0 && end.Frag != frag)
            return false;
        frag = end.Frag;
        // Only the four borders of a square frag make a one-cell type here.
        if (end.Border < 1 || end.Border > 4)
            return false;
        borders[end.Border] = true;
    }
    if (frag < 0)
        return false;
    // Type names list their borders in rising order, so open borders 3 and 1 give "13" whatever
    // the order of the ends.
    std::string name;
    for (int b = 1; b <= 4; ++b)
        if (borders[b])
            name += static_cast<char>('0' + b);
    const int found = FindFishkaTypeByName(name);
    if (found < 0)
        return false;
    auto hasType = [&](int p) {
        return p >= 0 && p < static_cast<int>(Fishkas.size()) && Fishkas[p].FishType == found;
    };
    // The needed type is not offered again while a piece of it is on the belt, under the cursor or
    // in Level.FishkaInOtb.
    if (std::any_of(Steck.begin(), Steck.end(), hasType) || hasType(FishkaUnderCursor) || hasType(Level.FishkaInOtb))
        return false;
    type = found;
    return true;
}

// Draws a type by weight, making types already on the belt less likely. It returns -1 when nothing
// can be drawn.
int TQorGameRules::DrawSteckFishType()
{
    // The reductions are made on a fresh copy, so they do not build up from draw to draw and the
    // level's own weights stay intact.
    Game.SteckWeights = Level.FishkaWeights;
    TIntegers& weights = Game.SteckWeights;
    std::vector<bool> reduced(weights.size(), false);
    for (int32_t p : Steck) {
        if (p < 0 || p >= static_cast<int>(Fishkas.size()) || Fishkas[p].Fired)
            continue;
        const size_t t = Fishkas[p].FishType;
        // A type is reduced once however many of its pieces are on the belt: three pieces of a
        // type of weight 100 still give 100 * SteckWeightFactor. Rounding may bring a small weight
        // to zero, hence the test after the loop.
        if (t < weights.size() && weights[t] > 0 && !reduced[t]) {
            weights[t] = RoundToInt32(weights[t] * SteckWeightFactor);
            reduced[t] = true;
        }
    }
    // With no weight above zero the draw would name no type at all.
    if (std::none_of(weights.begin(), weights.end(), [](int32_t w) { return w > 0; })) {
        WriteLog("No piece type may come onto the belt: every weight is zero", TLogSeverity::Fault);
        return -1;
    }
    return WeightedRandom(weights);
}

void TQorGameRules::NewFishkaInSteck()
{
    if (Game.SteckStopped || static_cast<int>(Steck.size()) >= MaxSteckFishkas)
        return;
    auto waiting = [this](int32_t p) {
        return p >= 0 && p < static_cast<int>(Fishkas.size()) && Fishkas[p].x == SteckEntryX;
    };
    const size_t n = Steck.size();
    // With three or more pieces, two still standing at the entry are enough of a queue, and no
    // further piece is added until one moves off.
    if (n >= 3 && waiting(Steck[n - 1]) && waiting(Steck[n - 2]))
        return;

    int type = -1;
    if (!Level.FishTypeSequence.empty()) {
        type = Level.FishTypeSequence.front();
        // The entry is used up before it is checked, so a bad number costs one piece and does not
        // block the rest of the sequence.
        Level.FishTypeSequence.erase(Level.FishTypeSequence.begin());
        if (type < 0 || type >= static_cast<int>(Board.CompFishkaTypes.size())) {
            WriteLog("The level's piece sequence names no piece type: " + std::to_string(type), TLogSeverity::Fault);
            return;
        }
    } else if (!ChooseNeededFishType(type)) {
        type = DrawSteckFishType();
        if (type < 0)
            return;
        if (type >= static_cast<int>(Board.CompFishkaTypes.size())) {
            WriteLog("The belt's weights name no piece type: " + std::to_string(type), TLogSeverity::Fault);
            return;
        }
    }

    TFishka fresh;
    fresh.FishType = static_cast<uint8_t>(type);
    fresh.x = SteckEntryX;
    fresh.FishState = fsBelt;
    Fishkas.push_back(std::move(fresh));
    // The piece is already in Fishkas here because MakeBonusEffect and SteckPictureSize find it by
    // index.
    const int p = static_cast<int>(Fishkas.size()) - 1;

    // The random draws are made in this order.
    Fishkas[p].Hiden = m_host.RandomReal() < Level.QuestFishkaProb;
    Fishkas[p].Phase = m_host.RandomReal() * 2 * std::numbers::pi;
    Fishkas[p].BonusFishka = m_host.RandomReal() < Level.FishkaWithBonus;
    if (Fishkas[p].BonusFishka)
        MakeBonusEffect(p);

    // Hiden must be settled before this line, since it decides which picture is measured. The
    // subtraction stands pictures of different heights on the same base line.
    Fishkas[p].y = SteckBaseLine - SteckPictureSize(p).Y;
    Steck.push_back(p);

    if (DemoRecording)
        RecordDemoEvent("<NewFishkaInSteck>");
}

void TQorGameRules::MoveSteck(uint32_t now)
{
    if (Game.SteckStopped)
        return;
    Level.SteckCompacting = false;
    // The unsigned 32-bit difference stays right when the millisecond clock wraps round.
    Level.SteckStep = static_cast<uint32_t>(now - m_host.PrevFrameTime()) / 1000.0 * Level.SteckSpeed;
    Level.SteckMove += Level.SteckStep;
    // A long frame moves the belt by at most 2 pixels: 100 ms at a speed of 50 makes 5, and the
    // clamp leaves 2.
    Level.SteckIncrement = static_cast<int32_t>(std::clamp(std::trunc(Level.SteckMove), 0.0, 2.0));
    ShiftSteck();
}

// Applies Level.SteckIncrement, which must be set before the call, to the strips, the belt pieces
// and the piece in Level.FishkaInOtb.
void TQorGameRules::ShiftSteck(bool recordDemo)
{
    const int32_t increment = Level.SteckIncrement;
    TRects& rects = m_host.RedrawRects();

    Level.SteckShift += increment;
    if (Level.SteckShift >= SteckShiftPeriod)
        Level.SteckShift = 0;
    if (recordDemo && DemoRecording && increment >= 1)
        RecordDemoEvent("<MoveSteck>");
    if (increment > 0) {
        rects.push_back(SteckStripArea);
        rects.push_back(DropStripArea);
    }

    // The drop section runs to the right at twice the belt's step, its strip and its piece
    // together. A lock stops both.
    if (!Level.DropLocked) {
        Level.SteckShift2 += 2 * increment;
        if (Level.SteckShift2 >= DropShiftPeriod)
            Level.SteckShift2 = 0;
        if (Level.FishkaInOtb >= 0 && Level.FishkaInOtb < static_cast<int>(Fishkas.size()))
            Fishkas[Level.FishkaInOtb].x += 2 * increment;
    }

    auto valid = [this](int32_t p) { return p >= 0 && p < static_cast<int>(Fishkas.size()); };
    if (increment > 0) {
        // Going from the front matters: each piece is compared with the new place of the one
        // before it, so a closed row moves as one. With a gap of 5, a piece at 155 follows when
        // its 50-wide neighbour goes from 100 to 99.
        for (size_t i = 0; i < Steck.size(); ++i) {
            const int32_t p = Steck[i];
            if (!valid(p))
                continue;
            TFishka& piece = Fishkas[p];
            if (piece.x <= SteckLeft)
                continue;
            // A later piece moves only while a gap wider than BeltGap lies
            // before it.
            if (i > 0 && valid(Steck[i - 1])) {
                const int32_t q = Steck[i - 1];
                if (Fishkas[q].x + SteckPictureSize(q).X + Game.BeltGap >= piece.x)
                    continue;
            }
            piece.x -= increment;
            if (i > 0)
                Level.SteckCompacting = true;
            const TPoint size = SteckPictureSize(p);
            // The box is wider by the step so that it covers the old place too: a 40-wide piece
            // going from 300 to 298 queues 298 to 340.
            rects.push_back(Rect(piece.x, piece.y, piece.x + size.X + increment, piece.y + size.Y));
        }
    }

    // The fraction of a pixel is dropped, not carried.
    if (Level.SteckMove >= 1)
        Level.SteckMove = 0;

    // Pieces can slide under a mouse that does not move, so the hovered piece is looked up again
    // after the shift. The old and the new one are both redrawn because the tint passes between
    // them.
    if (!Steck.empty() && !PointInRect(BoardMouseArea, Point(MouseX, MouseY)) &&
        (Game.CursorTool == ctNormal || Game.CursorTool == ctHammer)) {
        const int before = HoverFishka;
        HoverFishka = UnderMouseFishNum(MouseX, MouseY, pkOffBoard);
        if (HoverFishka != before) {
            AddPieceRect(before);
            AddPieceRect(HoverFishka);
        }
    }
}

void TQorGameRules::QueueEffectBox(TFishka& piece)
{
    const TRect& box = piece.EffectBox;
    // The box has its edges included while the redraw rectangle ends past them, hence the + 1.
    // Resetting the box afterwards keeps the same area from being queued twice.
    if (box.Left != NeverDrawnBox.Left)
        m_host.RedrawRects().push_back(Rect(box.Left, box.Top, box.Right + 1, box.Bottom + 1));
    piece.EffectBox = NeverDrawnBox;
}

// Queues the place where a piece is drawn now. Call it before a change of position or picture to
// clear the old look, and after it to show the new one.
void TQorGameRules::AddPieceRect(int p)
{
    if (p < 0 || p >= static_cast<int>(Fishkas.size()))
        return;
    const TFishka& piece = Fishkas[p];
    const bool onBoard =
        piece.FishState == fsBoard || piece.FishState == fsBonusPoint || piece.FishState == fsGhost;
    if (onBoard) {
        // Board pieces keep board coordinates and are drawn the board's
        // 5-pixel margin further down; the box covers the margin both ways.
        int32_t w = 0, h = 0;
        if (const TComplexFishkaType* type = TypeOf(p))
            m_host.GetPictureSize(type->Image, w, h);
        const int32_t y = piece.y - Level.CurrentY + BoardTop;
        m_host.RedrawRects().push_back(Rect(piece.x, y, piece.x + w + BoardViewTop, y + h + BoardViewTop));
        return;
    }
    int32_t w = 0, h = 0;
    m_host.GetPictureSize(SteckPicture(p), w, h);
    m_host.RedrawRects().push_back(Rect(piece.x, piece.y, piece.x + w, piece.y + h));
}

void TQorGameRules::DrawSteck(const std::string& surface)
{
    const int32_t now = static_cast<int32_t>(m_host.FrameTime());
    for (int32_t p : Steck) {
        if (p < 0 || p >= static_cast<int>(Fishkas.size()))
            continue;
        TFishka& piece = Fishkas[p];
        const std::string picture = SteckPicture(p);
        int32_t w = 0, h = 0;
        if (!m_host.GetPictureSize(picture, w, h) || now <= piece.AppearTime)
            continue;
        const bool hovered = p == HoverFishka;

        // A smouldering effect takes the place of the bonus effect, and a Hiden piece does not
        // show its bonus effect.
        TQorParticleEffect* effect = piece.SmoulderEffect.get();
        if (!effect && piece.BonusFishka && !piece.Hiden)
            effect = piece.BonusEffect.get();
        if (effect) {
            m_host.DrawParticleEffect(*effect, surface, piece.x + w / 2, piece.y + h / 2, piece.EffectBox,
                                      SteckEffectClip);
            // The effect stands in for the picture; only a hovered piece gets its picture drawn
            // over it as well.
            if (!hovered)
                continue;
        }

        if (piece.x >= SteckLastColumn)
            continue;
        const int32_t tintLevel = hovered && !piece.Fired ? HoverTintLevel : 0;
        const int32_t tintColor = tintLevel ? HoverTintColor : 0;
        // A piece still entering is cut at the last column. At x 780 the source columns are 0 to
        // 14, which fill screen columns 780 to 794.
        if (piece.x + w <= SteckLastColumn)
            m_host.DrawPicture(surface, picture, piece.x, piece.y, tintColor, static_cast<uint8_t>(tintLevel));
        else
            m_host.DrawPictureRect(surface, picture, piece.x, piece.y,
                                   Rect(0, 0, SteckLastColumn - piece.x, h - 1), tintColor,
                                   static_cast<uint8_t>(tintLevel));
    }

    if (!Level.LevComplete) {
        m_host.DrawPictureRect(surface, "lenta.png", 5, 587,
                               Rect(Level.SteckShift, 0, Level.SteckShift + 789, 7), 0, 0);
        // This source window slides left as the shift grows, so the strip seems to run right,
        // opposite to the belt's. Its start, 63 less the shift, stays at 0 or above because the
        // shift stays below 64.
        m_host.DrawPictureRect(surface, "lenta.png", 610, 490,
                               Rect(63 - Level.SteckShift2, 0, 247 - Level.SteckShift2, 7), 0, 0);
    }
}
