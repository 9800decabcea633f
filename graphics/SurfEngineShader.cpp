// Filter images, the hue change of a surface, and the displacement maps that
// the engine does not keep.
#include "graphics/SurfEngineShader.h"

#include "foundation/NumText.h"
#include "foundation/QorException.h"
#include "graphics/ColorHLS.h"
#include "graphics/SurfEngine.h"
#include "graphics/SurfaceLock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

namespace {

using Ext = long double; // the x87 extended format

// The grid points of the taps along one axis: left or top neighbour, the
// pixel itself, right or bottom neighbour.
constexpr uint8_t TapGrid[3] = {0, 128, 255};

} // namespace

// ---- Kernels

int32_t ShaderDistance(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    return (std::abs(X1 - X2) + std::abs(Y1 - Y2)) / 2;
}

double ShaderWeight(double D, double S)
{
    // The tangent is negative for S from 1 to 255, so the weight falls
    // linearly to 0 at D = -tan(...); at S = 0 it is enormous and every tap
    // weighs 1.
    constexpr Ext pi = std::numbers::pi_v<Ext>;
    const Ext slope = std::tan(pi / 2 + pi * S / 512);
    return static_cast<double>(std::max<Ext>(0, 1 + D / slope));
}

namespace {

// The kernel of (X, Y, Sharpness), taking the weight of a tap at distance d
// from weightAt(d).
template <class WeightAt>
void BuildKernel(uint8_t X, uint8_t Y, WeightAt weightAt, TShaderKernel& Kernel)
{
    TShaderKernel weights{};
    int32_t sum = 0;
    for (int k = 0; k < 9; ++k) {
        const int32_t d = ShaderDistance(TapGrid[k % 3], TapGrid[k / 3], X, Y);
        const Ext w = 255 * static_cast<Ext>(weightAt(d));
        weights[k] = static_cast<uint8_t>(std::clamp(RoundExtended(w), 0, 255));
        sum += weights[k];
    }
    const Ext f = sum <= 0.1L ? 0 : 255 / static_cast<Ext>(sum);
    for (int k = 0; k < 9; ++k)
        Kernel[k] = static_cast<uint8_t>(std::clamp(RoundExtended(weights[k] * f), 0, 255));
    if (f <= 0.1L) // no tap had any weight
        Kernel[ShaderCentre] = 255;
}

} // namespace

void MakeShaderKernel(uint8_t X, uint8_t Y, uint8_t Sharpness, TShaderKernel& Kernel)
{
    BuildKernel(X, Y, [&](int32_t d) { return ShaderWeight(d / 128.0, Sharpness); }, Kernel);
}

TSurfaceShader MakeSurfaceShader(const std::string& Name, int32_t Width, int32_t Height, const uint8_t* Rgb)
{
    TSurfaceShader shader;
    shader.Name = Name;
    shader.Width = std::max(Width, 0);
    shader.Height = std::max(Height, 0);
    shader.Kernels.resize(static_cast<size_t>(shader.Width) * static_cast<size_t>(shader.Height));
    // A tap's weight depends only on its distance (0 to 255) and the
    // sharpness: each pair is worked out once per picture.
    std::vector<double> weights(256 * 256, -1.0);
    for (size_t i = 0; i < shader.Kernels.size(); ++i, Rgb += 3) {
        const uint8_t sharpness = Rgb[2];
        auto weightAt = [&](int32_t d) {
            double& w = weights[static_cast<size_t>(sharpness) * 256 + static_cast<size_t>(d)];
            if (w < 0)
                w = ShaderWeight(d / 128.0, sharpness);
            return w;
        };
        BuildKernel(Rgb[0], Rgb[1], weightAt, shader.Kernels[i]);
    }
    return shader;
}

// ---- Per-pixel work

void ShadePixel32(const TShaderKernel& Kernel, const uint8_t* src, int32_t srcPitch, uint8_t* dst)
{
    if (Kernel[ShaderCentre] >= ShaderIdentityWeight)
        return;
    for (int c = 0; c < 3; ++c) {
        uint32_t sum = 0;
        for (int k = 0; k < 9; ++k) {
            const ptrdiff_t at = static_cast<ptrdiff_t>(k / 3 - 1) * srcPitch + (k % 3 - 1) * 4 + c;
            sum += uint32_t{Kernel[k]} * src[at];
        }
        dst[c] = static_cast<uint8_t>(std::min<uint32_t>(sum >> 8, 255));
    }
}

namespace {

uint16_t LoadWord(const uint8_t* p)
{
    uint16_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

void StoreWord(uint8_t* p, uint16_t w) { std::memcpy(p, &w, sizeof w); }

uint32_t Field(uint16_t word, uint32_t mask, int32_t shift) { return (word & mask) >> shift; }

} // namespace

void ShadePixel16(const TPixelLayout& Layout, const TShaderKernel& Kernel, const uint8_t* src, int32_t srcPitch,
                  uint8_t* dst)
{
    if (Kernel[ShaderCentre] >= ShaderIdentityWeight)
        return;
    uint16_t taps[9];
    for (int k = 0; k < 9; ++k)
        taps[k] = LoadWord(src + static_cast<ptrdiff_t>(k / 3 - 1) * srcPitch + (k % 3 - 1) * 2);
    const uint32_t masks[3] = {Layout.RedMask, Layout.GreenMask, Layout.BlueMask};
    const int32_t shifts[3] = {Layout.RedShift, Layout.GreenShift, Layout.BlueShift};
    uint32_t word = LoadWord(dst) & ~(masks[0] | masks[1] | masks[2]);
    for (int c = 0; c < 3; ++c) {
        uint32_t sum = 0;
        for (int k = 0; k < 9; ++k)
            sum += uint32_t{Kernel[k]} * Field(taps[k], masks[c], shifts[c]);
        const uint32_t maximum = masks[c] >> shifts[c];
        word |= std::min(sum >> 8, maximum) << shifts[c];
    }
    StoreWord(dst, static_cast<uint16_t>(word));
}

void HueChangePixel32(uint8_t* pixel, int32_t Hue, int32_t Lightness, int32_t Saturation)
{
    uint8_t r = pixel[2], g = pixel[1], b = pixel[0];
    HueChangeColor(r, g, b, Hue, Lightness, Saturation);
    pixel[0] = b;
    pixel[1] = g;
    pixel[2] = r;
}

void HueChangePixel16(const TPixelLayout& Layout, uint8_t* pixel, int32_t Hue, int32_t Lightness,
                      int32_t Saturation)
{
    const uint16_t word = LoadWord(pixel);
    auto up = [&](uint32_t mask, int32_t shift, uint8_t bits) {
        return static_cast<uint8_t>(Field(word, mask, shift) << (8 - bits));
    };
    uint8_t r = up(Layout.RedMask, Layout.RedShift, Layout.RedBits);
    uint8_t g = up(Layout.GreenMask, Layout.GreenShift, Layout.GreenBits);
    uint8_t b = up(Layout.BlueMask, Layout.BlueShift, Layout.BlueBits);
    HueChangeColor(r, g, b, Hue, Lightness, Saturation);
    auto down = [](uint8_t value, int32_t shift, uint8_t bits) { return uint32_t(value >> (8 - bits)) << shift; };
    uint32_t out = word & ~(Layout.RedMask | Layout.GreenMask | Layout.BlueMask);
    out |= down(r, Layout.RedShift, Layout.RedBits) | down(g, Layout.GreenShift, Layout.GreenBits) |
           down(b, Layout.BlueShift, Layout.BlueBits);
    StoreWord(pixel, static_cast<uint16_t>(out));
}

// ---- The engine's filters

bool TSurfEngine::LoadShaderFromFolder(TFileFolder& Folder, const std::string& Name)
{
    TMemoryStream* stream = Folder.EntryStream(Name);
    if (!stream)
        return false;
    TPngImage image;
    std::string error;
    switch (DecodePng(stream->Memory(), stream->Size(), image, error)) {
    case TCodecResult::Empty: return false;
    case TCodecResult::Error:
        throw StandardException("[TSurfEngine] Cannot read the filter \"" + Name + "\": " + error);
    case TCodecResult::Ok: break;
    }
    // Nine weights a pixel: a picture of absurd size would take gigabytes.
    if (image.Width > MaxShaderSide || image.Height > MaxShaderSide)
        throw StandardException("[TSurfEngine] The filter \"" + Name + "\" is larger than " +
                                IntToText(MaxShaderSide) + " x " + IntToText(MaxShaderSide));
    AddShader(Name, image);
    return true;
}

void TSurfEngine::AddShader(const std::string& Name, const TRgbImage& Image)
{
    if (Image.Width < 0 || Image.Height < 0 ||
        Image.Rgb.size() < static_cast<size_t>(Image.Width) * static_cast<size_t>(Image.Height) * 3)
        throw StandardException("[TSurfEngine] The filter picture \"" + Name + "\" is incomplete");
    Shaders.push_back(MakeSurfaceShader(Name, Image.Width, Image.Height, Image.Rgb.data()));
}

int TSurfEngine::ShaderIndexOf(const std::string& Name) const
{
    for (size_t i = 0; i < Shaders.size(); ++i)
        if (Shaders[i].Name == Name)
            return static_cast<int>(i);
    return -1;
}

void TSurfEngine::DrawShader(const std::string& Dest, const std::string& Shader, const std::string& Src, int32_t X,
                             int32_t Y, const TRect* Rect)
{
    Draw(SurfCommand::TFilter{Dest, Shader, {Src, {}}, X, Y, Rect ? std::optional<TRect>(*Rect) : std::nullopt});
}

void TSurfEngine::Run(const SurfCommand::TFilter& c, const TTarget& t)
{
    const TRect* area = t.Area;
    const int32_t X = c.X, Y = c.Y;
    try {
        if (X > Width || Y > Height)
            return;
        const int index = ShaderIndexOf(c.Shader);
        const TSurface* src = t.Picture[0];
        TSurface* dst = t.Dest;
        if (index < 0 || !src || !dst)
            return;
        const TSurfaceShader& shader = Shaders[static_cast<size_t>(index)];
        int64_t left = 0, top = 0, right = shader.Width - 1, bottom = shader.Height - 1;
        if (c.Rect) {
            left = c.Rect->Left;
            top = c.Rect->Top;
            right = c.Rect->Right;
            bottom = c.Rect->Bottom;
        }
        // Cut at the screen's last column and row.
        if (X + (right - left) >= Width)
            right = Width - 1 - X + left;
        if (Y + (bottom - top) >= Height)
            bottom = Height - 1 - Y + top;
        if (X < 0 || Y < 0)
            return;
        if (!Drawable(*src, *dst))
            return;
        const int32_t depth = Layout.BitsPerPixel;
        const int32_t bytes = depth / 8;

        // The rectangle without its one-pixel border, within the filter, and
        // where the whole neighbourhood lies in Src and the pixel in Dest.
        const int64_t iFirst = std::max<int64_t>(left + 1, 0);
        const int64_t jFirst = std::max<int64_t>(top + 1, 0);
        const int64_t iLast = std::min({right - 1, int64_t{shader.Width} - 1, int64_t{src->Width} - 2 - X + left,
                                        int64_t{dst->Width} - 1 - X + left});
        const int64_t jLast = std::min({bottom - 1, int64_t{shader.Height} - 1,
                                        int64_t{src->Height} - 2 - Y + top, int64_t{dst->Height} - 1 - Y + top});
        // Only the pixels that land within the area.
        const TRect within = area ? *area : TRect{0, 0, dst->Width, dst->Height};
        const int64_t iFrom = std::max<int64_t>(iFirst, int64_t{within.Left} - X + left);
        const int64_t iTo = std::min<int64_t>(iLast, int64_t{within.Right} - 1 - X + left);
        const int64_t jFrom = std::max<int64_t>(jFirst, int64_t{within.Top} - Y + top);
        const int64_t jTo = std::min<int64_t>(jLast, int64_t{within.Bottom} - 1 - Y + top);
        for (int64_t j = jFrom; j <= jTo; ++j) {
            const int64_t py = Y + j - top;
            const uint8_t* srcRow = src->Bits + py * src->Pitch;
            uint8_t* dstRow = dst->Bits + py * dst->Pitch;
            for (int64_t i = iFrom; i <= iTo; ++i) {
                const int64_t px = X + i - left;
                const TShaderKernel& kernel = shader.Kernel(static_cast<int32_t>(i), static_cast<int32_t>(j));
                if (depth == 32)
                    ShadePixel32(kernel, srcRow + px * bytes, src->Pitch, dstRow + px * bytes);
                else
                    ShadePixel16(Layout, kernel, srcRow + px * bytes, src->Pitch, dstRow + px * bytes);
            }
        }
    } catch (...) {
        throw QorException("Exception Error in TSurfEngine.DrawShader.  stShader: " + c.Shader + " stDest: " + c.Dest +
                           " stSrc: " + c.Src.Name + " x: " + IntToText(X) + " y: " + IntToText(Y));
    }
}

// ---- Hue change

namespace {

// The colours a hue change has already worked out, by colour: pictures
// repeat their colours, and one conversion costs far more than a look-up.
class THueMemo {
public:
    // The new colour bits of the colour bits key, from change(key) when not
    // yet known.
    template <class Change>
    uint32_t Get(uint32_t key, Change change)
    {
        TEntry& e = FEntries[(key * 2654435761u) >> (32 - Bits)];
        if (!e.Used || e.Key != key)
            e = {key, change(key), true};
        return e.Value;
    }

private:
    static constexpr int Bits = 12;
    struct TEntry {
        uint32_t Key = 0;
        uint32_t Value = 0;
        bool Used = false;
    };
    std::vector<TEntry> FEntries = std::vector<TEntry>(size_t{1} << Bits);
};

} // namespace

void TSurfEngine::ImageHueChange(const std::string& Name, int32_t Hue, int32_t Lightness, int32_t Saturation)
{
    TSurface* s = Find(Name);
    if (!s)
        return;
    const TPixelLayout layout = AnalysePixelFormat(s->Surface->GetPixelFormat());
    if (layout.BitsPerPixel != 16 && layout.BitsPerPixel != 32)
        return;
    TSurfaceLock lock(*s->Surface);
    if (!lock.Locked())
        return;
    THueMemo memo;
    if (layout.BitsPerPixel == 32) {
        // Bytes 0 to 2 change, byte 3 stays.
        auto change = [&](uint32_t colour) {
            uint8_t pixel[4];
            std::memcpy(pixel, &colour, 4);
            HueChangePixel32(pixel, Hue, Lightness, Saturation);
            uint32_t out;
            std::memcpy(&out, pixel, 4);
            return out & 0xFFFFFFu;
        };
        for (int32_t y = 0; y < s->Height; ++y) {
            uint8_t* p = lock.Row(y);
            for (int32_t x = 0; x < s->Width; ++x, p += 4) {
                uint32_t word;
                std::memcpy(&word, p, 4);
                word = (word & 0xFF000000u) | memo.Get(word & 0xFFFFFFu, change);
                std::memcpy(p, &word, 4);
            }
        }
    } else {
        // The three fields change, other bits stay.
        const uint32_t fields = layout.RedMask | layout.GreenMask | layout.BlueMask;
        auto change = [&](uint32_t colour) {
            uint8_t pixel[2];
            StoreWord(pixel, static_cast<uint16_t>(colour));
            HueChangePixel16(layout, pixel, Hue, Lightness, Saturation);
            return LoadWord(pixel) & fields;
        };
        for (int32_t y = 0; y < s->Height; ++y) {
            uint8_t* p = lock.Row(y);
            for (int32_t x = 0; x < s->Width; ++x, p += 2) {
                const uint32_t word = LoadWord(p);
                StoreWord(p, static_cast<uint16_t>((word & ~fields) | memo.Get(word & fields, change)));
            }
        }
    }
}

// ---- Displacement maps

// The engine loads no displacement maps, so a map is never found and none of
// these changes a surface; they exist for the drawing interface, which calls
// them for every shown widget.
void TSurfEngine::DrawBump(const std::string&, const std::string&, int32_t, int32_t) {}

void TSurfEngine::FillBump(const std::string&, const TRect&, int32_t, int32_t) {}

void TSurfEngine::ClearBumpByAlpha(const std::string&, const std::string&, int32_t, int32_t, uint8_t) {}
