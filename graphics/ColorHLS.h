#pragma once
// Hue, lightness and saturation on a 0 to 240 scale, and the recolouring of
// one 8-bit colour by offsets on that scale. Used by the engine's hue change
// of a surface and by the image operations of the build scripts, which must
// give the same colours.
//
// The arithmetic is that of the x87 unit in extended precision, with the
// intermediate values the conversions keep stored in single precision;
// rounding is to the nearest integer, halves to even.
#include <cstdint>

// Nearest integer of an extended value, halves to even, saturated to the
// int32 range (NaN gives 0). Rounding it to a double first could move a value
// next to a half onto the half.
int32_t RoundExtended(long double value);

// 8-bit red, green, blue to hue, lightness and saturation (each 0 to 240;
// a grey has saturation 0 and hue 160).
void RGBToHLS(int32_t R, int32_t G, int32_t B, int32_t& H, int32_t& L, int32_t& S);
// The inverse; H, L and S may lie outside 0 to 240 (after offsets were added),
// the channels are limited to 0 to 255.
void HLSToRGB(int32_t H, int32_t L, int32_t S, int32_t& R, int32_t& G, int32_t& B);
// One channel of the inverse, for the hue Hue (brought once into 0 to 240).
float HueToRGB(float Low, float High, float Hue);

// The colour converted to hue, lightness and saturation, the three offsets
// added, and converted back.
void HueChangeColor(uint8_t& R, uint8_t& G, uint8_t& B, int32_t Hue, int32_t Lightness, int32_t Saturation);
