/*
 * Turns 8-bit red, green and blue into pixel words for 16, 24 and 32 bit surfaces and writes rows
 * of them. AnalysePixelFormat derives shifts and field widths once, and RgbToPixel applies them to
 * one colour. ColorToPixel and ConvertRgbRow both go through RgbToPixel, so single colours and
 * whole rows come out the same. Nothing is kept between calls: the caller holds the layout and
 * must pass the one that belongs to the target surface.
 */
#include "graphics/PixelFormat.h"

#include <cstring>

namespace {

// A 16-bit field keeps at most the 8 bits a channel has.
uint8_t FieldBits(uint32_t mask)
{
    // The cap keeps 8 - bits in RgbToPixel from going negative, which would be an undefined shift.
    uint32_t n = TPixelFormat::MaskBits(mask);
    return static_cast<uint8_t>(n > 8 ? 8 : n);
}

} // namespace

int TPixelLayout::BytesPerPixel() const
{
    switch (BitsPerPixel) {
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
    }
}

TPixelLayout AnalysePixelFormat(const TPixelFormat& format)
{
    TPixelLayout layout;
    layout.BitsPerPixel = static_cast<int32_t>(format.BitsPerPixel);
    layout.RedMask = format.RedMask;
    layout.GreenMask = format.GreenMask;
    layout.BlueMask = format.BlueMask;
    layout.RedShift = static_cast<int32_t>(format.RedShift());
    layout.GreenShift = static_cast<int32_t>(format.GreenShift());
    layout.BlueShift = static_cast<int32_t>(format.BlueShift());
    // The other depths leave the bit counts at 0, as RgbToPixel places their channels whole.
    if (format.BitsPerPixel == 16) {
        layout.RedBits = FieldBits(format.RedMask);
        layout.GreenBits = FieldBits(format.GreenMask);
        layout.BlueBits = FieldBits(format.BlueMask);
    }
    return layout;
}

uint32_t RgbToPixel(const TPixelLayout& l, uint8_t red, uint8_t green, uint8_t blue)
{
    switch (l.BitsPerPixel) {
    case 16:
        // With 5-6-5 fields at shifts 11, 5 and 0, the colour 200, 100, 50 becomes 25, 25, 6, and
        // the sum is 51200 + 800 + 6 = 52006.
        return (static_cast<uint32_t>(red >> (8 - l.RedBits)) << l.RedShift) +
               (static_cast<uint32_t>(green >> (8 - l.GreenBits)) << l.GreenShift) +
               (static_cast<uint32_t>(blue >> (8 - l.BlueBits)) << l.BlueShift);
    case 24:
        return ((static_cast<uint32_t>(red) << l.RedShift) + (static_cast<uint32_t>(green) << l.GreenShift) +
                (static_cast<uint32_t>(blue) << l.BlueShift)) &
               0xFFFFFFu;
    case 32:
        return (static_cast<uint32_t>(red) << l.RedShift) + (static_cast<uint32_t>(green) << l.GreenShift) +
               (static_cast<uint32_t>(blue) << l.BlueShift);
    default:
        return 0;
    }
}

uint32_t ColorToPixel(const TPixelLayout& layout, uint32_t color)
{
    return RgbToPixel(layout, static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                      static_cast<uint8_t>(color >> 16));
}

bool ConvertRgbRow(const TPixelLayout& l, const uint8_t* rgb, void* dst, int32_t count)
{
    auto* out = static_cast<uint8_t*>(dst);
    switch (l.BitsPerPixel) {
    case 16:
        for (int32_t i = 0; i < count; ++i, rgb += 3) {
            uint16_t p = static_cast<uint16_t>(RgbToPixel(l, rgb[0], rgb[1], rgb[2]));
            std::memcpy(out + i * 2, &p, 2);
        }
        return true;
    case 24:
        for (int32_t i = 0; i < count; ++i, rgb += 3) {
            uint32_t p = RgbToPixel(l, rgb[0], rgb[1], rgb[2]);
            // Byte by byte, low byte first: a four-byte copy would run one byte past the last
            // pixel.
            out[i * 3] = static_cast<uint8_t>(p);
            out[i * 3 + 1] = static_cast<uint8_t>(p >> 8);
            out[i * 3 + 2] = static_cast<uint8_t>(p >> 16);
        }
        return true;
    case 32:
        for (int32_t i = 0; i < count; ++i, rgb += 3) {
            uint32_t p = RgbToPixel(l, rgb[0], rgb[1], rgb[2]);
            std::memcpy(out + i * 4, &p, 4);
        }
        return true;
    default:
        return false;
    }
}
