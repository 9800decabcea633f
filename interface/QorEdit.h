#pragma once
// The one-line text input (player names, save names).
//
// A box picture, a 16-bit text drawn with a bitmap font, a blinking caret
// picture, a selection drawn in SelectColor, the editing keys, select-all,
// cut, copy and paste through the platform clipboard, a numbers-only mode,
// forbidden characters, a password character, and limits in characters
// (MaxLength) and in pixels (MaxWidth, which counts TextShiftLeft). Its window
// gives it the keys while it has the focus and blinks its caret from the
// window's timer step.
//
// Positions count from 1: CursorPos 1 is before the first character,
// Length + 1 after the last. The selection runs from the smaller to the larger
// of SelStart and SelEnd, the larger excluded; SelEnd follows the caret. It
// exists only while the box has the focus: gaining the focus selects all,
// losing it clears the selection, a click places the caret.
#include "interface/QorWidget.h"

#include <cstdint>
#include <string>
#include <string_view>

class TQorFont;

QOR_ENUM(TInputMode, imNormal, imNumbersOnly)

class TQorEdit : public TQorFocusedObject {
    QOR_OBJECT(TQorEdit, TQorFocusedObject)
public:
    std::string VisibleCursor; // the caret picture shown now; empty while blinked off
    TQorFont* Font = nullptr;  // the font FontName names; nullptr until found
    int32_t CursorPos = 0;
    int32_t SelStart = 0; // the fixed end of the selection
    int32_t SelEnd = 0;   // the moving end, kept at the caret
    bool DoubleClicked = false; // the current press began with a double click
    std::string CursorPicture;
    std::string FontName;
    std::string CharSet; // stored and copied only
    std::u16string Caption;
    uint8_t Alpha = 0;      // opacity of the text
    int32_t Color = 0;      // TColor of the text
    int32_t SelectColor = 0; // TColor of selected characters
    int32_t TextShiftLeft = 0; // where the text starts inside the box
    int32_t TextShiftTop = 0;
    // When not empty every character is shown as this text (one character is
    // expected).
    std::string PasswordChar;
    TInputMode InputMode = imNormal;
    bool ReadOnly = false; // no key is handled
    int32_t MaxLength = 0;
    int32_t MaxWidth = 0;
    std::string ForbiddenChars; // never accepted

    int32_t Length() const { return static_cast<int32_t>(Caption.size()); }

    // The text filtered (FilterText); the caret goes after it.
    void SetCaption(const std::u16string& value);
    void SetFontName(const std::string& value);
    void SetInputMode(TInputMode value);
    void SetForbiddenChars(const std::string& value);

    void SelectAll();
    // Removes the selected characters; the caret goes to where they were.
    void DeleteSelection();
    // Only digits in imNumbersOnly; never a character of ForbiddenChars.
    std::u16string FilterText(std::u16string_view text) const;
    // The selected characters.
    std::u16string SelectedText() const;

    // The caret is shown in even 500 ms periods of the tick count and while
    // the mouse button is held on the box.
    void BlinkCursor();

    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    // Puts text on the platform clipboard; false when it cannot be opened.
    bool SetClipboardText(const std::string& text);
    // Inserts the clipboard's text at the caret when there is one.
    void InsertClipboardText();
    // Inserts the longest beginning of text (line breaks and TABs as blanks,
    // filtered as typed text) that keeps within MaxLength and MaxWidth. The
    // text ends at its first zero.
    void InsertText(std::u16string_view text);

    // Copies the box's settings; not PasswordChar, InputMode, ForbiddenChars
    // or the selection.
    void Assign(const TQorObject& source) override;
    void SetFocused(bool value) override;
    std::string GetPictureNames() const override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void Draw() override;
    void UpdateTimer() override { BlinkCursor(); }

private:
    // Font, or the font FontName names when it is not known yet (a cloned
    // box); nullptr when there is none.
    const TQorFont* TextFont() const;
    // A position inside 1 .. Length + 1.
    int32_t Clamp(int32_t position) const;
    // Brings the caret and the selection back inside the text, which a
    // writer may have shortened.
    void ClampPositions();
    bool Accepts(char16_t c, std::u16string_view forbidden) const;
    // Whether the box can show the character: a font without its glyph
    // would draw the missing-glyph box in its place, so such a character is
    // not taken from the keyboard or the clipboard.
    bool Shows(char16_t c) const;
    // How text is shown: itself, or PasswordChar once per character.
    std::u16string ShownForm(std::u16string_view text) const;
    // The shown width of one character of the text; 0 without a font.
    int64_t ShownCharWidth(char16_t c) const;
    // The shown width of the first count characters of Caption.
    int64_t ShownWidth(int32_t count) const;
    // The caret position under screen x: before the character under it, or
    // after the text.
    int32_t CaretAt(int32_t x) const;
    // The engine's platform, which holds the clipboard; nullptr without one.
    class TPlatform* ClipboardOwner() const;
};
