#pragma once
// The glyph batch: the glyphs of one text, each with its place, colour and
// opacity, handed from the fonts to the glyph blit in one call.
#include "foundation/SFunctions.h"

#include <cstdint>
#include <vector>

struct TCharRect {
    TRect Rect;        // in the font picture, right and bottom inclusive
    int32_t X = 0;     // where the glyph's top-left corner goes
    int32_t Y = 0;
    uint32_t Color = 0; // $00BBGGRR, the glyph's solid colour
    uint8_t Alpha = 0;  // its opacity
};

using TCharsRects = std::vector<TCharRect>;

// The number of items of the font engine's batch.
inline constexpr int CharsRectsCount = 3000;
