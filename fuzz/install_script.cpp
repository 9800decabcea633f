// Arbitrary text as an image-build script, run on a small archive of
// pictures with the install's shared canvas: every script ends with a stored
// picture or a clear error, never a crash or a read outside a picture.
#include "graphics/PNGMorf.h"

#include <cstddef>
#include <cstdint>

namespace {

TMemoryStream Picture(int32_t w, int32_t h, bool alpha)
{
    TPngImage p;
    p.Width = w;
    p.Height = h;
    p.ColorType = alpha ? PngRgbAlpha : PngRgb;
    for (int32_t i = 0; i < w * h; ++i) {
        p.Rgb.insert(p.Rgb.end(), {uint8_t(i * 7), uint8_t(i * 13), uint8_t(i * 29)});
        if (alpha)
            p.Alpha.push_back(uint8_t(i * 37));
    }
    std::vector<uint8_t> bytes;
    std::string error;
    EncodePng(p, bytes, error, 1);
    return TMemoryStream(std::move(bytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Large canvases are allowed but slow: keep the runs short.
    if (size > 4096)
        return 0;
    TFileFolder folder = TFileFolder::CreateNew("unused.zxc");
    folder.AddFile("a.png", 2, Picture(5, 4, true));
    folder.AddFile("b.png", 2, Picture(3, 6, false));
    folder.AddFile("c.dat", 0, TMemoryStream(std::string_view("not a picture")));
    TPNGMorf morf(90);
    TMemoryStream canvas;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The script twice, so the second run meets the first one's canvas.
    for (int run = 0; run < 2; ++run) {
        TMemoryStream script(text);
        try {
            morf.RunScript(script, folder, canvas);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
