// Filter pictures drawn over the frame and the hue change of a picture, the
// two per-pixel effects of the engine. The filter is compared with pixman's
// 3 x 3 convolution of the same area (one kernel for the whole area, where a
// filter has one per pixel).
#include "bench/Comparison.h"
#include "graphics/SurfEngine.h"
#include "platform/HeadlessPlatform.h"
#include "tools/ShaderData.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <stdexcept>

namespace {

// An engine on a headless display of the depth, with two 800 x 600 work
// surfaces holding a pattern and the three sample filters.
struct TBench {
    THeadlessPlatform platform;
    TSurfEngine engine;

    explicit TBench(int depth)
    {
        std::string error;
        platform.SetDesktopDepth(depth);
        if (!platform.ApplyWindowStyle(TWindowStyle{}, error) || !platform.InitDisplay({false, 800, 600, depth}, error))
            throw std::runtime_error(error);
        engine.Create(&platform, platform.Primary(), 800, 600);
        for (const char* name : {"MemoryBufer", "MemoryBuferAdd"}) {
            engine.CreateEmptySurface(name, 800, 600);
            Fill(*engine.Find(name));
        }
        for (const std::string& name : SampleShaderFiles())
            engine.AddShader(name, MakeSampleShader(name));
    }

    static void Fill(TSurface& s)
    {
        for (int y = 0; y < s.Height; ++y)
            for (int x = 0; x < s.Pitch; ++x)
                s.Bits[y * s.Pitch + x] = uint8_t(x * 7 + y * 13);
    }
};

const char* const Filters[] = {"Shader.png", "ShaderSwirl.png", "ShaderBig.png"};

int FilterSide(int64_t index) { return index == 0 ? 64 : index == 1 ? 96 : 256; }

} // namespace

// Args: bits per pixel, filter (0 lens 64, 1 swirl 96, 2 ripple 256).
static void BM_Filter_Ours(benchmark::State& state)
{
    TBench bench(int(state.range(0)));
    const char* filter = Filters[state.range(1)];
    for (auto _ : state) {
        bench.engine.DrawShader("MemoryBufer", filter, "MemoryBuferAdd", 100, 100);
        benchmark::DoNotOptimize(bench.engine.Find("MemoryBufer")->Bits);
    }
    int side = FilterSide(state.range(1));
    state.SetItemsProcessed(state.iterations() * side * side);
}

// The same area convolved by pixman with one 3 x 3 box kernel.
static void BM_Filter_Pixman(benchmark::State& state)
{
    const bool is16 = state.range(0) == 16;
    const pixman_format_code_t format = is16 ? PIXMAN_r5g6b5 : PIXMAN_x8r8g8b8;
    const int bytes = is16 ? 2 : 4;
    std::vector<uint32_t> srcBits(800 * 600 * bytes / 4), dstBits(800 * 600 * bytes / 4);
    for (size_t i = 0; i < srcBits.size(); ++i)
        srcBits[i] = uint32_t(i * 2654435761u);
    pixman_image_t* src = pixman_image_create_bits(format, 800, 600, srcBits.data(), 800 * bytes);
    pixman_image_t* dst = pixman_image_create_bits(format, 800, 600, dstBits.data(), 800 * bytes);
    pixman_fixed_t params[2 + 9] = {pixman_int_to_fixed(3), pixman_int_to_fixed(3)};
    for (int i = 0; i < 9; ++i)
        params[2 + i] = pixman_double_to_fixed(1.0 / 9);
    pixman_image_set_filter(src, PIXMAN_FILTER_CONVOLUTION, params, 11);
    const int side = FilterSide(state.range(1));
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 100, 100, 0, 0, 100, 100, side, side);
        benchmark::DoNotOptimize(dstBits.data());
    }
    state.SetItemsProcessed(state.iterations() * side * side);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// Args: bits per pixel, picture side, colours (0: a drawing of few colours,
// 1: every pixel its own colour). The helper's portrait is recoloured on a
// scratch copy every frame between levels.
static void BM_ImageHueChange(benchmark::State& state)
{
    TBench bench(int(state.range(0)));
    const int side = int(state.range(1));
    bench.engine.CreateEmptySurface("temp", side, side);
    TSurface& temp = *bench.engine.Find("temp");
    const TPixelFormat format = temp.Surface->GetPixelFormat();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint32_t word = state.range(2) ? PackColor(format, uint8_t(x * 2), uint8_t(y * 2), uint8_t(x + y))
                                           : PackColor(format, uint8_t(x / 16 * 32), 90, uint8_t(y / 16 * 32));
            std::memcpy(temp.Bits + y * temp.Pitch + x * int(format.BytesPerPixel()), &word,
                        format.BytesPerPixel());
        }
    const std::vector<uint8_t> picture(temp.Bits, temp.Bits + size_t(temp.Pitch) * side);
    for (auto _ : state) {
        // Each frame recolours a fresh copy of the picture.
        std::memcpy(temp.Bits, picture.data(), picture.size());
        bench.engine.ImageHueChange("temp", 30, 5, 10);
        benchmark::DoNotOptimize(temp.Bits);
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}

// Loading a filter: its kernels are made once.
static void BM_AddShader(benchmark::State& state)
{
    TBench bench(32);
    const TPngImage picture = MakeSampleShader(Filters[state.range(0)]);
    for (auto _ : state) {
        bench.engine.Shaders.clear();
        bench.engine.AddShader("load", picture);
    }
    state.SetItemsProcessed(state.iterations() * picture.Width * picture.Height);
}

BENCHMARK(BM_Filter_Ours)->ArgsProduct({{16, 32}, {0, 1, 2}});
BENCHMARK(BM_Filter_Pixman)->ArgsProduct({{16, 32}, {0, 1, 2}});
BENCHMARK(BM_ImageHueChange)->ArgsProduct({{16, 32}, {128}, {0, 1}});
BENCHMARK(BM_AddShader)->DenseRange(0, 2);

QOR_BENCHMARK_MAIN()
