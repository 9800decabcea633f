// Drawing of the game field: the static "Background" picture of a screen
// state and the layers composed over it every frame (board pieces, ghosts,
// open-end lights and their arrows, the marks that guide the held piece, the
// piece in the drop section and the weapon icons).
#include "rules/GameRules.h"
#include "rules/ScreenAreas.h"

#include "foundation/NumText.h"
#include "foundation/QorException.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The game screen's picture, under the board and the panels.
const std::string GameScreenPicture = "GamePlay1.jpg";

constexpr int32_t White = 0xFFFFFF;
// LightGreen marks the open ends: DrawOpenEnds puts it on the lights, and DrawGhostFishkas on a
// ghost that stands on an end of the farthest row.
constexpr int32_t LightGreen = 0x008000;
constexpr uint8_t OffLinkTint = 180;     // black over pieces off the main link
constexpr uint8_t HoverTint = 200;
constexpr uint8_t IconHoverTint = 128;
// Both wave values are in the units of TickCount. A piece flashes for the first 300 of every 1000,
// because DrawFishkas moves WaveTime on by WaveRepeat once the flash is over.
constexpr int32_t WaveFlashTime = 300;
constexpr int32_t WaveRepeat = 1000;

// The drop section: its picture's centre and its right end.
const TPoint DropPictureCentre = {730, 464};
// A piece in the drop section is drawn while its x is below this value. At 795 or beyond,
// DrawFishkaInOtboynic removes it.
constexpr int32_t DropEnd = 795;
const TRect DropEffectClip = {5, 5, 795, 595};
const TRect DropEffectArea = {600, 400, 800, 600};

// The highlighted blocked frags are drawn into screen rows 0..484.
constexpr int32_t FragsLastRow = 484;

// Between levels and under a window: the full-size stamp's centre.
const TPoint StampCentre = {704, 230};
// StampLayout also divides by this value to turn a stamp's pixel offsets into cell numbers, so
// changing it affects the small stamp as well as the full-size one.
constexpr int32_t StampCell = 40;
// Beside the board: the small stamp, 16 pixels for every 40 board pixels.
const TPoint SmallStampCentre = {770, 130};
constexpr int32_t SmallStampCell = 16;

// Where an arrow of a placement mark lies for a border, moved by the blink
// phase toward the piece's cell; other borders leave it unshifted.
TPoint ArrowAt(int border, int32_t ax, int32_t sy, int32_t blink)
{
    // Borders run 1 top, 2 right, 3 bottom, 4 left, around a cell whose top-left corner is (ax,
    // sy). A larger blink lies farther out: with ax = 100, border 2 gives x = 135 at phase 0 and
    // 137 at phase 2.
    switch (border) {
    case 1: return Point(ax + 15, sy - (blink + 5));
    case 2: return Point(ax + blink + 35, sy + 15);
    case 3: return Point(ax + 15, sy + blink + 35);
    case 4: return Point(ax - (blink + 5), sy + 15);
    default: return Point(ax, sy);
    }
}

// Places the cross over the middle of a border, numbered as in ArrowAt but without any blink.
// Opposite borders differ by 40 pixels, one cell (ax - 7 against ax + 33), so the picture sits the
// same way on each edge.
TPoint CrossAt(int border, int32_t ax, int32_t sy)
{
    switch (border) {
    case 1: return Point(ax + 13, sy - 7);
    case 2: return Point(ax + 33, sy + 13);
    case 3: return Point(ax + 13, sy + 33);
    case 4: return Point(ax - 7, sy + 13);
    default: return Point(ax, sy);
    }
}

} // namespace

// ----- cutting pictures to the board ---------------------------------------

bool TQorGameRules::InBoardView(int32_t y, int32_t h) const
{
    // Both y and h are board values. The first test is the same as asking that the screen bottom,
    // y - CurrentY + BoardTop + h, be above 0. The comparisons are strict, so a picture that
    // merely touches an edge counts as out of view.
    return Level.CurrentY - BoardTop - h < y && y < Level.CurrentY + BoardViewHeight;
}

// Draws the part of a picture that falls into screen rows first to last, both included, and
// reports what was drawn. A negative alpha lets the cut decide the opacity. When sizeOf is given,
// the size is taken from that picture instead of the drawn one, so the two must have equal
// dimensions for the cut to be right.
TQorGameRules::TCutDraw TQorGameRules::DrawCutToRows(const std::string& surface, const std::string& picture,
                                                     int32_t x, int32_t top, int32_t first, int32_t last,
                                                     int32_t alpha, int32_t tintColor, uint8_t tintLevel,
                                                     const std::string& sizeOf)
{
    TCutDraw cut;
    int32_t w = 0, h = 0;
    if (!m_host.GetPictureSize(sizeOf.empty() ? picture : sizeOf, w, h) || h <= 0)
        return cut;
    // from and to are rows inside the picture. With height 40, top -10 and first 0, from is 10 and
    // to is 39, so 30 rows are drawn starting at screen row 0. The 64-bit arithmetic keeps a top
    // near the int32 limits from wrapping.
    const int64_t from = std::max<int64_t>(0, int64_t(first) - top);
    const int64_t to = std::min<int64_t>(h - 1, int64_t(last) - top);
    // No row falls into the range, so the result goes back with Drawn unset and callers queue no
    // redraw area for it.
    if (from > to)
        return cut;
    cut.Drawn = true;
    cut.Whole = from == 0 && to == h - 1;
    cut.CutBelow = to < h - 1;
    const int32_t y = static_cast<int32_t>(top + from);
    // The bottom is one past the last drawn row, whereas the source rectangle below names the last
    // column and row themselves. Mixing the two forms would lose or add a pixel line.
    cut.Screen = Rect(x, y, x + w, static_cast<int32_t>(top + to + 1));
    // An explicit alpha is capped at 255. With a negative one, a whole picture is opaque and a cut
    // one takes the board's opacity.
    const uint8_t opacity = static_cast<uint8_t>(alpha >= 0 ? std::min(alpha, 255) : cut.Whole ? 255 : Level.BoardAlpha);
    std::optional<TRect> source;
    if (!cut.Whole)
        source = Rect(0, static_cast<int32_t>(from), w - 1, static_cast<int32_t>(to));
    m_host.DrawPictureAlpha(surface, picture, x, y, opacity, source, tintColor, tintLevel);
    return cut;
}

// Here sy is measured from the top of the board view, and BoardViewTop is added to reach the
// screen row, while bottom is already a screen row. Callers therefore pass y - CurrentY + BoardTop
// unchanged. The saturating sum holds an extreme position at the limit instead of letting it wrap
// into view.
TQorGameRules::TCutDraw TQorGameRules::DrawBoardClipped(const std::string& surface, const std::string& picture,
                                                        int32_t x, int32_t sy, int32_t bottom, int32_t alpha,
                                                        int32_t tintColor, uint8_t tintLevel,
                                                        const std::string& sizeOf)
{
    return DrawCutToRows(surface, picture, x, SaturatingAdd(sy, BoardViewTop), BoardViewTop, bottom, alpha,
                         tintColor, tintLevel, sizeOf);
}

// Gives the type of piece i if it is in the wanted state, is not the held piece and is in view,
// otherwise null. On success h holds the picture's height, which the ghost hint needs.
const TComplexFishkaType* TQorGameRules::ShownBoardPiece(int i, int32_t state, int32_t& h)
{
    const TComplexFishkaType* type = TypeOf(i);
    int32_t w = 0;
    // The order of these tests matters: the type must be known before its Image is read, and
    // GetPictureSize must fill h before InBoardView uses it.
    if (!type || Fishkas[i].FishState != state || i == FishkaUnderCursor || !m_host.GetPictureSize(type->Image, w, h) ||
        !InBoardView(Fishkas[i].y, h))
        return nullptr;
    return type;
}

// ----- the background --------------------------------------------------------

std::string TQorGameRules::SmallFishkaPicture(const std::string& image)
{
    // Drops the last six characters, which covers ".png" and the two characters before it:
    // "abcd12.png" becomes "sabcd.png". A name of six characters or fewer gives just "s.png",
    // since the length test stops the subtraction from wrapping.
    return "s" + image.substr(0, image.size() > 6 ? image.size() - 6 : 0) + ".png";
}

// Goes through two indexes: CurrentCombination selects an entry of FishCombinationInd, and that
// entry selects the combination. Each is checked, and null means there is no stamp to show. The
// pointer leads into Game.FishCombinations, so it must not be kept across a change to that list.
const TOneStamp* TQorGameRules::SoughtStamp() const
{
    const int k = Level.CurrentCombination;
    if (k < 0 || k >= static_cast<int>(Level.FishCombinationInd.size()))
        return nullptr;
    const int index = Level.FishCombinationInd[k];
    if (index < 0 || index >= static_cast<int>(Game.FishCombinations.size()) ||
        Game.FishCombinations[index].Stamps.empty())
        return nullptr;
    return &Game.FishCombinations[index].Stamps.front();
}

namespace {

// Top-left corners of the stamp's cells, each cell scaled from 40 pixels to
// cell pixels and the whole centred on centre.
std::vector<TPoint> StampLayout(const TOneStamp& stamp, int32_t cell, const TPoint& centre)
{
    std::vector<TPoint> at;
    int32_t maxX = 0, maxY = 0;
    for (size_t i = 0; i < stamp.Fishkas.size(); ++i) {
        // The division comes first so that offsets become whole cell numbers: 80 / 40 * 16 is 32,
        // whereas an offset of 60 falls back to cell 1 and gives 16.
        const TPoint p = Point(stamp.Fishkas[i].x / StampCell * cell, stamp.Fishkas[i].y / StampCell * cell);
        // The first cell sets both maxima, so the starting zeros do not count if a stamp's offsets
        // are all negative.
        maxX = i == 0 ? p.X : std::max(maxX, p.X);
        maxY = i == 0 ? p.Y : std::max(maxY, p.Y);
        at.push_back(p);
    }
    // maxX + cell is the stamp's width provided its leftmost cell is at 0. Two cells side by side
    // at 16 pixels give 32, so around centre 770 they start at 754 and 770. The same holds for the
    // height.
    for (TPoint& p : at)
        p = Point(p.X + centre.X - (maxX + cell) / 2, p.Y + centre.Y - (maxY + cell) / 2);
    return at;
}

} // namespace

// Pairs each small picture with its top-left corner on the screen. The list is empty when no stamp
// is sought.
std::vector<std::pair<std::string, TPoint>> TQorGameRules::SmallStampPictures() const
{
    std::vector<std::pair<std::string, TPoint>> pictures;
    const TOneStamp* stamp = SoughtStamp();
    if (!stamp)
        return pictures;
    const std::vector<TPoint> at = StampLayout(*stamp, SmallStampCell, SmallStampCentre);
    // The layout has one entry for every cell, in the same order. A cell of unknown type is left
    // out of the result, but the others keep their places because i still counts it.
    for (size_t i = 0; i < stamp->Fishkas.size(); ++i)
        if (const TComplexFishkaType* type = Board.FishkaType(stamp->Fishkas[i].type))
            pictures.emplace_back(SmallFishkaPicture(type->Image), at[i]);
    return pictures;
}

// Repaints the "Background" surface from the bottom up, so each later picture covers the earlier
// ones: the screen picture, the helper, the drop section, the small stamp and then the level's
// pictures. A screen state without a branch here draws nothing, yet still queues the whole screen.
void TQorGameRules::DrawBackground()
{
    const std::string background = "Background";
    if (Game.ScreenState == ssPlaying) {
        m_host.DrawPicture(background, GameScreenPicture, 0, 0, 0, 0);
        DrawHelper(Game.Helper, background, 0, 0, false);
        const std::string dropLabel = "WResource_LDropSection";
        if (m_host.WidgetExists(dropLabel)) {
            // The label's caption is used as a picture name, not as text to show. An empty name or
            // a picture without a size leaves the drop section as the screen picture has it.
            const std::string picture = m_host.GetWidgetProperty(dropLabel, "Caption");
            int32_t w = 0, h = 0;
            if (!picture.empty() && m_host.GetPictureSize(picture, w, h))
                m_host.DrawPicture(background, picture, DropPictureCentre.X - w / 2, DropPictureCentre.Y - h / 2, 0,
                                   0);
        }
        for (const auto& [picture, at] : SmallStampPictures())
            m_host.DrawPicture(background, picture, at.X, at.Y, 0, 0);
        DrawPictures(background);
    } else if (Game.ScreenState == ssBetweenLevels || Game.ScreenState == ssFrozen) {
        m_host.DrawPicture(background, "GamePlay1", 0, 0, 0, 0);
        m_host.DrawPicture(background, "hammer1.png", 620, 300, 0, 0);
        m_host.DrawPicture(background, "cap1.png", 700, 300, 0, 0);
        if (const TOneStamp* stamp = SoughtStamp()) {
            const std::vector<TPoint> at = StampLayout(*stamp, StampCell, StampCentre);
            for (size_t i = 0; i < stamp->Fishkas.size(); ++i)
                if (const TComplexFishkaType* type = Board.FishkaType(stamp->Fishkas[i].type))
                    m_host.DrawPicture(background, type->Image, at[i].X, at[i].Y, 0, 0);
        }
    }
    // assign replaces whatever areas were queued, since the whole screen already covers them.
    m_host.RedrawRects().assign(1, WholeScreen);
}

// Draws the level's pictures in list order, cut to BoardRect. Pictures at z = 0 move with the
// board and share its opacity; the others are placed by depth and drawn opaque.
void TQorGameRules::DrawPictures(const std::string& surface)
{
    for (TLevelPicture& picture : Level.Pictures) {
        if (!picture.Visible)
            continue;
        // A picture without frames is switched off for good, so later calls pass over it at the
        // Visible test. That is why the loop takes a reference that can be changed.
        if (picture.Images.empty()) {
            picture.Visible = false;
            continue;
        }
        // A picture deeper than the eye (z <= -100) has no place on the screen.
        if (picture.Frame < 0 || picture.Frame >= static_cast<int>(picture.Images.size()) || picture.z <= -100)
            continue;
        const std::string& image = picture.Images[picture.Frame];
        int32_t w = 0, h = 0;
        if (!m_host.GetPictureSize(image, w, h))
            continue;
        const int64_t viewY = int64_t(picture.y) - Level.CurrentY + BoardTop;
        int64_t y = viewY;
        uint8_t alpha = Level.BoardAlpha;
        if (picture.z != 0) {
            // Perspective scales the distance from the view's top by 100 / (z + 100). A viewY of
            // 200 becomes 100 at z = 100 and 400 at z = -50, so pictures with larger z scroll more
            // slowly. The z test above keeps the divisor positive.
            y = Round(static_cast<double>(viewY) * 100.0 / (picture.z + 100.0));
            alpha = 255;
        }
        // A z just above -100 can scale viewY far beyond 32 bits. Half the int32 range keeps the
        // cast below exact and is still well off the screen.
        y = std::clamp<int64_t>(y, INT32_MIN / 2, INT32_MAX / 2);
        m_host.DrawPictureClipped(surface, image, SaturatingAdd(picture.x, 5), static_cast<int32_t>(y), alpha,
                                  BoardRect);
    }
}

// Repaints only the board's part of the background. The screen picture goes down first to wipe the
// level pictures from their old places. No redraw area is queued here.
void TQorGameRules::RedrawBoardPictures()
{
    const std::string background = "Background";
    m_host.DrawPictureClipped(background, GameScreenPicture, 0, 0, 255, BoardRect);
    DrawPictures(background);
}

// ----- the layers of a frame -----------------------------------------------------

// Draws the board's pieces; also moves on the completion wave: a piece whose
// flash has passed gets its next flash time.
void TQorGameRules::DrawFishkas(const std::string& surface)
{
    // The wave stands still as well while the board is fully transparent, because its times are
    // moved on in the loop below.
    if (Level.BoardAlpha == 0)
        return;
    // The tick count is narrowed to 32 bits to match WaveTime, then held in 64 bits so that the
    // sums and differences with WaveTime cannot overflow.
    const int64_t now = static_cast<int32_t>(m_host.TickCount());
    for (int i = 0; i < static_cast<int>(Fishkas.size()); ++i) {
        TFishka& piece = Fishkas[i];
        int32_t h = 0;
        const TComplexFishkaType* type = ShownBoardPiece(i, fsBoard, h);
        if (!type)
            continue;
        int32_t color = 0;
        uint8_t level = 0;
        // A piece the completion wave flashes changes from frame to frame
        // (and once more when its flash ends): its place is drawn again.
        bool waving = false;
        // A piece off the main link is darkened, with colour 0 as the tint, and takes no part in
        // the wave even if its WaveVisited is set.
        if (piece.FishLink != 1) {
            level = OffLinkTint;
        } else if (piece.WaveVisited == 1 && piece.WaveTime < now) {
            waving = true;
            if (now < int64_t(piece.WaveTime) + WaveFlashTime) {
                const double d = static_cast<double>(now - piece.WaveTime);
                // Half a sine takes the level from 255 down and back over the 300 ticks: about 184
                // at tick 75 and 155 at tick 150. Values under 160 drop straight to 100, which
                // deepens the middle of the flash.
                int64_t flash = Round(255 - std::sin(d * std::numbers::pi / WaveFlashTime) * 100);
                if (flash < 160)
                    flash = 100;
                color = White;
                level = static_cast<uint8_t>(std::clamp<int64_t>(flash, 0, 255));
            } else {
                // The step is added to the scheduled time and not to now, so pieces keep their
                // spacing in the wave however late a frame comes. A piece that is far behind
                // catches up by one step per frame.
                piece.WaveTime = SaturatingAdd(piece.WaveTime, WaveRepeat);
            }
        }
        // The hover tint replaces the dark tint or the flash, but waving stays set, so a flashing
        // piece under the mouse is still queued for redrawing.
        if (i == HoverFishka) {
            color = White;
            level = HoverTint;
        }
        const TCutDraw cut = DrawBoardClipped(surface, type->Image, piece.x, piece.y - Level.CurrentY + BoardTop,
                                              PieceViewBottom, Level.BoardAlpha, color, level);
        if (waving && cut.Drawn)
            m_host.RedrawRects().push_back(cut.Screen);
    }

    if (!Level.ShowLinkNumbers)
        return;
    // Type 0 is the blocked piece. With ShowLinkNumbers set, its picture is laid over every usable
    // busy frag in view whose FishNum is 0.
    const TComplexFishkaType* blocked = Board.FishkaType(0);
    int32_t w = 0, h = 0;
    if (!blocked || !m_host.GetPictureSize(blocked->Image, w, h))
        return;
    // FragsBusy and FishNum run in parallel, entry k of both describing the same frag. The loop
    // stops at the shorter one.
    for (size_t k = 0; k < Level.FragsBusy.size() && k < Level.FishNum.size(); ++k) {
        const int f = Level.FragsBusy[k];
        if (Level.FishNum[k] != 0 || !Board.FragUsable(f))
            continue;
        const TPoint a = Board.AnchorPoint(f);
        if (InBoardView(a.Y, h))
            DrawBoardClipped(surface, blocked->Image, a.X, a.Y - Level.CurrentY + BoardTop, PieceViewBottom, 255, 0,
                             0);
    }
}

// Draws the ghost pieces; also shows the ghost hint the first time a ghost
// stands whole in view, and marks it shown.
void TQorGameRules::DrawGhostFishkas(const std::string& surface)
{
    if (Level.BoardAlpha == 0)
        return;
    const int32_t now = static_cast<int32_t>(m_host.TickCount());
    for (int i = 0; i < static_cast<int>(Fishkas.size()); ++i) {
        const TFishka& piece = Fishkas[i];
        int32_t h = 0;
        const TComplexFishkaType* type = ShownBoardPiece(i, fsGhost, h);
        if (!type)
            continue;
        // The sine swings the opacity between 36 and 164 at full board opacity, and between about
        // 18 and 82 when BoardAlpha is 128. Phase shifts the swing for each ghost, so ghosts with
        // different phases do not pulse together.
        const int64_t alpha = Round((std::sin(now / 300.0 + piece.Phase) * 64 + 100) * Level.BoardAlpha / 255);
        int32_t color = 0;
        uint8_t level = piece.FishLink != 1 ? OffLinkTint : 0;
        for (const TOpenEnd& end : Level.OpenEnds) {
            // Only ends on the farthest row count. BusyIndex finds the end's entry and FishArrInd
            // names the piece there; if that is this ghost, the green pulse replaces the dark
            // tint. The first match is enough.
            const int k = end.OnFarthestRow ? BusyIndex(end.Frag) : -1;
            if (k >= 0 && k < static_cast<int>(Level.FishArrInd.size()) && Level.FishArrInd[k] == i) {
                color = LightGreen;
                level = Level.LightPulse;
                break;
            }
        }
        const int32_t sy = piece.y - Level.CurrentY + BoardTop;
        const TCutDraw cut = DrawBoardClipped(surface, type->Image, piece.x, sy, PieceViewBottom,
                                              static_cast<int32_t>(std::clamp<int64_t>(alpha, 0, 255)), color, level);
        if (!cut.Drawn)
            continue;
        // Queued in each frame in which the ghost is drawn, since its opacity changes even when it
        // does not move.
        m_host.RedrawRects().push_back(cut.Screen);
        // The hint waits until the scroll has reached its target, because it is placed at the
        // ghost's current screen position. Clearing GhostHintPending keeps it from being shown
        // again.
        if (cut.Whole && GhostHintPending && Level.CurrentY == ScrollTarget &&
            int64_t(piece.y) + h > int64_t(Level.CurrentY) - 100) {
            ShowHintAt("WGame_Hint3", piece.x, sy, -1);
            GhostHintPending = false;
        }
    }
}

// Draws a light at each open end and notes two things on the way: whether an end lies above the
// view, and the row of the farthest ends. The two arrows are drawn from these after the loop.
void TQorGameRules::DrawOpenEnds(const std::string& surface)
{
    const std::string firstLight = "light1.png";
    // The size of light1.png stands for all four lights, so they must share its dimensions.
    // Without it neither lights nor arrows are drawn.
    int32_t w = 0, h = 0;
    if (!m_host.GetPictureSize(firstLight, w, h))
        return;
    bool endAbove = false;
    bool farthestFound = false;
    int32_t farthestY = 0;
    for (const TOpenEnd& end : Level.OpenEnds) {
        if (!Board.FragUsable(end.Frag))
            continue;
        const TPoint a = Board.AnchorPoint(end.Frag);
        const int32_t sy = a.Y - Level.CurrentY + BoardTop;
        // An end above the view has no visible light, so the up arrow drawn later stands in for
        // it.
        if (sy < 0)
            endAbove = true;
        uint8_t level = 0;
        if (end.OnFarthestRow) {
            farthestFound = true;
            // The ends marked OnFarthestRow lie on one row, so it does not matter which of them
            // sets farthestY last.
            farthestY = sy;
            // Where a ghost covers the end, the pulse is left to DrawGhostFishkas, which tints the
            // ghost itself. Otherwise the light pulses.
            if (GhostIndex(end.Frag) < 0)
                level = Level.LightPulse;
        }
        DrawBoardClipped(surface, "light" + std::to_string(end.Border) + ".png", a.X, sy, MarkViewBottom,
                         Level.BoardAlpha, LightGreen, level, firstLight);
    }
    // A finished level keeps its lights but gets no arrows.
    if (Level.LevComplete)
        return;

    if (farthestFound) {
        const std::string arrow = "LeftArrow.png";
        const int32_t now = static_cast<int32_t>(m_host.TickCount());
        // The arrow swings between x = 567 and 573.
        const int32_t x = static_cast<int32_t>(Round(std::sin(now / 150.0) * 3 + 570));
        const int32_t viewY = farthestY + 10;
        if (m_host.GetPictureSize(arrow, w, h)) {
            // The alpha of -1 makes the arrow opaque while it is whole and gives it the board's
            // opacity once an edge of the view cuts it.
            DrawBoardClipped(surface, arrow, x, viewY, MarkViewBottom, -1, 0, 0);
            // One spare pixel on each side covers the swing since the previous frame, and the 5
            // added to viewY accounts for the offset DrawBoardClipped adds.
            m_host.RedrawRects().push_back(Rect(x - 1, viewY + 5, x + w + 1, viewY + 5 + h));
        }
    }
    if (endAbove) {
        const double t = static_cast<double>(m_host.FrameTime());
        // The level swings between 215 and 255, so the white tint stays strong throughout.
        const int64_t glow = Round(std::sin(t / 100) * 20 + 235);
        m_host.DrawPictureAlpha(surface, "UpArrow.png", 570, 5, Level.BoardAlpha, std::nullopt, White,
                                static_cast<uint8_t>(std::clamp<int64_t>(glow, 0, 255)));
        m_host.RedrawRects().push_back(Rect(570, 5, 600, 35));
    }
}

// Compares each cell of the held piece with the open ends on the frag beneath it. A connector on
// the end's border earns an arrow if the whole piece fits; a missing one earns a cross. Relies on
// HeldFishkaFrags matching the piece's cells in order.
void TQorGameRules::DrawPlacementMarks(const std::string& surface)
{
    const TComplexFishkaType* type = TypeOf(FishkaUnderCursor);
    if (!type)
        return;
    // The clamp keeps c inside the fixed-size cell arrays whatever count the type holds.
    const int cells = std::clamp(type->CellCount, 0, MaxFishkaCells);
    for (int c = 0; c < cells; ++c) {
        const int f = HeldFishkaFrags[c];
        if (!Board.FragUsable(f))
            continue;
        const int cellType = type->Cells[c].CellType;
        const TPoint a = Board.AnchorPoint(f);
        const int32_t sy = a.Y - Level.CurrentY + BoardTop;
        for (const TOpenEnd& end : Level.OpenEnds) {
            if (end.Frag != f)
                continue;
            // The border belongs to the open frag's own side, as FindOpenEnds stores it, so it can
            // be compared directly with the connectors of the cell that would lie there.
            const int b = end.Border;
            if (Board.HasConnector(cellType, b)) {
                // A matching connector on a piece that does not fit gets no mark at all, neither
                // arrow nor cross.
                if (!Level.HeldFits)
                    continue;
                const TPoint at = ArrowAt(b, a.X, sy, BlinkPhase);
                const TCutDraw cut = DrawBoardClipped(surface, "Ar" + std::to_string(b) + ".png", at.X, at.Y,
                                                      MarkViewBottom, 255, 0, 0, "Ar1.png");
                // The blink moves the arrow up to two pixels a step: the
                // area queued holds it where the step before drew it.
                if (cut.Drawn)
                    m_host.RedrawRects().push_back(Rect(cut.Screen.Left - 2, cut.Screen.Top - 2,
                                                        cut.Screen.Right + 2, cut.Screen.Bottom + 2));
            } else if (ConflictBorder == -1) {
                const TPoint at = CrossAt(b, a.X, sy);
                TCutDraw cut = DrawBoardClipped(surface, "x.png", at.X, at.Y, MarkViewBottom, 255, 0, 0);
                if (cut.CutBelow)
                    cut.Screen.Bottom = WholeScreen.Bottom;
                if (cut.Drawn)
                    m_host.RedrawRects().push_back(cut.Screen);
            }
        }
    }
}

// Marks frags with the blocked piece's picture: those of the highlighted picture, or else the
// single BlockedFrag that the fit test recorded.
void TQorGameRules::DrawPictureFrags(const std::string& surface)
{
    const TComplexFishkaType* blocked = Board.FishkaType(0);
    int32_t w = 0, h = 0;
    if (!blocked || !m_host.GetPictureSize(blocked->Image, w, h))
        return;
    TIntegers frags;
    // A highlight takes precedence over BlockedFrag. An index outside the picture list marks
    // nothing and does not fall back to BlockedFrag.
    if (HighlightPicture != -1) {
        if (HighlightPicture >= 0 && HighlightPicture < static_cast<int>(Level.Pictures.size()))
            frags = Level.Pictures[HighlightPicture].Frags;
    } else if (BlockedFrag != -1) {
        frags.push_back(BlockedFrag);
    }
    for (const int f : frags) {
        if (!Board.FragUsable(f))
            continue;
        const TPoint a = Board.AnchorPoint(f);
        if (InBoardView(a.Y, h))
            DrawCutToRows(surface, blocked->Image, a.X, a.Y - Level.CurrentY + BoardTop, 0, FragsLastRow, 255, 0, 0);
    }
}

// Draws the piece sliding through the drop section, and also ends its slide:
// once it has passed the section's right end this drawing deletes the piece,
// empties the drop section and starts the drop lock. A frame that does not
// call it leaves a dropped piece in the section for good.
void TQorGameRules::DrawFishkaInOtboynic(const std::string& surface)
{
    try {
        const int p = Level.FishkaInOtb;
        if (p == -1)
            return;
        if (p < 0 || p >= static_cast<int>(Fishkas.size()))
            throw QorException("no such piece");
        TFishka& piece = Fishkas[p];
        const TComplexFishkaType* type = TypeOf(p);
        if (!type)
            throw QorException("no such piece type");
        int32_t w = 0, h = 0;
        const bool loaded = m_host.GetPictureSize(type->Image, w, h);
        const int32_t x = piece.x;
        const int32_t y = piece.y;
        // The smoulder effect comes before the bonus effect, and the bonus effect counts only for
        // a piece marked BonusFishka. With neither, effect is null and a plain picture is drawn.
        TQorParticleEffect* effect = piece.SmoulderEffect ? piece.SmoulderEffect.get()
                                     : piece.BonusFishka  ? piece.BonusEffect.get()
                                                          : nullptr;
        if (x < DropEnd) {
            // An effect is drawn in place of the picture, centred on the piece.
            if (effect) {
                m_host.DrawParticleEffect(*effect, surface, x + w / 2, y + h / 2, piece.EffectBox, DropEffectClip);
                return;
            }
            const uint8_t level = p == HoverFishka ? HoverTint : 0;
            // A fired piece shows ashes instead of its own picture: the larger ashes2.png for a 2
            // by 2 piece, ashes1.png for other shapes.
            const std::string picture = !piece.Fired ? type->Image
                                        : type->Width == 2 && type->Height == 2 ? "ashes2.png"
                                                                                : "ashes1.png";
            int32_t drawnWidth = w;
            // The part past the section's end is cut off. A piece 40 wide at x = 770 shows source
            // columns 0 to 25, which makes drawnWidth 26 and ends the picture at screen column
            // 795.
            if (x + w >= DropEnd) {
                drawnWidth = DropEnd - x + 1;
                int32_t pw = 0, ph = 0;
                m_host.GetPictureSize(picture, pw, ph);
                m_host.DrawPictureAlpha(surface, picture, x, y, 255, Rect(0, 0, DropEnd - x, ph - 1),
                                        level ? White : 0, level);
            } else {
                m_host.DrawPictureAlpha(surface, picture, x, y, 255, std::nullopt, level ? White : 0, level);
            }
            // The extra 4 pixels on the left cover the strip the piece has just slid out of, for
            // steps of up to 4 pixels.
            m_host.RedrawRects().push_back(Rect(x - 4, y, x + drawnWidth, y + h));
            return;
        }

        // The piece has left the drop section.
        if (effect)
            m_host.RedrawRects().push_back(DropEffectArea);
        else if (loaded)
            m_host.RedrawRects().push_back(Rect(x - 4, y, 800, y + h));
        // The redraw area has to be queued before this call, because it reads piece and effect.
        // Neither reference may be used afterwards.
        DeleteFishka(p);
        Level.FishkaInOtb = -1;
        // Mode 1 has no lock after a drop. In other modes the unlock time is set on the FrameTime
        // clock, so it must be compared with that clock and not with TickCount.
        if (Game.Mode != 1) {
            Level.DropLocked = true;
            Level.DropUnlockTime = SaturatingAdd(static_cast<int32_t>(m_host.FrameTime()), Level.DropCooldown);
            ShowDropLock(true, false);
        }
    } catch (...) {
        // Any failure leaves as this one message; the inner texts such as "no such piece" are not
        // passed on.
        throw QorException("Exception error in TQorGameEngine.DrawFishkaInOtboynic!");
    }
}

// Shows or hides the countdown and its line together. The line's wording is copied from the
// caption of a resource widget, and only when showing, so hiding leaves the last text in place.
void TQorGameRules::ShowDropLock(bool shown, bool repair)
{
    // The seconds left count under a line that says what they count: the
    // drop section's lock after a drop, or its repair after a boss cracked it.
    const std::string visible = shown ? "true" : "false";
    m_host.SetWidgetProperty("WGame_LDropSectionCount", "Visible", visible);
    if (!m_host.WidgetExists(DropLockName))
        return;
    m_host.SetWidgetProperty(DropLockName, "Visible", visible);
    const std::string text = repair ? "WResource_LDropRepair" : "WResource_LDropLocked";
    if (shown && m_host.WidgetExists(text))
        m_host.SetWidgetProperty(DropLockName, "Caption", m_host.GetWidgetProperty(text, "Caption"));
}

// Draws the two weapon icons beside the board, leaving out the one whose tool is in use. An icon
// whose picture has no size is skipped.
void TQorGameRules::DrawWeaponIcons(const std::string& surface)
{
    // Skill indexes SkillLevels, SkillPoints and SkillRects alike, so its value must be valid for
    // all three.
    struct TWeapon {
        int Skill;
        uint8_t Tool;
        const char* Kind;
    };
    const TWeapon weapons[] = {{skAttack, ctHammer, "_attack"}, {skMagic, ctMagicWand, "_magic"}};
    const int64_t frameTime = m_host.FrameTime();
    for (const TWeapon& weapon : weapons) {
        // The name is built from helper, kind and level: helper 2 with attack level 3 gives
        // "hp_2_attack3.png".
        const std::string picture = "hp_" + std::to_string(Game.Helper) + weapon.Kind +
                                    std::to_string(Game.SkillLevels[weapon.Skill]) + ".png";
        int32_t w = 0, h = 0;
        if (!m_host.GetPictureSize(picture, w, h))
            continue;
        // The icon is hidden while its tool is the cursor. It also stays hidden after the tool is
        // put away until the frame time passes BackgroundRedrawTime.
        if (Game.CursorTool == weapon.Tool ||
            (Game.BackgroundRedrawTime >= frameTime && Game.PrevCursorTool == weapon.Tool))
            continue;
        const TPoint centre = SkillPoints[weapon.Skill];
        const TRect& area = SkillRects[weapon.Skill];
        // The icon lights up only while no piece is held.
        const bool highlighted = PointInRect(area, Point(MouseX, MouseY)) && FishkaUnderCursor == -1;
        const bool wasInside = PointInRect(area, Point(PrevMouseX, PrevMouseY));
        const int32_t left = centre.X - w / 2;
        const int32_t top = centre.Y - h / 2;
        m_host.DrawPicture(surface, picture, left, top, highlighted ? White : 0, highlighted ? IconHoverTint : 0);
        // The icon's area is queued only when its highlight differs from where the mouse was
        // before, so an unchanged icon costs no redraw.
        if (highlighted != wasInside)
            m_host.RedrawRects().push_back(Rect(left, top, left + w, top + h));
    }
}
