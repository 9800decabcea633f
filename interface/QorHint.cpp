/*
 * Times a tooltip and tracks the screen area it dirties. Showing stores a tick that the timer step
 * compares with ShowTime, while showing, hiding, moving and resizing pass through RepaintHintRect,
 * which gathers the affected area in OldRect and Changed. Caption changes restart from MaxWidth,
 * so a short text does not limit the next one.
 */
#include "interface/QorHint.h"

#include "interface/QorFont.h"
#include "interface/QorInterfaceEngine.h"

#include <algorithm>

QOR_PUBLISH(TQorHint)
{
    return {QOR_PROP(ShowTime), QOR_PROP(BackGroundColor), QOR_PROP(BackGroundAlpha)};
}

// Sums are made in 64 bits and cut to 32 here, so extreme coordinates wrap round instead of
// overflowing a signed int.
static int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

static uint32_t TickCount(const TQorInterfaceObject& widget)
{
    const TQorInterfaceEngine* engine = widget.GetEngine();
    return engine ? engine->GetTickCount() : 0;
}

TRect TQorHint::HintRect() const
{
    const int64_t x = AbsLeft, y = AbsTop;
    if (Picture.empty())
        return {Wrap(x - 16), Wrap(y - 10), Wrap(x + Width + 16), Wrap(y + Height + 10)};
    return {Wrap(x), Wrap(y - (int64_t(PictureHeight) - Height)), Wrap(x + Width), Wrap(y + PictureHeight)};
}

void TQorHint::RepaintHintRect()
{
    TRect r = HintRect();
    // While Changed is set, the area only grows, so the place a hint left stays covered along with
    // its new one.
    if (Changed) {
        OldRect = {std::min(OldRect.Left, r.Left), std::min(OldRect.Top, r.Top), std::max(OldRect.Right, r.Right),
                   std::max(OldRect.Bottom, r.Bottom)};
    } else {
        OldRect = r;
        Changed = true;
    }
}

void TQorHint::Show()
{
    if (Visible || Runs.empty())
        return;
    ShowTick = TickCount(*this);
    Visible = true;
    RepaintHintRect();
}

void TQorHint::SetVisible(bool value)
{
    // Setting true on a hint already visible keeps the old tick and does not prolong it.
    if (value && !Visible)
        ShowTick = TickCount(*this);
    TQorRichLabel::SetVisible(value);
}

void TQorHint::Hide()
{
    Visible = false;
    RepaintHintRect();
}

void TQorHint::HideAfterTimeout()
{
    if (!Visible)
        return;
    // Unsigned subtraction stays right when the tick counter wraps: shown at 4294967290 and
    // checked at 10, 16 ms have elapsed.
    const uint32_t elapsed = TickCount(*this) - ShowTick;
    if (int64_t(elapsed) >= int64_t(ShowTime)) {
        Visible = false;
        RepaintHintRect();
    }
}

// A shown hint that moves is redrawn where it was and where it goes.
void TQorHint::MoveTo(int32_t& side, int32_t value)
{
    RepaintHintRect();
    side = value;
    // Must precede the second repaint, since HintRect reads AbsLeft and AbsTop.
    UpdateAbsolutePosition();
    if (Visible)
        RepaintHintRect();
}

void TQorHint::SetLeft(int32_t value) { MoveTo(Left, value); }

void TQorHint::SetTop(int32_t value) { MoveTo(Top, value); }

void TQorHint::SetPicture(const std::string& value)
{
    TQorRichLabel::SetPicture(value);
    if (!Picture.empty())
        RepaintHintRect();
}

void TQorHint::SetWidth(int32_t value)
{
    TQorRichLabel::SetWidth(value);
    MaxWidth = Width;
}

// A shown hint whose text changes is redrawn over both its old and its new
// area.
void TQorHint::SetCaption(const std::u16string& value)
{
    if (Visible)
        RepaintHintRect();
    Width = MaxWidth;
    TQorRichLabel::SetCaption(value);
    if (!Runs.empty() && Font && Picture.empty()) {
        // With MaxWidth 200, a text 120 wide narrows the hint to 120; one 350 wide leaves it at
        // 200.
        const int32_t w = Font->TextWidth(Caption);
        if (w >= 1 && w < MaxWidth)
            Width = w;
        else if (w > MaxWidth)
            Width = MaxWidth;
        // The last run's Y gives the height: Y 32, shift 4 and font height 16 make 52.
        Height = Wrap(int64_t(Runs.back().Y) + TextShiftTop + Font->Height);
    }
    if (Visible)
        RepaintHintRect();
}

void TQorHint::Assign(const TQorObject& source)
{
    // The widest the copy may be comes first: the caption is laid out from it.
    if (const auto* src = dynamic_cast<const TQorHint*>(&source)) {
        MaxWidth = src->MaxWidth;
        ShowTime = src->ShowTime;
        BackGroundColor = src->BackGroundColor;
        BackGroundAlpha = src->BackGroundAlpha;
    }
    TQorRichLabel::Assign(source);
}

void TQorHint::Draw()
{
    if (Picture.empty())
        if (IQorGraphic* graphic = Graphic())
            graphic->DrawRect("", HintRect(), static_cast<TColor>(BackGroundColor), BackGroundAlpha, true);
    TQorRichLabel::Draw();
}
