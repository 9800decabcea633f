/*
 * Gathers times while the benchmarks run and prints the ratios between libraries once they are
 * done. The benchmark library hands finished runs to ReportRuns, which splits the name into job
 * and library and stores the time in seconds; Finalize then walks the stored jobs and divides the
 * other times by ours. The two share FOrder and FTimes, so there is nothing to compare until runs
 * have been reported. The macro at the end supplies a main() that passes this reporter to the run.
 */
#pragma once
// A console reporter that ends the run with a comparison: benchmarks named
// BM_<Job>_<Library> (with the same arguments) do the same job, and for each
// job every library's time is shown beside ours ("Ours"), as a multiple of our
// time (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TComparisonReporter : public benchmark::ConsoleReporter {
public:
    // Colour codes go out only to a terminal; in a redirected file they would be stray characters.
    TComparisonReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregates such as means, failed runs and runs without iterations are not one
            // measured time of a job, so they stay out.
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            // "BM_Sprites_Pixman/32" -> job "Sprites/32", library "Pixman".
            std::string name = run.benchmark_name();
            // The arguments come off first, so an underscore inside them can't be taken for the
            // one before the library.
            std::string args;
            if (size_t slash = name.find('/'); slash != std::string::npos) {
                args = name.substr(slash);
                name.resize(slash);
            }
            if (name.rfind("BM_", 0) == 0)
                name.erase(0, 3);
            size_t cut = name.rfind('_');
            if (cut == std::string::npos)
                continue;
            const std::string job = name.substr(0, cut) + args;
            // This test must come before FTimes[job] below, which creates the entry; after it the
            // job would never enter FOrder.
            if (FTimes.find(job) == FTimes.end())
                FOrder.push_back(job);
            // The adjusted time is per iteration in the run's own unit; the division turns it into
            // seconds (250 us / 1e6 = 0.00025), so runs with different units compare correctly.
            FTimes[job].emplace_back(name.substr(cut + 1),
                                     run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit));
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        bool header = false;
        for (const std::string& job : FOrder) {
            const auto& times = FTimes[job];
            // Stays 0 when the job has no "Ours" run; with repetitions the last one counts.
            double ours = 0;
            for (const auto& [library, seconds] : times)
                if (library == "Ours")
                    ours = seconds;
            // Also keeps the division below from dividing by zero.
            if (ours <= 0 || times.size() < 2)
                continue;
            if (!header) {
                std::printf("\nComparison: each library's time for the same job as a multiple of ours "
                            "(above 1: ours is faster)\n");
                header = true;
            }
            std::printf("  %-24s ours %10.1f us", job.c_str(), ours * 1e6);
            for (const auto& [library, seconds] : times)
                if (library != "Ours")
                    std::printf("   %s %.2f", library.c_str(), seconds / ours);
            std::printf("\n");
        }
        std::fflush(stdout);
    }

private:
    // Jobs in the order they were first reported, since the map sorts them by name.
    std::vector<std::string> FOrder;
    std::map<std::string, std::vector<std::pair<std::string, double>>> FTimes;
};

// main() of a benchmark program that prints the comparison at the end.
#define QOR_BENCHMARK_MAIN()                                                                                          \
    int main(int argc, char** argv)                                                                                   \
    {                                                                                                                 \
        benchmark::Initialize(&argc, argv);                                                                           \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                                       \
            return 1;                                                                                                 \
        TComparisonReporter reporter;                                                                                 \
        benchmark::RunSpecifiedBenchmarks(&reporter);                                                                \
        benchmark::Shutdown();                                                                                        \
        return 0;                                                                                                     \
    }
