#pragma once
// Pixel formats and system-memory surfaces of the display.
//
// A surface is a block of pixel memory in one of the display's formats. Its
// memory is allocated once and never moves, so the address and the row length
// learnt by one Lock stay valid for the surface's whole life; drawing code may
// keep them. Surfaces are shared (std::shared_ptr): whoever holds one keeps
// it alive, as a reference-counted display surface would.
#include "foundation/SFunctions.h"

#include <cstdint>
#include <memory>
#include <vector>

// A pixel format: bits per pixel and the red, green and blue masks of a pixel
// word. Only the three formats below are ever made by a display.
struct TPixelFormat {
    uint32_t BitsPerPixel = 0;
    uint32_t RedMask = 0;
    uint32_t GreenMask = 0;
    uint32_t BlueMask = 0;

    // Bit index of the lowest set bit of a mask (0 for an empty mask).
    static uint32_t MaskShift(uint32_t mask);
    // Number of set bits of a mask.
    static uint32_t MaskBits(uint32_t mask);
    uint32_t RedShift() const { return MaskShift(RedMask); }
    uint32_t GreenShift() const { return MaskShift(GreenMask); }
    uint32_t BlueShift() const { return MaskShift(BlueMask); }
    uint32_t RedBits() const { return MaskBits(RedMask); }
    uint32_t GreenBits() const { return MaskBits(GreenMask); }
    uint32_t BlueBits() const { return MaskBits(BlueMask); }
    uint32_t BytesPerPixel() const { return (BitsPerPixel + 7) / 8; }

    friend bool operator==(const TPixelFormat&, const TPixelFormat&) = default;
};

// 16 bits, red 0xF800, green 0x07E0, blue 0x001F.
TPixelFormat PixelFormat565();
// 16 bits, red 0x7C00, green 0x03E0, blue 0x001F (bit 15 unused).
TPixelFormat PixelFormat555();
// 32 bits, red 0x00FF0000, green 0x0000FF00, blue 0x000000FF: memory byte 0
// is blue, 1 green, 2 red; byte 3 is unused.
TPixelFormat PixelFormat32();
// True for the three formats above.
bool IsDisplayFormat(const TPixelFormat& format);

// The pixel word of an 8-bit-per-channel colour in a format: each channel
// keeps its high bits and goes where its mask says. 0 for unknown depths.
uint32_t PackColor(const TPixelFormat& format, uint8_t red, uint8_t green, uint8_t blue);

class TPlatformSurface {
public:
    // A surface of width x height pixels (each at least 1) in a display format;
    // rows are padded to a multiple of 4 bytes. Throws StandardException for a
    // size or format that cannot be made. The contents start as zero bytes.
    TPlatformSurface(int32_t width, int32_t height, const TPixelFormat& format);
    TPlatformSurface(const TPlatformSurface&) = delete;
    TPlatformSurface& operator=(const TPlatformSurface&) = delete;

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    const TPixelFormat& GetPixelFormat() const { return FFormat; }

    // The whole surface: its pixel memory and the bytes per row. False (and
    // nothing given) while the surface is lost. Every successful Lock is
    // paired with one Unlock.
    bool Lock(uint8_t*& bits, int32_t& pitch);
    void Unlock();
    // Locks not yet unlocked (for checks in tests).
    int32_t LockCount() const { return FLocks; }

    // The fixed pixel memory and row length, for code that keeps them.
    uint8_t* Bits() { return FPixels.data(); }
    const uint8_t* Bits() const { return FPixels.data(); }
    int32_t Pitch() const { return FPitch; }

    // Opaque copy of the rectangle srcRect of source (right and bottom
    // exclusive; null for the whole source) to (x, y) of this surface. No
    // clipping: the copy is refused whole, and false returned, when the
    // rectangle is empty or not inside the source, when the target rectangle
    // is not inside this surface, when the formats differ, or when either
    // surface is lost. Source and target may be the same surface.
    bool BltFast(int32_t x, int32_t y, const TPlatformSurface& source, const TRect* srcRect = nullptr);

    // Fills the rectangle (null: the whole surface) with one pixel word, cut
    // to the surface. False while lost.
    bool Fill(uint32_t pixel, const TRect* rect = nullptr);

    // Reads one pixel word; 0 outside the surface.
    uint32_t Pixel(int32_t x, int32_t y) const;

    // A lost surface (the display was taken away) refuses locks and copies
    // until Restore. Only the screen surfaces of a display are ever lost.
    bool IsLost() const { return FLost; }
    void SetLost(bool lost) { FLost = lost; }
    // Makes a lost surface usable again; its contents are then undefined.
    // True when the surface is usable afterwards.
    bool Restore();

private:
    int32_t FWidth;
    int32_t FHeight;
    int32_t FPitch;
    TPixelFormat FFormat;
    std::vector<uint8_t> FPixels;
    int32_t FLocks = 0;
    bool FLost = false;
};

using PPlatformSurface = std::shared_ptr<TPlatformSurface>;
