// SplitRects on the frame's changed rectangles: 10, 50, 249 and 1000
// rectangles scattered over the 800 x 600 screen, beside the first, quadratic
// implementation the tests keep as their reference. "Split" takes boxes of up
// to 128 x 98 pixels, whose cells soon number tens of thousands (the output
// alone is megabytes); "SmallBoxes" boxes of up to 24 x 24 (pointer, effect
// and widget boxes), where the cells stay few.
#include "bench/Comparison.h"
#include "foundation/SFunctions.h"
#include "tests/foundation/SplitRectsReference.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

TRects ScatteredRects(int count, int width, int height)
{
    std::mt19937 rng(1);
    TRects src;
    for (int i = 0; i < count; ++i) {
        int l = static_cast<int>(rng() % 760), t = static_cast<int>(rng() % 560);
        src.push_back({l, t, l + 8 + static_cast<int>(rng() % uint32_t(width - 7)),
                       t + 8 + static_cast<int>(rng() % uint32_t(height - 7))});
    }
    return src;
}

template <void (*Split)(TRects&, const TRects&), int Width, int Height> void Run(benchmark::State& state)
{
    const TRects src = ScatteredRects(static_cast<int>(state.range(0)), Width, Height);
    // The output list is emptied and used again, as the frame loop does.
    TRects out;
    for (auto _ : state) {
        out.clear();
        Split(out, src);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["cells"] = double(out.size());
}

void BM_Split_Ours(benchmark::State& state) { Run<SplitRects, 127, 97>(state); }
void BM_Split_Reference(benchmark::State& state) { Run<reference::SplitRects, 127, 97>(state); }
void BM_SmallBoxes_Ours(benchmark::State& state) { Run<SplitRects, 24, 24>(state); }
void BM_SmallBoxes_Reference(benchmark::State& state) { Run<reference::SplitRects, 24, 24>(state); }

} // namespace

BENCHMARK(BM_Split_Ours)->Arg(10)->Arg(50)->Arg(249)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Split_Reference)->Arg(10)->Arg(50)->Arg(249)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallBoxes_Ours)->Arg(10)->Arg(50)->Arg(249)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallBoxes_Reference)->Arg(10)->Arg(50)->Arg(249)->Arg(1000)->Unit(benchmark::kMicrosecond);
QOR_BENCHMARK_MAIN();
