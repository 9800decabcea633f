/*
 * Lets the user choose an integer between Min and Max by dragging a bar, pressing the track beside
 * it or pressing a button at either end. These inputs end in SetPosition, which limits the value,
 * runs OnChange when it differs and moves the linked grid. BarOffset turns the position into
 * pixels for drawing and hit tests; MouseMove does the reverse during a drag, which MouseDown
 * starts and MouseUp or the next press ends. The buttons are labels the slider owns, and
 * LayoutButtons must run again when its size, place or button pictures change.
 */
#include "interface/QorSlider.h"

#include "foundation/NumText.h"
#include "interface/QorGrid.h"
#include "interface/QorInterfaceEngine.h"

#include <algorithm>
#include <limits>

// Sums of widget coordinates, which come from files, wrap instead of
// overflowing.
static int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// For positions rather than coordinates: a value past the 32-bit range stops at its end, where
// wrapping would throw the bar to the opposite side.
static int32_t Saturate(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// ---------------------------------------------------------------------------
// TQorSlider.

QOR_PUBLISH(TQorSlider)
{
    return {QOR_PROP(LinkedObjectName, SetLinkedObjectName),
            QOR_PROP(Orientation, SetOrientation),
            QorProp<Self>("Position", &Self::Position, static_cast<void (Self::*)(int32_t)>(&Self::SetPosition)),
            QOR_PROP(Max, SetMax),
            QOR_PROP(Min),
            QOR_PROP(MouseOverBarPicture),
            QOR_PROP(BarPicture),
            QOR_PROP(BarShiftLeft),
            QOR_PROP(BarShiftTop),
            QOR_PROP(Step),
            QOR_PROP(BigStep),
            QOR_PROP(ButtonsSound),
            QOR_PROP(OnChange),
            QorProp<Self>("UpPicture", &Self::GetUpPicture, &Self::SetUpPicture),
            QorProp<Self>("UpMouseOverPicture", &Self::GetUpMouseOverPicture, &Self::SetUpMouseOverPicture),
            QorProp<Self>("UpMouseDownPicture", &Self::GetUpMouseDownPicture, &Self::SetUpMouseDownPicture),
            QorProp<Self>("DownPicture", &Self::GetDownPicture, &Self::SetDownPicture),
            QorProp<Self>("DownMouseOverPicture", &Self::GetDownMouseOverPicture, &Self::SetDownMouseOverPicture),
            QorProp<Self>("DownMouseDownPicture", &Self::GetDownMouseDownPicture, &Self::SetDownMouseDownPicture)};
}

// Both buttons exist for the slider's whole life, so the methods use them without a null check.
TQorSlider::TQorSlider()
    : UpButton(std::make_unique<TQorLabel>()), DownButton(std::make_unique<TQorLabel>())
{
}

TQorSlider::~TQorSlider() = default;

void TQorSlider::Assign(const TQorObject& source)
{
    TQorInterfaceObject::Assign(source);
    const auto* src = dynamic_cast<const TQorSlider*>(&source);
    if (!src)
        return;
    // The fields are copied directly and not through the setters, so OnChange does not run and a
    // linked grid does not move. The grid link and the buttons' pictures are not taken over here.
    Orientation = src->Orientation;
    Position = src->Position;
    Max = src->Max;
    Min = src->Min;
    Step = src->Step;
    BigStep = src->BigStep;
    MouseOverBarPicture = src->MouseOverBarPicture;
    BarPicture = src->BarPicture;
}

void TQorSlider::ForgetObject(const TQorObject* gone)
{
    // The slider does not own the grid. SetPosition and SetMax use the pointer whenever it is set,
    // so it must be dropped when the grid goes.
    if (gone == LinkedGrid)
        LinkedGrid = nullptr;
    TQorInterfaceObject::ForgetObject(gone);
}

void TQorSlider::SetPosition(int32_t value)
{
    int32_t v = value;
    if (v < Min)
        v = Min;
    // Tested after Min, so Max wins when it is the smaller: with Min 0 and Max -1 the result is
    // -1.
    if (v > Max)
        v = Max;
    if (v != Position) {
        // Stored before the script runs, so the script sees the new position. The grid below is
        // given the member and not v, and so gets a position the script may have set; it is told
        // even when nothing changed.
        Position = v;
        if (TQorInterfaceEngine* engine = GetEngine())
            engine->RunScript(GetName(), OnChange);
    }
    if (LinkedGrid)
        LinkedGrid->SetPosition(Position);
    Invalidate();
}

void TQorSlider::SetMax(int32_t value)
{
    // A linked grid decides the range and value is ignored. Position is not limited to the new Max
    // until the next SetPosition.
    Max = LinkedGrid ? LinkedGrid->LastSelectableRow() : value;
    Invalidate();
}

void TQorSlider::SetOrientation(TTrackBarOrientation value)
{
    Orientation = value;
    LayoutButtons();
    Invalidate();
}

void TQorSlider::SetLinkedObjectName(const std::string& value)
{
    LinkedObjectName = value;
    TQorInterfaceEngine* engine = GetEngine();
    auto* grid = engine ? dynamic_cast<TQorGrid*>(engine->FindObject(value)) : nullptr;
    // Without an engine or a grid of that name, the name is stored and the rest stays as it was.
    if (!grid)
        return;
    // The link runs both ways: the grid gets this slider's pointer and name, and the slider takes
    // its range from the grid.
    LinkedGrid = grid;
    grid->LinkedSlider = this;
    grid->LinkedObjectName = GetName();
    SetMax(grid->LastSelectableRow());
}

void TQorSlider::SetWidth(int32_t value)
{
    TQorInterfaceObject::SetWidth(value);
    LayoutButtons();
    Invalidate();
}

void TQorSlider::SetButtonPicture(TQorLabel& button, const std::string& value)
{
    // A button is as large as its Picture, so a new one means a new layout. The mouse-over and
    // mouse-down pictures do not affect the size and need only a redraw.
    button.SetPicture(value);
    LayoutButtons();
    Invalidate();
}

void TQorSlider::SetButtonStatePicture(std::string& field, const std::string& value)
{
    field = value;
    Invalidate();
}

void TQorSlider::SetUpPicture(const std::string& value) { SetButtonPicture(*UpButton, value); }
void TQorSlider::SetDownPicture(const std::string& value) { SetButtonPicture(*DownButton, value); }
void TQorSlider::SetUpMouseOverPicture(const std::string& value)
{
    SetButtonStatePicture(UpButton->MouseOverPicture, value);
}
void TQorSlider::SetUpMouseDownPicture(const std::string& value)
{
    SetButtonStatePicture(UpButton->MouseDownPicture, value);
}
void TQorSlider::SetDownMouseOverPicture(const std::string& value)
{
    SetButtonStatePicture(DownButton->MouseOverPicture, value);
}
void TQorSlider::SetDownMouseDownPicture(const std::string& value)
{
    SetButtonStatePicture(DownButton->MouseDownPicture, value);
}

void TQorSlider::LayoutButtons()
{
    for (TQorLabel* button : {UpButton.get(), DownButton.get()}) {
        button->SetEngine(TQorObject::GetEngine());
        button->PictureAlpha = PictureAlpha;
        GetPictureSize(button->Picture, button->Width, button->Height);
    }
    TQorLabel& up = *UpButton;
    TQorLabel& down = *DownButton;
    // The up button sits at the left or top end, the down button at the right or bottom end, both
    // centred across the track. With AbsLeft 100, Width 200 and a down button 16 wide, it starts
    // at 284. These are absolute positions, valid only for the slider's place at this moment.
    const int64_t x0 = AbsLeft, y0 = AbsTop;
    if (Orientation == trHorizontal) {
        up.AbsLeft = AbsLeft;
        up.AbsTop = Wrap(y0 + (int64_t(Height) - up.Height) / 2);
        down.AbsLeft = Wrap(x0 + Width - down.Width);
        down.AbsTop = Wrap(y0 + (int64_t(Height) - down.Height) / 2);
    } else {
        up.AbsLeft = Wrap(x0 + (int64_t(Width) - up.Width) / 2);
        up.AbsTop = AbsTop;
        down.AbsLeft = Wrap(x0 + (int64_t(Width) - down.Width) / 2);
        down.AbsTop = Wrap(y0 + Height - down.Height);
    }
}

void TQorSlider::TrackAndBarSize(int32_t& tw, int32_t& th, int32_t& bw, int32_t& bh) const
{
    GetPictureSize(Picture, tw, th);
    // The size is that of BarPicture even while MouseOverBarPicture is shown, so the hit area does
    // not change under the pointer.
    GetPictureSize(BarPicture, bw, bh);
}

int32_t TQorSlider::BarOffset() const
{
    // An empty range would divide by zero below; the bar then stays at the track's start, without
    // the margin.
    if (Max == Min)
        return 0;
    int32_t tw = 0, th = 0, bw = 0, bh = 0;
    TrackAndBarSize(tw, th, bw, bh);
    const bool horizontal = Orientation == trHorizontal;
    const double margin = horizontal ? BarShiftLeft : BarShiftTop;
    // The margin is kept free at both ends. A track of 200 with margin 10 and a bar of 20 leaves a
    // travel of 160; position 5 of 0 to 10 is half of it, so the offset is 80 + 10 = 90 from the
    // track's start. Doubles keep Max - Min from overflowing.
    const double travel = horizontal ? double(tw) - 2 * margin - bw : double(th) - 2 * margin - bh;
    const double share = (double(Position) - Min) / (double(Max) - Min);
    return Wrap(int64_t(RoundToInt32(share * travel)) + (horizontal ? BarShiftLeft : BarShiftTop));
}

std::string TQorSlider::GetPictureNames() const
{
    std::string names;
    for (const std::string& name : {Picture, MouseOverBarPicture, BarPicture, UpButton->GetPictureNames(),
                                    DownButton->GetPictureNames()})
        if (!name.empty())
            names += (names.empty() ? "" : QorLineBreak) + name;
    return names;
}

void TQorSlider::Refresh()
{
    TQorInterfaceObject::Refresh();
    LayoutButtons();
}

// Added in 64 bits and saturated, so a large step near the end of the integer range cannot wrap
// round; SetPosition then limits the sum to Min and Max.
void TQorSlider::MoveBy(int64_t delta) { SetPosition(Saturate(int64_t(Position) + delta)); }

void TQorSlider::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    // Cleared before the test, so a press outside the slider or without the left button also ends
    // an earlier drag and releases the buttons.
    Dragging = false;
    UpButton->Pressed = false;
    DownButton->Pressed = false;
    if (!PointInside(x, y) || !(shift & ssLeft))
        return;
    UpButton->MouseDown(button, shift, x, y);
    DownButton->MouseDown(button, shift, x, y);

    int32_t tw = 0, th = 0, bw = 0, bh = 0;
    TrackAndBarSize(tw, th, bw, bh);
    const bool horizontal = Orientation == trHorizontal;
    // Along the track: the pointer, the slider's start, the track's start,
    // the bar's offset and length, the track's length, the margin, the
    // slider's length and the buttons' lengths.
    const int64_t p = horizontal ? x : y;
    const int64_t start = horizontal ? AbsLeft : AbsTop;
    const int64_t track = start + (horizontal ? PictureLeft : PictureTop);
    const int64_t bar = BarOffset();
    const int64_t barLength = horizontal ? bw : bh;
    const int64_t trackLength = horizontal ? tw : th;
    const int64_t margin = horizontal ? BarShiftLeft : BarShiftTop;
    const int64_t length = horizontal ? Width : Height;
    const int64_t upLength = horizontal ? UpButton->Width : UpButton->Height;
    const int64_t downLength = horizontal ? DownButton->Width : DownButton->Height;

    // With the track at 0, 200 long, margin 10 and the bar at 90 with length 20, a press from 90
    // to 110 starts a drag, 10 to 89 goes back by BigStep and 111 to 190 goes forward. The button
    // areas are tested separately, so where a button overlaps the track both moves apply. The
    // bar's offset is the one from before the moves.
    if (track + bar <= p && p <= track + bar + barLength) {
        Dragging = true;
    } else {
        if (track + margin <= p && p < track + margin + bar)
            MoveBy(-int64_t(BigStep));
        if (track + bar + barLength < p && p <= track + trackLength - margin)
            MoveBy(BigStep);
        if (start <= p && p <= start + upLength)
            MoveBy(-int64_t(Step));
        if (start + length - downLength < p && p < start + length)
            MoveBy(Step);
    }
    Invalidate();
}

void TQorSlider::MouseLeave()
{
    // Dragging is left set, so a drag survives the pointer leaving the slider.
    TQorInterfaceObject::MouseLeave();
    UpButton->MouseIn = false;
    DownButton->MouseIn = false;
    if (BarMouseOver) {
        BarMouseOver = false;
        Invalidate();
    }
}

void TQorSlider::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    UpButton->MouseIn = false;
    DownButton->MouseIn = false;
    // During a drag, moves outside the slider are still followed. BarMouseOver stands for the
    // pointer being anywhere in the slider, not just on the bar.
    if (!Dragging && !PointInside(x, y)) {
        if (BarMouseOver) {
            BarMouseOver = false;
            Invalidate();
        }
        return;
    }
    BarMouseOver = true;
    UpButton->MouseMove(shift, x, y);
    DownButton->MouseMove(shift, x, y);
    if ((shift & ssLeft) && Dragging && Max != Min) {
        int32_t tw = 0, th = 0, bw = 0, bh = 0;
        TrackAndBarSize(tw, th, bw, bh);
        const bool horizontal = Orientation == trHorizontal;
        const int64_t margin = horizontal ? BarShiftLeft : BarShiftTop;
        const int64_t barLength = horizontal ? bw : bh;
        // Half the bar's length is taken off, so the bar's middle follows the pointer.
        const int64_t d = horizontal ? int64_t(x) - AbsLeft - PictureLeft - bw / 2 - margin
                                     : int64_t(y) - AbsTop - PictureTop - bh / 2 - margin;
        const double travel = double(horizontal ? tw : th) - double(barLength) - 2.0 * double(margin);
        // A bar as long as its travel cannot move: nothing to follow.
        if (travel != 0) {
            // The reverse of BarOffset. With a travel of 160 for 0 to 10, d = 96 gives 96 / 16 =
            // 6. The quotient can be huge when the travel is tiny, so it is saturated before Min
            // is added in 64 bits.
            const int64_t v = Saturate(Round(double(d) / (travel / (double(Max) - Min)))) + int64_t(Min);
            // Without a step there is nothing to snap to.
            const int64_t snapped = Step == 0 ? v : Round(double(v) / Step) * Step;
            // Snapping counts multiples of Step from 0, not from Min: 6 with Step 5 becomes 5.
            // SetPosition then brings the result back into the range.
            SetPosition(Saturate(snapped));
        }
    }
    Invalidate();
}

void TQorSlider::MouseUp(TMouseButton, TShiftState, int32_t, int32_t)
{
    // The button and place are not looked at: a release of any mouse button ends the drag.
    Dragging = false;
    UpButton->Pressed = false;
    DownButton->Pressed = false;
    Invalidate();
}

void TQorSlider::Draw()
{
    TQorInterfaceObject::Draw();
    IQorGraphic* graphic = Graphic();
    if (!graphic)
        return;
    int32_t tw = 0, th = 0, bw = 0, bh = 0;
    TrackAndBarSize(tw, th, bw, bh);
    // The offset already contains the shift along the track, so below only the shift across it is
    // added, to a centred bar: with Height 30, a bar 20 high and BarShiftTop 2, y is 7 below
    // AbsTop.
    const int64_t bar = BarOffset();
    int64_t x = 0, y = 0;
    if (Orientation == trHorizontal) {
        x = int64_t(AbsLeft) + PictureLeft + bar;
        y = int64_t(AbsTop) + (int64_t(Height) - bh) / 2 + BarShiftTop;
    } else {
        x = int64_t(AbsLeft) + (int64_t(Width) - bw) / 2 + BarShiftLeft;
        y = int64_t(AbsTop) + PictureTop + bar;
    }
    const std::string& barPicture = BarMouseOver ? MouseOverBarPicture : BarPicture;
    if (!barPicture.empty())
        graphic->Draw(barPicture, BumpMapPicture, BlendingMode, Wrap(x), Wrap(y), PictureAlpha, nullptr);
    // Drawn after the bar and so on top of it. A button without a normal Picture is not drawn,
    // even if its other states have one.
    if (!UpButton->Picture.empty())
        UpButton->Draw();
    if (!DownButton->Picture.empty())
        DownButton->Draw();
}
