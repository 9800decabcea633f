/*
 * Keeps the stack of shown windows, feeds input to the top one, runs the commands its widgets
 * queue in reply, and draws the result. After an input event, ProcessScripts hands each queued
 * command to RunCommand, which may change the stack, set a property or call a published handler.
 * Stack changes leave Changed, OldRect and BumpMapsDue behind for the next frame. GetChangedRects
 * reads the rectangle marks and DrawInterface ends by clearing them, so the rectangles must be
 * fetched before drawing. ShownForms and Sender hold plain pointers to objects the engine owns,
 * and ForgetObject drops them when an object goes.
 */
#include "interface/QorInterfaceEngine.h"

#include "foundation/Files.h"
#include "interface/QorForm.h"
#include "interface/QorInterfaceClasses.h"
#include "platform/Platform.h"

#include <algorithm>
#include <memory>

// ---------------------------------------------------------------------------
// Published handlers.

void TQorMethodOwner::PublishMethod(const std::string& name, std::function<void()> handler)
{
    // Replacing in place keeps one entry per name: publishing "bquit" after "BQuit" overwrites the
    // handler and keeps the first spelling.
    for (auto& method : m_methods)
        if (SameTextAscii(method.first, name)) {
            method.second = std::move(handler);
            return;
        }
    m_methods.emplace_back(name, std::move(handler));
}

// The result points into m_methods, so it holds only until PublishMethod adds an entry, which can
// move the storage.
const std::function<void()>* TQorMethodOwner::FindMethod(std::string_view name) const
{
    for (const auto& method : m_methods)
        if (SameTextAscii(method.first, name))
            return &method.second;
    return nullptr;
}

void ExecMethod(TQorMethodOwner* owner, std::string_view methodName)
{
    if (!owner)
        return;
    const std::function<void()>* method = owner->FindMethod(methodName.substr(0, 255));
    // An empty std::function can be published too; calling it would throw std::bad_function_call,
    // hence the second test.
    if (method && *method)
        (*method)();
}

// ---------------------------------------------------------------------------
// Life and objects.

TQorInterfaceEngine::TQorInterfaceEngine() { RegisterInterfaceClasses(); }

// Clear must run here, while ShownForms and the script lists still exist; they are already
// destroyed when the base destructor runs.
TQorInterfaceEngine::~TQorInterfaceEngine() { Clear(); }

void TQorInterfaceEngine::Clear()
{
    TQorEngine::Clear();
    Scripts.ClearTags();
    ModProps.ClearTags();
    ShownForms.clear();
    Sender = nullptr;
}

void TQorInterfaceEngine::ForgetObject(const TQorObject* gone)
{
    // The pointer is only compared, not followed. The windows that remain keep their order on the
    // stack.
    ShownForms.erase(std::remove(ShownForms.begin(), ShownForms.end(), gone), ShownForms.end());
    if (Sender == gone)
        Sender = nullptr;
    TQorEngine::ForgetObject(gone);
}

// Position of obj in the engine's list, which DeleteObjectAt needs; -1 when the engine does not
// hold it.
static int IndexOfObject(const TQorEngine& engine, const TQorObject* obj)
{
    const TQorObjects& items = engine.Items();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == obj)
            return static_cast<int>(i);
    return -1;
}

void TQorInterfaceEngine::DeleteObject(std::string_view name)
{
    TQorObject* obj = FindObject(name);
    if (!obj)
        return;
    // The parent is read before the deletion, because obj is gone afterwards; the parent form then
    // rebuilds its child list without it.
    if (TQorObject* parent = obj->GetParent()) {
        DeleteObjectAt(IndexOfObject(*this, obj));
        if (auto* form = dynamic_cast<TQorForm*>(parent))
            form->CollectChildren();
        return;
    }
    if (auto* form = dynamic_cast<TQorForm*>(obj)) {
        // A copy: each deletion takes the child out of the window's list.
        const std::vector<TQorInterfaceObject*> children = form->Children;
        // The index is looked up anew for each child, since an earlier deletion can shift the
        // positions.
        for (TQorInterfaceObject* child : children)
            DeleteObjectAt(IndexOfObject(*this, child));
    }
    // Leaving the list also takes the window off the stack.
    DeleteObjectAt(IndexOfObject(*this, obj));
}

void TQorInterfaceEngine::UpdateScreenSize()
{
    // Without a Graphic the size keeps its last value, 800 by 600 at the start.
    if (Graphic)
        Graphic->GetScreenSize(ScreenWidth, ScreenHeight);
}

void TQorInterfaceEngine::RefreshForms()
{
    // The size is read again on every pass, so the loop follows a list that changes during
    // Refresh. Classes derived from TQorForm are skipped here, while CollectFormChildren and
    // BuildTabOrders reach them as well.
    for (size_t i = 0; i < Items().size(); ++i)
        if (Items()[i]->ClassName() == "TQorForm")
            static_cast<TQorForm*>(Items()[i].get())->Refresh();
}

void TQorInterfaceEngine::CollectFormChildren()
{
    for (const auto& obj : Items())
        if (auto* form = dynamic_cast<TQorForm*>(obj.get()))
            form->CollectChildren();
}

void TQorInterfaceEngine::BuildTabOrders()
{
    for (const auto& obj : Items())
        if (auto* form = dynamic_cast<TQorForm*>(obj.get()))
            form->BuildTabOrder();
}

std::string TQorInterfaceEngine::GetPictureNames() const
{
    std::vector<std::string> parts;
    for (const auto& obj : Items())
        if (const auto* form = dynamic_cast<const TQorForm*>(obj.get()))
            parts.push_back(form->GetPictureNames());
    return JoinUniqueLines(parts);
}

TQorForm* TQorInterfaceEngine::GetTopForm() const { return ShownForms.empty() ? nullptr : ShownForms.back(); }

uint32_t TQorInterfaceEngine::GetTickCount() const { return Platform ? Platform->GetTickCount() : 0; }

// ---------------------------------------------------------------------------
// The window stack.

// The smallest rectangle holding both; an empty one (no width or height)
// adds nothing.
static TRect BoundingRect(const TRect& a, const TRect& b)
{
    auto empty = [](const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; };
    // When both are empty the result is a, still empty.
    if (empty(b))
        return a;
    if (empty(a))
        return b;
    // {0,0,100,50} and {80,40,200,90} give {0,0,200,90}.
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

int TQorInterfaceEngine::ShownIndex(const TQorObject* form) const
{
    for (size_t i = 0; i < ShownForms.size(); ++i)
        if (ShownForms[i] == form)
            return static_cast<int>(i);
    return -1;
}

void TQorInterfaceEngine::ShowModal(const std::string& name)
{
    auto* form = dynamic_cast<TQorForm*>(FindObject(name));
    // An unknown name and an object that is no window both end as nullptr here. A window already
    // on the stack stays at its place and is not raised, so no window is on the stack twice.
    if (!form || ShownIndex(form) >= 0)
        return;
    // Input goes to the top window only: the one beneath keeps no button lit.
    if (TQorForm* top = GetTopForm())
        top->MouseLeave();
    form->SetVisible(true);
    ShownForms.push_back(form);
    form->FocusOnlyEntry();
    form->Invalidate();
    BumpMapsDue = true;
}

void TQorInterfaceEngine::HideForm(TQorForm* form)
{
    // Only a window on the stack can be hidden from it.
    if (ShownIndex(form) < 0)
        return;
    // The area to redraw covers every window that goes, so that none of
    // them stays on the screen.
    TRect area = form->BoundsRect();
    // ShownIndex has confirmed that form is on the stack, so the loop meets it before the stack
    // runs empty. With A, B, C shown, hiding B takes off C here and B below, and A becomes the
    // top.
    while (ShownForms.back() != form) {
        TQorForm* top = ShownForms.back();
        area = BoundingRect(area, top->BoundsRect());
        // The window leaves the stack before MouseLeave and SetVisible, so during those calls
        // GetTopForm no longer returns it.
        ShownForms.pop_back();
        top->MouseLeave();
        top->SetVisible(false);
    }
    ShownForms.pop_back();
    form->MouseLeave();
    form->SetVisible(false);
    // The uncovered window carries the area in OldRect, which GetChangedRects reports because
    // Changed is set. Hiding windows at {100,100,300,200} and {250,150,400,300} gives
    // {100,100,400,300}. When the stack is empty now, no window takes the area.
    if (TQorForm* top = GetTopForm()) {
        // A window that changed in this frame already keeps its own old area.
        top->OldRect = top->Changed ? BoundingRect(top->OldRect, area) : area;
        top->Changed = true;
    }
    BumpMapsDue = true;
}

void TQorInterfaceEngine::HideModal(const std::string& name)
{
    // The test compares before it decrements, so i runs from the last index down to 0 without the
    // unsigned value wrapping in the body. Names must match exactly, case included.
    for (size_t i = ShownForms.size(); i-- > 0;)
        if (ShownForms[i]->GetName() == name) {
            HideForm(ShownForms[i]);
            return;
        }
}

void TQorInterfaceEngine::HideTopModal()
{
    if (!ShownForms.empty())
        HideForm(ShownForms.back());
}

void TQorInterfaceEngine::HideModalList()
{
    // The bottom window takes every window above it along, so the stack ends empty.
    if (!ShownForms.empty())
        HideForm(ShownForms.front());
}

void TQorInterfaceEngine::ChangeModal(const std::string& showForm, const std::string& hideForm)
{
    size_t shown = ShownForms.size();
    HideModal(hideForm);
    // A smaller stack proves that hideForm was shown; otherwise showForm is not opened. Hiding
    // comes first, so naming the same window twice closes it and opens it again on top.
    if (ShownForms.size() < shown)
        ShowModal(showForm);
    if (TQorForm* top = GetTopForm())
        top->Invalidate();
    BumpMapsDue = true;
}

void TQorInterfaceEngine::ChangeTopModal(const std::string& showForm)
{
    if (!ShownForms.empty())
        ChangeModal(showForm, ShownForms.back()->GetName());
}

// ---------------------------------------------------------------------------
// Input.

void TQorInterfaceEngine::KeyDown(uint16_t& key, TShiftState shift)
{
    // The form has the key by reference and goes first, so PressKeyButton tests the value the form
    // leaves in it. Both may queue scripts, which then run in one pass.
    if (TQorForm* top = GetTopForm()) {
        top->KeyDown(key, shift);
        PressKeyButton(*top, key, shift);
        ProcessScripts();
    }
}

namespace {

// The widget and every window it lies in are visible.
bool ShownInside(const TQorInterfaceObject& widget)
{
    // One hidden window on the way up is enough to hide the widget, even when its own Visible is
    // set.
    for (const TQorInterfaceObject* w = &widget; w; w = w->ParentForm())
        if (!w->Visible)
            return false;
    return true;
}

bool HasFocusedEdit(const TQorForm& form)
{
    for (const TQorInterfaceObject* child : form.Children) {
        // Inner windows are searched at any depth. A read-only edit does not count, so Space still
        // presses the default button while one has the focus.
        if (const auto* inner = dynamic_cast<const TQorForm*>(child); inner && HasFocusedEdit(*inner))
            return true;
        if (const auto* edit = dynamic_cast<const TQorEdit*>(child); edit && edit->Focused && !edit->ReadOnly)
            return true;
    }
    return false;
}

} // namespace

TQorLabel* TQorInterfaceEngine::KeyButton(const TQorForm& form, uint16_t key, TShiftState shift)
{
    // Shift alone does not block the key.
    if (shift & (ssAlt | ssCtrl))
        return nullptr;
    const std::string* name = nullptr;
    if (key == VK_RETURN || (key == VK_SPACE && !HasFocusedEdit(form)))
        name = &form.DefaultButton;
    else if (key == VK_ESCAPE)
        name = &form.CancelButton;
    if (!name || name->empty())
        return nullptr;
    // The name must belong to a TQorLabel or a class derived from it; for any other object the
    // cast gives nullptr and the key presses nothing.
    auto* button = dynamic_cast<TQorLabel*>(FindObject(*name));
    return button && ShownInside(*button) ? button : nullptr;
}

bool TQorInterfaceEngine::PressKeyButton(const TQorForm& form, uint16_t key, TShiftState shift)
{
    TQorLabel* button = KeyButton(form, key, shift);
    if (!button)
        return false;
    // The key presses the button as a click on it does.
    button->RunEventScript(button->OnMouseDown, button->SoundMouseDown);
    // Nothing runs yet: the mouse-down commands stand in the queue before the mouse-up ones until
    // ProcessScripts is called.
    button->RunEventScript(button->OnMouseUp, button->SoundMouseUp);
    return true;
}

void TQorInterfaceEngine::KeyPress(char16_t& key)
{
    // As in the mouse handlers below, top is not used after ProcessScripts, because a script may
    // hide that window or lead to its deletion.
    if (TQorForm* top = GetTopForm()) {
        top->KeyPress(key);
        ProcessScripts();
    }
}

void TQorInterfaceEngine::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (TQorForm* top = GetTopForm()) {
        top->MouseDown(button, shift, x, y);
        ProcessScripts();
    }
}

void TQorInterfaceEngine::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    if (TQorForm* top = GetTopForm()) {
        top->MouseMove(shift, x, y);
        ProcessScripts();
    }
}

void TQorInterfaceEngine::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (TQorForm* top = GetTopForm()) {
        top->MouseUp(button, shift, x, y);
        ProcessScripts();
    }
}

void TQorInterfaceEngine::MouseWheel(TShiftState shift, int32_t wheelDelta, TPoint mousePos, bool& handled)
{
    // With no window shown, handled keeps the caller's value.
    if (TQorForm* top = GetTopForm()) {
        top->MouseWheel(shift, wheelDelta, mousePos, handled);
        ProcessScripts();
    }
}

// ---------------------------------------------------------------------------
// Scripts.

std::vector<std::string> SplitQuotedEntries(std::string_view text)
{
    // 'A X="1;2";B' gives the single entry 'A X="1;2"': the first ";" is quoted and B has no
    // closing one. Two separators in a row give an empty entry.
    std::vector<std::string> entries;
    bool quoted = false;
    std::string entry;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            entries.push_back(std::move(entry));
            // A moved-from string has an unspecified value, so it is cleared before the next entry
            // is collected.
            entry.clear();
        } else {
            entry += c;
        }
    }
    return entries;
}

void TQorInterfaceEngine::RunScript(const std::string& senderName, const std::string& script)
{
    if (script.empty())
        return;
    // Set when the script is queued, not when it runs: with two scripts waiting, Sender is the
    // second one's object while both run. It changes even if a command below fails to parse.
    Sender = FindObject(senderName);
    // Parsed aside first: a malformed command queues none of the script.
    auto entry = std::make_unique<TQorXMLTag>("Script");
    entry->AddAttribute("Sender", senderName);
    for (const std::string& command : SplitQuotedEntries(script))
        entry->AddTagByString(command);
    // The entry joins the list directly and not through AddTag, so its parent is set by hand.
    entry->Parent = &Scripts;
    Scripts.Tags.push_back(std::move(entry));
}

static const std::string* Argument(const TQorXMLTag& command, const char* name)
{
    // The result points into the command and lives as long as it does.
    const TQorParserAttribute* attr = command.FindAttribute(name);
    return attr ? &attr->Value : nullptr;
}

void TQorInterfaceEngine::RunCommand(const TQorXMLTag& command)
{
    // Command and argument names are compared with their case. An unknown command, or one that
    // lacks a needed argument, does nothing.
    const std::string& name = command.Name;
    const size_t args = command.Attributes.size();
    if (name == "PlaySound") {
        if (const std::string* sound = Argument(command, "Sound"); sound && Graphic)
            Graphic->PlaySound(*sound);
    } else if (name == "ShowModal") {
        if (const std::string* form = Argument(command, "Form"))
            ShowModal(*form);
    } else if (name == "HideModal") {
        // Only a command without attributes hides the top window; one with a misspelt attribute
        // must not, so it falls through and does nothing.
        if (args == 0)
            HideTopModal();
        else if (const std::string* form = Argument(command, "Form"))
            HideModal(*form);
    } else if (name == "HideModalList") {
        if (args == 0)
            HideModalList();
    } else if (name == "ChangeModal") {
        const std::string* show = Argument(command, "ShowForm");
        const std::string* hide = Argument(command, "HideForm");
        // With ShowForm alone, the new window replaces the top one. With a second attribute that
        // is not HideForm, neither branch applies.
        if (args >= 2 && show && hide)
            ChangeModal(*show, *hide);
        else if (args == 1 && show)
            ChangeTopModal(*show);
    } else if (name == "ExecMethod") {
        if (const std::string* method = Argument(command, "Method"))
            ExecMethod(MethodOwner, *method);
    } else if (name == "SetProp") {
        const std::string* object = Argument(command, "Object");
        const std::string* prop = Argument(command, "Prop");
        const std::string* value = Argument(command, "Value");
        if (object && prop && value)
            SetProperty(*object, *prop, *value);
    }
}

void TQorInterfaceEngine::ProcessScripts()
{
    // The queue is taken aside while it runs, so that a handler that queues,
    // runs or clears scripts cannot pull a command away under this loop.
    std::vector<std::unique_ptr<TQorXMLTag>> queue = std::move(Scripts.Tags);
    // Makes the list certainly empty after the move. A handler that calls ProcessScripts itself
    // therefore runs only what was queued since, not the commands held here.
    Scripts.Tags.clear();
    // Scripts queued while the queue runs are dropped. So is the queue when
    // a command fails: kept, it would run its commands again at every later
    // event and fail each time.
    try {
        for (const auto& script : queue)
            for (const auto& command : script->Tags)
                RunCommand(*command);
    } catch (...) {
        Scripts.ClearTags();
        throw;
    }
    Scripts.ClearTags();
}

// ---------------------------------------------------------------------------
// The frame.

void TQorInterfaceEngine::GetChangedRects(TRects& rects) const
{
    // A widget that moved from {10,10,50,30} to {20,10,60,30} adds both rectangles, the old one so
    // that its former place is repainted; one that stayed adds a single rectangle.
    auto addChild = [&rects](const TQorInterfaceObject* child) {
        TRect current = child->DrawnRect();
        rects.push_back(current);
        if (!(child->OldRect == current))
            rects.push_back(child->OldRect);
    };
    for (const TQorForm* form : ShownForms) {
        // A changed window is reported whole, before and after, so its children are not looked at.
        if (form->Changed) {
            rects.push_back(form->OldRect);
            rects.push_back(form->BoundsRect());
            continue;
        }
        for (const TQorInterfaceObject* child : form->Children) {
            if (child->Changed) {
                addChild(child);
            } else if (const auto* inner = dynamic_cast<const TQorForm*>(child)) {
                // An unchanged inner window is searched one level down; a changed one was already
                // added as a child above.
                for (const TQorInterfaceObject* grandchild : inner->Children)
                    if (grandchild->Changed)
                        addChild(grandchild);
            }
        }
    }
}

void TQorInterfaceEngine::DrawBumpMaps()
{
    // With no window shown the flag stays set, so the layer is drawn once a window appears.
    if (!BumpMapsDue || ShownForms.empty())
        return;
    if (Graphic)
        for (const TQorForm* form : ShownForms) {
            if (!form->Visible)
                continue;
            Graphic->DrawBumpMap(form->Picture, form->GetCurrentBumpMap(), form->AbsLeft, form->AbsTop);
            for (const TQorInterfaceObject* child : form->Children)
                if (child->Visible)
                    Graphic->DrawBumpMap(child->Picture, child->GetCurrentBumpMap(), child->AbsLeft, child->AbsTop);
        }
    // Cleared even without a Graphic.
    BumpMapsDue = false;
}

void TQorInterfaceEngine::DrawInterface()
{
    // The bump layer comes first, then the windows from bottom to top, so that upper ones cover
    // lower ones. PostFormDraw follows each window before the next is drawn.
    DrawBumpMaps();
    if (Graphic)
        for (size_t i = 0; i < ShownForms.size(); ++i) {
            TQorForm* form = ShownForms[i];
            if (!form->Visible)
                continue;
            form->Draw();
            Graphic->PostFormDraw(form->GetName());
        }
    ClearChanges();
}

void TQorInterfaceEngine::ClearChanges()
{
    // Goes over all widgets, not only the shown ones, so marks on hidden windows do not wait until
    // they are shown.
    for (const auto& obj : Items())
        if (auto* widget = dynamic_cast<TQorInterfaceObject*>(obj.get())) {
            widget->SetChanged(false);
            widget->ClearOldRect();
        }
}

void TQorInterfaceEngine::UpdateTimers()
{
    TQorForm* top = GetTopForm();
    if (!top || !top->Visible)
        return;
    top->UpdateTimers();
    // The child count is read on every pass, because a timer step may change the list. Windows
    // nested deeper are not stepped from here.
    for (size_t i = 0; i < top->Children.size(); ++i)
        if (auto* inner = dynamic_cast<TQorForm*>(top->Children[i]); inner && inner->Visible)
            inner->UpdateTimers();
}
