/*
 * Holds the text of a one-line input box with a caret and a selection, changes them from keys,
 * mouse and clipboard, and draws the result. Typed and pasted characters pass the character rules
 * and the length and width limits before they enter Caption, while the setters apply only the
 * character rules. Setters may leave positions outside the text, so the editing and drawing code
 * clamps them before using them as indices. Edits end with the caret and both selection ends at
 * the same place. The font is looked up by name and may be missing, in which case widths count as
 * 0.
 */
#include "interface/QorEdit.h"

#include "interface/QorFont.h"
#include "interface/QorInterfaceEngine.h"
#include "interface/QorLabel.h"
#include "platform/Platform.h"

#include <algorithm>

// Sums of coordinates are made in 64 bits and narrowed here modulo 2^32, which avoids signed
// overflow: 2147483648 becomes -2147483648.
static int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

QOR_PUBLISH(TQorEdit)
{
    return {QOR_PROP(CursorPicture),
            QOR_PROP(FontName, SetFontName),
            QOR_PROP(CharSet),
            QOR_PROP(Caption, SetCaption),
            QOR_PROP(Alpha),
            QOR_PROP(Color),
            QOR_PROP(PasswordChar),
            QOR_PROP(InputMode, SetInputMode),
            QOR_PROP(ForbiddenChars, SetForbiddenChars),
            QOR_PROP(SelectColor),
            QOR_PROP(TextShiftLeft),
            QOR_PROP(TextShiftTop),
            QOR_PROP(MaxLength),
            QOR_PROP(MaxWidth),
            QOR_PROP(ReadOnly)};
}

// ---------------------------------------------------------------------------
// Text and positions.

const TQorFont* TQorEdit::TextFont() const { return Font ? Font : FindInterfaceFont(*this, FontName); }

// Position p lies before Caption[p - 1]. "abc" allows 1 to 4, and an empty text only 1.
int32_t TQorEdit::Clamp(int32_t position) const { return std::clamp(position, 1, Length() + 1); }

// Needed before any erase or insert: the fields start at 0 and losing the focus sets the selection
// to 0, and position - 1 would then turn into a huge unsigned index.
void TQorEdit::ClampPositions()
{
    CursorPos = Clamp(CursorPos);
    SelStart = Clamp(SelStart);
    SelEnd = Clamp(SelEnd);
}

// The forbidden list comes already converted, so filtering a long text converts it only once.
bool TQorEdit::Accepts(char16_t c, std::u16string_view forbidden) const
{
    if (InputMode == imNumbersOnly && (c < u'0' || c > u'9'))
        return false;
    return forbidden.find(c) == std::u16string_view::npos;
}

bool TQorEdit::Shows(char16_t c) const
{
    const TQorFont* font = TextFont();
    // Behind a password mask the character itself is never drawn, so its glyph does not matter.
    // Without a font nothing can be checked and every character passes.
    return !font || !PasswordChar.empty() || font->HasGlyph(c);
}

// Keeps the order of the accepted characters. MaxLength, MaxWidth and missing glyphs are not
// considered here, so a caption set by the program may exceed what a user could type.
std::u16string TQorEdit::FilterText(std::u16string_view text) const
{
    const std::u16string forbidden = Utf8ToWide(ForbiddenChars);
    std::u16string out;
    for (char16_t c : text)
        if (Accepts(c, forbidden))
            out += c;
    return out;
}

std::u16string TQorEdit::ShownForm(std::u16string_view text) const
{
    if (PasswordChar.empty())
        return std::u16string(text);
    // The mask may be longer than one character: "**" over a text of three gives six asterisks.
    const std::u16string mask = Utf8ToWide(PasswordChar);
    std::u16string out;
    out.reserve(mask.size() * text.size());
    for (size_t i = 0; i < text.size(); ++i)
        out += mask;
    return out;
}

int64_t TQorEdit::ShownCharWidth(char16_t c) const
{
    const TQorFont* font = TextFont();
    if (!font)
        return 0;
    if (!PasswordChar.empty())
        return font->TextWidth(Utf8ToWide(PasswordChar));
    return font->TextWidth(std::u16string_view(&c, 1));
}

int64_t TQorEdit::ShownWidth(int32_t count) const
{
    const TQorFont* font = TextFont();
    if (!font || count <= 0)
        return 0;
    // A count beyond the text is cut to its length, so the loop below cannot read past the end.
    const size_t n = std::min<size_t>(static_cast<size_t>(count), Caption.size());
    if (!PasswordChar.empty())
        return int64_t(font->TextWidth(Utf8ToWide(PasswordChar))) * int64_t(n);
    int64_t width = 0;
    for (size_t i = 0; i < n; ++i)
        width += font->TextWidth(std::u16string_view(&Caption[i], 1));
    return width;
}

// Walks the right edges of the characters until one passes x. With the text at 10 and two
// characters 8 wide, x = 17 gives 1, x = 18 gives 2 and x = 26 gives 3. An x left of the text
// gives 1.
int32_t TQorEdit::CaretAt(int32_t x) const
{
    const int64_t left = int64_t(AbsLeft) + TextShiftLeft;
    int64_t right = left;
    for (int32_t k = 1; k <= Length(); ++k) {
        right += ShownCharWidth(Caption[static_cast<size_t>(k - 1)]);
        if (right > x)
            return k;
    }
    return Length() + 1;
}

std::u16string TQorEdit::SelectedText() const
{
    // The ends may be in either order: in "hello", SelStart 4 and SelEnd 2 give "el". Two zeros
    // both clamp to 1 and give an empty text.
    const int32_t from = Clamp(std::min(SelStart, SelEnd));
    const int32_t to = Clamp(std::max(SelStart, SelEnd));
    return Caption.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from));
}

// ---------------------------------------------------------------------------
// Writers.

void TQorEdit::SetCaption(const std::u16string& value)
{
    Invalidate();
    Caption = FilterText(value);
    // SelStart and SelEnd keep their old values, which may now lie past the end until the next
    // clamp.
    CursorPos = Length() + 1;
}

void TQorEdit::SetFontName(const std::string& value)
{
    FontName = value;
    // A failed lookup leaves nullptr here; measuring and drawing then try the name again.
    Font = FindInterfaceFont(*this, FontName);
}

void TQorEdit::SetInputMode(TInputMode value)
{
    InputMode = value;
    Invalidate();
    // Only the stricter mode can invalidate existing characters, so going back to normal input
    // leaves the text alone.
    if (value == imNumbersOnly)
        Caption = FilterText(Caption);
}

void TQorEdit::SetForbiddenChars(const std::string& value)
{
    ForbiddenChars = value;
    Invalidate();
    // An empty list forbids nothing, so there is nothing to remove.
    if (!value.empty())
        Caption = FilterText(Caption);
}

void TQorEdit::SetFocused(bool value)
{
    TQorFocusedObject::SetFocused(value);
    if (value) {
        SelectAll();
    } else {
        // Equal ends mean no selection. CursorPos is kept.
        SelStart = 0;
        SelEnd = 0;
    }
    Invalidate();
}

void TQorEdit::Assign(const TQorObject& source)
{
    TQorFocusedObject::Assign(source);
    // A source of another class hands over only what the base class copies.
    const auto* src = dynamic_cast<const TQorEdit*>(&source);
    if (!src)
        return;
    CursorPos = src->CursorPos;
    CursorPicture = src->CursorPicture;
    // Looked up by name when the text is first measured or drawn.
    FontName = src->FontName;
    // Dropping the old pointer matters: a font kept from the previous name would be used in place
    // of the new one.
    Font = nullptr;
    CharSet = src->CharSet;
    // Copied directly rather than through SetCaption, so this box's own character rules are not
    // applied and the copied caret position still fits the text.
    Caption = src->Caption;
    Alpha = src->Alpha;
    Color = src->Color;
    SelectColor = src->SelectColor;
    TextShiftLeft = src->TextShiftLeft;
    TextShiftTop = src->TextShiftTop;
    ReadOnly = src->ReadOnly;
    MaxLength = src->MaxLength;
    MaxWidth = src->MaxWidth;
}

std::string TQorEdit::GetPictureNames() const { return JoinPictureNames({&Picture, &CursorPicture}); }

// ---------------------------------------------------------------------------
// Editing.

void TQorEdit::SelectAll()
{
    SelStart = 1;
    // In an empty text both ends become 1, which counts as nothing selected.
    SelEnd = CursorPos = Length() + 1;
}

void TQorEdit::DeleteSelection()
{
    ClampPositions();
    if (SelStart == SelEnd) {
        // Nothing selected: the caret stays where it is.
        SelStart = SelEnd = CursorPos;
        return;
    }
    const int32_t from = std::min(SelStart, SelEnd);
    const int32_t to = std::max(SelStart, SelEnd);
    // With "abcdef" and the ends at 5 and 2, three characters go from index 1, leaving "aef" and
    // all positions at 2.
    Caption.erase(static_cast<size_t>(from - 1), static_cast<size_t>(to - from));
    CursorPos = SelStart = SelEnd = from;
}

void TQorEdit::KeyDown(uint16_t& key, TShiftState shift)
{
    if (ReadOnly || !Focused)
        return;
    ClampPositions();
    // With Shift held only the moving end follows the caret, so the selection stretches from
    // SelStart; without it the selection collapses at the caret.
    const auto moved = [&] {
        SelEnd = CursorPos;
        if (!(shift & ssShift))
            SelStart = SelEnd;
    };
    switch (key) {
    case VK_LEFT:
        if (CursorPos > 1) {
            --CursorPos;
            moved();
        }
        break;
    case VK_RIGHT:
        if (CursorPos <= Length()) {
            ++CursorPos;
            moved();
        }
        break;
    case VK_HOME:
        CursorPos = 1;
        moved();
        break;
    case VK_END:
        CursorPos = Length() + 1;
        moved();
        break;
    case VK_BACK:
        // Without a selection, the character before the caret goes: "abc" with the caret at 3
        // becomes "ac" with the caret at 2. The ends are then made equal, so the DeleteSelection
        // call below removes nothing more. With a selection, only that call acts.
        if (SelStart == SelEnd && CursorPos > 1) {
            Caption.erase(static_cast<size_t>(CursorPos - 2), 1);
            --CursorPos;
            SelStart = SelEnd = CursorPos;
        }
        DeleteSelection();
        break;
    case VK_DELETE:
        // The caret stays, as the following text moves up to it. DeleteSelection then sets both
        // ends to the caret, or removes the selection if there was one.
        if (SelStart == SelEnd && CursorPos <= Length())
            Caption.erase(static_cast<size_t>(CursorPos - 1), 1);
        DeleteSelection();
        break;
    default:
        break;
    }
    Invalidate();
}

void TQorEdit::KeyPress(char16_t& key)
{
    if (ReadOnly || !Focused || Length() >= MaxLength)
        return;
    ClampPositions();
    // Control codes are commands and are never inserted. Backspace arrives here as 8 and is
    // ignored, since KeyDown has already handled it.
    if (key < 32) {
        switch (key) {
        case 1: // Ctrl+A
            SelectAll();
            break;
        case 3: // Ctrl+C
            CopyToClipboard();
            break;
        case 22: // Ctrl+V
            // Deleting first makes the paste replace the selection and lets the freed characters
            // and pixels count as room. The selection goes even when the clipboard has no text.
            DeleteSelection();
            PasteFromClipboard();
            break;
        case 24: // Ctrl+X
            CutToClipboard();
            break;
        default:
            break;
        }
        Invalidate();
        return;
    }
    // Tested before the selection is deleted, so a refused character changes nothing.
    if (!Accepts(key, Utf8ToWide(ForbiddenChars)) || !Shows(key))
        return;
    DeleteSelection();
    // The insertion is tried on a copy, so a text that turns out too wide leaves Caption without
    // the new character; the selection has been removed by then.
    std::u16string text = Caption;
    text.insert(static_cast<size_t>(CursorPos - 1), 1, key);
    const TQorFont* font = TextFont();
    const int64_t shown = font ? font->TextWidth(ShownForm(text)) : 0;
    // The width must stay strictly below the limit: with MaxWidth 100 and TextShiftLeft 4, 95
    // pixels fit and 96 do not. Without a font the width counts as 0.
    if (int64_t(MaxWidth) - TextShiftLeft > shown) {
        Caption = std::move(text);
        ++CursorPos;
        SelStart = SelEnd = CursorPos;
    }
    Invalidate();
}

// ---------------------------------------------------------------------------
// The clipboard.

TPlatform* TQorEdit::ClipboardOwner() const
{
    const TQorInterfaceEngine* engine = GetEngine();
    return engine ? engine->Platform : nullptr;
}

bool TQorEdit::SetClipboardText(const std::string& text)
{
    TPlatform* platform = ClipboardOwner();
    return platform && platform->SetClipboardText(text);
}

void TQorEdit::CutToClipboard()
{
    if (MaxLength < 1 || MaxWidth < 1)
        return;
    // Taken before the deletion, which collapses the selection. With a password mask the text is
    // still deleted but not copied.
    const std::string text = WideToUtf8(SelectedText());
    DeleteSelection();
    // A password never leaves the box.
    if (!text.empty() && PasswordChar.empty())
        SetClipboardText(text);
}

void TQorEdit::CopyToClipboard()
{
    if (MaxLength < 1 || MaxWidth < 1 || !PasswordChar.empty())
        return;
    const std::string text = WideToUtf8(SelectedText());
    // An empty selection leaves the clipboard's present content in place.
    if (!text.empty())
        SetClipboardText(text);
}

void TQorEdit::PasteFromClipboard()
{
    if (MaxLength > 0 && MaxWidth > 0 && Length() != MaxLength)
        InsertClipboardText();
}

void TQorEdit::InsertClipboardText()
{
    TPlatform* platform = ClipboardOwner();
    std::string text;
    if (platform && platform->GetClipboardText(text))
        InsertText(Utf8ToWide(text));
}

void TQorEdit::InsertText(std::u16string_view text)
{
    ClampPositions();
    // Clipboard text ends at its first zero.
    text = text.substr(0, text.find(u'\0'));
    // Pasted text obeys the same character rules as typed text.
    std::u16string t = FilterText(FlattenWideWhitespace(text));
    // Done before the limits are applied, so characters the font lacks use up neither length nor
    // width.
    std::erase_if(t, [this](char16_t c) { return !Shows(c); });
    const int64_t length = Length();
    // With MaxLength 10 and 7 characters present, a paste of 5 is cut to 3; a text already over
    // the limit takes none.
    if (int64_t(t.size()) + length > MaxLength)
        t.resize(static_cast<size_t>(std::max<int64_t>(0, int64_t(MaxLength) - length)));

    const TQorFont* font = TextFont();
    const int64_t room = int64_t(MaxWidth) - (font ? font->TextWidth(Caption) : 0) - TextShiftLeft;
    // The widths of every beginning of t.
    std::vector<int64_t> widths(t.size() + 1, 0);
    // Running sums let any beginning be tested without measuring again: widths 5, 7 and 6 give 0,
    // 5, 12 and 18.
    for (size_t k = 0; k < t.size(); ++k)
        widths[k + 1] = widths[k] + (font ? font->TextWidth(std::u16string_view(&t[k], 1)) : 0);

    size_t count = 0;
    // Unlike typing, a paste may fill the room exactly.
    if (room >= widths[t.size()]) {
        count = t.size();
    } else {
        // The longest beginning, shorter than the whole, that fits.
        int64_t k = std::min<int64_t>(int64_t(MaxLength) - length - 1, int64_t(t.size()) - 1);
        // Tries shorter beginnings in turn: with sums 0, 5, 12, 18 and room 13 it stops at 2. With
        // room 4 none fits and the text and caret stay unchanged.
        for (; k >= 1; --k)
            if (room >= widths[static_cast<size_t>(k)])
                break;
        if (k < 1)
            return;
        count = static_cast<size_t>(k);
    }
    Caption.insert(static_cast<size_t>(CursorPos - 1), t, 0, count);
    CursorPos += static_cast<int32_t>(count);
    SelStart = SelEnd = CursorPos;
}

// ---------------------------------------------------------------------------
// The caret, the mouse and drawing.

void TQorEdit::BlinkCursor()
{
    if (!Focused)
        return;
    const TQorInterfaceEngine* engine = GetEngine();
    // Ticks 0 to 499 are period 0, shown; 500 to 999 are period 1, hidden; 1234 falls in period 2,
    // shown again.
    const uint32_t period = (engine ? engine->GetTickCount() : 0) / 500;
    const bool on = period % 2 == 0 || Pressed;
    // The conditional yields a temporary string, which the reference keeps alive until the
    // function returns.
    const std::string& wanted = on ? CursorPicture : std::string();
    // Called on every timer step, so the box is redrawn only when the caret picture really
    // changes.
    if (VisibleCursor == wanted)
        return;
    Invalidate();
    VisibleCursor = wanted;
}

void TQorEdit::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TQorFocusedObject::MouseDown(button, shift, x, y);
    if (SelStart != SelEnd)
        Invalidate();
    // Comes before the tests below, so a press outside the box or with another button also drops
    // the selection.
    SelStart = SelEnd = 1;
    if (!PointInside(x, y) || button != TMouseButton::mbLeft)
        return;
    ClampPositions();
    if (shift & ssDouble) {
        // Stops MouseMove from shrinking the full selection while the button is still down;
        // MouseUp ends this.
        DoubleClicked = true;
        SelectAll();
    } else {
        CursorPos = CaretAt(x);
        SelEnd = CursorPos;
        if (!(shift & ssShift))
            SelStart = SelEnd;
    }
    Invalidate();
}

void TQorEdit::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    TQorFocusedObject::MouseMove(shift, x, y);
    if (!Focused || !Pressed || !(shift & ssLeft) || DoubleClicked)
        return;
    ClampPositions();
    // Only SelEnd follows, so the selection runs from where the press set SelStart. The height y
    // is not used, so dragging above or below the line still selects.
    CursorPos = CaretAt(x);
    SelEnd = CursorPos;
    Invalidate();
}

void TQorEdit::MouseUp(TMouseButton, TShiftState, int32_t, int32_t)
{
    DoubleClicked = false;
    // The caret is held visible while Pressed is set; clearing it lets the blinking resume.
    Pressed = false;
}

void TQorEdit::Draw()
{
    IQorGraphic* graphic = Graphic();
    if (!graphic)
        return;
    if (!Picture.empty())
        graphic->Draw(Picture, BumpMapPicture, BlendingMode, AbsLeft, AbsTop, PictureAlpha, nullptr);
    if (!Font)
        Font = FindInterfaceFont(*this, FontName);
    // Without its font the box shows only its picture.
    if (!Font)
        return;
    const int64_t left = int64_t(AbsLeft) + TextShiftLeft;
    const int32_t top = Wrap(int64_t(AbsTop) + TextShiftTop);
    if (!PasswordChar.empty()) {
        // A masked text is drawn in one piece and in one colour, so a selection in it is not
        // visible.
        Font->TextOut(Wrap(left), top, static_cast<TColor>(Color), Alpha, ShownForm(Caption));
    } else {
        const int32_t from = Clamp(std::min(SelStart, SelEnd));
        const int32_t to = Clamp(std::max(SelStart, SelEnd));
        // Each character is drawn on its own, as its colour may differ, and x advances by the same
        // single widths that ShownWidth and CaretAt add up, which keeps caret and clicks in line
        // with the text.
        int64_t x = left;
        for (int32_t k = 1; k <= Length(); ++k) {
            const char16_t c = Caption[static_cast<size_t>(k - 1)];
            const bool selected = k >= from && k < to;
            Font->TextOut(Wrap(x), top, static_cast<TColor>(selected ? SelectColor : Color), Alpha,
                          std::u16string_view(&c, 1));
            x += Font->TextWidth(std::u16string_view(&c, 1));
        }
    }
    if (Focused && !VisibleCursor.empty()) {
        int32_t cursorWidth = 0, cursorHeight = 0;
        GetPictureSize(CursorPicture, cursorWidth, cursorHeight);
        // Centres the caret picture near the boundary between two characters: two characters of 8
        // pixels before the caret and a picture 4 wide give 16 - 2 - 1 = 13 from the text's left
        // edge.
        const int64_t cx = ShownWidth(Clamp(CursorPos) - 1) - cursorWidth / 2 - 1;
        graphic->Draw(VisibleCursor, BumpMapPicture, BlendingMode, Wrap(left + cx), top, PictureAlpha, nullptr);
    }
}
