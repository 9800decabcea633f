#pragma once
// The base of every widget (TQorInterfaceObject), the base of widgets that
// take the keyboard focus (TQorFocusedObject) and the progress bar.
//
// A widget is a named object owned by a TQorInterfaceEngine. Its Left and Top
// are relative to its parent window (to the screen for a window); AbsLeft and
// AbsTop are its screen position. Every published property is set by name
// from the interface file or by the game; the writers keep the geometry
// consistent and report what changed: the first change after a frame records
// the rectangle the widget covered (OldRect) and sets Changed, which the
// engine reads when it collects the screen areas to redraw.
//
// Writing a widget of your own:
//
//     class TQorThing : public TQorInterfaceObject {
//         QOR_OBJECT(TQorThing, TQorInterfaceObject)
//     public:
//         int32_t Count = 0;
//         void SetCount(int32_t value) { Count = value; Invalidate(); }
//         void Draw() override;                    // through Graphic() only
//         void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
//     };
//     QOR_PUBLISH(TQorThing) { return {QOR_PROP(Count, SetCount)}; }
//
// and add its class to RegisterInterfaceClasses (QorInterfaceClasses.h) so
// that interface files can create it. Event handlers receive screen
// coordinates and decide themselves whether the point concerns them
// (PointInside). Scripts go to the engine with RunEventScript.
#include "foundation/QorBaseClasses.h"
#include "foundation/SFunctions.h"
#include "platform/Input.h"
#include "interface/QorInterface.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TQorInterfaceEngine;
class TQorForm;

QOR_ENUM(THAlignType, haNone, haLeft, haCenter, haRight, haJustify)
QOR_ENUM(TVAlignType, vaNone, vaTop, vaCenter, vaBottom, vaJustify)
QOR_ENUM(TPictureHAlignType, phaLeft, phaCenter, phaRight)
QOR_ENUM(TPictureVAlignType, pvaTop, pvaCenter, pvaBottom)
QOR_ENUM(TAutoSizeType, asNone, asPicture, asCaption)

// CR LF, the separator of picture-name lists.
inline constexpr const char* QorLineBreak = "\r\n";

// The lines of text, cut at CR, LF or CR LF; a line break at the very end
// gives no empty last line.
std::vector<std::string> SplitLines(std::string_view text);
// The lines of every part (parts joined by CR LF), each kept at its first
// occurrence (exact comparison), empty lines dropped, joined by CR LF.
std::string JoinUniqueLines(const std::vector<std::string>& parts);

class TQorInterfaceObject : public TQorObject {
    QOR_OBJECT(TQorInterfaceObject, TQorObject)
public:
    TQorInterfaceObject();

    // Position saved when a drag of the window starts: a window keeps its
    // Left and Top, a child its absolute position.
    int32_t DragStartX = 0;
    int32_t DragStartY = 0;
    // The bump map the bump layer uses for this widget now.
    std::string CurrentBumpMap;
    std::string Style; // stored and copied by name only
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t AbsLeft = 0;
    int32_t AbsTop = 0;
    TAutoSizeType AutoSize = asNone;
    std::string BumpMapPicture;
    TBlendingMode BlendingMode = bmNormal;
    std::string Picture; // empty: none
    TPictureHAlignType PictureHAlign = phaLeft;
    TPictureVAlignType PictureVAlign = pvaTop;
    int32_t PictureLeft = 0; // offset of the picture inside the widget
    int32_t PictureTop = 0;
    int32_t PictureWidth = 0; // size of the picture as last read
    int32_t PictureHeight = 0;
    uint8_t PictureAlpha = 255;
    int32_t Width = 0;
    int32_t Height = 0;
    THAlignType HAlign = haNone;
    TVAlignType VAlign = vaNone;
    int32_t ShiftLeft = 0; // added by the alignment
    int32_t ShiftTop = 0;
    bool Visible = false;
    // Scripts the widgets queue on their events, and the sounds played with
    // them. The key and wheel ones are only stored.
    std::string OnKeyDown, OnKeyPress, OnKeyUp, OnMouseDown, OnMouseMove, OnMouseUp, OnMouseWheel;
    std::string SoundKeyDown, SoundKeyPress, SoundKeyUp, SoundMouseDown, SoundMouseMove, SoundMouseUp,
        SoundMouseWheel;
    bool MouseOver = false; // the last mouse move was inside
    TRect OldRect;          // where the widget was when it first changed since the last frame
    bool Changed = false;   // changed since the last frame

    // Copies the widget's settings (not Style, the bump map, the blending
    // mode, the picture size, the drag position, MouseOver or the change
    // tracking).
    void Assign(const TQorObject& source) override;

    // The owning interface engine; nullptr when the widget is in none.
    TQorInterfaceEngine* GetEngine() const;
    // The parent window; nullptr for a window or a widget outside any.
    TQorForm* ParentForm() const;
    // The engine's drawing interface; nullptr without one.
    IQorGraphic* Graphic() const;
    // The picture's size through the drawing interface; 0 x 0 without one.
    void GetPictureSize(const std::string& picture, int32_t& width, int32_t& height) const;

    // ---- Property writers
    virtual void SetLeft(int32_t value);
    virtual void SetPicture(const std::string& value);
    virtual void SetTop(int32_t value);
    virtual void SetWidth(int32_t value);
    void SetHeight(int32_t value);
    virtual void AlignPicture();
    virtual void SetAutoSize(TAutoSizeType value);
    virtual void SetVisible(bool value);
    void SetPictureAlpha(uint8_t value);
    void SetPictureHAlign(TPictureHAlignType value);
    void SetPictureVAlign(TPictureVAlignType value);
    void SetHAlign(THAlignType value);
    void SetVAlign(TVAlignType value);
    void SetShiftLeft(int32_t value);
    void SetShiftTop(int32_t value);
    void SetBumpMapPicture(const std::string& value);

    // ---- Geometry
    // The names of the pictures the widget uses, separated by CR LF.
    virtual std::string GetPictureNames() const;
    virtual void ApplyAutoSize();
    virtual void UpdateAbsolutePosition();
    // Lays the widget out again and reads its picture size.
    virtual void Refresh();
    // Left and Top from the alignment in the parent (the screen without one).
    void ApplyAlignment();
    // Moves the widget, only while it is aligned by neither HAlign nor VAlign.
    void SetPosition(int32_t x, int32_t y);
    TPoint GetAbsolutePosition() const { return {AbsLeft, AbsTop}; }
    // The screen rectangle (AbsLeft, AbsTop, AbsLeft + Width, AbsTop + Height).
    TRect BoundsRect() const;
    // The screen area Draw may paint: the bounds, or more for a widget whose
    // drawing runs past them. A change queues this area, old and new.
    virtual TRect DrawnRect() const;
    // AbsLeft <= x < AbsLeft + Width and AbsTop <= y < AbsTop + Height.
    bool PointInside(int32_t x, int32_t y) const;

    // ---- Change tracking
    // Records the drawn area before the first change since the last frame.
    void Invalidate();
    void SetChanged(bool value) { Changed = value; }
    void ClearOldRect() { OldRect = {}; }
    const std::string& GetCurrentBumpMap() const { return CurrentBumpMap; }

    // ---- Input (screen coordinates). The base only tracks MouseOver.
    virtual void KeyDown(uint16_t& key, TShiftState shift);
    virtual void KeyPress(char16_t& key);
    virtual void KeyUp(uint16_t& key, TShiftState shift);
    virtual void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void MouseMove(TShiftState shift, int32_t x, int32_t y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void MouseWheel(TShiftState shift, int32_t wheelDelta, TPoint mousePos, bool& handled);
    // The mouse no longer reaches the widget: its window was hidden or another
    // window opened over it. Whatever showed the mouse over it goes.
    virtual void MouseLeave();

    // Draws the picture at its offset. Callers draw only visible widgets.
    virtual void Draw();

    // The timer step that a window runs for its children of the classes
    // TQorMoving, TQorEdit and TQorHint (exactly those); nothing in the base.
    virtual void UpdateTimer();

    // Queues script on the engine with this widget as sender, preceded by
    // "PlaySound Sound="sound";" when sound is not empty; nothing when both
    // are empty or the widget is in no engine.
    void RunEventScript(const std::string& script, const std::string& sound);

protected:
    // The parent's size, or the engine's screen size for a widget without a
    // parent window (800 x 600 outside an engine).
    void ParentSize(int32_t& width, int32_t& height) const;
    // The offset of a picture of the given size inside the widget by
    // PictureHAlign and PictureVAlign.
    void PlacePicture(int32_t pictureWidth, int32_t pictureHeight);

private:
    // The size writers: only while AutoSize is asNone.
    void Resize(int32_t& side, int32_t value);
    // Invalidate, ApplyAlignment, UpdateAbsolutePosition.
    void Realign();
};

class TQorFocusedObject : public TQorInterfaceObject {
    QOR_OBJECT(TQorFocusedObject, TQorInterfaceObject)
public:
    bool Pressed = false; // the last mouse-down fell inside
    bool Focused = false;
    int32_t TabOrder = 0; // index in the parent window's tab list

    virtual void SetFocused(bool value);
    // While the interface file is read the value is stored as given;
    // otherwise the widget moves in its window's tab order.
    void SetTabOrder(int32_t value);
    // Moves the widget to newOrder (clamped to the tab list) in the parent
    // window's tab list; the index it went to. A widget that is in no tab
    // list keeps newOrder.
    int32_t MoveInTabOrder(int32_t newOrder);

    // Any button inside takes the focus from the window's focused widget.
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
};

class TQorProgressBar : public TQorInterfaceObject {
    QOR_OBJECT(TQorProgressBar, TQorInterfaceObject)
public:
    std::string BarPicture; // one bar step
    int32_t Min = 0;
    int32_t Max = 0;
    int32_t Position = 0;
    int32_t StepWidth = 0; // pixels from one step to the next
    int32_t BarShiftLeft = 0; // the first step, relative to the widget
    int32_t BarShiftTop = 0;

    using TQorInterfaceObject::SetPosition;
    void SetPosition(int32_t value);
    // The number of bar steps Position shows.
    int32_t StepCount() const;
    // The picture, then one BarPicture per step.
    void Draw() override;
};
