#pragma once
// A bitmap font: one picture holding every glyph, a common glyph height and a
// table of glyph rectangles and spacings keyed by 16-bit character code.
//
// Published: Height, Picture and the write-only Metrics, a list of glyph
// entries "code:x:y:before:width:after" separated by ",". A character that no
// entry describes is drawn and measured as the first entry.
#include "foundation/QorBaseClasses.h"
#include "interface/QorInterface.h"

#include <cstdint>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

class TQorFontEngine;

struct TCharDesc {
    uint16_t Code = 0; // UTF-16 code unit
    int32_t X = 0;     // top-left corner of the glyph in the font picture
    int32_t Y = 0;
    int32_t Before = 0; // added to the pen before the glyph
    int32_t Width = 0;
    int32_t After = 0; // added to the pen after the glyph
};

using TCharDescs = std::vector<TCharDesc>;

class TQorFont : public TQorObject {
    QOR_OBJECT(TQorFont, TQorObject)
public:
    TQorFont();

    int32_t Height = 0;  // of every glyph, in pixels
    std::string Picture; // the picture that holds the glyphs
    TCharDescs Descs;    // in the order of the Metrics text
    // Index into Descs by character code; every code maps to 0 until Metrics
    // describes it.
    std::vector<uint16_t> CharMap;

    // Writer of Metrics: replaces the glyphs. A field that is no decimal
    // integer raises StandardException; the glyphs before it are kept and
    // every code maps to 0.
    void SetMetrics(const std::string& value);

    // The glyph a character is drawn with; nullptr while the font has none.
    const TCharDesc* CharDesc(char16_t c) const;
    // Whether an entry describes the character, so that it is not drawn as
    // the first entry's glyph in its place.
    bool HasGlyph(char16_t c) const;

    // Draws text with the first glyph's pen start at x and every glyph's top
    // at y, through the engine's glyph batch and IQorGraphic::ExtDraw. A text
    // of blanks and control characters only draws nothing; so does a font
    // without glyphs, engine or drawing interface. Glyph rectangles are cut to
    // the font picture; a text longer than the batch goes in several calls.
    void TextOut(int32_t x, int32_t y, TColor color, uint8_t alpha, std::u16string_view text) const;
    // The advance of the whole text, blanks included; 0 for an empty text and
    // for a font without glyphs.
    int32_t TextWidth(std::u16string_view text) const;
    // The columns TextOut at x 0 paints, [Left, Right): glyphs may reach
    // before the pen start and past the advance. Empty (0, 0) for a text
    // that draws nothing.
    std::pair<int64_t, int64_t> InkSpan(std::u16string_view text) const;

    // How many times c occurs in s.
    static int CountChar(std::string_view s, char c);

    // The owning font engine; nullptr when the font is in none.
    TQorFontEngine* GetEngine() const;
};
