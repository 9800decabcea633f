#pragma once
// Labels, check boxes and radio buttons.
//
// TQorLabel is the toolkit's text widget and its push button: a picture that
// changes with the mouse (normal, mouse over, pressed) and a caption wrapped
// into lines with a bitmap font, placed by Alignment and Layout, optionally
// justified, beside the picture (Floating) or slanted (CharShiftAngle).
// Clicking it queues its OnMouseDown / OnMouseUp scripts, each preceded by its
// sound, on the interface engine; that is how buttons call the game.
//
// TQorCheckBox and TQorRadioButton are labels with a box picture beside the
// text: Picture when unchecked, MouseDownPicture when checked. Checking a
// radio button unchecks the radio buttons of its RadioGroup in its window.
//
// The lines (TTextBlock) are laid out again whenever the caption, the width,
// the picture, the font or Floating changes and when the window is laid out
// (Refresh). Until Width and Height are above 0 and the font is found, a
// label has no lines and draws only its picture.
#include "interface/QorTextTypes.h"
#include "interface/QorWidget.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class TQorFont;

QOR_ENUM(TBoxPlace, bpLeft, bpRight)

// One laid-out line of a label, or one word run of a rich label (which uses
// the fields its own way, see TQorRichLabel::Runs).
struct TTextBlock {
    std::u16string Text;
    int32_t X = 0; // relative to the widget's top-left corner
    int32_t Y = 0;
    TColor Color = 0;
    TColor MouseOverColor = 0;
    TColor ExtraColor = 0; // not read by any drawing
    uint8_t Alpha = 0;
    std::string FontName;
    int32_t WordWidth = 0;  // pixel width of Text
    int32_t SpaceCount = 0; // blanks in Text, a blank in its last position not counted
    int32_t SpaceWidth = 0; // used by the rich label only
    bool Floated = false;   // the line lies beside the picture
};

using TTextBlocks = std::vector<TTextBlock>;

// The font named fontName in the font engine of the widget's interface
// engine; nullptr when there is none.
TQorFont* FindInterfaceFont(const TQorInterfaceObject& widget, std::string_view fontName);
// Every CR LF pair, then every TAB, becomes one blank; a lone CR or LF stays.
std::u16string FlattenWideWhitespace(std::u16string_view text);
// The non-empty names joined by CR LF.
std::string JoinPictureNames(std::initializer_list<const std::string*> names);

class TQorLabel : public TQorInterfaceObject {
    QOR_OBJECT(TQorLabel, TQorInterfaceObject)
public:
    bool Floating = false; // lines beside the picture are shortened by its width
    TQorFont* Font = nullptr; // the font FontName names; nullptr until found
    bool Pressed = false;     // the left button went down inside and is not released
    TTextBlocks Lines;
    std::string MouseOverPicture;
    std::string MouseDownPicture;
    std::string MouseDownBumpMapPicture;
    std::string FontName = "QorUnicode";
    std::u16string Caption; // read and written as UTF-8
    uint8_t Alpha = 255;
    int32_t Color = 0; // TColor
    int32_t MouseOverColor = 0;
    TTextAlignment Alignment = taLeft;
    TTextLayout Layout = tlTop;
    int32_t TextShiftLeft = 0; // offset of the text block
    int32_t TextShiftTop = 0;
    int32_t LineSpace = 0; // pixels between lines
    int32_t TextDownShiftLeft = 0; // extra offset of the text while pressed
    int32_t TextDownShiftTop = 0;
    int32_t CharShiftAngle = 0; // slant of the characters in degrees
    bool MouseIn = false;       // the last mouse move was inside

    // Word wrap of Caption into Lines, within GetTextAreaWidth.
    virtual void BreakText();
    // Copies Color, MouseOverColor, Alpha and FontName into every line.
    virtual void ApplyTextColors();
    virtual void SetAlpha(uint8_t value);
    // The width the lines may take.
    virtual int32_t GetTextAreaWidth() const;
    virtual void SetCaption(const std::u16string& value);
    // The caption as UTF-8 text.
    void SetCaption(const std::string& value) { SetCaption(Utf8ToWide(value)); }
    std::string GetCaption() const { return WideToUtf8(Caption); }
    // The position of every line by Alignment and Layout.
    void PlaceLines();

    void SetFontName(const std::string& value);
    void SetAlignment(TTextAlignment value);
    void SetLayout(TTextLayout value);
    void SetLineSpace(int32_t value);
    void SetTextShiftLeft(int32_t value);
    void SetTextShiftTop(int32_t value);
    void SetCharShiftAngle(int32_t value);
    void SetFloating(bool value);

    // Draws the line with every blank widened so that it fills areaWidth.
    void DrawJustifiedLine(const TTextBlock& line, int32_t areaWidth, int32_t shiftX, int32_t shiftY,
                           TColor color) const;
    // Draws the line character by character along CharShiftAngle.
    void DrawSlantedLine(const TTextBlock& line, int32_t shiftX, int32_t shiftY, TColor color) const;

    // Copies the label's settings; not Floating, CharShiftAngle or
    // MouseDownBumpMapPicture.
    void Assign(const TQorObject& source) override;
    void SetPicture(const std::string& value) override;
    void SetWidth(int32_t value) override;
    std::string GetPictureNames() const override;
    void Refresh() override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseLeave() override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void Draw() override;
    // The bounds and the text, which may run past them: a wrapped line may
    // hold one character more than the width, glyphs may overhang.
    TRect DrawnRect() const override;

protected:
    // Font, looked up by FontName when not known yet; false without one.
    bool ResolveFont();
    // BreakText and PlaceLines, while Width and Height are above 0.
    void LayOutWhenSized();
    // Check boxes and radio buttons: the box picture at the BoxPlace side and
    // the lines beside it, every line justified with taJustify.
    void DrawBoxAndText(const std::string& box, TBoxPlace place, TColor color) const;
    // Width less the box picture's width.
    int32_t BoxTextAreaWidth() const;
    // A left press inside starts a press and queues OnMouseDown; any other
    // press ends it.
    void StartBoxPress(TMouseButton button, int32_t x, int32_t y);
    // A left release inside while pressed.
    bool BoxClicked(TMouseButton button, int32_t x, int32_t y) const;

private:
    void AddLine(std::u16string text, bool floated);
};

class TQorCheckBox : public TQorLabel {
    QOR_OBJECT(TQorCheckBox, TQorLabel)
public:
    TBoxPlace BoxPlace = bpLeft;
    bool Checked = false;

    void Assign(const TQorObject& source) override;
    int32_t GetTextAreaWidth() const override;
    void Draw() override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    // A click inside turns Checked over.
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
};

class TQorRadioButton : public TQorLabel {
    QOR_OBJECT(TQorRadioButton, TQorLabel)
public:
    int32_t CheckedColor = 0; // text colour while checked
    TBoxPlace BoxPlace = bpLeft;
    bool Checked = false;
    int32_t RadioGroup = 0;

    // Checking unchecks every radio button of the same RadioGroup in the
    // same window.
    void SetChecked(bool value);

    void Assign(const TQorObject& source) override;
    void ApplyTextColors() override;
    int32_t GetTextAreaWidth() const override;
    void Draw() override;
    // Only an unchecked radio button reacts to presses; a click checks it.
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
};
