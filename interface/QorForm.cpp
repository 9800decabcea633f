/*
 * Implements windows that hold other widgets: finding their children, handing drawing and input
 * down to them, moving the focus among them, dragging and cloning. CollectChildren fills Children
 * from the engine's objects, and BuildTabOrder derives TabList from Children, so it has to run
 * afterwards. Both lists hold plain pointers, so ForgetObject has to take a freed widget out of
 * them. A drag starts in MouseDown, which stores the starting places; MouseMove works out new
 * places from those, and MouseUp ends it.
 */
#include "interface/QorForm.h"

#include "foundation/NumText.h"
#include "foundation/QorException.h"
#include "interface/QorInterfaceEngine.h"

#include <algorithm>
#include <limits>

// ---------------------------------------------------------------------------
// TQorForm.

QOR_PUBLISH(TQorForm)
{
    return {QorProp<Self>("HeadLine", &Self::GetHeadLine, &Self::SetHeadLine), QOR_PROP(DefaultButton),
            QOR_PROP(CancelButton)};
}

std::string TQorForm::GetHeadLine() const
{
    // The last ";" is needed: SetHeadLine stores a number only when it meets the ";" behind it.
    return IntToText(HeadLineRect.Left) + ";" + IntToText(HeadLineRect.Top) + ";" + IntToText(HeadLineRect.Right) +
           ";" + IntToText(HeadLineRect.Bottom) + ";";
}

void TQorForm::SetHeadLine(const std::string& value)
{
    int32_t* fields[] = {&HeadLineRect.Left, &HeadLineRect.Top, &HeadLineRect.Right, &HeadLineRect.Bottom};
    size_t count = 0;
    std::string collected;
    for (char c : value) {
        if (c != ';') {
            collected += c;
            continue;
        }
        int64_t number = 0;
        if (!TryTextToIntStrict(collected, number) || number < std::numeric_limits<int32_t>::min() ||
            number > std::numeric_limits<int32_t>::max())
            throw StandardException("'" + collected + "' is not a valid integer value");
        // "0;0;200;20;" sets all four sides, while "0;0;200;20" leaves the bottom as it was. A
        // fifth number is still checked but has no field to go to.
        if (count < 4)
            *fields[count++] = static_cast<int32_t>(number);
        collected.clear();
    }
}

void TQorForm::CollectChildren()
{
    // Cleared before the early returns, so a window without an engine or nested too deep ends up
    // with no children rather than with old ones.
    Children.clear();
    TQorEngine* engine = TQorObject::GetEngine();
    if (!engine)
        return;
    // Layout, drawing and input walk down through the windows: a window
    // nested deeper than any screen needs holds nothing.
    int depth = 0;
    // A top-level window has 0 parents. With QorMaxWindowDepth at 64, a window with 63 parents
    // above it still collects children and one with 64 does not.
    for (const TQorObject* p = GetParent(); p; p = p->GetParent())
        if (++depth >= QorMaxWindowDepth)
            return;
    for (const auto& obj : engine->Items()) {
        if (obj.get() == this || obj->ParentName != GetName())
            continue;
        auto* widget = dynamic_cast<TQorInterfaceObject*>(obj.get());
        if (!widget)
            continue;
        // The parent link refuses a widget whose parents lead back to it, so
        // windows can never hold each other.
        widget->ResolveParent();
        if (widget->GetParent() == this)
            Children.push_back(widget);
    }
}

void TQorForm::RenumberTabList(size_t from)
{
    for (size_t i = from; i < TabList.size(); ++i)
        TabList[i]->TabOrder = static_cast<int32_t>(i);
}

void TQorForm::BuildTabOrder()
{
    TabList.clear();
    for (TQorInterfaceObject* child : Children)
        if (auto* focusable = dynamic_cast<TQorFocusedObject*>(child))
            TabList.push_back(focusable);
    // TabOrder values 5, 2, 2 put the two 2s first, in child order, and the three are then
    // renumbered 0, 1, 2.
    std::stable_sort(TabList.begin(), TabList.end(),
                     [](const TQorFocusedObject* a, const TQorFocusedObject* b) { return a->TabOrder < b->TabOrder; });
    RenumberTabList(0);
}

void TQorForm::InsertInTabOrder(int32_t index, TQorFocusedObject* widget)
{
    if (!widget)
        return;
    if (index < 0)
        index = 0;
    if (static_cast<size_t>(index) >= TabList.size()) {
        TabList.push_back(widget);
        return;
    }
    TabList.insert(TabList.begin() + index, widget);
    // Only the entries that moved back get a new number; the inserted widget's own TabOrder is not
    // written here.
    RenumberTabList(static_cast<size_t>(index) + 1);
}

void TQorForm::RemoveFromTabOrder(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= TabList.size())
        return;
    TabList.erase(TabList.begin() + index);
    RenumberTabList(static_cast<size_t>(index));
}

// Gives 0 when nothing has the focus, the same as for a focused first entry; this is why Tab then
// goes to the second entry.
static size_t FirstFocused(const std::vector<TQorFocusedObject*>& list)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->Focused)
            return i;
    return 0;
}

void TQorForm::FocusOnlyEntry()
{
    // The one entry keeps the focus it has; one that has none gets it, or Tab
    // could never reach it.
    if (TabList.size() == 1 && TabList[0]->Visible && !TabList[0]->Focused)
        TabList[0]->SetFocused(true);
}

void TQorForm::FocusNext()
{
    if (TabList.empty())
        return;
    size_t current = FirstFocused(TabList);
    // Wraps after the last entry: of 3 entries, index 2 leads to 0. A single entry leads back to
    // itself, and the two calls at the end would give it the focus and take it away again, hence
    // the separate branch.
    size_t next = current + 1 < TabList.size() ? current + 1 : 0;
    if (next == current) {
        FocusOnlyEntry();
        return;
    }
    TabList[next]->SetFocused(true);
    TabList[current]->SetFocused(false);
}

void TQorForm::FocusPrevious()
{
    if (TabList.empty())
        return;
    size_t current = FirstFocused(TabList);
    size_t previous = current > 0 ? current - 1 : TabList.size() - 1;
    if (previous == current) {
        FocusOnlyEntry();
        return;
    }
    TabList[previous]->SetFocused(true);
    TabList[current]->SetFocused(false);
}

void TQorForm::RefreshChildren()
{
    for (size_t i = 0; i < Children.size(); ++i)
        Children[i]->Refresh();
}

void TQorForm::UpdateAbsolutePosition()
{
    TQorInterfaceObject::UpdateAbsolutePosition();
    RefreshChildren();
}

void TQorForm::DrawChildren()
{
    for (size_t i = 0; i < Children.size(); ++i)
        if (Children[i]->Visible)
            Children[i]->Draw();
}

void TQorForm::Draw()
{
    // The window is painted before its children, so they lie on top of it.
    TQorInterfaceObject::Draw();
    DrawChildren();
}

void TQorForm::UpdateTimers()
{
    for (size_t i = 0; i < Children.size(); ++i) {
        // The class name is compared exactly, so a derived class gets no step. Neither does a
        // child window, so the timers of widgets inside it are not reached from here.
        const std::string& cls = Children[i]->ClassName();
        if (cls == "TQorMoving" || cls == "TQorEdit" || cls == "TQorHint")
            Children[i]->UpdateTimer();
    }
}

std::string TQorForm::CollectChildPictureNames() const
{
    std::vector<std::string> parts;
    for (const TQorInterfaceObject* child : Children)
        parts.push_back(child->GetPictureNames());
    return JoinUniqueLines(parts);
}

std::string TQorForm::GetPictureNames() const
{
    std::string own = Picture;
    std::string children = CollectChildPictureNames();
    if (own.empty())
        return children;
    if (children.empty())
        return own;
    return own + QorLineBreak + children;
}

void TQorForm::MoveChildren(int32_t dx, int32_t dy)
{
    for (TQorInterfaceObject* child : Children) {
        // The result is formed in 64 bits and cut to 32, so extreme coordinates wrap instead of
        // overflowing.
        child->AbsLeft = static_cast<int32_t>(static_cast<uint32_t>(int64_t(child->DragStartX) - dx));
        child->AbsTop = static_cast<int32_t>(static_cast<uint32_t>(int64_t(child->DragStartY) - dy));
        if (auto* form = dynamic_cast<TQorForm*>(child))
            form->MoveChildren(dx, dy);
    }
}

void TQorForm::SaveDragStarts()
{
    for (TQorInterfaceObject* child : Children) {
        child->DragStartX = child->AbsLeft;
        child->DragStartY = child->AbsTop;
        if (auto* form = dynamic_cast<TQorForm*>(child))
            form->SaveDragStarts();
    }
}

void TQorForm::Assign(const TQorObject& source)
{
    const auto* src = dynamic_cast<const TQorForm*>(&source);
    // The source's list as it is now: the clones join this window's list
    // (the source's too when a window is cloned into itself).
    const std::vector<TQorInterfaceObject*> sourceChildren = src ? src->Children : std::vector<TQorInterfaceObject*>{};
    TQorInterfaceObject::Assign(source);
    // Drops only the pointers; the engine owns the widgets, so none is freed here.
    Children.clear();
    // The clone's buttons are the clones of the source's.
    if (src) {
        // Built the same way as the clones' names below: a window B cloned from one whose default
        // button is Ok gets BOk. An empty name has to stay empty, or it would turn into the
        // window's own name.
        DefaultButton = src->DefaultButton.empty() ? std::string() : GetName() + src->DefaultButton;
        CancelButton = src->CancelButton.empty() ? std::string() : GetName() + src->CancelButton;
    }
    TQorEngine* engine = TQorObject::GetEngine();
    if (!engine)
        return;
    for (TQorInterfaceObject* child : sourceChildren) {
        int index = engine->CreateObject(GetName() + child->GetName(), GetName(), child->ClassName());
        if (index < 0)
            continue;
        auto* clone = dynamic_cast<TQorInterfaceObject*>(engine->Items()[static_cast<size_t>(index)].get());
        if (!clone)
            continue;
        // Assign is virtual, so a child that is itself a window clones its own children in turn,
        // with its new name in front of theirs.
        clone->Assign(*child);
        Children.push_back(clone);
    }
    engine->ResolveParents();
}

void TQorForm::SetName(const std::string& newName)
{
    TQorInterfaceObject::SetName(newName);
    // When the base class did not take the new name, the children keep their ParentName; otherwise
    // they would name a window that is not this one.
    if (GetName() != newName)
        return;
    for (TQorInterfaceObject* child : Children)
        child->ParentName = newName;
}

void TQorForm::ForgetObject(const TQorObject* gone)
{
    // Only pointer values are compared, so the object behind gone is not read here.
    Children.erase(std::remove(Children.begin(), Children.end(), gone), Children.end());
    auto it = std::find(TabList.begin(), TabList.end(), gone);
    if (it != TabList.end()) {
        size_t index = static_cast<size_t>(it - TabList.begin());
        TabList.erase(it);
        // The entries behind the gap moved up one index, and their TabOrder has to follow.
        RenumberTabList(index);
    }
    TQorInterfaceObject::ForgetObject(gone);
}

void TQorForm::KeyDown(uint16_t& key, TShiftState shift)
{
    // Tab ends here and is not handed down, so a child window does not move its own focus as well.
    if (key == VK_TAB) {
        if (shift & ssShift)
            FocusPrevious();
        else
            FocusNext();
        return;
    }
    // Child windows get the key whether or not they hold the focus. The first focused widget ends
    // the loop, so child windows after it in Children do not get the key.
    for (size_t i = 0; i < Children.size(); ++i) {
        TQorInterfaceObject* child = Children[i];
        if (dynamic_cast<TQorForm*>(child)) {
            child->KeyDown(key, shift);
        } else if (auto* focusable = dynamic_cast<TQorFocusedObject*>(child); focusable && focusable->Focused) {
            focusable->KeyDown(key, shift);
            break;
        }
    }
}

void TQorForm::KeyPress(char16_t& key)
{
    for (size_t i = 0; i < Children.size(); ++i)
        Children[i]->KeyPress(key);
}

void TQorForm::KeyUp(uint16_t& key, TShiftState shift)
{
    for (size_t i = 0; i < Children.size(); ++i)
        Children[i]->KeyUp(key, shift);
}

void TQorForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    const TRect& h = HeadLineRect;
    // The edges do not count: with AbsLeft 100, Left 0 and Right 200 the press must be at x 101 to
    // 299. An all-zero rectangle therefore holds no point.
    if (button == TMouseButton::mbLeft && int64_t(AbsLeft) + h.Left < x && x < int64_t(AbsLeft) + h.Right &&
        int64_t(AbsTop) + h.Top < y && y < int64_t(AbsTop) + h.Bottom) {
        Dragging = true;
        DragMouseX = x;
        DragMouseY = y;
        // The window is remembered by Left and Top, because MouseMove goes through SetPosition;
        // the children are remembered by their absolute places, which MoveChildren writes
        // directly.
        DragStartX = Left;
        DragStartY = Top;
        SaveDragStarts();
    }
    for (size_t i = 0; i < Children.size(); ++i)
        if (Children[i]->Visible)
            Children[i]->MouseDown(button, shift, x, y);
}

void TQorForm::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    if (Dragging) {
        // Without the left button, or with the pointer off the screen, the window stays put but
        // Dragging remains set. New places are worked out from the start of the drag, so skipped
        // moves add no error.
        if (!(shift & ssLeft))
            return;
        int32_t screenWidth = 800, screenHeight = 600;
        TQorInterfaceEngine* engine = GetEngine();
        if (engine) {
            screenWidth = engine->ScreenWidth;
            screenHeight = engine->ScreenHeight;
        }
        if (x < 0 || x > screenWidth || y < 0 || y > screenHeight)
            return;
        SetPosition(static_cast<int32_t>(int64_t(DragStartX) + x - DragMouseX),
                    static_cast<int32_t>(int64_t(DragStartY) + y - DragMouseY));
        // The differences are start minus now, and MoveChildren subtracts them: pressed at 100 and
        // now at 130, dx is -30, and a child that started at 250 goes to 280.
        MoveChildren(static_cast<int32_t>(int64_t(DragMouseX) - x), static_cast<int32_t>(int64_t(DragMouseY) - y));
        if (engine)
            engine->BumpMapsDue = true;
        return;
    }
    for (size_t i = 0; i < Children.size(); ++i)
        if (Children[i]->Visible)
            Children[i]->MouseMove(shift, x, y);
}

void TQorForm::MouseLeave()
{
    TQorInterfaceObject::MouseLeave();
    // Hidden children are told too, unlike with the other mouse events.
    for (TQorInterfaceObject* child : Children)
        child->MouseLeave();
}

void TQorForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    Dragging = false;
    for (size_t i = 0; i < Children.size(); ++i)
        if (Children[i]->Visible)
            Children[i]->MouseUp(button, shift, x, y);
}

void TQorForm::MouseWheel(TShiftState shift, int32_t wheelDelta, TPoint mousePos, bool& handled)
{
    for (size_t i = 0; i < Children.size(); ++i)
        if (Children[i]->Visible)
            Children[i]->MouseWheel(shift, wheelDelta, mousePos, handled);
}

// ---------------------------------------------------------------------------
// TQorTabForm.

QOR_PUBLISH(TQorTabForm) { return {QOR_PROP(TabGroup)}; }

void TQorTabForm::Assign(const TQorObject& source)
{
    TQorForm::Assign(source);
    if (const auto* src = dynamic_cast<const TQorTabForm*>(&source))
        TabGroup = src->TabGroup;
}

void TQorTabForm::SetVisible(bool value)
{
    // The exact class name is tested before the static_cast, which makes the cast valid; a class
    // derived from TQorTabForm is not treated as a page of the group.
    if (value)
        if (TQorForm* parent = ParentForm())
            for (TQorInterfaceObject* sibling : parent->Children)
                if (sibling->ClassName() == "TQorTabForm" && static_cast<TQorTabForm*>(sibling)->TabGroup == TabGroup)
                    sibling->Visible = false;
    // Has to come after the loop, which hides this page too because it is among its parent's
    // Children.
    Visible = value;
    Invalidate();
}
