#pragma once
// The picture conversions of the graphics install: a PNG picture split into
// its colour (a JPEG) and its alpha (an 8-bit grey PNG mask), and joined back.
//
// Each routine reads its source streams from their start, empties Dest (and
// Mask) before it starts, and answers false when a picture cannot be read or
// written; Dest then holds nothing. No routine throws for bad picture data.
#include "foundation/MemoryStream.h"

#include <cstdint>

// PNG encoding level of every picture the install writes: the pictures are
// written once per install and read at every start, so speed counts more than
// the last percent of size.
inline constexpr int InstallPngLevel = 1;

// The PNG picture's colour as a JPEG at Quality (0 to 100; 255 means 90).
// Partly transparent pixels keep their stored colour.
bool PNGToJPEGStream(TMemoryStream& Src, uint8_t Quality, TMemoryStream& Dest);
// The JPEG picture as an RGB PNG without alpha.
bool JPEGToPNGStream(TMemoryStream& Src, TMemoryStream& Dest);
// An 8-bit grey PNG of the picture's size whose grey value is the picture's
// alpha at each pixel; 255 everywhere for a picture without transparency.
bool ExtractAlphaMask(TMemoryStream& Src, TMemoryStream& Dest);
// The Colour picture with the grey values of Mask as its alpha channel (RGB
// with alpha). False unless Mask is an 8-bit grey PNG without transparency of
// the Colour picture's size.
bool MergeAlphaMask(TMemoryStream& Colour, TMemoryStream& Mask, TMemoryStream& Dest);
// PNGToJPEGStream into Jpeg, then ExtractAlphaMask into Mask; false when
// either fails.
bool SplitPNGStream(TMemoryStream& Src, uint8_t Quality, TMemoryStream& Jpeg, TMemoryStream& Mask);
