#pragma once
// The display's pixel format as the drawing code uses it, and the conversion of
// 8-bit red, green and blue into pixels of that format.
//
// 32 bits: a pixel word whose channels lie where the masks say (usually byte 0
// blue, byte 1 green, byte 2 red; byte 3 is never written by a blend).
// 16 bits: red, green and blue fields given by the masks (5-6-5 or 5-5-5); a
// channel keeps its high bits. 24 bits: the three low bytes of the 32-bit word.
#include "platform/Surface.h"

#include <cstdint>

struct TPixelLayout {
    int32_t BitsPerPixel = 0; // 0 while the format is unknown
    uint32_t RedMask = 0, GreenMask = 0, BlueMask = 0;
    // Index of the lowest set bit of each mask.
    int32_t RedShift = 0, GreenShift = 0, BlueShift = 0;
    // Set bits of each mask, 16-bit formats only (5, 6, 5 for the usual one).
    uint8_t RedBits = 0, GreenBits = 0, BlueBits = 0;

    // Bytes per pixel of the depths the drawing code writes (2, 3 or 4), else 0.
    int BytesPerPixel() const;
};

// Shifts of the masks, and in 16-bit mode their bit counts, computed once for
// the per-pixel code. A depth other than 16, 24 or 32 is kept but draws
// nothing.
TPixelLayout AnalysePixelFormat(const TPixelFormat& format);

// The pixel of one colour (as PackColor, and also for the 24-bit desktop of
// a window); 0 for a depth that draws nothing.
uint32_t RgbToPixel(const TPixelLayout& layout, uint8_t red, uint8_t green, uint8_t blue);
// The same for a TColor ($00BBGGRR).
uint32_t ColorToPixel(const TPixelLayout& layout, uint32_t color);

// Writes count pixels, from red-green-blue triples, to dst in the layout.
// False, and nothing written, for a depth that draws nothing.
bool ConvertRgbRow(const TPixelLayout& layout, const uint8_t* rgb, void* dst, int32_t count);
