#pragma once
// The interface engine: owns every widget by name, loads the interface file
// and the language files, keeps the stack of shown windows of which only the
// topmost receives input, queues the scripts widgets attach to their events
// and runs them after each input event, draws the shown windows through the
// host's IQorGraphic and reports the screen rectangles that changed.
//
// Each frame the host calls UpdateTimers, then GetChangedRects and
// DrawInterface. The game switches windows with ShowModal, HideModal,
// ChangeModal... and reads and writes widget properties by name
// (SetProperty, GetProperty).
//
// Scripts are commands written as the inside of an XML tag, each ended by
// ";": 'ChangeModal ShowForm="WOptions" HideForm="WTitle";ExecMethod
// Method="WTitle_BLoadGame_MouseUp";'. Commands: PlaySound Sound, ShowModal
// Form, HideModal [Form], HideModalList, ChangeModal ShowForm [HideForm],
// ExecMethod Method, SetProp Object Prop Value.
#include "foundation/QorBaseClasses.h"
#include "foundation/QorParser.h"
#include "foundation/SFunctions.h"
#include "platform/Input.h"
#include "interface/QorInterface.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TMemoryStream;
class TQorFontEngine;
class TQorForm;
class TQorInterfaceObject;
class TQorLabel;
class TPlatform;

// The host object whose published handlers scripts call by name
// ("ExecMethod"). The host publishes each handler once, e.g. in its
// constructor: PublishMethod("WTitle_BQuit_MouseUp", [this] { WTitle_BQuit_MouseUp(); });
class TQorMethodOwner {
public:
    virtual ~TQorMethodOwner() = default;

    // Adds a handler; one of a name already published (ignoring ASCII case)
    // replaces it.
    void PublishMethod(const std::string& name, std::function<void()> handler);
    // The handler whose name equals name ignoring ASCII case; nullptr when none.
    const std::function<void()>* FindMethod(std::string_view name) const;

private:
    std::vector<std::pair<std::string, std::function<void()>>> m_methods;
};

// The entries of a script or a description text, each ended by a ";" that
// stands outside double quotes (every double quote toggles the inside state);
// text after the last such ";" is dropped. Quotes stay in the entries.
std::vector<std::string> SplitQuotedEntries(std::string_view text);

// Calls owner's published handler named methodName (ignoring ASCII case; a
// name longer than 255 characters is cut to 255); nothing when there is none.
void ExecMethod(TQorMethodOwner* owner, std::string_view methodName);

class TQorInterfaceEngine : public TQorEngine {
public:
    // Also registers the widget classes, so that interface files can create them.
    TQorInterfaceEngine();
    ~TQorInterfaceEngine() override;

    // The queued scripts: elements "Script" (attribute "Sender") whose
    // children are the commands.
    TQorXMLTag Scripts;
    // The language restore records: elements "ModProp" (attributes "Object",
    // "Prop") holding the value before the first language file changed it.
    TQorXMLTag ModProps;
    // The shown windows, bottom first; the last is the top window.
    std::vector<TQorForm*> ShownForms;
    int32_t ScreenWidth = 800;
    int32_t ScreenHeight = 600;
    // The host's bump layer must be drawn again at the next frame.
    bool BumpMapsDue = false;
    // The last interface or language file read.
    TQorParser Parser;
    // "osReadingState" while the interface file's properties are applied.
    std::string State;
    // The object that queued the last script; nullptr when none has its name.
    TQorObject* Sender = nullptr;
    // Set by the host; none of them is owned.
    TQorMethodOwner* MethodOwner = nullptr;
    TPlatform* Platform = nullptr; // the clipboard of edit boxes, and the clock
    IQorGraphic* Graphic = nullptr;
    TQorFontEngine* FontEngine = nullptr;
    // The Version attribute of the last interface file, and the line GetInfo
    // gives for it.
    std::string InterfaceFileVersion;
    std::string InterfaceFileInfo = "QorInterface XML file: -";

    // ---- Objects
    // Frees every object, the queued scripts and the restore records, and
    // empties the stack.
    void Clear() override;
    // A widget in a window is freed and its window collects its children
    // again; a window is freed with its direct children and leaves the stack.
    void DeleteObject(std::string_view name) override;
    void DeleteObjectByName(std::string_view name) { DeleteObject(name); }
    void UpdateScreenSize();
    // Refresh of every object of exactly the class TQorForm.
    void RefreshForms();
    void CollectFormChildren();
    void BuildTabOrders();
    // The picture names of every window, each once, joined by CR LF.
    std::string GetPictureNames() const;
    TQorForm* GetTopForm() const;
    // The platform's tick count (milliseconds); 0 without a platform. The
    // clock of caret blinking, hint time-outs and moving pictures.
    uint32_t GetTickCount() const;

    // ---- Interface and language files
    void LoadInterface(TMemoryStream& stream);
    // Applies a language file over the widgets, recording the values it
    // replaces.
    void ApplyXMLFile(const std::string& fileName);
    // Sets every recorded property back to its recorded value.
    void RestoreModProps();
    void ApplyProperties(bool recording);
    void CreateInterfaceObjects();
    // "class\r\nproperty\r\nvalue\r\n" of a default line "class;property;value".
    std::string DefLinePars(const std::string& line);
    void ApplyDefaultLine(const std::string& line);
    // False when a record for the object and property exists already.
    bool AddModProp(const std::string& objectName, const std::string& propName, const std::string& oldValue);
    std::string GetInfo() const;

    // ---- The window stack
    // Pushes the window and shows it; a window whose tab list holds a single
    // entry gives it the focus (TQorForm::FocusOnlyEntry).
    void ShowModal(const std::string& name);
    // Hides the named window and every window above it; the window below
    // them, now on top, redraws the area they covered.
    void HideModal(const std::string& name);
    void HideTopModal();
    void ChangeModal(const std::string& showForm, const std::string& hideForm);
    void ChangeTopModal(const std::string& showForm);
    void HideModalList();

    // ---- Input: to the top window only, then the queued scripts run;
    // nothing while no window is shown.
    // The button of the window that the key presses: Enter (keypad Enter
    // too) and Space the window's DefaultButton (Space not while an edit box
    // of the window has the focus), Escape its CancelButton; nil when the
    // window names none, the button is hidden, or Alt or Ctrl is held.
    TQorLabel* KeyButton(const TQorForm& form, uint16_t key, TShiftState shift);
    // Queues the scripts of that button as a click on it does; False when
    // the key presses no button. KeyDown does it after the top window had
    // the key.
    bool PressKeyButton(const TQorForm& form, uint16_t key, TShiftState shift);
    void KeyDown(uint16_t& key, TShiftState shift);
    void KeyPress(char16_t& key);
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    void MouseMove(TShiftState shift, int32_t x, int32_t y);
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    void MouseWheel(TShiftState shift, int32_t wheelDelta, TPoint mousePos, bool& handled);

    // ---- Scripts
    // Queues script's commands, each ended by ";" outside double quotes; a
    // malformed command raises the XML tag parser's error and queues nothing.
    void RunScript(const std::string& senderName, const std::string& script);
    // Runs the queue and empties it; scripts queued meanwhile are dropped.
    // A failing command's error passes through, and the queue is emptied
    // all the same.
    void ProcessScripts();
    void ClearScripts() { Scripts.ClearTags(); }

    // ---- The frame
    // Appends the changed rectangles of the shown windows.
    void GetChangedRects(TRects& rects) const;
    // The bump layer when due, each shown visible window, then ClearChanges.
    void DrawInterface();
    void DrawBumpMaps();
    void ClearChanges();
    // The timer steps of the top window and of its visible child windows.
    void UpdateTimers();

protected:
    void ForgetObject(const TQorObject* gone) override;

private:
    int ShownIndex(const TQorObject* form) const;
    void HideForm(TQorForm* form);
    void RunCommand(const TQorXMLTag& command);
};
