#pragma once
// Window and input events as the game receives them, and the translation of a
// backend's raw input into them.
//
// Key codes are the Windows virtual-key codes the game compares (VK_*); mouse
// positions are client coordinates of the game's picture (800 x 600 in every
// display mode); wheel turns come in steps of 120 per notch; typed characters
// come as 16-bit units.
#include <cstdint>
#include <string>
#include <vector>

// The state of the modifier keys and mouse buttons with an event.
using TShiftState = uint8_t;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssLeft = 8;
inline constexpr TShiftState ssRight = 16;
inline constexpr TShiftState ssMiddle = 32;
inline constexpr TShiftState ssDouble = 64;

enum class TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// Windows virtual-key codes. Letters are their upper-case ASCII codes ('A' =
// 65), digits their ASCII codes ('0' = 48).
inline constexpr uint16_t VK_BACK = 8;
inline constexpr uint16_t VK_TAB = 9;
inline constexpr uint16_t VK_RETURN = 13;
inline constexpr uint16_t VK_SHIFT = 16;
inline constexpr uint16_t VK_CONTROL = 17;
inline constexpr uint16_t VK_MENU = 18;
inline constexpr uint16_t VK_PAUSE = 19;
inline constexpr uint16_t VK_CAPITAL = 20;
inline constexpr uint16_t VK_ESCAPE = 27;
inline constexpr uint16_t VK_SPACE = 32;
inline constexpr uint16_t VK_PRIOR = 33;
inline constexpr uint16_t VK_NEXT = 34;
inline constexpr uint16_t VK_END = 35;
inline constexpr uint16_t VK_HOME = 36;
inline constexpr uint16_t VK_LEFT = 37;
inline constexpr uint16_t VK_UP = 38;
inline constexpr uint16_t VK_RIGHT = 39;
inline constexpr uint16_t VK_DOWN = 40;
inline constexpr uint16_t VK_INSERT = 45;
inline constexpr uint16_t VK_DELETE = 46;
inline constexpr uint16_t VK_NUMPAD0 = 96;
inline constexpr uint16_t VK_MULTIPLY = 106;
inline constexpr uint16_t VK_ADD = 107;
inline constexpr uint16_t VK_SUBTRACT = 109;
inline constexpr uint16_t VK_DECIMAL = 110;
inline constexpr uint16_t VK_DIVIDE = 111;
inline constexpr uint16_t VK_F1 = 112;
inline constexpr uint16_t VK_F12 = 123;

// The program's own message, posted on activation to resume the frame loop.
inline constexpr uint32_t WM_USER = 0x0400;

enum class TEventKind : uint8_t {
    Activate,   // the application became active (gained the focus)
    Deactivate, // the application lost the focus; no button counts as held after it
    Paint,      // the window's picture must be shown again
    Move,       // the window moved; X, Y: the client area's new screen position
    Close,      // the user asked to close the window
    MouseDown,  // Button, Shift (with the pressed button and ssDouble), X, Y
    MouseUp,    // Button, Shift (the released button no longer held), X, Y
    MouseMove,  // Shift, X, Y; also outside the window while a button is held
    MouseWheel, // WheelDelta (+120 per notch away from the user), Shift, X, Y
    KeyDown,    // Key (virtual-key code), Shift; repeats while held
    KeyUp,      // Key, Shift
    KeyPress,   // Char: one 16-bit unit of typed text
    User,       // Message: a message the program posted itself
};

struct TPlatformEvent {
    TEventKind Kind = TEventKind::Paint;
    TMouseButton Button = TMouseButton::mbLeft;
    TShiftState Shift = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t WheelDelta = 0;
    uint16_t Key = 0;
    char16_t Char = 0;
    uint32_t Message = 0;

    friend bool operator==(const TPlatformEvent&, const TPlatformEvent&) = default;
};

// Turns raw input (what a backend learns from its system) into game events,
// the same way for every backend: held buttons and modifiers in the shift
// state, double clicks, wheel notches, typed text as 16-bit units and the
// clipboard keys of edit boxes. Each call appends its events to Out.
class TInputTranslator {
public:
    std::vector<TPlatformEvent> Out;

    // The modifier keys now held (ssShift, ssAlt, ssCtrl only).
    void SetModifiers(TShiftState modifiers);
    TShiftState Modifiers() const { return FModifiers; }
    // Buttons now held, as ssLeft / ssRight / ssMiddle.
    TShiftState HeldButtons() const { return FButtons; }

    // A button went down or up; clicks counts quick presses in a row (2 on a
    // double click: that press carries ssDouble, as does every even count).
    void MouseButton(TMouseButton button, bool down, int clicks, int32_t x, int32_t y);
    void MouseMove(int32_t x, int32_t y);
    // Wheel notches: notchesY > 0 away from the user. Horizontal scrolls are
    // dropped; X, Y are the last known mouse position.
    void MouseWheel(int32_t notchesX, int32_t notchesY);
    // A key went down (or repeats). Ctrl with A, C, V or X (without Alt) is
    // followed by the typed control characters 1, 3, 22 and 24.
    void KeyDown(uint16_t key);
    void KeyUp(uint16_t key);
    // Typed text in UTF-8: one KeyPress per UTF-16 unit; malformed bytes
    // become U+FFFD.
    void Text(const std::string& utf8);
    void Window(TEventKind kind, int32_t x = 0, int32_t y = 0);
    void User(uint32_t message);

    int32_t MouseX() const { return FMouseX; }
    int32_t MouseY() const { return FMouseY; }

private:
    TPlatformEvent Make(TEventKind kind) const;
    TShiftState FModifiers = 0;
    TShiftState FButtons = 0;
    int32_t FMouseX = 0;
    int32_t FMouseY = 0;
};
