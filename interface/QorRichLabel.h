#pragma once
// The rich label: a caption of ordinary text with tags in braces that change
// the colour, break lines, leave gaps, align blocks, set table tab stops and
// make links that run a widget script when clicked.
//
//     {$0000FF}red{/$}           colour (hexadecimal $00BBGGRR) until {/$}
//     {BR/}  {BR 20/}            line break by the font height, or by 20 pixels
//     {HR 8/}                    8 more pixels after the last word
//     {Center}...{/Center}       also Left, Right, Justify
//     {Table}{TLeft 10/}Name{TRight 300/}Score{BR/}...{/Table}
//     {Link Action=script}text{/Link}
//     {Font Name}...{/F}         the font of the link labels
//     {{ and }}                  literal braces
//
// The caption is laid out once, whenever it or a setting that affects the
// layout changes, into word runs with their own position and colour; drawing
// only walks the runs. Each link becomes a label widget of its own, made by
// class name and owned by the rich label, which draws it and passes it the
// mouse presses and moves; its text, mouse-over colour and click script are
// the label's.
//
// The label settings (font, caption, colours, alignment, layout, text
// offsets) are published under the plain label's names, so that interface
// files set both kinds of widget alike.
#include "interface/QorWidget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TQorFont;

// The text types of labels.
namespace QorLabelText {
QOR_ENUM(TTextAlignment, taLeft, taCenter, taRight, taJustify)
QOR_ENUM(TTextLayout, tlTop, tlCenter, tlBottom)

// One laid-out piece of text: a line of a label, or a word run of a rich
// label.
struct TTextBlock {
    std::u16string Text;   // a rich label's link run: empty, its link label draws the text
    int32_t X = 0;         // relative to the text origin
    int32_t Y = 0;
    TColor Color = 0;      // a rich label's link run: the index of its link label
    TColor MouseOverColor = 0;
    TColor ExtraColor = 0;
    uint8_t Alpha = 255;
    std::string FontName;
    int32_t WordWidth = 0;  // pixel width of Text
    int32_t SpaceCount = 0; // blanks after the word
    int32_t SpaceWidth = 0; // their width, plus any gap added after the word
    bool Floated = false;
};
using TTextBlocks = std::vector<TTextBlock>;
} // namespace QorLabelText

class TQorRichLabel : public TQorInterfaceObject {
    QOR_OBJECT(TQorRichLabel, TQorInterfaceObject)
public:
    using TTextAlignment = QorLabelText::TTextAlignment;
    using TTextLayout = QorLabelText::TTextLayout;
    using TTextBlocks = QorLabelText::TTextBlocks;

    TQorRichLabel();
    ~TQorRichLabel() override;

    // ---- Label settings
    bool Floating = false;         // stored only
    TQorFont* Font = nullptr;      // the font FontName names; nullptr until found
    bool Pressed = false;          // stored and copied only
    std::string MouseOverPicture;  // stored and copied only
    std::string MouseDownPicture;  // stored and copied only
    std::string MouseDownBumpMapPicture;
    std::string FontName = "QorUnicode";
    std::u16string Caption;        // published as UTF-8 text
    uint8_t Alpha = 255;           // of the link labels; plain text is opaque
    int32_t Color = 0;             // of plain text, under the colour tags
    int32_t MouseOverColor = 0;
    TTextAlignment Alignment = QorLabelText::taLeft; // of lines outside alignment tags
    TTextLayout Layout = QorLabelText::tlTop;        // of the whole text in the widget
    int32_t TextShiftLeft = 0;     // the text origin inside the widget
    int32_t TextShiftTop = 0;
    int32_t LineSpace = 0;         // stored only
    int32_t TextDownShiftLeft = 0; // stored only
    int32_t TextDownShiftTop = 0;
    int32_t CharShiftAngle = 0;    // stored only
    bool MouseIn = false;

    // ---- Rich text
    // The word runs in text order; X and Y relative to the text origin.
    TTextBlocks Runs;
    // One label per link of the caption, in text order.
    std::vector<std::unique_ptr<TQorInterfaceObject>> LinkLabels;
    int32_t LinkColor = 0;
    int32_t LinkMouseOverColor = 0;

    // ---- Writers
    virtual void SetCaption(const std::string& value); // UTF-8
    std::string GetCaption() const;                     // UTF-8
    virtual void SetAlpha(uint8_t value);
    void SetFontName(const std::string& value);
    void SetColor(int32_t value);
    void SetAlignment(TTextAlignment value);
    void SetLayout(TTextLayout value);
    void SetTextShiftLeft(int32_t value);
    void SetTextShiftTop(int32_t value);
    void SetLineSpace(int32_t value);
    void SetCharShiftAngle(int32_t value);
    void SetFloating(bool value);
    void SetLinkMouseOverColor(int32_t value);
    void SetWidth(int32_t value) override;
    void SetPicture(const std::string& value) override;

    // Lays the caption out again: the runs and the link labels. A tag number
    // that is no integer raises StandardException; the runs made before it
    // stay.
    virtual void BreakText();
    // The font by FontName from the engine's font engine; nullptr when none.
    TQorFont* ResolveFont();

    void Assign(const TQorObject& source) override;
    std::string GetPictureNames() const override;
    void Refresh() override;
    // Passed to every link label, then the rich label is drawn again.
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    // The picture, the runs, then the link labels.
    void Draw() override;
};

// The class that link labels are made of.
inline constexpr const char* QorLinkLabelClass = "TQorLabel";
