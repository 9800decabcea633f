#pragma once
// The tooltip: a rich label that shrinks to its text, draws a translucent
// rectangle around itself when it has no picture, is shown by the game at a
// place it chooses and hides itself ShowTime milliseconds later (the window's
// timer step).
//
// The game sets Left, Top and the caption, then calls Show; Hide hides it at
// once. The caption is always laid out from the widest the hint may be (the
// last Width given, MaxWidth): a one-line text then narrows the hint to the
// text, a longer one keeps MaxWidth and grows the hint line by line.
#include "interface/QorRichLabel.h"

#include <cstdint>
#include <string>

class TQorHint : public TQorRichLabel {
    QOR_OBJECT(TQorHint, TQorRichLabel)
public:
    uint32_t ShowTick = 0; // tick of the last Show
    int32_t ShowTime = 0;  // milliseconds the hint stays shown
    int32_t BackGroundColor = 0;
    uint8_t BackGroundAlpha = 0;
    int32_t MaxWidth = 0;

    // Shows the hint, unless it is shown already or its text has no run.
    void Show();
    void Hide();
    // Hides a shown hint once ShowTime milliseconds have passed since Show.
    void HideAfterTimeout();
    void UpdateTimer() override { HideAfterTimeout(); }

    // The screen area the hint covers: without a picture the widget grown by
    // 16 pixels left and right and 10 above and below; with one, the
    // picture's height ending at the widget's top plus that height.
    TRect HintRect() const;

    // Always move the hint, whatever HAlign and VAlign say.
    void SetLeft(int32_t value) override;
    void SetTop(int32_t value) override;
    void SetPicture(const std::string& value) override;
    // Also the widest the hint may be.
    void SetWidth(int32_t value) override;
    // Made visible through the property (as the game does): its time starts.
    void SetVisible(bool value) override;
    using TQorRichLabel::SetCaption;
    void SetCaption(const std::u16string& value) override;
    void Assign(const TQorObject& source) override;
    // The background rectangle (without a picture), then the rich label.
    void Draw() override;

private:
    // Adds the hint rectangle to the area to redraw at the next frame.
    void RepaintHintRect();
    // Left or Top := value, whatever the alignment says.
    void MoveTo(int32_t& side, int32_t value);
};
