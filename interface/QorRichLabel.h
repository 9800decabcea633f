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
// Font, caption, colours, alignment, layout and text offsets are the label's
// own (the rich label is a label); LineSpace, Floating, CharShiftAngle and
// the text-down shifts play no part in it.
#include "interface/QorLabel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TQorRichLabel : public TQorLabel {
    QOR_OBJECT(TQorRichLabel, TQorLabel)
public:
    TQorRichLabel();
    ~TQorRichLabel() override;

    // The word runs in text order; X and Y relative to the text origin
    // (the absolute position moved by TextShiftLeft and TextShiftTop). A
    // link run has no Text (its link label draws it) and the index of its
    // link label as Color; SpaceCount is the number of blanks after the word
    // and SpaceWidth their width plus any gap added after it.
    TTextBlocks Runs;
    // One label per link of the caption, in text order.
    std::vector<std::unique_ptr<TQorLabel>> LinkLabels;
    int32_t LinkColor = 0;
    int32_t LinkMouseOverColor = 0;

    // CR LF pairs and TABs become blanks; the text is laid out again.
    using TQorLabel::SetCaption;
    void SetCaption(const std::u16string& value) override;
    // The link labels take the new alpha; plain text stays opaque.
    void SetAlpha(uint8_t value) override;
    void SetLinkMouseOverColor(int32_t value);

    // Lays the caption out again: the runs and the link labels. A tag number
    // that is no integer raises StandardException; the runs made before it
    // stay.
    void BreakText() override;

    void Assign(const TQorObject& source) override;
    // Passed to every link label, then the rich label is drawn again.
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    // The picture, the runs, then the link labels.
    void Draw() override;
};

// The class that link labels are made of.
inline constexpr const char* QorLinkLabelClass = "TQorLabel";
