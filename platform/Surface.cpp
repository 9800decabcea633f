/*
 * Packs colours into pixel words, and copies, fills and reads pixel blocks held in system memory.
 * The constructor accepts only the display formats, so the pixel loops need to tell just 16 bits
 * from 32. A row starts at y times the pitch, which can be larger than the bytes its pixels take.
 * The lost flag makes locks, copies and fills fail, while the lock count is bookkeeping that
 * blocks nothing.
 */
#include "platform/Surface.h"

#include "foundation/QorException.h"

#include <bit>
#include <cstring>

uint32_t TPixelFormat::MaskShift(uint32_t mask)
{
    return mask == 0 ? 0 : static_cast<uint32_t>(std::countr_zero(mask));
}

uint32_t TPixelFormat::MaskBits(uint32_t mask)
{
    return static_cast<uint32_t>(std::popcount(mask));
}

TPixelFormat PixelFormat565() { return {16, 0xF800, 0x07E0, 0x001F}; }
TPixelFormat PixelFormat555() { return {16, 0x7C00, 0x03E0, 0x001F}; }
TPixelFormat PixelFormat32() { return {32, 0x00FF0000, 0x0000FF00, 0x000000FF}; }

bool IsDisplayFormat(const TPixelFormat& format)
{
    return format == PixelFormat565() || format == PixelFormat555() || format == PixelFormat32();
}

// Each channel drops its low bits and then moves to the place of its mask. In the 565 format red
// 255, green 128 and blue 8 become 31, 32 and 1, which pack to 0xFC01.
uint32_t PackColor(const TPixelFormat& format, uint8_t red, uint8_t green, uint8_t blue)
{
    if (format.BitsPerPixel != 16 && format.BitsPerPixel != 32)
        return 0;
    auto channel = [](uint8_t value, uint32_t mask) -> uint32_t {
        uint32_t bits = TPixelFormat::MaskBits(mask);
        if (bits == 0)
            return 0;
        uint32_t v = bits >= 8 ? uint32_t(value) : uint32_t(value) >> (8 - bits);
        return (v << TPixelFormat::MaskShift(mask)) & mask;
    };
    return channel(red, format.RedMask) | channel(green, format.GreenMask) | channel(blue, format.BlueMask);
}

TPlatformSurface::TPlatformSurface(int32_t width, int32_t height, const TPixelFormat& format)
    : FWidth(width), FHeight(height), FPitch(0), FFormat(format)
{
    // At most 16384 pixels of 4 bytes make a row of 65536 bytes, so the pitch sum below stays well
    // inside 32 bits.
    constexpr int32_t maxSide = 16384;
    if (width < 1 || height < 1 || width > maxSide || height > maxSide)
        throw StandardException("[TPlatformSurface] Bad surface size");
    if (!IsDisplayFormat(format))
        throw StandardException("[TPlatformSurface] Unsupported pixel format");
    // Rounds the row up to a multiple of 4: 3 pixels of 16 bits take 6 bytes, and (6 + 3) & ~3
    // gives 8.
    FPitch = (width * int32_t(format.BytesPerPixel()) + 3) & ~3;
    FPixels.assign(size_t(FPitch) * size_t(height), 0);
}

bool TPlatformSurface::Lock(uint8_t*& bits, int32_t& pitch)
{
    if (FLost)
        return false;
    bits = FPixels.data();
    pitch = FPitch;
    ++FLocks;
    return true;
}

void TPlatformSurface::Unlock()
{
    // An Unlock without a matching Lock is ignored, so the count does not go below zero.
    if (FLocks > 0)
        --FLocks;
}

bool TPlatformSurface::BltFast(int32_t x, int32_t y, const TPlatformSurface& source, const TRect* srcRect)
{
    if (FLost || source.FLost || !(FFormat == source.FFormat))
        return false;
    TRect r = srcRect ? *srcRect : TRect{0, 0, source.FWidth, source.FHeight};
    if (r.Left < 0 || r.Top < 0 || r.Right > source.FWidth || r.Bottom > source.FHeight || r.Right <= r.Left ||
        r.Bottom <= r.Top)
        return false;
    int64_t w = int64_t(r.Right) - r.Left;
    int64_t h = int64_t(r.Bottom) - r.Top;
    // The sums are made in 64 bits, so a large x or y cannot overflow and slip past the test.
    if (x < 0 || y < 0 || int64_t(x) + w > FWidth || int64_t(y) + h > FHeight)
        return false;
    size_t bpp = FFormat.BytesPerPixel();
    size_t rowBytes = size_t(w) * bpp;
    const uint8_t* src = source.FPixels.data() + size_t(r.Top) * source.FPitch + size_t(r.Left) * bpp;
    uint8_t* dst = FPixels.data() + size_t(y) * FPitch + size_t(x) * bpp;
    // The same surface may overlap itself: walk the rows so that no source
    // row is overwritten before it is read.
    if (&source != this) {
        // Two surfaces never share pixels.
        for (int64_t row = 0; row < h; ++row)
            std::memcpy(dst + row * FPitch, src + row * source.FPitch, rowBytes);
    } else if (y > r.Top) {
        for (int64_t row = h - 1; row >= 0; --row)
            std::memmove(dst + row * FPitch, src + row * source.FPitch, rowBytes);
    } else {
        // Moving up or sideways is right from the top row down; memmove covers the overlap inside
        // a single row.
        for (int64_t row = 0; row < h; ++row)
            std::memmove(dst + row * FPitch, src + row * source.FPitch, rowBytes);
    }
    return true;
}

bool TPlatformSurface::Fill(uint32_t pixel, const TRect* rect)
{
    if (FLost)
        return false;
    TRect r = rect ? *rect : TRect{0, 0, FWidth, FHeight};
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, FWidth);
    r.Bottom = std::min(r.Bottom, FHeight);
    // A rectangle wholly outside the surface is empty or inverted by now, so the loops do nothing
    // and the call still returns true.
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
        uint8_t* row = FPixels.data() + size_t(y) * FPitch;
        for (int32_t x = r.Left; x < r.Right; ++x) {
            if (FFormat.BitsPerPixel == 16) {
                uint16_t v = uint16_t(pixel);
                std::memcpy(row + size_t(x) * 2, &v, 2);
            } else {
                std::memcpy(row + size_t(x) * 4, &pixel, 4);
            }
        }
    }
    return true;
}

uint32_t TPlatformSurface::Pixel(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return 0;
    const uint8_t* p = FPixels.data() + size_t(y) * FPitch;
    if (FFormat.BitsPerPixel == 16) {
        uint16_t v;
        std::memcpy(&v, p + size_t(x) * 2, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, p + size_t(x) * 4, 4);
    return v;
}

bool TPlatformSurface::Restore()
{
    // Only the flag changes: the pixel memory stays where it is, so addresses kept from an earlier
    // Lock still hold.
    FLost = false;
    return true;
}
