// SplitRects on the frame's changed rectangles: 10, 50, 249 and 1000
// rectangles scattered over the 800 x 600 screen, beside the first, quadratic
// implementation the tests keep as their reference.
#include "bench/Comparison.h"
#include "foundation/SFunctions.h"
#include "tests/foundation/SplitRectsReference.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

TRects ScatteredRects(int count)
{
    std::mt19937 rng(1);
    TRects src;
    for (int i = 0; i < count; ++i) {
        int l = static_cast<int>(rng() % 760), t = static_cast<int>(rng() % 560);
        src.push_back({l, t, l + 8 + static_cast<int>(rng() % 120), t + 8 + static_cast<int>(rng() % 90)});
    }
    return src;
}

template <void (*Split)(TRects&, const TRects&)> void Run(benchmark::State& state)
{
    const TRects src = ScatteredRects(static_cast<int>(state.range(0)));
    // The output list is emptied and used again, as the frame loop does.
    TRects out;
    for (auto _ : state) {
        out.clear();
        Split(out, src);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["cells"] = double(out.size());
}

void BM_SplitRects_Ours(benchmark::State& state) { Run<SplitRects>(state); }
void BM_SplitRects_Reference(benchmark::State& state) { Run<reference::SplitRects>(state); }

} // namespace

BENCHMARK(BM_SplitRects_Ours)->Arg(10)->Arg(50)->Arg(249)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitRects_Reference)->Arg(10)->Arg(50)->Arg(249)->Arg(1000)->Unit(benchmark::kMicrosecond);
QOR_BENCHMARK_MAIN();
