/*
 * Turns raw input calls into game events appended to Out in call order. The translator remembers
 * the modifiers, held buttons and last mouse position, and Make stamps them on each new event.
 * State must therefore be updated before the event is made, and a backend has to call SetModifiers
 * before the input it applies to.
 */
#include "platform/Input.h"

#include "foundation/QorBaseClasses.h"

namespace {

TShiftState ButtonFlag(TMouseButton button)
{
    switch (button) {
    case TMouseButton::mbLeft:
        return ssLeft;
    case TMouseButton::mbRight:
        return ssRight;
    case TMouseButton::mbMiddle:
        return ssMiddle;
    }
    return 0;
}

} // namespace

TPlatformEvent TInputTranslator::Make(TEventKind kind) const
{
    TPlatformEvent e;
    e.Kind = kind;
    e.Shift = TShiftState(FModifiers | FButtons);
    e.X = FMouseX;
    e.Y = FMouseY;
    return e;
}

void TInputTranslator::SetModifiers(TShiftState modifiers)
{
    // Button bits are masked out because Make merges both fields: a stray ssLeft here would look
    // like a held button that no release could clear.
    FModifiers = modifiers & (ssShift | ssAlt | ssCtrl);
}

void TInputTranslator::MouseButton(TMouseButton button, bool down, int clicks, int32_t x, int32_t y)
{
    FMouseX = x;
    FMouseY = y;
    // Changed before Make, so a press includes its own button and a release does not: with Ctrl
    // held, left down gives 4 + 8 = 12 and left up gives 4.
    if (down)
        FButtons |= ButtonFlag(button);
    else
        FButtons &= TShiftState(~ButtonFlag(button));
    TPlatformEvent e = Make(down ? TEventKind::MouseDown : TEventKind::MouseUp);
    e.Button = button;
    if (down && clicks >= 2 && clicks % 2 == 0)
        e.Shift |= ssDouble;
    Out.push_back(e);
}

void TInputTranslator::MouseMove(int32_t x, int32_t y)
{
    FMouseX = x;
    FMouseY = y;
    Out.push_back(Make(TEventKind::MouseMove));
}

void TInputTranslator::MouseWheel(int32_t notchesX, int32_t notchesY)
{
    (void)notchesX;
    if (notchesY == 0)
        return;
    TPlatformEvent e = Make(TEventKind::MouseWheel);
    // Multiplied in 64 bits and then clamped, since 17895698 notches already make 2147483760, just
    // above INT32_MAX.
    int64_t delta = int64_t(notchesY) * 120;
    if (delta > INT32_MAX)
        delta = INT32_MAX;
    if (delta < INT32_MIN)
        delta = INT32_MIN;
    e.WheelDelta = int32_t(delta);
    Out.push_back(e);
}

void TInputTranslator::KeyDown(uint16_t key)
{
    TPlatformEvent e = Make(TEventKind::KeyDown);
    e.Key = key;
    Out.push_back(e);
    // The KeyPress follows its KeyDown, and a repeating key yields the pair again.
    if ((FModifiers & ssCtrl) && !(FModifiers & ssAlt) && (key == 'A' || key == 'C' || key == 'V' || key == 'X')) {
        TPlatformEvent p = Make(TEventKind::KeyPress);
        p.Char = char16_t(key - 'A' + 1);
        Out.push_back(p);
    }
}

void TInputTranslator::KeyUp(uint16_t key)
{
    TPlatformEvent e = Make(TEventKind::KeyUp);
    e.Key = key;
    Out.push_back(e);
}

void TInputTranslator::Text(const std::string& utf8)
{
    // A character outside the 16-bit range arrives as two events: U+1F600 gives 0xD83D, then
    // 0xDE00.
    for (char16_t unit : Utf8ToWide(utf8)) {
        TPlatformEvent e = Make(TEventKind::KeyPress);
        e.Char = unit;
        Out.push_back(e);
    }
}

void TInputTranslator::Window(TEventKind kind, int32_t x, int32_t y)
{
    // Releases outside the application may never be seen: nothing counts as
    // held once it lost the focus.
    if (kind == TEventKind::Deactivate)
        FButtons = 0;
    TPlatformEvent e = Make(kind);
    // The window position goes into this event only; the stored mouse position is left alone for
    // the events after it.
    if (kind == TEventKind::Move) {
        e.X = x;
        e.Y = y;
    }
    Out.push_back(e);
}

void TInputTranslator::User(uint32_t message)
{
    TPlatformEvent e = Make(TEventKind::User);
    e.Message = message;
    Out.push_back(e);
}
