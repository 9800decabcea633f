#pragma once
// PNG and JPEG pictures in memory, over libpng and libjpeg.
//
// Every routine reports failure by its result and a message; none of them ever
// ends the process or lets a library error escape (both libraries report
// errors by a jump back into the routine that called them, which then cleans
// up and returns). Pictures wider or taller than MaxPictureSide are refused
// before any pixel memory is taken.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t MaxPictureSide = 8192;

enum class TCodecResult {
    Ok,
    Empty, // no bytes at all: there is no picture
    Error, // the bytes are not a picture the codec can read; see the message
};

// A picture as 8-bit red, green, blue triples, row after row without padding.
struct TRgbImage {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Rgb; // Width * Height * 3 bytes

    const uint8_t* Row(int32_t y) const { return Rgb.data() + static_cast<size_t>(y) * Width * 3; }
    uint8_t* Row(int32_t y) { return Rgb.data() + static_cast<size_t>(y) * Width * 3; }
};

// PNG colour types as stored in the file's header.
enum : uint8_t {
    PngGrey = 0,
    PngRgb = 2,
    PngPalette = 3,
    PngGreyAlpha = 4,
    PngRgbAlpha = 6,
};

// A decoded PNG: its colours expanded to 8-bit RGB (grey spread to the three
// channels, palettes looked up, 16-bit channels cut to their high byte) and,
// when the file carries any transparency (an alpha channel or a tRNS chunk),
// an alpha plane of Width * Height bytes, 0 transparent to 255 opaque.
struct TPngImage : TRgbImage {
    uint8_t ColorType = PngRgb; // as stored in the file
    uint8_t BitDepth = 8;       // as stored in the file
    std::vector<uint8_t> Alpha; // empty when the file has no transparency

    // Colour types 4 and 6 carry an alpha channel of their own.
    bool HasAlphaChannel() const { return ColorType == PngGreyAlpha || ColorType == PngRgbAlpha; }
};

TCodecResult DecodePng(const void* data, size_t size, TPngImage& image, std::string& error);

// A PNG in any of its stored forms, for writing: rows of packed samples as the
// file holds them (BitDepth bits per sample, each row starting on a byte).
struct TPngRaw {
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t ColorType = PngRgb;
    uint8_t BitDepth = 8;
    std::vector<uint8_t> Data;    // Height rows of RowBytes() bytes; 16-bit samples big-endian
    std::vector<uint8_t> Palette; // RGB triples, colour type 3 only
    std::vector<uint8_t> Trns;    // tRNS chunk bytes as stored, or empty
    bool Interlaced = false;

    size_t RowBytes() const;
};

// Writes the picture with the given zlib level (0 to 9).
bool EncodePngRaw(const TPngRaw& raw, std::vector<uint8_t>& out, std::string& error, int level = 6);
// An 8-bit RGB picture (colour type 2), or RGB with alpha (colour type 6) when
// the image's alpha plane is set.
bool EncodePng(const TPngImage& image, std::vector<uint8_t>& out, std::string& error, int level = 6);

// A baseline or progressive JPEG in grey or colour, decoded to 8-bit RGB.
TCodecResult DecodeJpeg(const void* data, size_t size, TRgbImage& image, std::string& error);
// Encodes at a quality of 0 to 100 (clamped).
bool EncodeJpeg(const TRgbImage& image, int quality, std::vector<uint8_t>& out, std::string& error);
