// The surface engine's fills, rectangle blends and the saturating add of
// light.
#include "graphics/SurfEngine.h"

#include "graphics/CPUInfo.h"
#include "graphics/SurfaceLock.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// The rectangle (right/bottom exclusive) cut to a surface of width x height,
// or to the area (right/bottom exclusive) when one is given; false when
// nothing of it is left.
bool CutToSurface(const TRect& rect, int32_t width, int32_t height, TRect& out, const TRect* area = nullptr)
{
    const TRect bounds = area ? *area : TRect{0, 0, width, height};
    out = {std::max(rect.Left, bounds.Left), std::max(rect.Top, bounds.Top), std::min(rect.Right, bounds.Right),
           std::min(rect.Bottom, bounds.Bottom)};
    return out.Left < out.Right && out.Top < out.Bottom;
}

// Cuts r to the clip rectangle c as the light add does; false when r lies
// wholly outside it.
bool CutToClip(TRect& r, const TRect& c)
{
    r.Right = std::min(r.Right, c.Right);
    r.Bottom = std::min(r.Bottom, c.Bottom);
    r.Left = std::max(r.Left, c.Left);
    r.Top = std::max(r.Top, c.Top);
    return !(r.Right < c.Left || r.Bottom < c.Top || r.Left >= c.Right || r.Top >= c.Bottom);
}

// The rows of the light add: Width x Height pixels, Dest and Src at
// (DestX, DestY), Add at (AddX, AddY).
struct TAddArea {
    int32_t DestX, DestY, AddX, AddY, Width, Height;

    // The part whose destination lies within the area w (right/bottom
    // exclusive); false when none does.
    bool Within(const TRect& w, TAddArea& part) const
    {
        const int32_t left = std::max(DestX, w.Left), top = std::max(DestY, w.Top);
        const int32_t right = std::min(DestX + Width, w.Right), bottom = std::min(DestY + Height, w.Bottom);
        if (left >= right || top >= bottom)
            return false;
        part = {left, top, AddX + left - DestX, AddY + top - DestY, right - left, bottom - top};
        return true;
    }
};

} // namespace

void AddPixelsSaturated(uint8_t* dest, const uint8_t* a, const uint8_t* b, int32_t byteCount)
{
    FastKernels().AddBytes(dest, a, b, byteCount);
}

void TSurfEngine::FillSurface(const std::string& name, uint8_t value)
{
    if (Keep(name, {}, [=, this](const std::string&) { FillSurface(name, value); }))
        return;
    TSurface* s = Find(name);
    if (!s)
        return;
    if (WriteAreas(*s).data() != &FWholeArea) {
        ClearRect(name, value, TRect{0, 0, s->Width, s->Height});
        return;
    }
    TSurfaceLock lock(*s->Surface);
    if (lock.Locked())
        std::memset(lock.Bits(), value, static_cast<size_t>(lock.Pitch()) * s->Surface->Height());
}

void TSurfEngine::ClearRect(const std::string& dest, uint8_t value, const TRect& rect)
{
    if (Keep(dest, {}, [=, this](const std::string&) { ClearRect(dest, value, rect); }))
        return;
    TSurface* s = Find(dest);
    TRect whole;
    if (!s || !Drawable(*s, *s) || !CutToSurface(rect, s->Width, s->Height, whole))
        return;
    TSurfaceLock lock(*s->Surface);
    if (!lock.Locked())
        return;
    for (const TRect& area : WriteAreas(*s)) {
        TRect r;
        if (CutToSurface(whole, 0, 0, r, &area))
            ClearRows(lock, r, value);
    }
}

void TSurfEngine::ClearRows(TSurfaceLock& lock, const TRect& r, uint8_t value) const
{
    const int bytes = Layout.BytesPerPixel();
    const size_t rowBytes = static_cast<size_t>(r.Right - r.Left) * bytes;
    if (r.Left == 0 && rowBytes == static_cast<size_t>(lock.Pitch())) {
        // Whole rows lie end to end: one fill.
        std::memset(lock.Row(r.Top), value, rowBytes * (r.Bottom - r.Top));
        return;
    }
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        std::memset(lock.Row(y) + static_cast<size_t>(r.Left) * bytes, value,
                    static_cast<size_t>(r.Right - r.Left) * bytes);
}

void TSurfEngine::DrawRect(const std::string& dest, const TRect& rect, uint32_t color, uint8_t alpha)
{
    if (Keep(dest, {}, [=, this](const std::string&) { DrawRect(dest, rect, color, alpha); }))
        return;
    TSurface* s = Find(dest);
    TRect whole;
    if (!s || !Drawable(*s, *s) || !CutToSurface(rect, s->Width, s->Height, whole))
        return;
    TSurfaceLock lock(*s->Surface);
    if (!lock.Locked())
        return;
    const TFields16 fields(Layout);
    for (const TRect& area : WriteAreas(*s)) {
        TRect r;
        if (!CutToSurface(whole, 0, 0, r, &area))
            continue;
        for (int32_t y = r.Top; y < r.Bottom; ++y) {
            if (Layout.BitsPerPixel == 32)
                Kernels->ShadeRow32(lock.Row(y) + static_cast<size_t>(r.Left) * 4, r.Right - r.Left, color, alpha);
            else
                Kernels->ShadeRow16(reinterpret_cast<uint16_t*>(lock.Row(y)) + r.Left, r.Right - r.Left, alpha,
                                    fields);
        }
    }
}

namespace {

// Where the light add works: each rectangle cut to the clip rectangle as the
// game always did, then the area cut to all three surfaces with one common
// size. False when nothing is left.
bool LightArea(const TSurface& dest, const TSurface& add, const TSurface& src, const TRect* addRect,
               const TRect* rect, const TRect* clipRect, int32_t screenWidth, int32_t screenHeight, TAddArea& area)
{
    TRect ar = addRect ? *addRect : TRect{0, 0, src.Width - 1, src.Height - 1};
    TRect r = rect ? *rect : TRect{0, 0, dest.Width - 1, dest.Height - 1};
    TRect c = clipRect ? *clipRect : TRect{0, 0, screenWidth - 1, screenHeight - 1};
    if (!CutToClip(ar, c) || !CutToClip(r, c))
        return false;
    int64_t w = int64_t(r.Right) - r.Left, h = int64_t(r.Bottom) - r.Top;
    int64_t skipX = std::max<int64_t>({0, -int64_t(r.Left), -int64_t(ar.Left)});
    int64_t skipY = std::max<int64_t>({0, -int64_t(r.Top), -int64_t(ar.Top)});
    int64_t dx = int64_t(r.Left) + skipX, dy = int64_t(r.Top) + skipY;
    int64_t ax = int64_t(ar.Left) + skipX, ay = int64_t(ar.Top) + skipY;
    w = std::min({w - skipX, dest.Width - dx, src.Width - dx, add.Width - ax});
    h = std::min({h - skipY, dest.Height - dy, src.Height - dy, add.Height - ay});
    if (w <= 0 || h <= 0)
        return false;
    area = {int32_t(dx), int32_t(dy), int32_t(ax), int32_t(ay), int32_t(w), int32_t(h)};
    return true;
}

} // namespace

void TSurfEngine::AddSurfaces(const std::string& dest, const std::string& add, const std::string& src,
                              const TRect* addRect, const TRect* rect, const TRect* clipRect)
{
    if (KeepLight(dest, add, src, addRect, rect, clipRect, false))
        return;
    if (Layout.BitsPerPixel == 16) {
        AddSurfaces16(dest, add, src, addRect, rect, clipRect);
        return;
    }
    if (Layout.BitsPerPixel != 32)
        return;
    const TSurface* a = Find(add);
    const TSurface* s = Find(src);
    TSurface* d = Find(dest);
    TAddArea area;
    if (!a || !s || !d || !Drawable(*a, *s) || !Drawable(*d, *d) ||
        !LightArea(*d, *a, *s, addRect, rect, clipRect, Width, Height, area))
        return;
    for (const TRect& within : WriteAreas(*d)) {
        TAddArea part;
        if (!area.Within(within, part))
            continue;
        for (int32_t k = 0; k < part.Height; ++k)
            Kernels->AddBytes(d->Bits + static_cast<size_t>(d->Pitch) * (part.DestY + k) + size_t(part.DestX) * 4,
                              a->Bits + static_cast<size_t>(a->Pitch) * (part.AddY + k) + size_t(part.AddX) * 4,
                              s->Bits + static_cast<size_t>(s->Pitch) * (part.DestY + k) + size_t(part.DestX) * 4,
                              part.Width * 4);
    }
}

bool TSurfEngine::KeepLight(const std::string& dest, const std::string& add, const std::string& src,
                            const TRect* addRect, const TRect* rect, const TRect* clipRect, bool sixteen)
{
    if (!FDeferring)
        return false;
    auto copy = [](const TRect* r) { return r ? std::optional<TRect>(*r) : std::nullopt; };
    const std::optional<TRect> a = copy(addRect), r = copy(rect), c = copy(clipRect);
    // The light and the picture under it are the deferred surfaces
    // themselves; a light read from elsewhere is named as the source.
    const std::string& source = add == FDeferDest || add == FDeferScratch ? src : add;
    return Keep(dest, source, [=, this](const std::string& s) {
        const std::string& from = source == add ? s : add;
        const std::string& under = source == add ? src : s;
        const TRect* ap = a ? &*a : nullptr;
        const TRect* rp = r ? &*r : nullptr;
        const TRect* cp = c ? &*c : nullptr;
        if (sixteen)
            AddSurfaces16(dest, from, under, ap, rp, cp);
        else
            AddSurfaces(dest, from, under, ap, rp, cp);
    });
}

void TSurfEngine::AddSurfaces16(const std::string& dest, const std::string& add, const std::string& src,
                                const TRect* addRect, const TRect* rect, const TRect* clipRect)
{
    if (KeepLight(dest, add, src, addRect, rect, clipRect, true))
        return;
    const TSurface* a = Find(add);
    const TSurface* s = Find(src);
    TSurface* d = Find(dest);
    TAddArea area;
    if (Layout.BitsPerPixel != 16 || !a || !s || !d || !Drawable(*a, *s) || !Drawable(*d, *d) ||
        !LightArea(*d, *a, *s, addRect, rect, clipRect, Width, Height, area))
        return;
    // The packed row routine only where the processor reports MMX.
    auto row = (CPUInfo().Features & cfMMX) ? FastKernels().AddRow16 : ScalarKernels().AddRow16;
    const TFields16 fields(Layout);
    auto at = [](const TSurface& surface, int32_t x, int32_t y) {
        return reinterpret_cast<uint16_t*>(surface.Bits + static_cast<size_t>(surface.Pitch) * y) + x;
    };
    for (const TRect& within : WriteAreas(*d)) {
        TAddArea part;
        if (!area.Within(within, part))
            continue;
        for (int32_t k = 0; k < part.Height; ++k)
            row(at(*d, part.DestX, part.DestY + k), at(*a, part.AddX, part.AddY + k),
                at(*s, part.DestX, part.DestY + k), part.Width, fields);
    }
}
