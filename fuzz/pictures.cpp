// Arbitrary bytes as a picture, through the decoders and through the surface
// engine as the start-up loads PNG and JPEG entries of the archive: every
// decoder answers with a picture or an error, never a crash, a hang or a read
// outside the input, and a surface the engine adds has the decoded size.
//
// A PNG's chunk checksums are set right before decoding: a mutation of a
// chunk's contents otherwise stops at the checksum test and never reaches
// the inflating, the filters, the interlace passes or the colour conversions.
#include "graphics/Codecs.h"
#include "graphics/SurfEngine.h"

#include "foundation/FileFolder.h"
#include "foundation/MemoryStream.h"
#include "platform/HeadlessPlatform.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include <zlib.h>

namespace {


// Rewrites the checksum of every whole chunk after the PNG signature.
void FixPngChecksums(std::vector<uint8_t>& png)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0)
        return;
    size_t at = 8;
    while (png.size() - at >= 12) {
        const uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 |
                                png[at + 3];
        if (length > png.size() - at - 12)
            return;
        const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + at + 4, static_cast<uInt>(length) + 4));
        uint8_t* out = png.data() + at + 8 + length;
        out[0] = uint8_t(crc >> 24);
        out[1] = uint8_t(crc >> 16);
        out[2] = uint8_t(crc >> 8);
        out[3] = uint8_t(crc);
        at += size_t(length) + 12;
    }
}

struct TPictureEngine {
    THeadlessPlatform platform;
    TSurfEngine engine;
    TPictureEngine()
    {
        std::string error;
        TWindowStyle window;
        window.ClientWidth = 800;
        window.ClientHeight = 600;
        if (!platform.ApplyWindowStyle(window, error) || !platform.InitDisplay({false, 800, 600, 32}, error))
            __builtin_trap();
        engine.Create(&platform, platform.Primary(), 800, 600);
    }
};

void CheckSurface(TSurfEngine& engine, const std::string& name, int32_t width, int32_t height)
{
    if (engine.IndexOf(name) < 0)
        return;
    TPoint size;
    engine.GetSurfaceSize(name, size);
    if (size.X != width || size.Y != height)
        __builtin_trap();
    engine.DeleteSurface(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TPictureEngine pictures;
    std::vector<uint8_t> bytes(data, data + size);
    FixPngChecksums(bytes);

    std::string error;
    TPngImage png;
    const bool pngOk = DecodePng(bytes.data(), bytes.size(), png, error) == TCodecResult::Ok;
    if (pngOk) {
        const size_t count = static_cast<size_t>(png.Width) * png.Height;
        if (png.Rgb.size() != count * 3 || (!png.Alpha.empty() && png.Alpha.size() != count))
            __builtin_trap();
    }
    TRgbImage jpeg;
    const bool jpegOk = DecodeJpeg(bytes.data(), bytes.size(), jpeg, error) == TCodecResult::Ok;
    if (jpegOk && jpeg.Rgb.size() != static_cast<size_t>(jpeg.Width) * jpeg.Height * 3)
        __builtin_trap();

    // The same bytes as archive entries, loaded as the start-up does.
    TFileFolder folder = TFileFolder::CreateNew("/nonexistent/fuzz.zxc");
    folder.AddFile("p.png", 2, TMemoryStream(bytes));
    folder.AddFile("p.jpg", 2, TMemoryStream(std::move(bytes)));
    try {
        pictures.engine.LoadPNGFromFolder(folder, "p.png", "p.png");
    } catch (const std::exception&) {
    }
    if (pngOk)
        CheckSurface(pictures.engine, "p.png", png.Width, png.Height);
    pictures.engine.DeleteSurface("p.png");
    try {
        pictures.engine.LoadJPGFromFolder(folder, "p.jpg", "p.jpg");
    } catch (const std::exception&) {
    }
    if (jpegOk)
        CheckSurface(pictures.engine, "p.jpg", jpeg.Width, jpeg.Height);
    pictures.engine.DeleteSurface("p.jpg");
    return 0;
}
