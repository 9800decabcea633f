/*
 * Lays out, draws and handles focus for the basic widgets. Layout is a chain: ApplyAutoSize
 * settles the size, ApplyAlignment derives Left and Top from it and the parent's size,
 * UpdateAbsolutePosition turns them into screen coordinates, and AlignPicture places the picture
 * in the final size. Writers that move or resize a widget call Invalidate before they touch the
 * geometry, so that the area being left is the one recorded. Drawing and hit tests use the
 * absolute position, which therefore has to be current. Focusable widgets also keep their place in
 * the parent form's TabList, and the progress bar turns its position into a number of repeated
 * pictures.
 */
#include "interface/QorWidget.h"

#include "foundation/NumText.h"
#include "interface/QorForm.h"
#include "interface/QorInterfaceEngine.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Line lists.

std::vector<std::string> SplitLines(std::string_view text)
{
    // start is the first character of the line being collected. "a\r\n\nb" gives "a", "" and "b":
    // breaks inside the text do produce empty lines.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        // Steps over the LF of a CR LF pair; otherwise the pair would count as two breaks and add
        // an empty line.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // After a final break start equals the size, so nothing is added; empty text likewise gives an
    // empty list.
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string JoinUniqueLines(const std::vector<std::string>& parts)
{
    // A linear search keeps the order of first occurrence, which a sorted set would lose. The
    // parts "a\r\nb" and "b\r\nc" give a, b, c.
    std::vector<std::string> kept;
    for (const std::string& part : parts)
        for (std::string& line : SplitLines(part))
            if (!line.empty() && std::find(kept.begin(), kept.end(), line) == kept.end())
                kept.push_back(std::move(line));
    std::string out;
    // The separator goes before every line but the first, so the result has no trailing break and
    // is empty when nothing was kept.
    for (size_t i = 0; i < kept.size(); ++i)
        out += (i ? QorLineBreak : "") + kept[i];
    return out;
}

// Sums and differences of widget coordinates, which come from files, wrap
// instead of overflowing.
static int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// ---------------------------------------------------------------------------
// TQorInterfaceObject.

QOR_PUBLISH(TQorInterfaceObject)
{
    return {QOR_PROP(Style),
            QOR_PROP(Left, SetLeft),
            QOR_PROP(Top, SetTop),
            QOR_PROP(AutoSize, SetAutoSize),
            QOR_PROP(BumpMapPicture, SetBumpMapPicture),
            QOR_PROP(BlendingMode),
            QOR_PROP(Picture, SetPicture),
            QOR_PROP(PictureHAlign, SetPictureHAlign),
            QOR_PROP(PictureVAlign, SetPictureVAlign),
            QOR_PROP(PictureAlpha, SetPictureAlpha),
            QOR_PROP(Width, SetWidth),
            QOR_PROP(Height, SetHeight),
            QOR_PROP(HAlign, SetHAlign),
            QOR_PROP(VAlign, SetVAlign),
            QOR_PROP(ShiftLeft, SetShiftLeft),
            QOR_PROP(ShiftTop, SetShiftTop),
            QOR_PROP(Visible, SetVisible),
            QOR_PROP(OnKeyDown),
            QOR_PROP(OnKeyPress),
            QOR_PROP(OnKeyUp),
            QOR_PROP(OnMouseDown),
            QOR_PROP(OnMouseMove),
            QOR_PROP(OnMouseUp),
            QOR_PROP(OnMouseWheel),
            QOR_PROP(SoundKeyDown),
            QOR_PROP(SoundKeyPress),
            QOR_PROP(SoundKeyUp),
            QOR_PROP(SoundMouseDown),
            QOR_PROP(SoundMouseMove),
            QOR_PROP(SoundMouseUp),
            QOR_PROP(SoundMouseWheel)};
}

TQorInterfaceObject::TQorInterfaceObject() = default;

// Copies the fields directly instead of calling the writers, so nothing is laid out again or
// marked as changed here. AbsLeft and AbsTop are the source's too, and stay so until
// UpdateAbsolutePosition runs for this widget. A source that is not a widget gets only the base
// class copy.
void TQorInterfaceObject::Assign(const TQorObject& source)
{
    TQorObject::Assign(source);
    const auto* src = dynamic_cast<const TQorInterfaceObject*>(&source);
    if (!src)
        return;
    Left = src->Left;
    Top = src->Top;
    AbsLeft = src->AbsLeft;
    AbsTop = src->AbsTop;
    AutoSize = src->AutoSize;
    Picture = src->Picture;
    PictureHAlign = src->PictureHAlign;
    PictureVAlign = src->PictureVAlign;
    PictureLeft = src->PictureLeft;
    PictureTop = src->PictureTop;
    PictureAlpha = src->PictureAlpha;
    Width = src->Width;
    Height = src->Height;
    HAlign = src->HAlign;
    VAlign = src->VAlign;
    ShiftLeft = src->ShiftLeft;
    ShiftTop = src->ShiftTop;
    Visible = src->Visible;
    OnKeyDown = src->OnKeyDown;
    OnKeyPress = src->OnKeyPress;
    OnKeyUp = src->OnKeyUp;
    OnMouseDown = src->OnMouseDown;
    OnMouseMove = src->OnMouseMove;
    OnMouseUp = src->OnMouseUp;
    OnMouseWheel = src->OnMouseWheel;
    SoundKeyDown = src->SoundKeyDown;
    SoundKeyPress = src->SoundKeyPress;
    SoundKeyUp = src->SoundKeyUp;
    SoundMouseDown = src->SoundMouseDown;
    SoundMouseMove = src->SoundMouseMove;
    SoundMouseUp = src->SoundMouseUp;
    SoundMouseWheel = src->SoundMouseWheel;
}

// Narrows the base class result, so an owner of another engine type gives nullptr just as no owner
// does; callers have to test for it.
TQorInterfaceEngine* TQorInterfaceObject::GetEngine() const
{
    return dynamic_cast<TQorInterfaceEngine*>(TQorObject::GetEngine());
}

TQorForm* TQorInterfaceObject::ParentForm() const { return dynamic_cast<TQorForm*>(GetParent()); }

IQorGraphic* TQorInterfaceObject::Graphic() const
{
    TQorInterfaceEngine* engine = GetEngine();
    return engine ? engine->Graphic : nullptr;
}

void TQorInterfaceObject::GetPictureSize(const std::string& picture, int32_t& width, int32_t& height) const
{
    // Zeroed first so that the results are defined without a drawing interface. ApplyAutoSize and
    // AlignPicture take a size below 1 as unknown and keep their old values.
    width = 0;
    height = 0;
    if (IQorGraphic* graphic = Graphic())
        graphic->GetPictureSize(width, height, picture);
}

void TQorInterfaceObject::SetLeft(int32_t value)
{
    // While an alignment is active it owns Left, and the next ApplyAlignment would overwrite a
    // value written here, so the write is dropped.
    if (HAlign != haNone)
        return;
    Invalidate();
    Left = value;
    UpdateAbsolutePosition();
}

void TQorInterfaceObject::SetTop(int32_t value)
{
    if (VAlign != vaNone)
        return;
    Invalidate();
    Top = value;
    UpdateAbsolutePosition();
}

// side is Width or Height of this same widget, so the alignment below already sees the new size.
// That matters for centred and right or bottom aligned widgets, whose position depends on it. A
// justified side is set back to the parent's size by ApplyAlignment, so the value given has no
// lasting effect there.
void TQorInterfaceObject::Resize(int32_t& side, int32_t value)
{
    if (AutoSize != asNone)
        return;
    Invalidate();
    side = value;
    ApplyAlignment();
    UpdateAbsolutePosition();
    AlignPicture();
}

void TQorInterfaceObject::SetWidth(int32_t value) { Resize(Width, value); }

void TQorInterfaceObject::SetHeight(int32_t value) { Resize(Height, value); }

void TQorInterfaceObject::Realign()
{
    Invalidate();
    ApplyAlignment();
    UpdateAbsolutePosition();
}

void TQorInterfaceObject::SetAutoSize(TAutoSizeType value)
{
    AutoSize = value;
    // Before the size changes, so that the area the widget leaves is redrawn.
    Invalidate();
    ApplyAutoSize();
    // asNone is included because justification works only in that mode: switching automatic sizing
    // off lets a justified widget take its parent's size at once.
    if (value == asNone || value == asPicture) {
        ApplyAlignment();
        UpdateAbsolutePosition();
    }
}

void TQorInterfaceObject::SetPicture(const std::string& value)
{
    Picture = value;
    // With asCaption the picture does not determine the size; only the name is stored, and the
    // layout and the stored picture size stay as they are.
    if (AutoSize == asCaption)
        return;
    Invalidate();
    ApplyAutoSize();
    ApplyAlignment();
    UpdateAbsolutePosition();
    AlignPicture();
    GetPictureSize(Picture, PictureWidth, PictureHeight);
}

void TQorInterfaceObject::SetVisible(bool value)
{
    Visible = value;
    // BoundsRect depends on position and size only, so here Invalidate may follow the write; for
    // geometry it has to come first.
    Invalidate();
}

void TQorInterfaceObject::SetPictureAlpha(uint8_t value)
{
    PictureAlpha = value;
    Invalidate();
}

void TQorInterfaceObject::SetPictureHAlign(TPictureHAlignType value)
{
    PictureHAlign = value;
    AlignPicture();
}

void TQorInterfaceObject::SetPictureVAlign(TPictureVAlignType value)
{
    PictureVAlign = value;
    AlignPicture();
}

void TQorInterfaceObject::SetHAlign(THAlignType value)
{
    HAlign = value;
    Realign();
}

void TQorInterfaceObject::SetVAlign(TVAlignType value)
{
    VAlign = value;
    Realign();
}

void TQorInterfaceObject::SetShiftLeft(int32_t value)
{
    ShiftLeft = value;
    Realign();
}

void TQorInterfaceObject::SetShiftTop(int32_t value)
{
    ShiftTop = value;
    Realign();
}

void TQorInterfaceObject::SetBumpMapPicture(const std::string& value)
{
    // Setting the property also replaces the bump map in use now, whatever CurrentBumpMap held
    // before.
    BumpMapPicture = value;
    CurrentBumpMap = value;
}

std::string TQorInterfaceObject::GetPictureNames() const { return Picture; }

void TQorInterfaceObject::ParentSize(int32_t& width, int32_t& height) const
{
    // The parent's size is read as it stands, so a parent has to be laid out before its children.
    if (const auto* parent = dynamic_cast<const TQorInterfaceObject*>(GetParent())) {
        width = parent->Width;
        height = parent->Height;
    } else if (const TQorInterfaceEngine* engine = GetEngine()) {
        width = engine->ScreenWidth;
        height = engine->ScreenHeight;
    } else {
        width = 800;
        height = 600;
    }
}

// Changes only the relative position, and the size when justified; callers follow it with
// UpdateAbsolutePosition. haNone and vaNone leave their axis alone.
void TQorInterfaceObject::ApplyAlignment()
{
    int32_t pw = 0, ph = 0;
    ParentSize(pw, ph);
    switch (HAlign) {
    case haNone:
        break;
    case haLeft:
        Left = ShiftLeft;
        break;
    case haCenter:
        // Both halves are truncated before the subtraction: parent 800, Width 101 and ShiftLeft 5
        // give 400 - 50 + 5 = 355. Position and size in the sum are widened to 64 bits first, so
        // only the final result can wrap.
        Left = Wrap(int64_t(pw / 2) - Width / 2 + ShiftLeft);
        break;
    case haRight:
        // The shift is added here too, so a negative one moves the widget in from the edge: 800 -
        // 100 - 10 = 690.
        Left = Wrap(int64_t(pw) - Width + ShiftLeft);
        break;
    case haJustify:
        // Justifying sets the size, which would conflict with a size taken from the picture or
        // caption; in those modes Left and Width both stay unchanged. The shift plays no part.
        if (AutoSize == asNone) {
            Left = 0;
            Width = pw;
        }
        break;
    }
    switch (VAlign) {
    case vaNone:
        break;
    case vaTop:
        Top = ShiftTop;
        break;
    case vaCenter:
        Top = Wrap(int64_t(ph / 2) - Height / 2 + ShiftTop);
        break;
    case vaBottom:
        Top = Wrap(int64_t(ph) - Height + ShiftTop);
        break;
    case vaJustify:
        if (AutoSize == asNone) {
            Top = 0;
            Height = ph;
        }
        break;
    }
}

void TQorInterfaceObject::ApplyAutoSize()
{
    if (AutoSize != asPicture || Picture.empty())
        return;
    int32_t w = 0, h = 0;
    GetPictureSize(Picture, w, h);
    // A picture whose size cannot be read leaves the widget at its last size instead of collapsing
    // it to zero.
    if (w >= 1 && h >= 1) {
        Width = w;
        Height = h;
    }
}

// The offset is negative when the picture is larger than the widget: Width 100 with a picture 160
// wide gives -30 centred and -60 right aligned.
void TQorInterfaceObject::PlacePicture(int32_t pictureWidth, int32_t pictureHeight)
{
    switch (PictureHAlign) {
    case phaLeft:
        PictureLeft = 0;
        break;
    case phaCenter:
        PictureLeft = Wrap(int64_t(Width / 2) - pictureWidth / 2);
        break;
    case phaRight:
        PictureLeft = Wrap(int64_t(Width) - pictureWidth);
        break;
    }
    switch (PictureVAlign) {
    case pvaTop:
        PictureTop = 0;
        break;
    case pvaCenter:
        PictureTop = Wrap(int64_t(Height / 2) - pictureHeight / 2);
        break;
    case pvaBottom:
        PictureTop = Wrap(int64_t(Height) - pictureHeight);
        break;
    }
}

void TQorInterfaceObject::AlignPicture()
{
    if (Picture.empty())
        return;
    int32_t w = 0, h = 0;
    GetPictureSize(Picture, w, h);
    // Without a usable size the previous offset is kept.
    if (w < 1 || h < 1)
        return;
    PlacePicture(w, h);
}

// Adds to the parent's stored absolute position, so the parent has to be updated first. Without a
// widget as parent, Left and Top already are screen coordinates.
void TQorInterfaceObject::UpdateAbsolutePosition()
{
    if (const auto* parent = dynamic_cast<const TQorInterfaceObject*>(GetParent())) {
        AbsLeft = Wrap(int64_t(parent->AbsLeft) + Left);
        AbsTop = Wrap(int64_t(parent->AbsTop) + Top);
    } else {
        AbsLeft = Left;
        AbsTop = Top;
    }
}

void TQorInterfaceObject::Refresh()
{
    ApplyAutoSize();
    ApplyAlignment();
    UpdateAbsolutePosition();
    AlignPicture();
    GetPictureSize(Picture, PictureWidth, PictureHeight);
}

void TQorInterfaceObject::SetPosition(int32_t x, int32_t y)
{
    // An alignment on either axis blocks the whole move, unlike SetLeft and SetTop, which each
    // test only their own axis.
    if (HAlign != haNone || VAlign != vaNone)
        return;
    Invalidate();
    Left = x;
    Top = y;
    UpdateAbsolutePosition();
}

TRect TQorInterfaceObject::BoundsRect() const
{
    return {AbsLeft, AbsTop, Wrap(int64_t(AbsLeft) + Width), Wrap(int64_t(AbsTop) + Height)};
}

TRect TQorInterfaceObject::DrawnRect() const { return BoundsRect(); }

bool TQorInterfaceObject::PointInside(int32_t x, int32_t y) const
{
    // The far edges are exclusive and compared in 64 bits, so a widget near the end of the
    // coordinate range does not wrap as BoundsRect may. A zero or negative size contains no point.
    return x >= AbsLeft && int64_t(x) < int64_t(AbsLeft) + Width && y >= AbsTop &&
           int64_t(y) < int64_t(AbsTop) + Height;
}

void TQorInterfaceObject::Invalidate()
{
    // Later changes must not replace the rectangle: a widget moved from 10 to 20 and then to 30
    // before Changed is cleared still has to have the area at 10 redrawn.
    if (Changed)
        return;
    OldRect = DrawnRect();
    Changed = true;
}

void TQorInterfaceObject::KeyDown(uint16_t&, TShiftState) {}
void TQorInterfaceObject::KeyPress(char16_t&) {}
void TQorInterfaceObject::KeyUp(uint16_t&, TShiftState) {}
void TQorInterfaceObject::MouseDown(TMouseButton, TShiftState, int32_t, int32_t) {}
void TQorInterfaceObject::MouseUp(TMouseButton, TShiftState, int32_t, int32_t) {}
void TQorInterfaceObject::MouseWheel(TShiftState, int32_t, TPoint, bool&) {}

void TQorInterfaceObject::MouseMove(TShiftState, int32_t x, int32_t y) { MouseOver = PointInside(x, y); }

void TQorInterfaceObject::MouseLeave() { MouseOver = false; }

void TQorInterfaceObject::Draw()
{
    IQorGraphic* graphic = Graphic();
    if (!graphic || Picture.empty())
        return;
    graphic->Draw(Picture, BumpMapPicture, BlendingMode, Wrap(int64_t(AbsLeft) + PictureLeft),
                  Wrap(int64_t(AbsTop) + PictureTop), PictureAlpha, nullptr);
}

void TQorInterfaceObject::UpdateTimer() {}

void TQorInterfaceObject::RunEventScript(const std::string& script, const std::string& sound)
{
    TQorInterfaceEngine* engine = GetEngine();
    if (!engine)
        return;
    // Sound and script go out as one string in a single call, with the sound command in front.
    if (sound.empty())
        engine->RunScript(GetName(), script);
    else
        engine->RunScript(GetName(), "PlaySound Sound=\"" + sound + "\";" + script);
}

// ---------------------------------------------------------------------------
// TQorFocusedObject.

QOR_PUBLISH(TQorFocusedObject) { return {QOR_PROP(Focused, SetFocused), QOR_PROP(TabOrder, SetTabOrder)}; }

// Changes this widget alone. Taking the focus from the widget that had it is left to the caller,
// as MouseDown does.
void TQorFocusedObject::SetFocused(bool value)
{
    Focused = value;
    Invalidate();
}

void TQorFocusedObject::SetTabOrder(int32_t value)
{
    TQorInterfaceEngine* engine = GetEngine();
    // Outside the reading state the stored value is the index the widget really got, which can
    // differ from the one asked for.
    if (!engine || engine->State == "osReadingState")
        TabOrder = value;
    else
        TabOrder = MoveInTabOrder(value);
}

int32_t TQorFocusedObject::MoveInTabOrder(int32_t newOrder)
{
    TQorForm* form = ParentForm();
    if (!form)
        return newOrder;
    auto& list = form->TabList;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end())
        return newOrder;
    int32_t current = static_cast<int32_t>(it - list.begin());
    // The widget itself is in the list, so the list is not empty and the upper limit cannot fall
    // below 0. After its removal, size - 1 is also the last valid place to insert: in a list of 4,
    // moving index 1 to 9 gives 3, the end of the remaining three.
    int32_t clamped = std::clamp<int32_t>(newOrder, 0, static_cast<int32_t>(list.size()) - 1);
    if (clamped != current) {
        form->RemoveFromTabOrder(current);
        form->InsertInTabOrder(clamped, this);
    }
    return clamped;
}

void TQorFocusedObject::MouseDown(TMouseButton, TShiftState, int32_t x, int32_t y)
{
    // Cleared before the test, so a press elsewhere also ends an earlier Pressed state.
    Pressed = false;
    if (!PointInside(x, y))
        return;
    Pressed = true;
    TQorForm* form = ParentForm();
    if (form && form->TabList.size() == 1) {
        Focused = true;
        return;
    }
    // The search stops at the first focused entry, relying on at most one widget per window having
    // the focus. That entry may be this widget, which is why Focused is set again only after the
    // loop.
    if (form)
        for (TQorFocusedObject* entry : form->TabList)
            if (entry && entry->Focused) {
                // Goes through the virtual writer, so a derived class can react to losing the
                // focus and the old widget is redrawn. This widget's own Focused is set directly
                // below, without that call.
                entry->SetFocused(false);
                break;
            }
    Focused = true;
    Invalidate();
}

// ---------------------------------------------------------------------------
// TQorProgressBar.

QOR_PUBLISH(TQorProgressBar)
{
    return {QOR_PROP(BarPicture), QOR_PROP(BarShiftLeft), QOR_PROP(BarShiftTop), QOR_PROP(Min),
            QOR_PROP(Max),        QorProp<Self>("Position", &Self::Position, static_cast<void (Self::*)(int32_t)>(&Self::SetPosition)),
            QOR_PROP(StepWidth)};
}

// Stores the value without limiting it to Min and Max; Draw copes with positions outside that
// range.
void TQorProgressBar::SetPosition(int32_t value)
{
    Position = value;
    Invalidate();
}

int32_t TQorProgressBar::StepCount() const
{
    // Both cases would divide by zero below. Draw also relies on this: a step count of at least 1
    // means that StepWidth is not 0.
    if (StepWidth == 0 || Max == Min)
        return 0;
    // The margin counts at both ends. Width 210, BarShiftLeft 5 and StepWidth 10 give a span of 20
    // steps; Position 50 between 0 and 100 then shows 10. Working in double keeps the differences
    // from overflowing.
    double span = (double(Width) - 2.0 * BarShiftLeft) / StepWidth;
    return RoundToInt32(span * (double(Position) - Min) / (double(Max) - Min));
}

void TQorProgressBar::Draw()
{
    TQorInterfaceObject::Draw();
    IQorGraphic* graphic = Graphic();
    int32_t steps = StepCount();
    // A position that yields zero or a negative number of steps leaves just the background
    // picture.
    if (!graphic || steps < 1)
        return;
    int32_t screenWidth = 800;
    if (const TQorInterfaceEngine* engine = GetEngine())
        screenWidth = engine->ScreenWidth;
    int32_t barWidth = 0, barHeight = 0;
    GetPictureSize(BarPicture, barWidth, barHeight);
    // A position far beyond Max asks for more steps than there are pixels:
    // only the steps that reach the screen are drawn.
    const int64_t x0 = int64_t(AbsLeft) + BarShiftLeft;
    const int64_t s = StepWidth;
    int64_t first = 0;
    // The first step that is not wholly left of the screen: with x0 = -105, a bar 10 wide and s =
    // 10, 95 / 10 rounds up to 10, which is drawn at -5. Step 9 would end at -5 and is skipped.
    if (s > 0)
        first = std::max<int64_t>(0, int64_t(std::ceil(double(-barWidth - x0) / double(s))));
    else
        first = std::max<int64_t>(0, int64_t(std::floor(double(x0 - screenWidth) / double(-s))) + 1);
    const int32_t y = Wrap(int64_t(AbsTop) + BarShiftTop);
    for (int64_t i = first; i < steps; ++i) {
        int64_t x = x0 + i * s;
        // Each direction leaves the screen by its own edge, and no later step can come back.
        // Between these limits x fits in 32 bits, so the cast below loses nothing.
        if ((s > 0 && x >= screenWidth) || (s < 0 && x + barWidth < 0))
            break;
        graphic->Draw(BarPicture, BumpMapPicture, BlendingMode, static_cast<int32_t>(x), y, PictureAlpha, nullptr);
    }
}
