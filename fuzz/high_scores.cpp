// "HighScores.dat" from arbitrary bytes through the reader the start-up uses:
// at most 21 entries come back, and a table that was read is written and
// read again unchanged.
#include "FuzzShell.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFuzzShell shell("high_scores");
    TQorGameEngine& e = shell.E();
    const std::string path = shell.Write("HighScores.dat", data, size);
    THighScores scores;
    e.LoadHighScores(path, scores);
    if (scores.size() > 21)
        std::abort();
    e.SaveHighScores(path, scores);
    THighScores again;
    e.LoadHighScores(path, again);
    if (again.size() != scores.size())
        std::abort();
    for (size_t i = 0; i < scores.size(); ++i)
        if (again[i].Name != scores[i].Name || again[i].Score != scores[i].Score)
            std::abort();
    return 0;
}
