/*
 * Converts pictures between PNG and JPEG in memory, and moves a picture's alpha out to, or in
 * from, a separate grey PNG. A source is decoded whole into a TPngImage, encoded into a byte
 * vector, and copied to the destination stream only when encoding has succeeded. Destinations are
 * cleared before the sources are read, so a destination must not be the same stream as a source.
 * Codec error texts are dropped.
 */
#include "graphics/JpegPNG.h"

#include "graphics/Codecs.h"

#include <string>
#include <vector>

namespace {

bool ReadPng(TMemoryStream& src, TPngImage& image)
{
    std::string error;
    src.Seek(0);
    return DecodePng(src.Memory(), src.Size(), image, error) == TCodecResult::Ok;
}

// Leaves the stream at position 0 for its next reader. The result is true so that the call can end
// an && chain after an encoder.
bool Store(TMemoryStream& dest, const std::vector<uint8_t>& bytes)
{
    dest.Write(bytes.data(), bytes.size());
    dest.Seek(0);
    return true;
}

bool WritePng(const TPngImage& image, TMemoryStream& dest)
{
    std::vector<uint8_t> bytes;
    std::string error;
    return EncodePng(image, bytes, error, InstallPngLevel) && Store(dest, bytes);
}

} // namespace

bool PNGToJPEGStream(TMemoryStream& Src, uint8_t Quality, TMemoryStream& Dest)
{
    Dest.Clear();
    TPngImage image;
    if (!ReadPng(Src, image))
        return false;
    std::vector<uint8_t> bytes;
    std::string error;
    return EncodeJpeg(image, Quality == 255 ? 90 : Quality, bytes, error) && Store(Dest, bytes);
}

bool JPEGToPNGStream(TMemoryStream& Src, TMemoryStream& Dest)
{
    Dest.Clear();
    TPngImage image;
    std::string error;
    Src.Seek(0);
    if (DecodeJpeg(Src.Memory(), Src.Size(), image, error) != TCodecResult::Ok)
        return false;
    return WritePng(image, Dest);
}

bool ExtractAlphaMask(TMemoryStream& Src, TMemoryStream& Dest)
{
    Dest.Clear();
    TPngImage image;
    if (!ReadPng(Src, image))
        return false;
    TPngRaw mask;
    mask.Width = image.Width;
    mask.Height = image.Height;
    mask.ColorType = PngGrey;
    mask.BitDepth = 8;
    // An empty alpha plane means fully opaque: a 4 x 3 picture gets 12 bytes of 255.
    if (image.Alpha.empty())
        mask.Data.assign(static_cast<size_t>(image.Width) * image.Height, 255);
    else
        mask.Data = std::move(image.Alpha);
    std::vector<uint8_t> bytes;
    std::string error;
    return EncodePngRaw(mask, bytes, error, InstallPngLevel) && Store(Dest, bytes);
}

bool MergeAlphaMask(TMemoryStream& Colour, TMemoryStream& Mask, TMemoryStream& Dest)
{
    Dest.Clear();
    TPngImage colour, mask;
    if (!ReadPng(Colour, colour) || !ReadPng(Mask, mask))
        return false;
    // The mask gives one byte per pixel of the colour picture: anything but
    // a plain 8-bit grey picture of the same size would be read out of step.
    if (mask.ColorType != PngGrey || mask.BitDepth != 8 || !mask.Alpha.empty() || mask.Width != colour.Width ||
        mask.Height != colour.Height)
        return false;
    const size_t count = static_cast<size_t>(colour.Width) * colour.Height;
    colour.Alpha.resize(count);
    // Any alpha the colour picture had is replaced; pixel 5 takes its value from byte 15.
    for (size_t i = 0; i < count; ++i)
        colour.Alpha[i] = mask.Rgb[i * 3]; // grey spread to all three channels
    return WritePng(colour, Dest);
}

bool SplitPNGStream(TMemoryStream& Src, uint8_t Quality, TMemoryStream& Jpeg, TMemoryStream& Mask)
{
    // Cleared here because a failed JPEG step returns before ExtractAlphaMask could empty it.
    Mask.Clear();
    if (!PNGToJPEGStream(Src, Quality, Jpeg))
        return false;
    return ExtractAlphaMask(Src, Mask);
}
