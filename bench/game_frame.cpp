// The whole game's frame: the real program over the headless platform on the
// sample data, level 20 played by the scripted player (belt, pieces, effects,
// the game window), timed per frame, beside one 800 x 600 copy of memory
// measured in the same run.
#include "../tests/game/PlayHarness.h"
#include "../tests/game/ScriptedPlayer.h"

#include "rules/GameRules.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The program in level 20, as the player enters it from a saved game.
struct TLevel20 {
    TPlayHarness H{"bench_frame"};
    TScriptedPlayer Player{H};
    TLevel20()
    {
        H.WriteStartSave("Start", 1, 20);
        H.Start();
        Player.LoadGame("Start");
        Player.ChooseSkillAndPlay();
        H.AfterFrame = [this] { Player.Act(); };
    }
};

} // namespace

// Frames of play: each iteration is one pass of the frame loop with the
// player's input and the harness's checks of the presented picture.
static void BM_GameFrameLevel20(benchmark::State& state)
{
    if (!TPlayHarness::SampleArchiveBuilt()) {
        state.SkipWithError("the sample archive is not built");
        return;
    }
    // A level that ends (or fails a check) starts again, outside the timing.
    auto game = std::make_unique<TLevel20>();
    for (auto _ : state) {
        game->H.Frame();
        if (game->H.Failed() || game->H.TopWindow() != "WGame") {
            state.PauseTiming();
            game.reset();
            game = std::make_unique<TLevel20>();
            state.ResumeTiming();
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameFrameLevel20)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The same frames with some of the per-frame checks: none, the screen against
// the composed frame, the drawing against the records, the invariants.
static void BM_GameFrameLevel20Checks(benchmark::State& state)
{
    if (!TPlayHarness::SampleArchiveBuilt()) {
        state.SkipWithError("the sample archive is not built");
        return;
    }
    TPlayOptions options;
    options.CheckScreen = state.range(0) == 1;
    options.CheckDrawing = state.range(0) == 2;
    options.CheckInvariants = state.range(0) == 3;
    TPlayHarness h("bench_frame_checks", options);
    TScriptedPlayer player(h);
    h.WriteStartSave("Start", 1, 20);
    h.Start();
    player.LoadGame("Start");
    player.ChooseSkillAndPlay();
    h.AfterFrame = [&] { player.Act(); };
    for (auto _ : state)
        h.Frame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameFrameLevel20Checks)
    ->ArgName("none0_screen1_drawing2_invariants3")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

// One 800 x 600 32-bit frame copied with memcpy: the floor of a frame.
static void BM_MemcpyFrame(benchmark::State& state)
{
    std::vector<uint8_t> a(800 * 600 * 4, 1), b(800 * 600 * 4);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(a.size()));
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
