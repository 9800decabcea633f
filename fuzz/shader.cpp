// Arbitrary filter pictures drawn at arbitrary places and rectangles over
// surfaces of arbitrary small sizes, and arbitrary hue changes: nothing may be
// read or written outside the surfaces and the filter.
#include "graphics/SurfEngine.h"
#include "platform/HeadlessPlatform.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

class TReader {
public:
    TReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    int32_t Int16()
    {
        uint16_t v = uint16_t(Byte() | Byte() << 8);
        return int16_t(v);
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TReader in(data, size);
    const uint8_t mode = in.Byte() % 3;
    THeadlessPlatform platform;
    std::string error;
    platform.SetDesktopDepth(mode == 0 ? 32 : 16);
    platform.SetUse555(mode == 2);
    if (!platform.ApplyWindowStyle(TWindowStyle{}, error) ||
        !platform.InitDisplay({false, 800, 600, mode == 0 ? 32 : 16}, error))
        __builtin_trap();
    TSurfEngine engine;
    engine.Create(&platform, platform.Primary(), 800, 600);

    // Source and destination of small sizes, somewhere under the screen.
    const int srcW = 1 + in.Byte() % 48, srcH = 1 + in.Byte() % 48;
    const int dstW = 1 + in.Byte() % 48, dstH = 1 + in.Byte() % 48;
    if (!engine.CreateEmptySurface("src", srcW, srcH) || !engine.CreateEmptySurface("dst", dstW, dstH))
        __builtin_trap();
    const bool same = in.Byte() & 1;

    const int32_t x = in.Int16() % 64, y = in.Int16() % 64;
    TRect rect{in.Int16(), in.Int16(), in.Int16(), in.Int16()};
    const bool useRect = in.Byte() & 1;
    const int32_t hue = in.Int16(), lightness = in.Int16(), saturation = in.Int16();

    TRgbImage filter;
    filter.Width = 1 + in.Byte() % 24;
    filter.Height = 1 + in.Byte() % 24;
    filter.Rgb.resize(size_t(filter.Width) * filter.Height * 3);
    for (uint8_t& b : filter.Rgb)
        b = in.Byte();
    engine.AddShader("filter", filter);

    engine.DrawShader("dst", "filter", same ? "dst" : "src", x, y, useRect ? &rect : nullptr);
    engine.ImageHueChange("dst", hue, lightness, saturation);
    return 0;
}
