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
// and to the area (right/bottom exclusive) when one is given; false when
// nothing of it is left.
bool CutToSurface(const TRect& rect, int32_t width, int32_t height, TRect& out, const TRect* area)
{
    // Both rectangles here have exclusive right and bottom edges: {-5, 10, 30, 700} on a 640 x 480
    // surface becomes {0, 10, 30, 480}.
    out = {std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, width), std::min(rect.Bottom, height)};
    if (area)
        out = {std::max(out.Left, area->Left), std::max(out.Top, area->Top), std::min(out.Right, area->Right),
               std::min(out.Bottom, area->Bottom)};
    // An inverted or empty rectangle also ends here as false. out has been written by then, so
    // callers use it only after true.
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
    // Tested after the cut. A rectangle that merely touches the clip's left or top edge still
    // passes, with no width or height: 0 to 10 against a clip of 10 to 20 gives 10 to 10, which
    // LightArea drops by its size check.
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
        // Add's start moves by as much as the destination's, so the same light still falls on the
        // same pixel: with DestX 10, AddX 3, Width 20 and an area starting at 15, the part has
        // DestX 15, AddX 8 and Width 15.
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
    Draw(SurfCommand::TFill{name, value});
}

// With an area the fill turns into a clear of the full surface, which that command then cuts to
// the area. Without one the whole memory is set, including the bytes between the end of a row and
// the pitch. Value is written to each byte, not to each pixel.
void TSurfEngine::Run(const SurfCommand::TFill& c, const TTarget& t)
{
    const TRect* area = t.Area;
    TSurface* s = t.Dest;
    if (!s)
        return;
    if (area) {
        Run(SurfCommand::TClear{c.Dest, c.Value, TRect{0, 0, s->Width, s->Height}}, t);
        return;
    }
    TSurfaceLock lock(*s->Surface);
    if (lock.Locked())
        std::memset(lock.Bits(), c.Value, static_cast<size_t>(lock.Pitch()) * s->Surface->Height());
}

void TSurfEngine::ClearRect(const std::string& dest, uint8_t value, const TRect& rect)
{
    Draw(SurfCommand::TClear{dest, value, rect});
}

void TSurfEngine::Run(const SurfCommand::TClear& c, const TTarget& t)
{
    const TRect* area = t.Area;
    TSurface* s = t.Dest;
    TRect r;
    if (!s || !Drawable(*s, *s) || !CutToSurface(c.Rect, s->Width, s->Height, r, area))
        return;
    TSurfaceLock lock(*s->Surface);
    if (lock.Locked())
        ClearRows(lock, r, c.Value);
}

// Expects r already cut to the locked surface and not empty, as CutToSurface leaves it: the sizes
// are computed unsigned, so a negative width would become a huge count.
void TSurfEngine::ClearRows(TSurfaceLock& lock, const TRect& r, uint8_t value) const
{
    const int bytes = Layout.BytesPerPixel();
    const size_t rowBytes = static_cast<size_t>(r.Right - r.Left) * bytes;
    // At 4 bytes a pixel, 640 pixels make 2560 bytes; only a pitch of exactly 2560 allows the
    // single fill. With a longer pitch the rows are set one by one, and the bytes after each row
    // stay as they are.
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
    Draw(SurfCommand::TShade{dest, rect, color, alpha});
}

void TSurfEngine::Run(const SurfCommand::TShade& c, const TTarget& t)
{
    const TRect* area = t.Area;
    TSurface* s = t.Dest;
    TRect r;
    if (!s || !Drawable(*s, *s) || !CutToSurface(c.Rect, s->Width, s->Height, r, area))
        return;
    TSurfaceLock lock(*s->Surface);
    if (!lock.Locked())
        return;
    const TFields16 fields(Layout);
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
        // The 32-bit offset is in bytes, hence the factor 4; the 16-bit one is added to a uint16_t
        // pointer and so counts pixels. The 16-bit routine is given no colour, so Color has an
        // effect only at 32 bits.
        if (Layout.BitsPerPixel == 32)
            Kernels->ShadeRow32(lock.Row(y) + static_cast<size_t>(r.Left) * 4, r.Right - r.Left, c.Color, c.Alpha);
        else
            Kernels->ShadeRow16(reinterpret_cast<uint16_t*>(lock.Row(y)) + r.Left, r.Right - r.Left, c.Alpha, fields);
    }
}

namespace {

// Where the light add works: each rectangle cut to the clip rectangle as the
// game always did, then the area cut to all three surfaces with one common
// size. False when nothing is left.
bool LightArea(const TSurface& dest, const TSurface& add, const TSurface& src, const TRect* addRect,
               const TRect* rect, const TRect* clipRect, int32_t screenWidth, int32_t screenHeight, TAddArea& area)
{
    // Extents below are Right - Left and Bottom - Top, so these defaults, ending at Width - 1 and
    // Height - 1, leave out the last column and row.
    TRect ar = addRect ? *addRect : TRect{0, 0, src.Width - 1, src.Height - 1};
    TRect r = rect ? *rect : TRect{0, 0, dest.Width - 1, dest.Height - 1};
    TRect c = clipRect ? *clipRect : TRect{0, 0, screenWidth - 1, screenHeight - 1};
    // The clip rectangle is applied to ar as well, in Add's own coordinates. Cutting r on the left
    // therefore does not move ar by the same distance.
    if (!CutToClip(ar, c) || !CutToClip(r, c))
        return false;
    // The size comes from r alone; of ar only the left and top corner counts from here on. The
    // 64-bit arithmetic keeps extreme rectangles from overflowing.
    int64_t w = int64_t(r.Right) - r.Left, h = int64_t(r.Bottom) - r.Top;
    // Negative starts remain only when the clip rectangle itself starts below 0. Both starts then
    // advance by the larger shortfall: r.Left -10 and ar.Left -4 give skipX 10, so dx is 0, ax is
    // 6 and the width loses 10.
    int64_t skipX = std::max<int64_t>({0, -int64_t(r.Left), -int64_t(ar.Left)});
    int64_t skipY = std::max<int64_t>({0, -int64_t(r.Top), -int64_t(ar.Top)});
    int64_t dx = int64_t(r.Left) + skipX, dy = int64_t(r.Top) + skipY;
    int64_t ax = int64_t(ar.Left) + skipX, ay = int64_t(ar.Top) + skipY;
    // Src is read at the destination's position, so both are limited from dx, while Add is limited
    // from ax. A width of 100 at dx 600 on surfaces 640 wide becomes 40.
    w = std::min({w - skipX, dest.Width - dx, src.Width - dx, add.Width - ax});
    h = std::min({h - skipY, dest.Height - dy, src.Height - dy, add.Height - ay});
    if (w <= 0 || h <= 0)
        return false;
    // The narrowing loses nothing: the starts are at least 0 and, with a positive size left, lie
    // inside the surfaces.
    area = {int32_t(dx), int32_t(dy), int32_t(ax), int32_t(ay), int32_t(w), int32_t(h)};
    return true;
}

} // namespace

void TSurfEngine::AddSurfaces(const std::string& dest, const std::string& add, const std::string& src,
                              const TRect* addRect, const TRect* rect, const TRect* clipRect)
{
    // The rectangles are copied by value because a kept command is run after this call has
    // returned, when the caller's pointers may no longer be valid.
    auto copy = [](const TRect* r) { return r ? std::optional<TRect>(*r) : std::nullopt; };
    Draw(SurfCommand::TLight{dest, {add, {}}, {src, {}}, copy(addRect), copy(rect), copy(clipRect), false});
}

void TSurfEngine::AddSurfaces16(const std::string& dest, const std::string& add, const std::string& src,
                                const TRect* addRect, const TRect* rect, const TRect* clipRect)
{
    auto copy = [](const TRect* r) { return r ? std::optional<TRect>(*r) : std::nullopt; };
    Draw(SurfCommand::TLight{dest, {add, {}}, {src, {}}, copy(addRect), copy(rect), copy(clipRect), true});
}

void TSurfEngine::Run(const SurfCommand::TLight& c, const TTarget& t)
{
    const TRect* within = t.Area;
    // At 16 bits both public calls take the same path; the flag matters only at other depths.
    const bool sixteen = c.Sixteen || Layout.BitsPerPixel == 16;
    if (!sixteen && Layout.BitsPerPixel != 32)
        return;
    // The order is that of ForEachPicture for a TLight: Add first, then Src. Changing it there
    // would swap the two pictures here.
    const TSurface* a = t.Picture[0];
    const TSurface* s = t.Picture[1];
    TSurface* d = t.Dest;
    TAddArea area;
    if (!a || !s || !d || !Drawable(*a, *s) || !Drawable(*d, *d) ||
        !LightArea(*d, *a, *s, c.AddRect ? &*c.AddRect : nullptr, c.Rect ? &*c.Rect : nullptr,
                   c.ClipRect ? &*c.ClipRect : nullptr, Width, Height, area))
        return;
    // The area is worked out for the whole command first and only then narrowed, so each changed
    // area gets exactly the pixels that an uncut drawing would put there.
    TAddArea part = area;
    if (within && !area.Within(*within, part))
        return;
    if (!sixteen) {
        // All four bytes of a pixel are added, the fourth included.
        for (int32_t k = 0; k < part.Height; ++k)
            Kernels->AddBytes(d->Bits + static_cast<size_t>(d->Pitch) * (part.DestY + k) + size_t(part.DestX) * 4,
                              a->Bits + static_cast<size_t>(a->Pitch) * (part.AddY + k) + size_t(part.AddX) * 4,
                              s->Bits + static_cast<size_t>(s->Pitch) * (part.DestY + k) + size_t(part.DestX) * 4,
                              part.Width * 4);
        return;
    }
    // Reached with another depth when AddSurfaces16 was called: it draws nothing on a 32-bit
    // layout.
    if (Layout.BitsPerPixel != 16)
        return;
    // The packed row routine only where the processor reports MMX.
    auto row = (CPUInfo().Features & cfMMX) ? FastKernels().AddRow16 : ScalarKernels().AddRow16;
    const TFields16 fields(Layout);
    // Pitch counts bytes and x counts pixels, so the row offset is added before the cast and x
    // after it.
    auto at = [](const TSurface& surface, int32_t x, int32_t y) {
        return reinterpret_cast<uint16_t*>(surface.Bits + static_cast<size_t>(surface.Pitch) * y) + x;
    };
    for (int32_t k = 0; k < part.Height; ++k)
        row(at(*d, part.DestX, part.DestY + k), at(*a, part.AddX, part.AddY + k), at(*s, part.DestX, part.DestY + k),
            part.Width, fields);
}
