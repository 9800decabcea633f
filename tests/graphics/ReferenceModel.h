/*
 * Works out what a drawing call must leave in memory, using copies so that the real surface stays
 * as it is. TRefSurface::Of takes the copy, and the methods of TRefModel then change the one
 * passed as the target. The alpha blits decide per pixel what is visible and leave the mixing to
 * AlphaPixel; sources without alpha go to the opaque DrawSurface, except in ExtDraw, which skips
 * them. Format must match the surfaces, and the screen size limits some operations in addition to
 * the target's own size.
 */
#pragma once
// The drawing rules written out pixel by pixel, as plainly as they can be
// stated, for the fast kernels to be checked against: every operation of the
// blits, fills and light on a copy of a surface's memory.
//
// Clipping is stated per pixel: a pixel is drawn when its source lies inside
// the source picture and its target inside the destination.
#include "graphics/SurfEngine.h"

#include <bit>
#include <cstring>
#include <vector>

struct TRefSurface {
    int32_t Width = 0, Height = 0, Pitch = 0, Bytes = 0;
    std::vector<uint8_t> Pixels; // Pitch x Height
    std::vector<uint8_t> Alpha;  // Width x Height, or empty

    // The copy is deep, so later drawing on s does not reach it. Bits must be readable for Pitch x
    // Height bytes.
    static TRefSurface Of(const TSurface& s)
    {
        TRefSurface r;
        r.Width = s.Width;
        r.Height = s.Height;
        r.Pitch = s.Pitch;
        r.Bytes = int32_t(s.Surface->GetPixelFormat().BytesPerPixel());
        r.Pixels.assign(s.Bits, s.Bits + size_t(s.Pitch) * s.Height);
        r.Alpha = s.Alpha;
        return r;
    }
    bool Inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < Width && y < Height; }
    uint8_t* At(int64_t x, int64_t y) { return Pixels.data() + y * Pitch + x * Bytes; }
    // Starting from 0 keeps the upper half of a 16-bit pixel's word clear. Loading into the first
    // bytes relies on a little-endian machine. There is no range check; callers test Inside or the
    // rectangle first.
    uint32_t Word(int64_t x, int64_t y) const
    {
        uint32_t w = 0;
        std::memcpy(&w, Pixels.data() + y * Pitch + x * Bytes, size_t(Bytes));
        return w;
    }
    void SetWord(int64_t x, int64_t y, uint32_t w) { std::memcpy(At(x, y), &w, size_t(Bytes)); }
};

// Format has to be set before anything is mixed. The 16-bit paths need three non-zero masks,
// because Field and Put would otherwise shift by 32, which is undefined.
struct TRefModel {
    TPixelFormat Format;
    int32_t ScreenWidth = 800, ScreenHeight = 600;

    // Rounds down like an arithmetic shift by 8, where plain division rounds towards zero: -1
    // gives -1 and not 0, -256 gives -1, and -257 gives -2.
    static int32_t FloorDiv256(int32_t n) { return n >= 0 ? n / 256 : -((-n + 255) / 256); }

    // Channel k (0 red, 1 green, 2 blue) of a 16-bit word, and its mask.
    uint32_t Mask(int k) const { return k == 0 ? Format.RedMask : k == 1 ? Format.GreenMask : Format.BlueMask; }
    int32_t Field(uint32_t word, int k) const { return int32_t((word & Mask(k)) >> std::countr_zero(Mask(k))); }
    uint32_t Put(int32_t value, int k) const { return uint32_t(value) << std::countr_zero(Mask(k)); }
    int32_t ColourChannel(uint32_t color, int k) const { return (color >> (8 * k)) & 0xFF; } // k: 0 red

    // The pixel rule of the alpha/tint blit.
    void AlphaPixel(TRefSurface& dst, int64_t dx, int64_t dy, const TRefSurface& src, int64_t sx, int64_t sy,
                    int32_t alpha, uint32_t color, int32_t level) const
    {
        int32_t a = src.Alpha[size_t(sy * src.Width + sx)];
        if (a == 0)
            return;
        uint32_t s = src.Word(sx, sy), d = dst.Word(dx, dy);
        // The exact copy needs its own case: the mix below would use e = (255 * 255) >> 8 = 254
        // and turn white over black into 253.
        if (a == 255 && alpha == 255 && level == 0) {
            if (Format.BitsPerPixel == 32)
                dst.SetWord(dx, dy, (d & 0xFF000000u) | (s & 0x00FFFFFFu));
            else
                dst.SetWord(dx, dy, s);
            return;
        }
        int32_t e = (a * alpha) >> 8;
        // Levels 0 and 255 both mean no tint. In between, a low level is close to the tint colour:
        // sc 200, c 100 and level 64 give 100 + 25 = 125.
        auto target = [&](int32_t sc, int32_t c) {
            if (level == 0 || level == 255)
                return sc;
            return c + FloorDiv256((sc - c) * level);
        };
        if (Format.BitsPerPixel == 32) {
            uint8_t* p = dst.At(dx, dy);
            const int colourOfByte[3] = {2, 1, 0}; // byte 0 blue, 1 green, 2 red
            for (int b = 0; b < 3; ++b) {
                int32_t t = target((s >> (8 * b)) & 0xFF, ColourChannel(color, colourOfByte[b]));
                p[b] = uint8_t((e * t + (255 - e) * p[b]) >> 8);
            }
        } else {
            // Only 16-bit pixels are left alone at strength 0. The 32-bit mix still runs and takes
            // a target byte of 200 to (255 * 200) >> 8 = 199.
            if (e == 0)
                return;
            uint32_t out = 0;
            for (int k = 0; k < 3; ++k) {
                int32_t bits = std::popcount(Mask(k));
                // The tint channel has 8 bits and is cut to the field's width first: 255 becomes
                // 31 in five bits, 63 in six.
                int32_t t = target(Field(s, k), ColourChannel(color, k) >> (8 - bits));
                out |= Put((e * t + (255 - e) * Field(d, k)) >> 8, k);
            }
            dst.SetWord(dx, dy, out);
        }
    }

    // The opaque copy: the caller's rectangle changed in place, then copied
    // whole or not at all.
    void DrawSurface(TRefSurface& dst, const TRefSurface& src, int64_t x, int64_t y, TRect* rect) const
    {
        if (rect) {
            TRect& r = *rect;
            // The cut is at the screen's edge and uses x before it is raised to 0. With x = 790
            // and columns 0 to 20, Right becomes 800 - 790 = 10.
            if (int64_t(r.Right) + x - r.Left >= ScreenWidth)
                r.Right = int32_t(ScreenWidth - x + r.Left);
            if (int64_t(r.Bottom) + y - r.Top >= ScreenHeight)
                r.Bottom = int32_t(ScreenHeight - y + r.Top);
            r.Left = std::max(r.Left, 0);
            r.Top = std::max(r.Top, 0);
            r.Right = std::max(r.Right, 0);
            r.Bottom = std::max(r.Bottom, 0);
        }
        // A negative position is moved to 0 without cutting the source, so the picture shifts
        // instead of losing its left columns.
        x = std::max<int64_t>(x, 0);
        y = std::max<int64_t>(y, 0);
        if (x > ScreenWidth || y > ScreenHeight)
            return;
        TRect r = rect ? *rect : TRect{0, 0, src.Width, src.Height};
        // Whatever still reaches outside the source or the target cancels the whole copy. Without
        // a rectangle nothing was cut before, so an overhanging picture is not drawn at all.
        if (r.Left >= r.Right || r.Top >= r.Bottom || r.Right > src.Width || r.Bottom > src.Height ||
            x + (r.Right - r.Left) > dst.Width || y + (r.Bottom - r.Top) > dst.Height)
            return;
        for (int32_t row = r.Top; row < r.Bottom; ++row)
            for (int32_t col = r.Left; col < r.Right; ++col)
                dst.SetWord(x + col - r.Left, y + row - r.Top, src.Word(col, row));
    }

    void DrawWithAlphaChannel(TRefSurface& dst, const TRefSurface& src, int32_t x, int32_t y, int32_t alpha,
                              const TRect* srcRect, uint32_t color, int32_t level) const
    {
        if (alpha == 0)
            return;
        if (src.Alpha.empty()) {
            if (srcRect) {
                // The corners of srcRect are inclusive and those of DrawSurface exclusive, hence
                // the + 1. The local r takes the changes, so the caller's rectangle stays as it
                // was.
                TRect r{srcRect->Left, srcRect->Top, srcRect->Right + 1, srcRect->Bottom + 1};
                DrawSurface(dst, src, x, y, &r);
            } else {
                DrawSurface(dst, src, x, y, nullptr);
            }
            return;
        }
        TRect r = srcRect ? *srcRect : TRect{0, 0, src.Width - 1, src.Height - 1};
        for (int64_t sy = r.Top; sy <= r.Bottom; ++sy)
            for (int64_t sx = r.Left; sx <= r.Right; ++sx) {
                // Positions count from the uncut corner, so skipped pixels do not move the rest.
                int64_t dx = x + sx - r.Left, dy = y + sy - r.Top;
                if (src.Inside(sx, sy) && dst.Inside(dx, dy))
                    AlphaPixel(dst, dx, dy, src, sx, sy, alpha, color, level);
            }
    }

    void ExtDraw(TRefSurface& dst, const TRefSurface& src, const std::vector<TCharRect>& batch, int32_t count) const
    {
        if (src.Alpha.empty())
            return;
        for (int32_t i = 0; i < count && i < int32_t(batch.size()); ++i) {
            TRect r = batch[i].Rect;
            int64_t x = batch[i].X, y = batch[i].Y;
            // A start above the screen moves into the source: y = -3 skips three rows and draws
            // from row 0.
            if (y < 0) {
                r.Top -= int32_t(y);
                y = 0;
            }
            if (r.Bottom - r.Top + 1 + y > ScreenHeight)
                r.Bottom -= int32_t(r.Bottom - r.Top + 1 + y - ScreenHeight);
            if (x < 0) {
                r.Left -= int32_t(x);
                x = 0;
            }
            if (r.Right - r.Left + 1 + x > ScreenWidth)
                r.Right -= int32_t(r.Right - r.Left + 1 + x - ScreenWidth);
            // Rows stop before Bottom while columns include Right: a rectangle 0, 0, 9, 9 draws
            // ten columns and nine rows.
            for (int64_t sy = r.Top; sy <= r.Bottom - 1; ++sy)
                for (int64_t sx = r.Left; sx <= r.Right; ++sx) {
                    int64_t dx = x + sx - r.Left, dy = y + sy - r.Top;
                    // Level 1 all but replaces the source colour: each channel becomes the batch
                    // colour, or one less where the source is darker.
                    if (src.Inside(sx, sy) && dst.Inside(dx, dy))
                        AlphaPixel(dst, dx, dy, src, sx, sy, batch[i].Alpha, batch[i].Color, 1);
                }
        }
    }

    void DrawSurfaceWithAlpha(TRefSurface& dst, const TRefSurface& src, int32_t x, int32_t y,
                              const TRect* srcRect) const
    {
        if (srcRect) {
            TRect r{srcRect->Left, srcRect->Top, srcRect->Right + 1, srcRect->Bottom + 1};
            DrawSurface(dst, src, x, y, &r);
        } else {
            DrawSurface(dst, src, x, y, nullptr);
        }
        if (src.Alpha.empty())
            return;
        // A new alpha plane starts at 0, so pixels outside the copied part count as fully
        // transparent.
        if (dst.Alpha.empty())
            dst.Alpha.assign(size_t(dst.Width) * dst.Height, 0);
        TRect r = srcRect ? *srcRect : TRect{0, 0, src.Width - 1, src.Height - 1};
        // Alpha is clipped pixel by pixel, while the colours above are copied whole or not at all,
        // so alpha can change where the colours do not.
        for (int64_t sy = r.Top; sy <= r.Bottom; ++sy)
            for (int64_t sx = r.Left; sx <= r.Right; ++sx) {
                int64_t dx = x + sx - r.Left, dy = y + sy - r.Top;
                if (src.Inside(sx, sy) && dst.Inside(dx, dy))
                    dst.Alpha[size_t(dy * dst.Width + dx)] = src.Alpha[size_t(sy * src.Width + sx)];
            }
    }

    void ClearRect(TRefSurface& dst, uint8_t value, const TRect& r) const
    {
        for (int64_t y = r.Top; y < r.Bottom; ++y)
            for (int64_t x = r.Left; x < r.Right; ++x)
                if (dst.Inside(x, y))
                    std::memset(dst.At(x, y), value, size_t(dst.Bytes));
    }

    void DrawRect(TRefSurface& dst, const TRect& r, uint32_t color, int32_t alpha) const
    {
        for (int64_t y = r.Top; y < r.Bottom; ++y)
            for (int64_t x = r.Left; x < r.Right; ++x) {
                if (!dst.Inside(x, y))
                    continue;
                if (Format.BitsPerPixel == 32) {
                    uint8_t* p = dst.At(x, y);
                    const int colourOfByte[3] = {2, 1, 0};
                    for (int b = 0; b < 3; ++b)
                        p[b] = uint8_t((alpha * ColourChannel(color, colourOfByte[b]) + (255 - alpha) * p[b]) >> 8);
                } else {
                    uint32_t d = dst.Word(x, y), out = 0;
                    // In 16 bits the colour is not used and the target is only darkened: a field
                    // of 31 at alpha 128 becomes (31 * 127) >> 8 = 15.
                    for (int k = 0; k < 3; ++k)
                        out |= Put((Field(d, k) * (255 - alpha)) >> 8, k);
                    dst.SetWord(x, y, out);
                }
            }
    }

    // Changes r in place even when it returns false, which means that nothing of r lies within the
    // clip.
    static bool CutToClip(TRect& r, const TRect& c)
    {
        r.Right = std::min(r.Right, c.Right);
        r.Bottom = std::min(r.Bottom, c.Bottom);
        r.Left = std::max(r.Left, c.Left);
        r.Top = std::max(r.Top, c.Top);
        return !(r.Right < c.Left || r.Bottom < c.Top || r.Left >= c.Right || r.Top >= c.Bottom);
    }

    // Dest may be the same memory as Src (the light is added onto its own
    // target): pass the same object for both.
    void AddSurfaces(TRefSurface& dst, const TRefSurface& add, const TRefSurface& src, const TRect* addRect,
                     const TRect* rect, const TRect* clipRect) const
    {
        TRect ar = addRect ? *addRect : TRect{0, 0, src.Width - 1, src.Height - 1};
        TRect r = rect ? *rect : TRect{0, 0, dst.Width - 1, dst.Height - 1};
        TRect c = clipRect ? *clipRect : TRect{0, 0, ScreenWidth - 1, ScreenHeight - 1};
        if (!CutToClip(ar, c) || !CutToClip(r, c))
            return;
        // Right and Bottom are left out here, so the default rectangle, which ends at Width - 1,
        // does not touch the last column or row.
        for (int64_t k = 0; k < int64_t(r.Bottom) - r.Top; ++k)
            for (int64_t i = 0; i < int64_t(r.Right) - r.Left; ++i) {
                int64_t x = r.Left + i, y = r.Top + k, ax = ar.Left + i, ay = ar.Top + k;
                if (!dst.Inside(x, y) || !src.Inside(x, y) || !add.Inside(ax, ay))
                    continue;
                uint32_t a = add.Word(ax, ay), b = src.Word(x, y), out = 0;
                if (Format.BitsPerPixel == 32) {
                    for (int byte = 0; byte < 4; ++byte)
                        out |= uint32_t(std::min<uint32_t>(255, ((a >> (8 * byte)) & 0xFF) + ((b >> (8 * byte)) & 0xFF)))
                               << (8 * byte);
                } else {
                    for (int f = 0; f < 3; ++f) {
                        int32_t max = (1 << std::popcount(Mask(f))) - 1;
                        // The sum stops at the field's maximum (31 for five bits), as a carry
                        // would spill into the neighbouring field.
                        out |= Put(std::min(max, Field(a, f) + Field(b, f)), f);
                    }
                }
                // Each pixel is read before it is written and not read again, so dst and src may
                // be one object.
                dst.SetWord(x, y, out);
            }
    }
};
