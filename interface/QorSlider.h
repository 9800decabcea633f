#pragma once
// The slider (scroll bar): a track picture with a draggable bar, a button at
// each end, a Position between Min and Max and an OnChange script that runs
// whenever the position changes.
//
// A slider can be linked to a grid by name (LinkedObjectName on either side);
// the two then keep each other's position: moving the slider selects in the
// grid, selecting in the grid moves the slider, and the slider's Max follows
// the grid's last selectable row.
//
// The end buttons are labels without a caption that the slider creates and
// owns: they have no parent and are not in the engine's list; the slider
// places them at absolute positions, passes them its mouse events and draws
// them, so that they show their mouse-over and pressed pictures. "Up" is the
// left button of a horizontal slider and the top one of a vertical slider.
#include "interface/QorLabel.h"

#include <cstdint>
#include <memory>
#include <string>

class TQorGrid;

QOR_ENUM(TTrackBarOrientation, trHorizontal, trVertical)

class TQorSlider : public TQorInterfaceObject {
    QOR_OBJECT(TQorSlider, TQorInterfaceObject)
public:
    TQorSlider();
    ~TQorSlider() override;

    TQorGrid* LinkedGrid = nullptr; // not owned
    std::string LinkedObjectName;
    bool Dragging = false;     // the bar is being dragged
    bool BarMouseOver = false; // the bar shows MouseOverBarPicture
    TTrackBarOrientation Orientation = trHorizontal;
    int32_t Position = 0;
    int32_t Max = 0;
    int32_t Min = 0;
    std::string MouseOverBarPicture;
    std::string BarPicture; // its size is the bar's size
    // The bar travels from this margin to the track's far end less it
    // (BarShiftLeft across a horizontal track, BarShiftTop down a vertical
    // one) and is offset across the track by the other.
    int32_t BarShiftLeft = 0;
    int32_t BarShiftTop = 0;
    int32_t Step = 0;    // per button click; a drag snaps to its multiples
    int32_t BigStep = 0; // per click on the track
    std::string ButtonsSound; // kept; the slider plays no sound of its own
    std::string OnChange;     // run when Position changes
    std::unique_ptr<TQorLabel> UpButton;
    std::unique_ptr<TQorLabel> DownButton;

    // Copies the widget's settings, Orientation, Position, Max, Min, Step,
    // BigStep and the bar pictures (not the link, the bar margins, the sound,
    // OnChange or the button pictures).
    void Assign(const TQorObject& source) override;
    void ForgetObject(const TQorObject* gone) override;

    // ---- Property writers
    // Clamps to Min, then to Max (Max wins when below Min); runs OnChange
    // when the value changed, and tells a linked grid in any case.
    using TQorInterfaceObject::SetPosition;
    void SetPosition(int32_t value);
    // With a linked grid Max is the grid's last selectable row instead.
    void SetMax(int32_t value);
    void SetOrientation(TTrackBarOrientation value);
    // Links the grid of that name when the engine holds one.
    void SetLinkedObjectName(const std::string& value);
    void SetWidth(int32_t value) override;
    const std::string& GetUpPicture() const { return UpButton->Picture; }
    const std::string& GetUpMouseOverPicture() const { return UpButton->MouseOverPicture; }
    const std::string& GetUpMouseDownPicture() const { return UpButton->MouseDownPicture; }
    const std::string& GetDownPicture() const { return DownButton->Picture; }
    const std::string& GetDownMouseOverPicture() const { return DownButton->MouseOverPicture; }
    const std::string& GetDownMouseDownPicture() const { return DownButton->MouseDownPicture; }
    void SetUpPicture(const std::string& value);
    void SetUpMouseOverPicture(const std::string& value);
    void SetUpMouseDownPicture(const std::string& value);
    void SetDownPicture(const std::string& value);
    void SetDownMouseOverPicture(const std::string& value);
    void SetDownMouseDownPicture(const std::string& value);

    // Gives both buttons the slider's engine and PictureAlpha, sizes them to
    // their pictures and places them at the ends of the slider.
    void LayoutButtons();
    // Offset of the bar along the track from the picture offset; 0 while Max
    // equals Min.
    int32_t BarOffset() const;

    // The track, the bar pictures, then the buttons' pictures.
    std::string GetPictureNames() const override;
    void Refresh() override;
    // A left press on the bar starts a drag; on the track beside the bar it
    // moves by BigStep, on an end button by Step.
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    // Drags the bar (its centre follows the pointer, even outside the slider).
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    // Ends a drag and releases the buttons, wherever the pointer is.
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseLeave() override;
    // The track, the bar, then the buttons whose picture is not empty.
    void Draw() override;

private:
    // The size of the track picture and of BarPicture.
    void TrackAndBarSize(int32_t& tw, int32_t& th, int32_t& bw, int32_t& bh) const;
    void SetButtonPicture(TQorLabel& button, const std::string& value);
    void SetButtonStatePicture(std::string& field, const std::string& value);
    // Position moved by delta, saturated to the 32-bit range before the
    // writer clamps it.
    void MoveBy(int64_t delta);
};
