// A saved game from arbitrary bytes, loaded over a level in progress on the
// sample board. A file the loader takes must leave a game that the rules can
// work on and that saves and loads again.
#include "FuzzSampleRules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TQorGameRules& prototype = FuzzSampleRules();
    TFuzzGameHost host;
    UseFuzzSampleFolder(host);
    const std::string path = host.Folder + "saves\\fuzz.sav";
    WriteFileAtomic(MapPath(path), data, size);

    TQorGameRules rules(host);
    rules.Board = prototype.Board;
    rules.Game.FishCombinations = prototype.Game.FishCombinations;
    rules.Game.Helper = 1;
    rules.Game.CursorTool = ctNormal;
    rules.Level.ScrollMaxY = 800;
    try {
        if (!rules.LoadGame(path))
            abort();
    } catch (const std::exception&) {
        return 0;
    }

    // What play does with the loaded pieces and lists.
    int farthest = 0;
    rules.FindOpenEnds(farthest);
    rules.RecalcLinks();
    for (int p = 0; p < static_cast<int>(rules.Fishkas.size()); ++p) {
        TSmallPoint anchor;
        TFragsOfFishka frags;
        rules.CanPutFishka(p, anchor, frags);
        rules.GetFishkaFrags(p, frags);
    }
    rules.Level.SteckIncrement = 2;
    rules.ShiftSteck();
    rules.DrawSteck("MemoryBufer");
    rules.CheckFishCombinations(0);

    // Saved again, it loads again.
    const std::string again = host.Folder + "saves\\again.sav";
    rules.SaveGame(again);
    TQorGameRules reloaded(host);
    reloaded.Board = prototype.Board;
    try {
        if (!reloaded.LoadGame(again))
            abort();
    } catch (const std::exception&) {
        abort();
    }
    return 0;
}
