// The graphics install of the sample archive "game.zxc" of the program
// folder: the whole job (read, convert, run the scripts, save the working
// copy), against copying the archive's bytes as they are; the check at every
// start that the working copy is current (the digest of the whole archive),
// against reading the archive's bytes alone; and the PNG
// encoding of the working copy's pictures at the zlib levels 1 (what the
// install uses), 6 (zlib's default) and 9.
#include "foundation/Files.h"
#include "graphics/Codecs.h"
#include "graphics/PNGMorf.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

std::string TempFolder()
{
    const auto path = std::filesystem::temp_directory_path() / ("qor_bench_install_" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    return path.string();
}

// The pictures of the installed sample archive, decoded.
std::vector<TPngImage> InstalledPictures()
{
    const std::string folder = TempFolder();
    TPNGMorf morf(90);
    morf.ProcessJob(QOR_GAME_ZXC, folder + "/copy.zxc");
    TFileFolder copy = TFileFolder::Create(folder + "/copy.zxc");
    std::vector<TPngImage> pictures;
    for (int i = 0; i < copy.Count(); ++i) {
        const std::string& name = copy.Dir(i).Name;
        if (name.size() < 4 || AsciiLower(name.substr(name.size() - 4)) != ".png")
            continue;
        TMemoryStream* s = copy.EntryStream(name);
        TPngImage image;
        std::string error;
        if (DecodePng(s->Memory(), s->Size(), image, error) == TCodecResult::Ok)
            pictures.push_back(std::move(image));
    }
    std::filesystem::remove_all(folder);
    return pictures;
}

} // namespace

static void BM_InstallSampleArchive(benchmark::State& state)
{
    const std::string folder = TempFolder();
    const std::string dest = folder + "/temp/game.zxc";
    TPNGMorf morf(90);
    morf.Jobs.push_back("Source=\"" + std::string(QOR_GAME_ZXC) + "\" Dest=\"" + dest + "\"");
    for (auto _ : state) {
        std::filesystem::remove(dest);
        morf.Execute();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(QOR_GAME_ZXC)));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_InstallSampleArchive)->Unit(benchmark::kMillisecond);

static void BM_CopyArchiveBytes(benchmark::State& state)
{
    const std::string folder = TempFolder();
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = ReadWholeFile(QOR_GAME_ZXC);
        WriteFileAtomic(folder + "/copy.zxc", bytes.data(), bytes.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(QOR_GAME_ZXC)));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CopyArchiveBytes)->Unit(benchmark::kMillisecond);

// What every start pays to know that its working copy is current: the
// digest of every byte of game.zxc and the copy's directory and digests.
static void BM_WorkingCopyIsCurrent(benchmark::State& state)
{
    const std::string folder = TempFolder();
    TPNGMorf morf(90);
    morf.ProcessJob(QOR_GAME_ZXC, folder + "/copy.zxc");
    for (auto _ : state)
        if (!WorkingCopyIsCurrent(QOR_GAME_ZXC, folder + "/copy.zxc"))
            state.SkipWithError("the copy just made is not current");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(QOR_GAME_ZXC)));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WorkingCopyIsCurrent)->Unit(benchmark::kMillisecond);

static void BM_ReadArchiveBytes(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWholeFile(QOR_GAME_ZXC));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(QOR_GAME_ZXC)));
}
BENCHMARK(BM_ReadArchiveBytes)->Unit(benchmark::kMillisecond);

// Arg: zlib level.
static void BM_EncodeInstalledPictures(benchmark::State& state)
{
    static const std::vector<TPngImage> pictures = InstalledPictures();
    int64_t pixels = 0, bytes = 0;
    for (auto _ : state) {
        for (const TPngImage& p : pictures) {
            std::vector<uint8_t> out;
            std::string error;
            EncodePng(p, out, error, static_cast<int>(state.range(0)));
            pixels += int64_t{p.Width} * p.Height;
            bytes = static_cast<int64_t>(out.size());
        }
    }
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_EncodeInstalledPictures)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
