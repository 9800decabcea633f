// SplitRects on the frame's changed rectangles: 10, 50 and 249 rectangles
// scattered over the 800 x 600 screen.
#include "foundation/SFunctions.h"

#include <benchmark/benchmark.h>

#include <random>

static void BM_SplitRects(benchmark::State& state)
{
    std::mt19937 rng(1);
    TRects src;
    for (int i = 0; i < state.range(0); ++i) {
        int l = static_cast<int>(rng() % 760), t = static_cast<int>(rng() % 560);
        src.push_back({l, t, l + 8 + static_cast<int>(rng() % 120), t + 8 + static_cast<int>(rng() % 90)});
    }
    for (auto _ : state) {
        TRects out;
        SplitRects(out, src);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SplitRects)->Arg(10)->Arg(50)->Arg(249);
BENCHMARK_MAIN();
