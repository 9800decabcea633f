/*
 * Checks how an edit box handles keys, mouse, clipboard, caret and drawing, mostly by sending
 * input through the engine and reading the box's state back. LoadEdit builds the window, shows it
 * and focuses the box, so it comes before Type, Ctrl and Key unless a test loads its own window.
 * The headless platform supplies the clipboard and the tick count, and the recording graphic keeps
 * what was drawn. Caret and selection positions count from 1: a caret at n stands before the nth
 * character, and length + 1 is the end of the text.
 */
#include "interface/QorEdit.h"

#include "TextFixture.h"
#include "interface/QorForm.h"
#include "platform/HeadlessPlatform.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

// Window "W" at (10, 20) holding the edit box "E" at (5, 6), so at (15, 26)
// on the screen, 200 x 20, its text starting 3 pixels in and 2 down, focused.
// Letters are 10 pixels wide, "W" 20, the blank 5.
class QorEdit : public TTextFixture {
protected:
    THeadlessPlatform Platform;

    QorEdit() { Engine.Platform = &Platform; }

    // The window "W2" is loaded too.
    void LoadEdit(const TProps& props = {})
    {
        TProps all = {{"Left", "5"},         {"Top", "6"},           {"Width", "200"},        {"Height", "20"},
                      {"Visible", "true"},   {"FontName", "QorUnicode"}, {"Picture", "Box.png"}, {"CursorPicture", "Cur.png"},
                      {"Color", "1"},        {"SelectColor", "2"},    {"Alpha", "255"},        {"TextShiftLeft", "3"},
                      {"TextShiftTop", "2"}, {"MaxLength", "50"},     {"MaxWidth", "200"}};
        // A property that has a default is overwritten in its place; a new one, such as Caption,
        // is appended and so is written after the font and the limits.
        for (const auto& prop : props) {
            const auto& [name, value] = prop;
            // The lambda reads prop.first because a structured binding such as name cannot be
            // captured before C++20.
            auto it = std::find_if(all.begin(), all.end(), [&](const auto& p) { return p.first == prop.first; });
            if (it != all.end())
                it->second = value;
            else
                all.emplace_back(name, value);
        }
        // The caret is centred by its picture's width, so the drawing test depends on the 4 given
        // here.
        Graphic.PictureSizes["Cur.png"] = {4, 16};
        Load(Widget("TQorForm", "root", "W", {{"Left", "10"}, {"Top", "20"}, {"Width", "400"}, {"Height", "300"}}) +
             Widget("TQorEdit", "W", "E", all) + Widget("TQorForm", "root", "W2"));
        Engine.ShowModal("W");
        E().SetFocused(true);
    }

    // Looked up at each call, so it finds the new box after Engine.Clear and another LoadEdit,
    // where a kept reference would be stale.
    TQorEdit& E() { return W<TQorEdit>("E"); }
    std::string Text() { return WideToUtf8(E().Caption); }

    void Type(const std::string& text)
    {
        for (char16_t c : Utf8ToWide(text))
            Engine.KeyPress(c);
    }
    void Ctrl(char letter)
    {
        // Ctrl with a letter arrives as a control character, 'C' giving 67 - 65 + 1 = 3. It
        // therefore takes the key press path, not the key down path of the arrows, Backspace and
        // Delete.
        char16_t c = static_cast<char16_t>(letter - 'A' + 1);
        Engine.KeyPress(c);
    }
    void Key(uint16_t key, TShiftState shift = 0, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            Engine.KeyDown(key, shift);
    }
    std::string Clipboard()
    {
        std::string text = "(none)";
        Platform.GetClipboardText(text);
        return text;
    }
};

TEST_F(QorEdit, PublishesItsPropertiesInOrder)
{
    const auto& base = TQorFocusedObject::StaticClass().Properties();
    const auto& props = TQorEdit::StaticClass().Properties();
    Strings added;
    // The inherited properties come first in the list, so starting at base.size() leaves the ones
    // the edit box adds.
    for (size_t i = base.size(); i < props.size(); ++i)
        added.push_back(props[i].Name);
    EXPECT_EQ(added, (Strings{"CursorPicture", "FontName", "CharSet", "Caption", "Alpha", "Color", "PasswordChar",
                              "InputMode", "ForbiddenChars", "SelectColor", "TextShiftLeft", "TextShiftTop",
                              "MaxLength", "MaxWidth", "ReadOnly"}));
    TQorEdit fresh;
    // A new box has Alpha and MaxLength 0, which is why LoadEdit sets both; with MaxLength 0 the
    // box would take no typing.
    EXPECT_EQ(fresh.Alpha, 0);
    EXPECT_EQ(fresh.PictureAlpha, 255);
    EXPECT_EQ(fresh.MaxLength, 0);
}

TEST_F(QorEdit, AFullBoxTakesNoKeyPressButStillKeyDowns)
{
    LoadEdit({{"MaxLength", "5"}});
    Type("abcdef");
    EXPECT_EQ(Text(), "abcde");
    Platform.SetClipboardText("zz");
    // Shift+Left arrives as a key down, so it still selects "de" in the full box. The Ctrl letters
    // after it are key presses and are dropped: Ctrl+A does not widen the selection, and copy, cut
    // and paste leave text and clipboard alone.
    Key(VK_LEFT, ssShift, 2);
    Ctrl('A');
    EXPECT_EQ(E().SelectedText(), u"de");
    Ctrl('C');
    Ctrl('X');
    Ctrl('V');
    EXPECT_EQ(Text(), "abcde");
    EXPECT_EQ(Clipboard(), "zz");
    Key(VK_BACK);
    EXPECT_EQ(Text(), "abc");
}

TEST_F(QorEdit, MaxLengthZeroTakesNothing)
{
    LoadEdit({{"MaxLength", "0"}, {"Caption", "ab"}});
    Platform.SetClipboardText("zz");
    E().SelectAll();
    Type("x");
    Ctrl('V');
    // Called directly, past the key handling, to show that the clipboard methods themselves do
    // nothing at MaxLength 0.
    E().CopyToClipboard();
    E().CutToClipboard();
    E().PasteFromClipboard();
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(Clipboard(), "zz");
}

TEST_F(QorEdit, TypedTextStaysWithinMaxWidth)
{
    // TextShiftLeft plus the text width has to stay below MaxWidth, not reach it. Four letters
    // take 40 and five take 50, so 50 still stops at four and 51 allows five; with a shift of 5
    // the fifth would end at 55.
    struct Case {
        const char* maxWidth;
        const char* shift;
        const char* text;
    } cases[] = {
        {"45", "0", "aaaa"}, {"50", "0", "aaaa"}, {"51", "0", "aaaaa"}, {"51", "5", "aaaa"}};
    for (const Case& c : cases) {
        Engine.Clear();
        LoadEdit({{"MaxWidth", c.maxWidth}, {"TextShiftLeft", c.shift}});
        Type("aaaaaaaa");
        EXPECT_EQ(Text(), c.text) << c.maxWidth << " " << c.shift;
    }
    // A character that does not fit leaves the selection it would replace
    // deleted.
    Engine.Clear();
    LoadEdit({{"MaxWidth", "45"}, {"TextShiftLeft", "0"}});
    Type("aaaa");
    Key(VK_LEFT, ssShift);
    // The selected "a" goes first, leaving 30 pixels; "W" would make it 50, over the 45 allowed,
    // so it is not inserted and the caret stays at 4.
    Type("W");
    EXPECT_EQ(Text(), "aaa");
    EXPECT_EQ(E().CursorPos, 4);
}

TEST_F(QorEdit, EditingKeys)
{
    LoadEdit({{"Caption", "abcd"}});
    // Each step goes on from the state the one before left, so the order matters. Backspace at 4
    // removes "c" and moves the caret to 3, while Delete there removes "d" and leaves it.
    // Shift+Home keeps the anchor 3 in SelStart and puts the caret in SelEnd, so SelStart may be
    // the larger of the two.
    struct Step {
        uint16_t key;
        TShiftState shift;
        const char* text;
        int32_t cursor, selStart, selEnd;
    } steps[] = {
        {VK_END, 0, "abcd", 5, 5, 5},       {VK_RIGHT, 0, "abcd", 5, 5, 5},  {VK_LEFT, 0, "abcd", 4, 4, 4},
        {VK_BACK, 0, "abd", 3, 3, 3},       {VK_DELETE, 0, "ab", 3, 3, 3},   {VK_DELETE, 0, "ab", 3, 3, 3},
        {VK_HOME, ssShift, "ab", 1, 3, 1},  {VK_DELETE, 0, "", 1, 1, 1},     {VK_BACK, 0, "", 1, 1, 1},
        {VK_LEFT, 0, "", 1, 1, 1},
    };
    for (const Step& s : steps) {
        Key(s.key, s.shift);
        SCOPED_TRACE("key " + std::to_string(s.key));
        EXPECT_EQ(Text(), s.text);
        EXPECT_EQ(E().CursorPos, s.cursor);
        EXPECT_EQ(E().SelStart, s.selStart);
        EXPECT_EQ(E().SelEnd, s.selEnd);
    }
}

TEST_F(QorEdit, CopyCutAndPasteTheSelection)
{
    LoadEdit();
    Type("abc");
    Key(VK_LEFT, ssShift, 2);
    EXPECT_EQ(E().SelectedText(), u"bc");
    Ctrl('C');
    EXPECT_EQ(Clipboard(), "bc");
    Type("x");
    EXPECT_EQ(Text(), "ax");
    EXPECT_EQ(E().CursorPos, 3);

    // Selected leftwards from before "f", then cut.
    E().SetCaption(u"abcdef");
    Key(VK_HOME);
    // Home puts the caret at 1 and five steps bring it to 6, before "f"; three steps left with
    // Shift then select positions 3 to 5, "cde".
    Key(VK_RIGHT, 0, 5);
    Key(VK_LEFT, ssShift, 3);
    Ctrl('X');
    EXPECT_EQ(Text(), "abf");
    EXPECT_EQ(Clipboard(), "cde");
    EXPECT_EQ(E().CursorPos, 3);

    // Ctrl+V replaces the selection and keeps the text around the caret.
    Key(VK_LEFT, ssShift);
    Ctrl('V');
    EXPECT_EQ(Text(), "acdef");
    EXPECT_EQ(E().CursorPos, 5);
}

TEST_F(QorEdit, PastedText)
{
    // A line break of two characters becomes one blank. The width cases include the default shift
    // of 3: four letters end at 43, below 48, and a fifth would end at 53; with 12 even one
    // letter, ending at 13, is too wide.
    struct Case {
        const char* clipboard;
        TProps props;
        const char* text;
        int32_t cursor;
    } cases[] = {
        {"one\r\ntwo", {}, "one two", 8},
        {"a\tb", {}, "a b", 4},
        // The longest beginning that fits the width, or the length.
        {"abcdefgh", {{"MaxWidth", "48"}}, "abcd", 5},
        {"abcdefgh", {{"MaxLength", "3"}}, "abc", 4},
        // Nothing fits.
        {"abcdefgh", {{"MaxWidth", "12"}}, "", 1},
    };
    for (const Case& c : cases) {
        Engine.Clear();
        LoadEdit(c.props);
        Platform.SetClipboardText(c.clipboard);
        Ctrl('V');
        EXPECT_EQ(Text(), c.text) << c.clipboard;
        EXPECT_EQ(E().CursorPos, c.cursor) << c.clipboard;
    }
    // Clipboard text ends at a zero.
    Engine.Clear();
    LoadEdit();
    // The explicit length 5 is needed, because a string built from the bare literal would already
    // end at the zero.
    E().InsertText(std::u16string(u"ab\0cd", 5));
    EXPECT_EQ(Text(), "ab");

    // A clipboard that cannot be opened changes nothing.
    Platform.SetClipboardFails(true);
    Ctrl('V');
    EXPECT_EQ(Text(), "ab");
}

TEST_F(QorEdit, AHugeMaxLengthPastesQuickly)
{
    // MaxLength is the largest int32_t value, so the length limit never cuts the text and sums
    // with it could overflow. The width alone decides: 3 + 4 x 10 = 43 fits below 48.
    LoadEdit({{"MaxLength", "2147483647"}, {"MaxWidth", "48"}});
    Platform.SetClipboardText(std::string(200000, 'a'));
    Ctrl('V');
    EXPECT_EQ(Text(), "aaaa");
}

TEST_F(QorEdit, NumbersOnlyAndForbiddenCharacters)
{
    LoadEdit({{"InputMode", "imNumbersOnly"}});
    E().SetCaption(u"a1b2");
    EXPECT_EQ(Text(), "12");
    Type("x3");
    EXPECT_EQ(Text(), "123");
    // Pasted text is filtered too.
    Platform.SetClipboardText("4a5");
    Ctrl('V');
    EXPECT_EQ(Text(), "12345");

    Engine.Clear();
    LoadEdit();
    // The list is narrow text while the caption is UTF-16, so "é" has to match as one character.
    // The caption, typing and pasting are all filtered by it.
    E().SetForbiddenChars("/é");
    E().SetCaption(u"a/éb");
    EXPECT_EQ(Text(), "ab");
    Type("é/c");
    EXPECT_EQ(Text(), "abc");
    Platform.SetClipboardText("d/../e");
    Ctrl('V');
    EXPECT_EQ(Text(), "abcd..e");

    // A writer that shortens the text leaves the caret behind it; typing
    // goes on at the end.
    E().SetCaption(u"ab12cd");
    // Changing the mode filters the text already in the box, so "ab12cd" shrinks to "12" at once.
    E().SetInputMode(imNumbersOnly);
    EXPECT_EQ(Text(), "12");
    Type("3");
    EXPECT_EQ(Text(), "123");
    EXPECT_EQ(E().CursorPos, 4);
}

// The box shows every character it takes: one its font has no glyph for
// (the euro sign, a character outside the font) would show as another
// glyph, so neither the keyboard nor the clipboard brings it in. A caption
// given by the program keeps it, and a password box shows masks only.
TEST_F(QorEdit, CharactersTheFontCannotShowAreNotTaken)
{
    LoadEdit();
    Type("a\u20acb\u00e4");
    EXPECT_EQ(Text(), "ab\u00e4");
    // Three characters were taken, so the caret is at 4; the refused one did not move it.
    EXPECT_EQ(E().CursorPos, 4);
    Platform.SetClipboardText("x\u20acy\u4e00z");
    Ctrl('V');
    EXPECT_EQ(Text(), "ab\u00e4xyz");

    E().SetCaption(u"c\u20ac");
    EXPECT_EQ(Text(), "c\u20ac");

    Engine.Clear();
    LoadEdit({{"PasswordChar", "*"}});
    Type("a\u20ac");
    EXPECT_EQ(Text(), "a\u20ac");
}

TEST_F(QorEdit, ReadOnlyAndUnfocusedBoxesTakeNoKeys)
{
    LoadEdit({{"Caption", "ab"}, {"ReadOnly", "true"}});
    Type("x");
    Key(VK_BACK);
    EXPECT_EQ(Text(), "ab");
    E().ReadOnly = false;
    E().SetFocused(false);
    Type("x");
    uint16_t back = VK_BACK;
    // Sent straight to the box, without the engine choosing a receiver, so it is the box's own
    // focus check that refuses the key.
    E().KeyDown(back, 0);
    EXPECT_EQ(Text(), "ab");
}

TEST_F(QorEdit, FocusSelectsAllAndLosingItClearsTheSelection)
{
    Load(Widget("TQorForm", "root", "W", {{"Width", "400"}, {"Height", "300"}}) +
         Widget("TQorEdit", "W", "A", {{"Caption", "abc"}, {"TabOrder", "0"}}) +
         Widget("TQorEdit", "W", "B", {{"Caption", "de"}, {"TabOrder", "1"}, {"Focused", "true"}}));
    Engine.ShowModal("W");
    auto& a = W<TQorEdit>("A");
    auto& b = W<TQorEdit>("B");
    EXPECT_EQ(b.SelStart, 1);
    EXPECT_EQ(b.SelEnd, 3);
    // B has the last tab order, so Tab wraps round to A.
    Key(VK_TAB);
    EXPECT_TRUE(a.Focused);
    EXPECT_EQ(a.SelectedText(), u"abc");
    EXPECT_EQ(a.CursorPos, 4);
    EXPECT_FALSE(b.Focused);
    // 0 lies outside the positions, which start at 1, and marks no selection at all; a focused box
    // with nothing selected has both ends at the caret instead.
    EXPECT_EQ(b.SelStart, 0);
    EXPECT_EQ(b.SelEnd, 0);
}

TEST_F(QorEdit, DrawsTheBoxTheTextTheSelectionAndTheCaret)
{
    LoadEdit({{"Caption", "abc"}});
    // These keys leave "b" selected and the caret at 3, so "b" is drawn in the select colour 2 and
    // the caret's x is 18 + 20 - 2 - 1 = 35.
    Key(VK_HOME);
    Key(VK_RIGHT);
    Key(VK_RIGHT, ssShift);
    E().BlinkCursor();
    ASSERT_EQ(E().VisibleCursor, "Cur.png");
    // Drops what was recorded so far, so the lists below hold this one Draw only.
    TakeCalls();
    TakeGlyphs();
    E().Draw();
    // The caret: 20 pixels of text before it, less half its width, less 1.
    EXPECT_EQ(TakeDraws(),
              (Strings{"Draw(Box.png,,bmNormal,15,26,255,whole)", "Draw(Cur.png,,bmNormal,35,28,255,whole)"}));
    EXPECT_EQ(TakeGlyphs(), (std::vector<TGlyph>{{18, 28, 1, 0}, {28, 28, 2, 0}, {38, 28, 1, 0}}));

    // Unfocused: no caret, and no selection.
    E().SetFocused(false);
    E().Draw();
    EXPECT_EQ(TakeDraws(), (Strings{"Draw(Box.png,,bmNormal,15,26,255,whole)"}));
    EXPECT_EQ(TakeGlyphs(), (std::vector<TGlyph>{{18, 28, 1, 0}, {28, 28, 1, 0}, {38, 28, 1, 0}}));

    // Without its font only the box is drawn.
    E().SetFontName("Missing");
    E().Draw();
    EXPECT_EQ(TakeDraws(), (Strings{"Draw(Box.png,,bmNormal,15,26,255,whole)"}));
    EXPECT_TRUE(TakeGlyphs().empty());
}

TEST_F(QorEdit, PasswordBoxesShowMasksAndKeepTheTextOffTheClipboard)
{
    LoadEdit({{"Caption", "WWW"}, {"PasswordChar", "*"}});
    E().SetFocused(true);
    TakeGlyphs();
    E().Draw();
    // One mask glyph (10 pixels) per character, in the text colour.
    EXPECT_EQ(TakeGlyphs(), (std::vector<TGlyph>{{18, 28, 1, 0}, {28, 28, 1, 0}, {38, 28, 1, 0}}));
    Platform.SetClipboardText("zz");
    Ctrl('C');
    EXPECT_EQ(Clipboard(), "zz");
    Key(VK_END);
    Key(VK_LEFT, ssShift);
    // Cutting from a password box still deletes the selection, but the clipboard keeps what it
    // had.
    Ctrl('X');
    EXPECT_EQ(Text(), "WW");
    EXPECT_EQ(Clipboard(), "zz");
    // A click finds the mask under the mouse.
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 34, 30);
    EXPECT_EQ(E().CursorPos, 2);
}

TEST_F(QorEdit, TheCaretBlinksFromTheTickCount)
{
    LoadEdit();
    // The expected caret shows while ticks % 1000 is below 500: 1000499 shows it, 1000500 hides
    // it. A pressed box shows it regardless, as at 1000999.
    struct Step {
        uint32_t ticks;
        bool pressed;
        const char* cursor;
    } steps[] = {
        {1000000, false, "Cur.png"}, {1000499, false, "Cur.png"}, {1000500, false, ""},
        {1000999, true, "Cur.png"},  {1001000, false, "Cur.png"}, {1001700, false, ""},
    };
    for (const Step& s : steps) {
        Platform.SetTickCount(s.ticks);
        E().Pressed = s.pressed;
        Engine.UpdateTimers();
        EXPECT_EQ(E().VisibleCursor, s.cursor) << s.ticks;
    }
    // An unfocused box keeps the caret's state.
    E().SetFocused(false);
    // 1002000 falls in the visible half, so a focused box would show the caret here.
    Platform.SetTickCount(1002000);
    Engine.UpdateTimers();
    EXPECT_EQ(E().VisibleCursor, "");
}

TEST_F(QorEdit, TheMousePlacesTheCaretAndSelects)
{
    // The characters lie at 18-27, 28-37 and 38-47.
    LoadEdit({{"Caption", "abc"}});
    struct Step {
        const char* what;
        int32_t x;
        TShiftState shift;
        int32_t cursor, selStart, selEnd;
    } clicks[] = {
        {"on c", 43, ssLeft, 3, 3, 3},
        {"at the first pixel of c", 38, ssLeft, 3, 3, 3},
        {"left of the text", 15, ssLeft, 1, 1, 1},
        {"after the text", 100, ssLeft, 4, 4, 4},
        // Shift selects from the start to the point.
        {"on b with shift", 30, ssLeft | ssShift, 2, 1, 2},
        {"double", 30, ssLeft | ssDouble, 4, 1, 4},
    };
    for (const Step& s : clicks) {
        // Releasing before each press, not after it, leaves the double click held down when the
        // loop ends, as the drag check below needs.
        Engine.MouseUp(TMouseButton::mbLeft, 0, s.x, 30);
        Engine.MouseDown(TMouseButton::mbLeft, s.shift, s.x, 30);
        SCOPED_TRACE(s.what);
        EXPECT_EQ(E().CursorPos, s.cursor);
        EXPECT_EQ(E().SelStart, s.selStart);
        EXPECT_EQ(E().SelEnd, s.selEnd);
    }
    // After a double click the drag does not move the caret.
    Engine.MouseMove(ssLeft, 20, 30);
    EXPECT_EQ(E().SelectedText(), u"abc");

    // A drag selects, also beyond the box.
    Engine.MouseUp(TMouseButton::mbLeft, 0, 20, 30);
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 20, 30);
    Engine.MouseMove(ssLeft, 43, 300);
    EXPECT_EQ(E().SelectedText(), u"ab");
    // x 48 is past the text and would extend the selection to "abc". It must not while the move
    // reports no left button, nor later when the button is reported but the box is no longer
    // pressed.
    Engine.MouseMove(0, 48, 30);
    EXPECT_EQ(E().SelectedText(), u"ab");
    Engine.MouseUp(TMouseButton::mbLeft, 0, 48, 30);
    EXPECT_FALSE(E().Pressed);
    Engine.MouseMove(ssLeft, 48, 30);
    EXPECT_EQ(E().SelectedText(), u"ab");
}

TEST_F(QorEdit, TypingAfterAClickOutsideGoesToTheCaret)
{
    LoadEdit({{"Caption", "abcd"}});
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 38, 30);
    Engine.MouseUp(TMouseButton::mbLeft, 0, 38, 30);
    ASSERT_EQ(E().CursorPos, 3);
    // This point is inside the window but outside the box, so the box keeps both its focus and its
    // caret at 3, before "c".
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 300, 200);
    Engine.MouseUp(TMouseButton::mbLeft, 0, 300, 200);
    EXPECT_TRUE(E().Focused);
    Type("x");
    EXPECT_EQ(Text(), "abxcd");
    Key(VK_DELETE);
    EXPECT_EQ(Text(), "abxd");
    EXPECT_EQ(E().CursorPos, 4);
}

TEST_F(QorEdit, ACloneDrawsItsTextWithTheFontOfItsName)
{
    LoadEdit({{"Caption", "ab"}, {"PasswordChar", "*"}, {"MaxLength", "7"}});
    // Assign copies the children too, naming each after the new window and the old child: "W2" and
    // "E" give "W2E".
    W<TQorForm>("W2").Assign(W("W"));
    auto& copy = W<TQorEdit>("W2E");
    EXPECT_EQ(copy.Caption, u"ab");
    EXPECT_EQ(copy.MaxLength, 7);
    // The password character is not carried over to the copy, though the caption and MaxLength
    // are.
    EXPECT_EQ(copy.PasswordChar, "");
    TakeGlyphs();
    copy.Draw();
    EXPECT_EQ(TakeGlyphs().size(), 2u);
    EXPECT_EQ(copy.GetPictureNames(), "Box.png\r\nCur.png");
}

} // namespace
