/*
 * Wraps a caption into lines, draws them with a picture that follows the mouse, and builds check
 * boxes and radio buttons on the same layout. BreakText cuts Caption into Lines by the widths of
 * Font; PlaceLines then gives those lines positions relative to the widget, so it has to run
 * second. Drawing only reads Lines and adds the absolute position, so a setter that changes a
 * break or a position must redo the layout itself. The mouse methods set Pressed and MouseIn,
 * which choose picture and colour at the next drawing. Check boxes and radio buttons narrow the
 * lines by overriding GetTextAreaWidth, which both layout steps ask.
 */
#include "interface/QorLabel.h"

#include "foundation/NumText.h"
#include "interface/QorFont.h"
#include "interface/QorFontEngine.h"
#include "interface/QorForm.h"
#include "interface/QorInterfaceEngine.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

// Sums of coordinates from files wrap instead of overflowing.
static int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

TQorFont* FindInterfaceFont(const TQorInterfaceObject& widget, std::string_view fontName)
{
    const TQorInterfaceEngine* engine = widget.GetEngine();
    if (!engine || !engine->FontEngine || fontName.empty())
        return nullptr;
    return engine->FontEngine->FindFont(fontName);
}

std::u16string FlattenWideWhitespace(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // The bounds test comes first because a CR may be the last character. A CR without an LF
        // falls through to the other branch and is copied as it is.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            out += u' ';
            ++i;
        } else {
            out += c == u'\t' ? u' ' : c;
        }
    }
    return out;
}

std::string JoinPictureNames(std::initializer_list<const std::string*> names)
{
    std::string out;
    for (const std::string* name : names)
        if (!name->empty())
            out += (out.empty() ? "" : QorLineBreak) + *name;
    return out;
}

// The width of one character in the font.
static int64_t CharWidth(const TQorFont& font, char16_t c) { return font.TextWidth(std::u16string_view(&c, 1)); }

// ---------------------------------------------------------------------------
// TQorLabel.

QOR_PUBLISH(TQorLabel)
{
    // Names with a setter go through it when written, so the layout follows; Color and
    // MouseOverColor need none, as Draw reads them from the widget each time. The cast for Caption
    // picks the UTF-16 overload of SetCaption.
    return {QOR_PROP(MouseOverPicture),
            QOR_PROP(MouseDownPicture),
            QOR_PROP(MouseDownBumpMapPicture),
            QOR_PROP(FontName, SetFontName),
            QorProp<Self>("Caption", &Self::Caption,
                          static_cast<void (Self::*)(const std::u16string&)>(&Self::SetCaption)),
            QOR_PROP(Alpha, SetAlpha),
            QOR_PROP(Color),
            QOR_PROP(MouseOverColor),
            QOR_PROP(Alignment, SetAlignment),
            QOR_PROP(Layout, SetLayout),
            QOR_PROP(TextShiftLeft, SetTextShiftLeft),
            QOR_PROP(TextShiftTop, SetTextShiftTop),
            QOR_PROP(LineSpace, SetLineSpace),
            QOR_PROP(TextDownShiftLeft),
            QOR_PROP(TextDownShiftTop),
            QOR_PROP(Floating, SetFloating),
            QOR_PROP(CharShiftAngle, SetCharShiftAngle)};
}

// A font once found is kept, so a new FontName only takes effect through SetFontName. A failed
// lookup is tried again at the next layout.
bool TQorLabel::ResolveFont()
{
    if (!Font)
        Font = FindInterfaceFont(*this, FontName);
    return Font != nullptr;
}

void TQorLabel::LayOutWhenSized()
{
    if (Width > 0 && Height > 0) {
        BreakText();
        PlaceLines();
    }
}

void TQorLabel::SetCaption(const std::u16string& value)
{
    // The old text's area is recorded before the lines change.
    if (Width > 0 && Height > 0)
        Invalidate();
    Caption = value;
    if (Width > 0 && Height > 0) {
        BreakText();
        PlaceLines();
    }
}

// Needs no size test of its own: at width 0 BreakText empties Lines and PlaceLines then has
// nothing to place.
void TQorLabel::SetWidth(int32_t value)
{
    TQorInterfaceObject::SetWidth(value);
    BreakText();
    PlaceLines();
    Invalidate();
}

void TQorLabel::SetPicture(const std::string& value)
{
    TQorInterfaceObject::SetPicture(value);
    // With Floating the picture's height decides which lines are shortened and its width by how
    // much, so the text is broken again.
    if (Width > 0 && Height > 0) {
        BreakText();
        PlaceLines();
        Invalidate();
    }
}

void TQorLabel::SetFontName(const std::string& value)
{
    FontName = value;
    // Looked up directly, since ResolveFont would keep the font of the old name. If the new name
    // is not found, Font becomes null, BreakText returns before clearing, and the old lines stay
    // in Lines but are not drawn.
    Font = FindInterfaceFont(*this, FontName);
    LayOutWhenSized();
}

// Alignment has no part in where the text breaks, so placing the existing lines again is enough.
// The same holds for Layout, LineSpace and the text shifts.
void TQorLabel::SetAlignment(TTextAlignment value)
{
    Alignment = value;
    PlaceLines();
    Invalidate();
}

void TQorLabel::SetLayout(TTextLayout value)
{
    Layout = value;
    PlaceLines();
    Invalidate();
}

void TQorLabel::SetLineSpace(int32_t value)
{
    LineSpace = value;
    PlaceLines();
    Invalidate();
}

void TQorLabel::SetTextShiftLeft(int32_t value)
{
    TextShiftLeft = value;
    PlaceLines();
    Invalidate();
}

void TQorLabel::SetTextShiftTop(int32_t value)
{
    TextShiftTop = value;
    PlaceLines();
    Invalidate();
}

void TQorLabel::SetAlpha(uint8_t value)
{
    Alpha = value;
    // No new layout is needed: the drawing methods pass the widget's Alpha to the font, not the
    // copy held in each line.
    Invalidate();
}

void TQorLabel::SetCharShiftAngle(int32_t value)
{
    CharShiftAngle = value;
    Invalidate();
}

void TQorLabel::SetFloating(bool value)
{
    Floating = value;
    // Floating changes the width that lines have beside the picture, so the text must be broken
    // again and not just placed.
    Refresh();
}

int32_t TQorLabel::GetTextAreaWidth() const { return Width; }

std::string TQorLabel::GetPictureNames() const
{
    return JoinPictureNames({&Picture, &MouseOverPicture, &MouseDownPicture});
}

void TQorLabel::Refresh()
{
    TQorInterfaceObject::Refresh();
    BreakText();
    PlaceLines();
}

void TQorLabel::Assign(const TQorObject& source)
{
    TQorInterfaceObject::Assign(source);
    const auto* src = dynamic_cast<const TQorLabel*>(&source);
    // A source that is not a label has given its base settings by now, and the label's own fields
    // stay as they were.
    if (!src)
        return;
    Pressed = src->Pressed;
    MouseIn = src->MouseIn;
    MouseOverPicture = src->MouseOverPicture;
    MouseDownPicture = src->MouseDownPicture;
    // Goes through the setter so that Font is looked up in this widget's own engine instead of
    // being copied from the source.
    SetFontName(src->FontName);
    Alpha = src->Alpha;
    Color = src->Color;
    MouseOverColor = src->MouseOverColor;
    Alignment = src->Alignment;
    Layout = src->Layout;
    TextShiftLeft = src->TextShiftLeft;
    TextShiftTop = src->TextShiftTop;
    LineSpace = src->LineSpace;
    TextDownShiftLeft = src->TextDownShiftLeft;
    TextDownShiftTop = src->TextDownShiftTop;
    // Comes last because it breaks and places the text, which reads the font, colours, alignment,
    // layout and shifts copied above.
    SetCaption(src->Caption);
}

void TQorLabel::ApplyTextColors()
{
    for (TTextBlock& line : Lines) {
        line.Color = static_cast<TColor>(Color);
        line.MouseOverColor = static_cast<TColor>(MouseOverColor);
        line.Alpha = Alpha;
        line.FontName = FontName;
    }
}

// Font must be set; BreakText makes sure of it before the first call.
void TQorLabel::AddLine(std::u16string text, bool floated)
{
    TTextBlock line;
    line.SpaceCount = 0;
    // A blank in the last position is left out, as widening it would move no character after it:
    // "a b " counts 1.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == u' ' && i + 1 < text.size())
            ++line.SpaceCount;
    line.WordWidth = Font->TextWidth(text);
    // The text is moved only after it has been counted and measured.
    line.Text = std::move(text);
    line.Floated = floated;
    Lines.push_back(std::move(line));
}

void TQorLabel::BreakText()
{
    // Returning before the clear leaves the earlier lines in place when there is no font.
    if (!ResolveFont())
        return;
    Lines.clear();
    int32_t pw = 0, ph = 0;
    int64_t picTop = 0, picBottom = 0;
    if (!Picture.empty()) {
        GetPictureSize(Picture, pw, ph);
        // These stay 0 without a picture.
        picTop = PictureTop;
        picBottom = int64_t(PictureTop) + ph;
    }
    if (Caption.empty() || FontName.empty() || Width == 0 || Height == 0)
        return;

    std::u16string_view trimmed = Caption;
    // Drops blanks and control characters at the end. The text is then empty or ends in a visible
    // character, so the skipping of blanks below cannot run off the end. A caption of blanks alone
    // still yields one empty line.
    while (!trimmed.empty() && trimmed.back() < 33)
        trimmed.remove_suffix(1);
    const std::u16string text = FlattenWideWhitespace(trimmed);
    const size_t n = text.size();
    const int64_t fh = Font->Height;
    const int64_t area = GetTextAreaWidth();

    // i: the character being measured; a line runs from lineStart; breakAt:
    // the last blank seen in it (lineStart when none).
    size_t i = 0, lineStart = 0, breakAt = 0;
    int64_t acc = 0, indent = 0, finished = 0;
    // Adds up character widths until one no longer fits. With 10-pixel characters and an area of
    // 50, "hello world" fits up to index 4 and notes the blank at 5; that blank brings the sum to
    // 60, so "hello" is closed and the next line starts at "world", index 6.
    while (i < n) {
        acc += CharWidth(*Font, text[i]);
        if (acc <= area - indent) {
            ++i;
            // The blank is noted before it is measured, so a word that fills the line exactly can
            // still end there.
            if (i < n && text[i] == u' ')
                breakAt = i;
        } else {
            size_t end = i, next = i;
            // Without a blank in the line the word itself is cut before the character that did not
            // fit. Otherwise the line ends at the last blank, and the whole run of blanks is
            // dropped so that the next line does not begin with one.
            if (breakAt != lineStart) {
                end = next = breakAt;
                while (next < n && text[next] == u' ')
                    ++next;
            }
            AddLine(text.substr(lineStart, end - lineStart), indent != 0);
            finished = static_cast<int64_t>(Lines.size()) - 1;
            // The first character of the next line is taken without being
            // measured.
            i = lineStart = breakAt = next;
            acc = 0;
            // Stepping past the first character makes each break move forward, even when the area
            // is narrower than any character; without it the loop could stay at the same place.
            ++i;
        }
        indent = 0;
        if (Floating && picTop - 2 * fh <= fh * finished && fh * finished < picBottom - fh)
            indent = pw;
    }
    // The rest of the text becomes the last line; the loop only adds lines that overflowed.
    AddLine(text.substr(std::min(lineStart, n)), indent != 0);
    // Virtual, so that a radio button can add its own colour. It has to follow the last AddLine,
    // because new lines carry no colours.
    ApplyTextColors();
}

void TQorLabel::PlaceLines()
{
    if (!ResolveFont())
        return;
    const int64_t fh = Font->Height;
    const int64_t count = static_cast<int64_t>(Lines.size());
    // The space lies between lines only, so there is one less of it than lines. Three lines of 10
    // with a LineSpace of 2 make 34; centred in a height of 100 they start at 33, 45 and 57.
    const int64_t total = count * fh + (count - 1) * LineSpace;
    const int64_t area = GetTextAreaWidth();
    for (int64_t n = 0; n < count; ++n) {
        TTextBlock& line = Lines[static_cast<size_t>(n)];
        const int64_t w = Font->TextWidth(line.Text);
        int64_t x = TextShiftLeft;
        switch (Alignment) {
        case taLeft:
        // A justified line is placed like a left one; its blanks are widened only while drawing.
        case taJustify:
            // Lines beside the picture move right only when the picture is on the left. On the
            // other side the shorter width alone keeps them clear of it.
            if (Floating && PictureHAlign == phaLeft && line.Floated)
                x += PictureWidth;
            break;
        case taCenter:
            x += (area - w) / 2;
            break;
        case taRight:
            // Negative for a line wider than the area, which then begins left of the widget's
            // edge.
            x += area - w;
            break;
        }
        int64_t y = (fh + LineSpace) * n + TextShiftTop;
        if (Layout == tlCenter)
            y += (Height - total) / 2;
        else if (Layout == tlBottom)
            y += Height - total;
        line.X = Wrap(x);
        line.Y = Wrap(y);
    }
}

void TQorLabel::DrawJustifiedLine(const TTextBlock& line, int32_t areaWidth, int32_t shiftX, int32_t shiftY,
                                  TColor color) const
{
    if (!Font)
        return;
    const int64_t spaces = line.SpaceCount;
    // The pixels to spread over the blanks. It is negative for a line wider than the area, and the
    // blanks are then narrowed instead.
    const int64_t gap = int64_t(areaWidth) - line.WordWidth;
    int64_t extra = 0, oneMore = 0;
    // Guards the division; a line without counted blanks is drawn with its natural widths. For a
    // gap of 9 over 4 blanks, extra is 2 and rem is 1, so oneMore is 4 and the last blank gets 3
    // pixels: 2 + 2 + 2 + 3 = 9.
    if (spaces > 0) {
        extra = gap / spaces;
        const int64_t rem = gap - extra * spaces;
        // The blank that takes the one extra pixel.
        if (rem > 0)
            oneMore = Round(double(spaces) / double(rem));
    }
    const int64_t x0 = int64_t(AbsLeft) + line.X + shiftX;
    const int32_t y = Wrap(int64_t(AbsTop) + line.Y + shiftY);
    int64_t pen = 0, blank = 0;
    for (char16_t c : line.Text) {
        int64_t e = 0;
        if (c == u' ' && spaces > 0) {
            ++blank;
            e = extra + (blank == oneMore ? 1 : 0);
        }
        Font->TextOut(Wrap(x0 + e + pen), y, color, Alpha, std::u16string_view(&c, 1));
        // The pen takes in the widening as well, so all later characters move along with it.
        pen += CharWidth(*Font, c) + e;
    }
}

void TQorLabel::DrawSlantedLine(const TTextBlock& line, int32_t shiftX, int32_t shiftY, TColor color) const
{
    if (!Font || line.Text.empty())
        return;
    const double radians = CharShiftAngle * std::numbers::pi / 180.0;
    const double t = std::tan(radians);
    // Moves the start of the line as if the slope began at the widget's left edge, so a line that
    // starts further right also starts higher or lower. Y grows downwards: a positive angle climbs
    // and a negative one falls.
    const int64_t rise = std::llabs(int64_t(RoundToInt32(t * line.X)));
    const int64_t lineShift = CharShiftAngle < 0 ? rise : -rise;
    const int64_t x0 = int64_t(AbsLeft) + line.X + shiftX;
    const int64_t y0 = int64_t(AbsTop) + line.Y + shiftY + lineShift;
    const int64_t firstWidth = CharWidth(*Font, line.Text[0]);
    int64_t dx = 0, dy = 0;
    for (size_t c = 0; c < line.Text.size(); ++c) {
        Font->TextOut(Wrap(x0 + dx), Wrap(y0 + dy), color, Alpha, std::u16string_view(&line.Text[c], 1));
        dx += CharWidth(*Font, line.Text[c]);
        // Leaves before the offset for a following character is worked out, which would read past
        // the end of the text.
        if (c + 1 == line.Text.size())
            break;
        // At -45 degrees with 10-pixel characters the second and third are drawn 10 and 20 pixels
        // lower. At 45 degrees the height is taken at the right edge of the next character, less
        // that of the first: 10 - 20 = -10, then 10 - 30 = -20.
        if (CharShiftAngle < 0) {
            dy = RoundToInt32(std::tan(std::abs(radians)) * double(dx));
        } else {
            const int64_t next = CharWidth(*Font, line.Text[c + 1]);
            dy = std::llabs(int64_t(RoundToInt32(t * double(firstWidth)))) -
                 std::llabs(int64_t(RoundToInt32(t * double(dx + next))));
        }
    }
}

void TQorLabel::Draw()
{
    IQorGraphic* graphic = Graphic();
    if (!graphic)
        return;
    const std::string* picture = &Picture;
    TColor color = static_cast<TColor>(Color);
    int32_t shiftX = 0, shiftY = 0;
    if (MouseIn) {
        color = static_cast<TColor>(MouseOverColor);
        picture = &MouseOverPicture;
        // Pressed counts only while the mouse is inside, so dragging out of a held button shows it
        // in its normal state.
        if (Pressed) {
            picture = &MouseDownPicture;
            shiftX = TextDownShiftLeft;
            shiftY = TextDownShiftTop;
        }
    }
    // The chosen state does not fall back to another picture: with an empty MouseOverPicture
    // nothing is drawn here while the mouse is over the label.
    if (!picture->empty())
        graphic->Draw(*picture, BumpMapPicture, BlendingMode, Wrap(int64_t(AbsLeft) + PictureLeft),
                      Wrap(int64_t(AbsTop) + PictureTop), PictureAlpha, nullptr);
    // Lines laid out with a font that is gone are not drawn.
    if (!Font)
        return;
    for (size_t i = 0; i < Lines.size(); ++i) {
        const TTextBlock& line = Lines[i];
        const int64_t floatWidth = Floating && line.Floated ? PictureWidth : 0;
        // The last line of a justified text keeps its natural spacing. Justifying takes precedence
        // over the slant, so CharShiftAngle then affects the last line only.
        if (Alignment == taJustify && i + 1 < Lines.size())
            DrawJustifiedLine(line, Wrap(int64_t(GetTextAreaWidth()) - floatWidth), shiftX, shiftY, color);
        else if (CharShiftAngle == 0)
            Font->TextOut(Wrap(int64_t(AbsLeft) + line.X + shiftX), Wrap(int64_t(AbsTop) + line.Y + shiftY), color,
                          Alpha, line.Text);
        else
            DrawSlantedLine(line, shiftX, shiftY, color);
    }
}

// Starts from the bounds and widens them by the ink of each line. The result covers both the
// pressed and the released state, so it does not depend on Pressed.
TRect TQorLabel::DrawnRect() const
{
    const TRect bounds = BoundsRect();
    if (!Font || Lines.empty())
        return bounds;
    int64_t left = bounds.Left, top = bounds.Top, right = bounds.Right, bottom = bounds.Bottom;
    // Pressed text moves by the down shift.
    const int64_t shiftLeft = std::min<int64_t>(0, TextDownShiftLeft), shiftRight = std::max<int64_t>(0, TextDownShiftLeft);
    const int64_t shiftUp = std::min<int64_t>(0, TextDownShiftTop), shiftDown = std::max<int64_t>(0, TextDownShiftTop);
    const double slant = std::fabs(std::tan(CharShiftAngle * 3.14159265358979323846 / 180.0));
    const int64_t area = GetTextAreaWidth();
    for (size_t i = 0; i < Lines.size(); ++i) {
        const TTextBlock& line = Lines[i];
        auto [inkLeft, inkRight] = Font->InkSpan(line.Text);
        // A line without ink, such as one of blanks, adds nothing.
        if (inkLeft == inkRight)
            continue;
        // A justified line spreads over the whole area.
        if (Alignment == taJustify)
            inkRight = std::max<int64_t>(inkRight, area);
        const int64_t x = int64_t(AbsLeft) + line.X, y = int64_t(AbsTop) + line.Y;
        // A slanted line climbs or falls along its width from its place.
        const int64_t climb =
            CharShiftAngle == 0 ? 0 : static_cast<int64_t>(std::ceil(slant * double(std::llabs(line.X) + inkRight))) + 1;
        left = std::min(left, x + inkLeft + shiftLeft);
        right = std::max(right, x + inkRight + shiftRight);
        top = std::min(top, y + shiftUp - climb);
        bottom = std::max(bottom, y + Font->Height + shiftDown + climb);
    }
    return {Wrap(left), Wrap(top), Wrap(right), Wrap(bottom)};
}

void TQorLabel::MouseDown(TMouseButton button, TShiftState, int32_t x, int32_t y)
{
    if (button != TMouseButton::mbLeft || !PointInside(x, y))
        return;
    RunEventScript(OnMouseDown, SoundMouseDown);
    Pressed = true;
    Invalidate();
    CurrentBumpMap = MouseDownBumpMapPicture;
    // Tells the engine that a widget's CurrentBumpMap has changed.
    if (TQorInterfaceEngine* engine = GetEngine())
        engine->BumpMapsDue = true;
}

void TQorLabel::MouseMove(TShiftState, int32_t x, int32_t y)
{
    // MouseIn is worked out anew on each move. While the mouse stays inside, every move queues
    // OnMouseMove again, not just the one that enters.
    if (MouseIn) {
        MouseIn = false;
        Invalidate();
    }
    if (PointInside(x, y)) {
        RunEventScript(OnMouseMove, SoundMouseMove);
        MouseIn = true;
        Invalidate();
    }
}

void TQorLabel::MouseLeave()
{
    TQorInterfaceObject::MouseLeave();
    if (MouseIn) {
        MouseIn = false;
        Invalidate();
    }
}

void TQorLabel::MouseUp(TMouseButton button, TShiftState, int32_t x, int32_t y)
{
    // The release counts only after a press that began inside this label.
    if (button != TMouseButton::mbLeft || !Pressed)
        return;
    if (PointInside(x, y))
        RunEventScript(OnMouseUp, SoundMouseUp);
    // The press ends even when the button is released outside, where OnMouseUp is not queued; that
    // lets the user call off a click.
    Pressed = false;
    Invalidate();
    CurrentBumpMap = BumpMapPicture;
    if (TQorInterfaceEngine* engine = GetEngine())
        engine->BumpMapsDue = true;
}

// ---------------------------------------------------------------------------
// The box of check boxes and radio buttons.

int32_t TQorLabel::BoxTextAreaWidth() const { return Wrap(int64_t(Width) - PictureWidth); }

// The lines were placed from 0 in an area that leaves out the box, so for a box on the left they
// are shifted by its width here. With Width 100 and a box of 16, bpLeft puts the box at 0 and the
// text from 16, while bpRight puts the box at 84 and the text from 0.
void TQorLabel::DrawBoxAndText(const std::string& box, TBoxPlace place, TColor color) const
{
    IQorGraphic* graphic = Graphic();
    if (!graphic)
        return;
    const int64_t boxWidth = PictureWidth;
    if (!box.empty()) {
        const int64_t x = place == bpRight ? int64_t(AbsLeft) + Width - boxWidth : AbsLeft;
        graphic->Draw(box, BumpMapPicture, BlendingMode, Wrap(x), AbsTop, PictureAlpha, nullptr);
    }
    if (!Font)
        return;
    const int32_t offset = place == bpLeft ? Wrap(boxWidth) : 0;
    for (const TTextBlock& line : Lines) {
        if (Alignment == taJustify)
            DrawJustifiedLine(line, GetTextAreaWidth(), offset, 0, color);
        else
            Font->TextOut(Wrap(int64_t(AbsLeft) + line.X + offset), Wrap(int64_t(AbsTop) + line.Y), color, Alpha,
                          line.Text);
    }
}

void TQorLabel::StartBoxPress(TMouseButton button, int32_t x, int32_t y)
{
    // Cleared first, so that another button or a press outside cancels a press already begun.
    Pressed = false;
    if (button != TMouseButton::mbLeft || !PointInside(x, y))
        return;
    Pressed = true;
    RunEventScript(OnMouseDown, SoundMouseDown);
    Invalidate();
}

bool TQorLabel::BoxClicked(TMouseButton button, int32_t x, int32_t y) const
{
    return button == TMouseButton::mbLeft && Pressed && PointInside(x, y);
}

// ---------------------------------------------------------------------------
// TQorCheckBox.

QOR_PUBLISH(TQorCheckBox) { return {QOR_PROP(BoxPlace), QOR_PROP(Checked)}; }

void TQorCheckBox::Assign(const TQorObject& source)
{
    TQorLabel::Assign(source);
    // Checked is not copied. BoxPlace can follow the base copy, and the layout made there, because
    // the text area is equally wide on either side.
    if (const auto* src = dynamic_cast<const TQorCheckBox*>(&source))
        BoxPlace = src->BoxPlace;
}

int32_t TQorCheckBox::GetTextAreaWidth() const { return BoxTextAreaWidth(); }

void TQorCheckBox::Draw()
{
    // Here MouseDownPicture means checked, not pressed; holding the button down does not change
    // the look.
    DrawBoxAndText(Checked ? MouseDownPicture : Picture, BoxPlace,
                   static_cast<TColor>(MouseIn ? MouseOverColor : Color));
}

void TQorCheckBox::MouseDown(TMouseButton button, TShiftState, int32_t x, int32_t y) { StartBoxPress(button, x, y); }

void TQorCheckBox::MouseUp(TMouseButton button, TShiftState, int32_t x, int32_t y)
{
    if (!BoxClicked(button, x, y))
        return;
    // Turned over before the script is queued, so the script finds the new state.
    Checked = !Checked;
    RunEventScript(OnMouseUp, SoundMouseUp);
    Invalidate();
}

// ---------------------------------------------------------------------------
// TQorRadioButton.

QOR_PUBLISH(TQorRadioButton)
{
    return {QOR_PROP(CheckedColor), QOR_PROP(BoxPlace), QOR_PROP(Checked, SetChecked), QOR_PROP(RadioGroup)};
}

// The loop clears this button too when it is among the form's children, so its own value must be
// set after the loop. Unchecking leaves the rest of the group alone, which may end up with none
// checked. Without a form only this button changes.
void TQorRadioButton::SetChecked(bool value)
{
    if (value)
        if (TQorForm* form = ParentForm())
            for (TQorInterfaceObject* child : form->Children) {
                auto* radio = dynamic_cast<TQorRadioButton*>(child);
                // The class name must match exactly, so classes derived from the radio button do
                // not take part in the group.
                if (!radio || radio->ClassName() != "TQorRadioButton" || radio->RadioGroup != RadioGroup)
                    continue;
                // Only a button that was checked changes its look and needs drawing again.
                if (radio->Checked)
                    radio->Invalidate();
                radio->Checked = false;
            }
    Checked = value;
    Invalidate();
}

void TQorRadioButton::Assign(const TQorObject& source)
{
    TQorLabel::Assign(source);
    // Checked is not copied, so assigning leaves the state of the group as it was.
    if (const auto* src = dynamic_cast<const TQorRadioButton*>(&source)) {
        CheckedColor = src->CheckedColor;
        BoxPlace = src->BoxPlace;
        RadioGroup = src->RadioGroup;
    }
}

void TQorRadioButton::ApplyTextColors()
{
    TQorLabel::ApplyTextColors();
    for (TTextBlock& line : Lines)
        line.ExtraColor = static_cast<TColor>(CheckedColor);
}

int32_t TQorRadioButton::GetTextAreaWidth() const { return BoxTextAreaWidth(); }

void TQorRadioButton::Draw()
{
    // CheckedColor takes precedence over MouseOverColor, so a checked button does not react to the
    // mouse.
    if (Checked)
        DrawBoxAndText(MouseDownPicture, BoxPlace, static_cast<TColor>(CheckedColor));
    else
        DrawBoxAndText(Picture, BoxPlace, static_cast<TColor>(MouseIn ? MouseOverColor : Color));
}

void TQorRadioButton::MouseDown(TMouseButton button, TShiftState, int32_t x, int32_t y)
{
    if (!Checked)
        StartBoxPress(button, x, y);
}

void TQorRadioButton::MouseUp(TMouseButton button, TShiftState, int32_t x, int32_t y)
{
    if (Checked || !BoxClicked(button, x, y))
        return;
    // The rest of the group is unchecked before OnMouseUp is queued.
    SetChecked(true);
    RunEventScript(OnMouseUp, SoundMouseUp);
    Invalidate();
}
