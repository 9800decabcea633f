// The surface engine's sprite operations: the alpha/tint blit, the glyph batch
// and the copy of a picture with its alpha plane.
#include "graphics/SurfEngine.h"

#include "foundation/QorException.h"
#include "graphics/SurfaceLock.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// Saturates instead of wrapping. The blits turn inclusive edges into exclusive ones by adding 1 in
// 64 bits, so an edge of 2147483647 stays there rather than becoming negative.
int32_t ToInt32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A rectangle of source pixels (inclusive) and where its top-left goes.
struct TPlacement {
    // Held in 64 bits so that sums and differences of 32-bit coordinates cannot overflow while the
    // rectangle is being cut.
    int64_t Left, Top, Right, Bottom;
    int64_t X, Y;

    // The cuts may push an edge past its opposite one, so this is tested after the last cut and
    // before any pixel address is formed.
    bool Empty() const { return Right < Left || Bottom < Top; }
    // Columns and rows outside the picture are dropped; the rest stays where
    // it would have been drawn.
    void CutToSource(int64_t width, int64_t height)
    {
        // Left and X move together: with Left -3 and X 10, the picture's column 0 lands at X 13.
        if (Left < 0) {
            X -= Left;
            Left = 0;
        }
        if (Top < 0) {
            Y -= Top;
            Top = 0;
        }
        Right = std::min(Right, width - 1);
        Bottom = std::min(Bottom, height - 1);
    }
    // The same for the destination's edges.
    void CutToDest(int64_t width, int64_t height)
    {
        // The hidden columns are skipped in the source: X -5 with Left 0 becomes X 0 with Left 5.
        if (X < 0) {
            Left -= X;
            X = 0;
        }
        if (Y < 0) {
            Top -= Y;
            Y = 0;
        }
        // From X on, width - X columns remain. For width 800, X 790 and Left 0, Right is at most
        // 9, which makes ten columns. An X at or past the width leaves Right below Left, which is
        // empty.
        Right = std::min(Right, Left + (width - 1 - X));
        Bottom = std::min(Bottom, Top + (height - 1 - Y));
    }
    // The part that lands within the area a (right/bottom exclusive).
    TPlacement CutToArea(const TRect& a) const
    {
        // Works on a copy, leaving the caller's placement as it was. Edges only move inward, so an
        // area reaching past the destination cannot undo the earlier cuts.
        TPlacement q = *this;
        if (q.X < a.Left) {
            q.Left += a.Left - q.X;
            q.X = a.Left;
        }
        if (q.Y < a.Top) {
            q.Top += a.Top - q.Y;
            q.Y = a.Top;
        }
        q.Right = std::min(q.Right, q.Left + (int64_t(a.Right) - 1 - q.X));
        q.Bottom = std::min(q.Bottom, q.Top + (int64_t(a.Bottom) - 1 - q.Y));
        return q;
    }
};

TPlacement Place(const TRect* srcRect, const TSurface& src, int64_t x, int64_t y)
{
    if (srcRect)
        return {srcRect->Left, srcRect->Top, srcRect->Right, srcRect->Bottom, x, y};
    return {0, 0, int64_t(src.Width) - 1, int64_t(src.Height) - 1, x, y};
}

// Draws the placed rectangle of the source through its alpha plane.
void BlendPlaced(const TBlendKernels& kernels, const TPixelLayout& layout, const TSurface& src, uint8_t* destBits,
                 int32_t destPitch, const TPlacement& p, const TAlphaRule& rule)
{
    // The placement must be cut and not empty, since nothing is checked here. Pixel rows advance
    // by each surface's pitch in bytes, alpha rows by the picture's width, one byte per pixel.
    const int bytes = layout.BytesPerPixel();
    const TBlendRect rect{destBits + p.Y * destPitch + p.X * bytes,
                          destPitch,
                          src.Bits + p.Top * src.Pitch + p.Left * bytes,
                          src.Pitch,
                          src.Alpha.data() + p.Top * src.Width + p.Left,
                          src.Width,
                          static_cast<int32_t>(p.Right - p.Left + 1),
                          static_cast<int32_t>(p.Bottom - p.Top + 1)};
    if (bytes == 4)
        kernels.Blend32(rect, rule);
    else
        kernels.Blend16(rect, rule, TFields16(layout));
}

} // namespace

bool TSurfEngine::Drawable(const TSurface& a, const TSurface& b) const
{
    // Both surfaces must match the engine's depth because the blend uses one pixel size for source
    // and destination. Both must be live, as their surfaces are dereferenced.
    const uint32_t bits = static_cast<uint32_t>(Layout.BitsPerPixel);
    return (bits == 16 || bits == 32) && a.Surface->GetPixelFormat().BitsPerPixel == bits &&
           b.Surface->GetPixelFormat().BitsPerPixel == bits;
}

void TSurfEngine::DrawWithAlphaChannel(const std::string& source, const std::string& dest, int32_t x, int32_t y,
                                       uint8_t alpha, const TRect* srcRect, uint32_t color, uint8_t colorLevel)
{
    // Tested before the alpha plane is looked at, so alpha 0 also suppresses the opaque copy of a
    // picture without a plane.
    if (alpha == 0)
        return;
    // The rectangle is stored by value because a kept command may run after the caller's rectangle
    // is gone.
    Draw(SurfCommand::TAlphaBlit{{source, {}}, dest, x, y, alpha,
                                 srcRect ? std::optional<TRect>(*srcRect) : std::nullopt, color, colorLevel});
}

void TSurfEngine::Run(const SurfCommand::TAlphaBlit& c, const TTarget& t)
{
    const TRect* area = t.Area;
    // Declared outside the try block so that the error message can give the position, which is the
    // one after whatever cuts were done by then.
    TPlacement p{0, 0, -1, -1, c.X, c.Y};
    try {
        const TSurface* src = t.Picture[0];
        if (!src)
            return;
        if (src->AlphaPitch == -1) {
            // No alpha plane: an opaque copy of the same rectangle.
            std::optional<TRect> r;
            // Inclusive corners become exclusive: columns 0 to 31 turn into 0 to 32. Alpha and
            // tint play no part in this copy.
            if (c.SrcRect)
                r = TRect{c.SrcRect->Left, c.SrcRect->Top, ToInt32(int64_t(c.SrcRect->Right) + 1),
                          ToInt32(int64_t(c.SrcRect->Bottom) + 1)};
            // Run directly with the same target rather than through Draw, so the copy stays within
            // the current area and is not queued again.
            Run(SurfCommand::TCopy{c.Source, c.Dest, c.X, c.Y, r}, t);
            return;
        }
        TSurface* dst = t.Dest;
        if (!dst)
            return;
        p = Place(c.SrcRect ? &*c.SrcRect : nullptr, *src, c.X, c.Y);
        // The source cut comes first; the later cuts only shrink the rectangle, so it stays inside
        // the picture.
        p.CutToSource(src->Width, src->Height);
        p.CutToDest(dst->Width, dst->Height);
        if (area)
            p = p.CutToArea(*area);
        if (p.Empty() || !Drawable(*src, *dst))
            return;
        TSurfaceLock lock(*dst->Surface);
        if (lock.Locked())
            BlendPlaced(*Kernels, Layout, *src, lock.Bits(), lock.Pitch(), p, TAlphaRule{c.Alpha, c.ColorLevel, c.Color});
    } catch (...) {
        throw QorException("Exception Error in TSurfEngine.DrawWithAlphaChannel.  naSource: " + c.Source.Name +
                           " naDest: " + c.Dest + " x: " + std::to_string(p.X) + " y: " + std::to_string(p.Y));
    }
}

void TSurfEngine::ExtDraw(const std::string& source, const std::string& dest, std::span<const TCharRect> batch,
                          int32_t count)
{
    // A negative count gives no glyphs and one beyond the batch is limited to its size. The glyphs
    // are copied, so the caller's batch need not outlive a deferred command.
    const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), batch.size());
    Draw(SurfCommand::TGlyphs{{source, {}}, dest, std::vector<TCharRect>(batch.begin(), batch.begin() + std::ptrdiff_t(n))});
}

void TSurfEngine::Run(const SurfCommand::TGlyphs& c, const TTarget& t)
{
    const TRect* area = t.Area;
    const TSurface* src = t.Picture[0];
    if (!src || src->AlphaPitch == -1)
        return;
    TSurface* dst = t.Dest;
    if (!dst || !Drawable(*src, *dst))
        return;
    TSurfaceLock lock(*dst->Surface);
    if (!lock.Locked())
        return;
    for (const TCharRect& glyph : c.Glyphs) {
        // Rows Top to Bottom - 1 are drawn: the bottom row never is.
        TPlacement p{glyph.Rect.Left, glyph.Rect.Top, glyph.Rect.Right, glyph.Rect.Bottom, glyph.X, glyph.Y};
        // Cut to the screen.
        if (p.Y < 0) {
            p.Top -= p.Y;
            p.Y = 0;
        }
        // With Height 600, Y 595 and rows 0 to 9, the excess is 5 and Bottom becomes 4. Dropping
        // the bottom row afterwards leaves rows 0 to 3, so a glyph cut here ends at screen row
        // 598.
        if (int64_t excess = p.Bottom - p.Top + 1 + p.Y - Height; excess > 0)
            p.Bottom -= excess;
        if (p.X < 0) {
            p.Left -= p.X;
            p.X = 0;
        }
        if (int64_t excess = p.Right - p.Left + 1 + p.X - Width; excess > 0)
            p.Right -= excess;
        // Drawn rows end one short of Bottom; cut them, and the columns, to
        // the font picture and the destination.
        p.Bottom -= 1;
        p.CutToSource(src->Width, src->Height);
        p.CutToDest(dst->Width, dst->Height);
        if (area)
            p = p.CutToArea(*area);
        // A glyph cut away entirely is skipped without ending the batch. Tint level 1 keeps only
        // 1/256 of the font picture's own colour.
        if (!p.Empty())
            BlendPlaced(*Kernels, Layout, *src, lock.Bits(), lock.Pitch(), p, TAlphaRule{glyph.Alpha, 1, glyph.Color});
    }
}

void TSurfEngine::DrawSurfaceWithAlpha(const std::string& source, const std::string& dest, int32_t x, int32_t y,
                                       const TRect* srcRect)
{
    Draw(SurfCommand::TCopyWithAlpha{{source, {}}, dest, x, y,
                                     srcRect ? std::optional<TRect>(*srcRect) : std::nullopt});
}

void TSurfEngine::Run(const SurfCommand::TCopyWithAlpha& c, const TTarget& t)
{
    const TRect* area = t.Area;
    std::optional<TRect> r;
    if (c.SrcRect)
        r = TRect{c.SrcRect->Left, c.SrcRect->Top, ToInt32(int64_t(c.SrcRect->Right) + 1),
                  ToInt32(int64_t(c.SrcRect->Bottom) + 1)};
    // The colours are copied even when the source has no alpha plane; only the alpha step below is
    // then left out.
    Run(SurfCommand::TCopy{c.Source, c.Dest, c.X, c.Y, r}, t);
    const TSurface* src = t.Picture[0];
    TSurface* dst = t.Dest;
    if (!src || !dst || src->AlphaPitch == -1)
        return;
    // Made only when absent, so running the command again for another area keeps the alpha bytes
    // already written.
    if (dst->AlphaPitch == -1)
        CreateAlphaPlane(c.Dest, 0);
    TPlacement p = Place(c.SrcRect ? &*c.SrcRect : nullptr, *src, c.X, c.Y);
    p.CutToSource(src->Width, src->Height);
    p.CutToDest(dst->Width, dst->Height);
    if (area)
        p = p.CutToArea(*area);
    if (p.Empty())
        return;
    // Alpha bytes are replaced, not blended. With Top 4 and Y 10, source row 6 goes to destination
    // row 12.
    for (int64_t row = p.Top; row <= p.Bottom; ++row)
        std::memcpy(dst->Alpha.data() + (p.Y + row - p.Top) * dst->Width + p.X,
                    src->Alpha.data() + row * src->Width + p.Left, static_cast<size_t>(p.Right - p.Left + 1));
}
