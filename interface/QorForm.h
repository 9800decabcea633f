#pragma once
// Windows of the interface: a TQorForm is a widget whose children are the
// widgets naming it as their parent. It draws itself and then its visible
// children, passes input on to them, keeps the tab order of its focusable
// children, can be dragged by its head line and cloned with all its children.
// A TQorTabForm is one page of a group: showing it hides the other pages of
// its group under the same parent.
//
// Children and TabList only refer to widgets: the engine owns them all and
// tells every window when one is freed.
#include "interface/QorWidget.h"

#include <string>
#include <vector>

// Windows nested deeper than this (counted from the top-level window) have
// no children.
inline constexpr int QorMaxWindowDepth = 64;

class TQorForm : public TQorInterfaceObject {
    QOR_OBJECT(TQorForm, TQorInterfaceObject)
public:
    int32_t DragMouseX = 0; // the mouse when the drag started
    int32_t DragMouseY = 0;
    bool Dragging = false;
    // Left, top, right and bottom of the head line, relative to the window's
    // top-left corner; all 0: the window cannot be dragged.
    TRect HeadLineRect;
    // The widgets whose ParentName is this window's Name, in engine order.
    std::vector<TQorInterfaceObject*> Children;
    // The focusable children, each at the index of its TabOrder.
    std::vector<TQorFocusedObject*> TabList;
    // The button that Enter, keypad Enter and Space press, and the one that
    // Escape presses (the window's way out); empty: the key presses nothing.
    std::string DefaultButton;
    std::string CancelButton;

    // "left;top;right;bottom;"
    std::string GetHeadLine() const;
    // Reads up to four integers, each ended by ";"; text after the last ";"
    // is ignored. A value that is no integer raises StandardException after
    // the values before it were stored.
    void SetHeadLine(const std::string& value);

    // Children := the widgets whose ParentName is this window's Name.
    void CollectChildren();
    // The focusable children ordered by their TabOrder (children with equal
    // values in child order), each then numbered by its place.
    void BuildTabOrder();
    void InsertInTabOrder(int32_t index, TQorFocusedObject* widget);
    void RemoveFromTabOrder(int32_t index);
    // Tab and Shift+Tab: the focus moves along TabList. Without a focused
    // entry Tab focuses the second entry and Shift+Tab the last; a window
    // with a single entry gives it the focus.
    void FocusNext();
    void FocusPrevious();
    // A window whose tab list holds a single entry gives it the focus (the
    // name box of a window that asks only for a name takes typed keys at
    // once); nothing for other windows.
    void FocusOnlyEntry();
    void RefreshChildren();
    void DrawChildren();
    // The timer steps of the children of exactly the classes TQorMoving,
    // TQorEdit and TQorHint, visible or not.
    void UpdateTimers();
    std::string CollectChildPictureNames() const;
    // Every child's AbsLeft and AbsTop := its DragStart less (dx, dy), and so
    // on down through child windows.
    void MoveChildren(int32_t dx, int32_t dy);

    // Clones the source window's own settings and, through the engine, each
    // of its children as a new object named this window's Name followed by
    // the child's Name.
    void Assign(const TQorObject& source) override;
    // A rename that takes keeps the children attached.
    void SetName(const std::string& newName) override;
    void ForgetObject(const TQorObject* gone) override;

    std::string GetPictureNames() const override;
    void UpdateAbsolutePosition() override;
    void Draw() override;
    // Tab moves the focus; other keys go to child windows and to the first
    // focused child.
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void KeyUp(uint16_t& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseWheel(TShiftState shift, int32_t wheelDelta, TPoint mousePos, bool& handled) override;
    void MouseLeave() override;

private:
    void SaveDragStarts();
    void RenumberTabList(size_t from);
};

class TQorTabForm : public TQorForm {
    QOR_OBJECT(TQorTabForm, TQorForm)
public:
    int32_t TabGroup = 0;

    void Assign(const TQorObject& source) override;
    // Showing hides the pages of the same TabGroup under the same parent.
    void SetVisible(bool value) override;
};
