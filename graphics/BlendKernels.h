#pragma once
// Row kernels of the surface engine's blits, fills and light: each works on
// one row of pixels already clipped by its caller. 32-bit pixels have blue in
// byte 0, green in byte 1, red in byte 2; byte 3 is only ever written by the
// saturating add. 16-bit pixels are red, green and blue fields as a layout
// gives them; a blended 16-bit pixel is rebuilt from its three fields.
//
// Every kernel has one plain form (ScalarKernels) and packed forms with
// exactly the same results: SSE2 (PackedKernels) and, where the processor has
// it, AVX2 (Avx2Kernels). FastKernels is the best of them for this processor.
#include "graphics/PixelFormat.h"

#include <cstdint>

// The alpha/tint rule for one call or one glyph. Per pixel with source alpha
// a, source channel s and destination channel d:
//   a = 0: the pixel is left alone;
//   a = 255, Alpha = 255 and Level = 0: the source pixel is copied (32-bit:
//     bytes 0 to 2);
//   otherwise e = (a x Alpha) shr 8; the target t = s for Level 0 or 255,
//   else t = c + floor((s - c) x Level / 256) with c the colour's channel (in
//   16-bit mode reduced to the field's width); d := (e x t + (255 - e) x d)
//   shr 8, except that in 16-bit mode e = 0 leaves the pixel alone.
struct TAlphaRule {
    uint8_t Alpha = 255; // global alpha
    uint8_t Level = 0;   // tint level
    uint32_t Color = 0;  // TColor $00BBGGRR
};

// The fields of a 16-bit layout as the kernels use them.
struct TFields16 {
    int32_t Shift[3] = {}; // red, green, blue
    int32_t Bits[3] = {};
    uint16_t Max[3] = {}; // 2^bits - 1

    explicit TFields16(const TPixelLayout& layout);
};

// A rectangle of Width x Height pixels: the destination's, the source's and
// the alpha plane's first row and their row lengths in bytes.
struct TBlendRect {
    uint8_t* Dest;
    int32_t DestPitch;
    const uint8_t* Src;
    int32_t SrcPitch;
    const uint8_t* Alpha;
    int32_t AlphaPitch;
    int32_t Width;
    int32_t Height;
};

struct TBlendKernels {
    // The alpha rule over a rectangle, 32 and 16 bits.
    void (*Blend32)(const TBlendRect& rect, const TAlphaRule& rule);
    void (*Blend16)(const TBlendRect& rect, const TAlphaRule& rule, const TFields16& fields);
    // d := (Alpha x c + (255 - Alpha) x d) shr 8 on bytes 0 to 2 (c the colour's
    // blue, green, red).
    void (*ShadeRow32)(uint8_t* dst, int32_t count, uint32_t color, uint8_t alpha);
    // Each field f := (f x (255 - Alpha)) shr 8.
    void (*ShadeRow16)(uint16_t* dst, int32_t count, uint8_t alpha, const TFields16& fields);
    // dst[i] := min(255, a[i] + b[i]) for count bytes.
    void (*AddBytes)(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t count);
    // Per field: min(field maximum, fa + fb), for count pixels.
    void (*AddRow16)(uint16_t* dst, const uint16_t* a, const uint16_t* b, int32_t count, const TFields16& fields);
};

const TBlendKernels& ScalarKernels();
// The SSE2 forms (the plain ones where the build has no SSE2).
const TBlendKernels& PackedKernels();
// The AVX2 forms; null when the processor lacks AVX2.
const TBlendKernels* Avx2Kernels();
const TBlendKernels& FastKernels();
