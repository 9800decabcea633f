// Loading a level whose depth-0 picture map is rows x 15 rocks, over the
// sample board (100 rows) and over a board as tall as the map: the set-up
// finds the frags each rock blocks. Its cost must grow with the rows (the
// pictures' area), not with rows x pictures x frags; the 1,000-row map must
// load well within the loading screen's pause.
#include "../tests/rules/FakeGameHost.h"

#include "rules/GameRules.h"
#include "tools/BoardData.h"
#include "tools/DataGen.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

// The board files of a board of that many rows, in a folder removed at the end.
struct TBoardFolder {
    std::string Path;
    explicit TBoardFolder(int rows)
    {
        Path = (std::filesystem::temp_directory_path() /
                ("qor_bench_level_" + std::to_string(getpid()) + "_" + std::to_string(rows)))
                   .string();
        GenerateBoardData(TDataOutput(Path), rows);
    }
    ~TBoardFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
};

// A level of nothing but a picture map of rows x 15 rocks over the board.
std::string RockLevel(int rows)
{
    std::string text = "<?xml version=\"1.0\"?>\r\n<VellomirII_Level CurrentY=\"0\">\r\n"
                       "<PictureMap x=\"5\" y=\"0\" z=\"0\" OneWidth=\"40\" OneHeight=\"40\">\r\n"
                       "<Images>Rock1.png</Images>\r\n<MapLines>\r\n";
    for (int r = 0; r < rows; ++r)
        text += "<Row>1 1 1 1 1 1 1 1 1 1 1 1 1 1 1</Row>\r\n";
    return text + "</MapLines>\r\n</PictureMap>\r\n</VellomirII_Level>\r\n";
}

// Arguments: the map's rows, the board's rows.
void BM_LoadRockLevel(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const TBoardFolder board(static_cast<int>(state.range(1)));
    TFakeGameHost host;
    host.ResourceFolder = board.Path;
    host.Resources["rocks.xml"] = RockLevel(rows);
    host.PictureSizes["Rock1.png"] = {SampleCellSize, SampleCellSize};
    host.PictureAlpha["Rock1.png"].assign(size_t(SampleCellSize) * SampleCellSize, 255);
    TQorGameRules rules(host);
    if (!rules.LoadBoardGeometry("Squares")) {
        state.SkipWithError("the board does not load");
        return;
    }
    for (auto _ : state) {
        rules.LoadLevel("Rocks.xml", false);
        host.Calls.clear();
        host.Progress.clear();
    }
    const size_t blocked = rules.Level.FragsBusy.size();
    if (blocked != size_t(rules.Board.FragCount()))
        state.SkipWithError(("only " + std::to_string(blocked) + " frags blocked").c_str());
    state.counters["blocked_frags"] = double(blocked);
}
BENCHMARK(BM_LoadRockLevel)
    ->Args({100, SampleBoardRows})
    ->Args({1000, SampleBoardRows})
    ->Args({800, 800})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
