/*
 * Feeds mouse, wheel, key, text and window calls to TInputTranslator and checks the events it
 * appends to Out. The translator remembers modifiers, held buttons and the last pointer position
 * between calls and stamps them on later events, so the order of calls within a test matters.
 * Utf8ToWide is also tried directly on malformed text.
 */
#include "foundation/QorBaseClasses.h"
#include "platform/Input.h"

#include <gtest/gtest.h>

namespace {

TPlatformEvent Ev(TEventKind kind, TShiftState shift, int32_t x, int32_t y)
{
    TPlatformEvent e;
    e.Kind = kind;
    e.Shift = shift;
    e.X = x;
    e.Y = y;
    return e;
}

TPlatformEvent Mouse(TEventKind kind, TMouseButton b, TShiftState shift, int32_t x, int32_t y)
{
    TPlatformEvent e = Ev(kind, shift, x, y);
    e.Button = b;
    return e;
}

} // namespace

TEST(InputTranslatorTest, MouseButtonsCarryHeldButtonsModifiersAndDoubleClicks)
{
    TInputTranslator in;
    in.SetModifiers(ssShift);
    in.MouseButton(TMouseButton::mbLeft, true, 1, 10, 20);
    in.MouseMove(-5, 700); // outside the window while held
    in.MouseButton(TMouseButton::mbRight, true, 1, -5, 700);
    in.MouseButton(TMouseButton::mbLeft, false, 1, -5, 700);
    in.SetModifiers(0);
    in.MouseButton(TMouseButton::mbRight, false, 1, 1, 2);
    in.MouseButton(TMouseButton::mbLeft, true, 2, 3, 4);
    in.MouseButton(TMouseButton::mbLeft, false, 2, 3, 4);
    in.MouseButton(TMouseButton::mbLeft, true, 3, 3, 4); // a third click is a plain press
    // Shift shows the state after the change: a press includes its own button, a release no longer
    // does. Letting go of the left button with Shift and the right one held thus gives ssShift |
    // ssRight.
    const std::vector<TPlatformEvent> expected = {
        Mouse(TEventKind::MouseDown, TMouseButton::mbLeft, ssShift | ssLeft, 10, 20),
        Ev(TEventKind::MouseMove, ssShift | ssLeft, -5, 700),
        Mouse(TEventKind::MouseDown, TMouseButton::mbRight, ssShift | ssLeft | ssRight, -5, 700),
        Mouse(TEventKind::MouseUp, TMouseButton::mbLeft, ssShift | ssRight, -5, 700),
        Mouse(TEventKind::MouseUp, TMouseButton::mbRight, 0, 1, 2),
        Mouse(TEventKind::MouseDown, TMouseButton::mbLeft, ssLeft | ssDouble, 3, 4),
        Mouse(TEventKind::MouseUp, TMouseButton::mbLeft, 0, 3, 4),
        Mouse(TEventKind::MouseDown, TMouseButton::mbLeft, ssLeft, 3, 4),
    };
    EXPECT_EQ(in.Out, expected);
}

TEST(InputTranslatorTest, WheelCountsNotchesAndDropsHorizontalScrolls)
{
    TInputTranslator in;
    in.MouseMove(100, 50);
    // The move is only there to set the position that wheel events carry; its own event is dropped
    // so that Out holds wheel events alone.
    in.Out.clear();
    in.MouseWheel(0, 1);
    in.MouseWheel(3, 0);
    in.MouseWheel(0, -2);
    ASSERT_EQ(in.Out.size(), 2u);
    EXPECT_EQ(in.Out[0].Kind, TEventKind::MouseWheel);
    // One notch is 120, so the two in the other direction give -240.
    EXPECT_EQ(in.Out[0].WheelDelta, 120);
    EXPECT_EQ(in.Out[0].X, 100);
    EXPECT_EQ(in.Out[0].Y, 50);
    EXPECT_EQ(in.Out[1].WheelDelta, -240);
}

TEST(InputTranslatorTest, ClipboardKeysOfEditBoxesBecomeControlCharacters)
{
    struct Case {
        TShiftState Mods;
        uint16_t Key;
        char16_t Typed; // 0: no KeyPress follows
    };
    // The typed character is the letter's place in the alphabet: A 1, C 3, V 22, X 24. Shift does
    // not matter, while Alt, the letter B or a missing Ctrl leaves the KeyDown alone.
    const Case cases[] = {
        {ssCtrl, 'A', 1},  {ssCtrl, 'C', 3},         {ssCtrl, 'V', 22}, {ssCtrl, 'X', 24},
        {ssCtrl | ssShift, 'C', 3}, {ssCtrl, 'B', 0}, {ssCtrl | ssAlt, 'C', 0}, {0, 'C', 0},
        {ssCtrl, VK_LEFT, 0},
    };
    for (const Case& c : cases) {
        TInputTranslator in;
        in.SetModifiers(c.Mods);
        in.KeyDown(c.Key);
        ASSERT_GE(in.Out.size(), 1u);
        EXPECT_EQ(in.Out[0].Kind, TEventKind::KeyDown);
        EXPECT_EQ(in.Out[0].Key, c.Key);
        EXPECT_EQ(in.Out[0].Shift, c.Mods);
        if (c.Typed) {
            ASSERT_EQ(in.Out.size(), 2u) << c.Key;
            EXPECT_EQ(in.Out[1].Kind, TEventKind::KeyPress);
            EXPECT_EQ(in.Out[1].Char, c.Typed);
        } else {
            EXPECT_EQ(in.Out.size(), 1u) << c.Key;
        }
    }
}

TEST(InputTranslatorTest, TypedTextArrivesAsSixteenBitUnits)
{
    TInputTranslator in;
    // Sequences of one, two, three and four bytes; the last lies above U+FFFF and takes two units,
    // so 1 + 1 + 1 + 2 = 5 events come out.
    in.Text("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    std::u16string got;
    for (const TPlatformEvent& e : in.Out) {
        EXPECT_EQ(e.Kind, TEventKind::KeyPress);
        got.push_back(e.Char);
    }
    EXPECT_EQ(got, u"a\u00E9\u20AC\U0001F600");
    EXPECT_EQ(got.size(), 5u); // the emoji is a surrogate pair
}

TEST(InputTranslatorTest, MalformedUtf8BecomesReplacementCharacters)
{
    EXPECT_EQ(Utf8ToWide("\xC3"), u"\uFFFD");                // cut short
    EXPECT_EQ(Utf8ToWide("\xC0\xAF"), u"\uFFFD\uFFFD");      // overlong
    EXPECT_EQ(Utf8ToWide("\xED\xA0\x80x"), u"\uFFFD\uFFFD\uFFFDx"); // surrogate
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(Utf8ToWide("\xFF" "b"), u"\uFFFDb");
    EXPECT_EQ(Utf8ToWide(""), u"");
}

TEST(InputTranslatorTest, LosingTheFocusForgetsHeldButtons)
{
    TInputTranslator in;
    in.MouseButton(TMouseButton::mbLeft, true, 1, 1, 1);
    // A release outside the program might never arrive, so losing the focus has to clear the
    // buttons, or the move below would still carry ssLeft.
    in.Window(TEventKind::Deactivate);
    in.Window(TEventKind::Activate);
    in.MouseMove(2, 2);
    EXPECT_EQ(in.Out[1].Kind, TEventKind::Deactivate);
    EXPECT_EQ(in.Out.back().Shift, 0);
    EXPECT_EQ(in.HeldButtons(), 0);
}
