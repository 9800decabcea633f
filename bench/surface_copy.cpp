// The opaque copy of the display surfaces: the whole 800 x 600 frame and a
// 64 x 64 picture, in 16 and 32 bits, against SDL2's blit of the same job and
// plain row copies with memcpy.
#include "platform/Surface.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Any value but 16 gives the 32-bit format, so a new depth in the arguments needs a case here and
// in SdlFormat.
TPixelFormat Format(int64_t bits) { return bits == 16 ? PixelFormat565() : PixelFormat32(); }

// SDL's RGB888 is a four-byte format with an unused byte, so a pixel takes state.range(0) / 8
// bytes at both depths.
uint32_t SdlFormat(int64_t bits) { return bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888; }

} // namespace

// Args: bits per pixel, width and height of the copied block.
static void BM_BltFast(benchmark::State& state)
{
    int w = int(state.range(1)), h = int(state.range(2));
    TPlatformSurface src(800, 600, Format(state.range(0)));
    TPlatformSurface dst(800, 600, Format(state.range(0)));
    // The block starts at the top-left corner in both surfaces, so w and h must stay within 800 x
    // 600.
    TRect r{0, 0, w, h};
    for (auto _ : state) {
        dst.BltFast(0, 0, src, &r);
        benchmark::DoNotOptimize(dst.Bits());
    }
    state.SetBytesProcessed(state.iterations() * w * h * int64_t(src.GetPixelFormat().BytesPerPixel()));
}

static void BM_SdlBlit(benchmark::State& state)
{
    int w = int(state.range(1)), h = int(state.range(2));
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, int(state.range(0)), SdlFormat(state.range(0)));
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, int(state.range(0)), SdlFormat(state.range(0)));
    // Without blending the blit is a plain overwrite, the same job as the other two benchmarks.
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    SDL_Rect r{0, 0, w, h};
    for (auto _ : state) {
        // SDL writes the clipped rectangle back into the destination argument, so each pass starts
        // from a fresh one.
        SDL_Rect d{0, 0, w, h};
        SDL_BlitSurface(src, &r, dst, &d);
        benchmark::DoNotOptimize(dst->pixels);
    }
    state.SetBytesProcessed(state.iterations() * w * h * int64_t(state.range(0) / 8));
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

static void BM_MemcpyRows(benchmark::State& state)
{
    int w = int(state.range(1)), h = int(state.range(2));
    TPlatformSurface src(800, 600, Format(state.range(0)));
    TPlatformSurface dst(800, 600, Format(state.range(0)));
    // Only the w visible pixels of a row are copied, while each surface steps by its own pitch,
    // which may be wider.
    size_t row = size_t(w) * src.GetPixelFormat().BytesPerPixel();
    for (auto _ : state) {
        for (int y = 0; y < h; ++y)
            std::memcpy(dst.Bits() + size_t(y) * dst.Pitch(), src.Bits() + size_t(y) * src.Pitch(), row);
        benchmark::DoNotOptimize(dst.Bits());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(row) * h);
}

// One list for the three benchmarks keeps their results comparable pair by pair.
#define COPY_ARGS ->Args({16, 800, 600})->Args({32, 800, 600})->Args({16, 64, 64})->Args({32, 64, 64})
BENCHMARK(BM_BltFast) COPY_ARGS;
BENCHMARK(BM_SdlBlit) COPY_ARGS;
BENCHMARK(BM_MemcpyRows) COPY_ARGS;
BENCHMARK_MAIN();
