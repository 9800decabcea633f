#pragma once
// Filter images: pictures whose every pixel describes a 3 x 3 convolution
// kernel. A pixel's red and green place a sampling point in the 3 x 3
// neighbourhood (0 = the left or top neighbour, 128 = the pixel itself, 255 =
// the right or bottom neighbour) and its blue says how tightly the weights
// gather round that point (0: a box filter, 255: the point alone). Drawn over
// a surface, a filter replaces each pixel under it by the weighted sum of its
// neighbourhood in a copy of that surface, so one picture can blur, shift or
// swirl what lies beneath it.
//
// Also the per-pixel work of the engine's filter and hue change in the
// display's formats (32 bits: byte 0 blue, 1 green, 2 red, byte 3 never
// written; 16 bits: the red, green and blue fields of the layout).
#include "graphics/PixelFormat.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Nine weights for the neighbourhood in row order: top-left, top, top-right,
// left, centre, right, bottom-left, bottom, bottom-right. They sum to about
// 255.
using TShaderKernel = std::array<uint8_t, 9>;
inline constexpr int ShaderCentre = 4;
// A kernel whose centre weighs this much or more is taken as the identity:
// the pixel under it is left as it is.
inline constexpr uint8_t ShaderIdentityWeight = 250;
// Filter pictures read from the archive may be at most this wide and high.
inline constexpr int32_t MaxShaderSide = 2048;

struct TSurfaceShader {
    std::string Name; // the archive entry name, compared exactly
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<TShaderKernel> Kernels; // Width x Height, row-major

    const TShaderKernel& Kernel(int32_t x, int32_t y) const
    {
        return Kernels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
    }
};

using TSurfaceShaders = std::vector<TSurfaceShader>;

// (|X1 - X2| + |Y1 - Y2|) div 2.
int32_t ShaderDistance(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// The weight of a tap at distance D (in neighbour steps) from the sampling
// point: 1 at the point, falling linearly to 0 at a distance that shrinks as
// the sharpness S (0 to 255) grows; every tap weighs 1 at S = 0.
double ShaderWeight(double D, double S);
// The kernel of a filter pixel: sampling point (X, Y), sharpness Sharpness.
// The weights are scaled to sum to about 255; with no weight at all, the
// centre gets 255.
void MakeShaderKernel(uint8_t X, uint8_t Y, uint8_t Sharpness, TShaderKernel& Kernel);
// A filter from a picture given as red, green, blue triples, Width x Height.
TSurfaceShader MakeSurfaceShader(const std::string& Name, int32_t Width, int32_t Height, const uint8_t* Rgb);

// One filtered pixel: dst (in the layout's depth, 16 or 32) takes the sum of
// the kernel's taps over the 3 x 3 pixels round src, shifted down by 8 and
// limited to each channel's maximum. srcPitch is the source's row length in
// bytes. A kernel taken as the identity leaves dst alone.
void ShadePixel32(const TShaderKernel& Kernel, const uint8_t* src, int32_t srcPitch, uint8_t* dst);
void ShadePixel16(const TPixelLayout& Layout, const TShaderKernel& Kernel, const uint8_t* src, int32_t srcPitch,
                  uint8_t* dst);

// The hue change of one pixel (see HueChangeColor), its channels written as
// they come out. 32 bits: bytes 0 to 2, byte 3 stays. 16 bits: each field is
// taken as its 8-bit value (low bits 0) and written back by its high bits;
// other bits stay.
void HueChangePixel32(uint8_t* pixel, int32_t Hue, int32_t Lightness, int32_t Saturation);
void HueChangePixel16(const TPixelLayout& Layout, uint8_t* pixel, int32_t Hue, int32_t Lightness,
                      int32_t Saturation);
