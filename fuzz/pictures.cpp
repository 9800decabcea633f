// Arbitrary bytes as a PNG and as a JPEG: both decoders must answer with a
// picture or an error, never crash, hang or read outside the input.
#include "graphics/Codecs.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    TPngImage png;
    if (DecodePng(data, size, png, error) == TCodecResult::Ok) {
        size_t count = static_cast<size_t>(png.Width) * png.Height;
        if (png.Rgb.size() != count * 3 || (!png.Alpha.empty() && png.Alpha.size() != count))
            __builtin_trap();
    }
    TRgbImage jpeg;
    if (DecodeJpeg(data, size, jpeg, error) == TCodecResult::Ok) {
        if (jpeg.Rgb.size() != static_cast<size_t>(jpeg.Width) * jpeg.Height * 3)
            __builtin_trap();
    }
    return 0;
}
