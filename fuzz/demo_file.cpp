// A demo file from arbitrary bytes played back over the sample board, with
// a few pieces on the board and one held, for twenty seconds of frames.
#include "FuzzSampleRules.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace {

// A piece of a type on frag f of the board, entered into the busy lists.
void Place(TQorGameRules& rules, int type, int f)
{
    TFishka piece;
    piece.FishType = static_cast<uint8_t>(type);
    const TPoint a = rules.Board.AnchorPoint(f);
    piece.x = a.X;
    piece.y = a.Y;
    piece.FishState = fsBoard;
    rules.Fishkas.push_back(std::move(piece));
    const int p = static_cast<int>(rules.Fishkas.size()) - 1;
    const TComplexFishkaType& t = rules.Board.CompFishkaTypes[type];
    for (int c = 0; c < t.CellCount; ++c) {
        const int cell = f + t.Cells[c].FragOffset;
        rules.Level.FragsBusy.push_back(cell);
        rules.Level.FishNum.push_back(t.Cells[c].CellType);
        rules.Level.FishArrInd.push_back(p);
        rules.Fishkas[p].FishLink = rules.LinkNewBusyEntry(cell);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TQorGameRules& prototype = FuzzSampleRules();
    TFuzzGameHost host;
    UseFuzzSampleFolder(host);
    WriteFileAtomic(host.Folder + TQorGameRules::DemoFileName, data, size);

    TQorGameRules rules(host);
    rules.Board = prototype.Board;
    rules.Game.CursorTool = ctNormal;
    rules.Game.ScreenState = ssPlaying;
    rules.Level.CurrentY = rules.BoardTop;
    const int types = static_cast<int>(rules.Board.CompFishkaTypes.size());
    if (types > 20) {
        Place(rules, 5, 3 * 15 + 3);
        Place(rules, 17, 5 * 15 + 6);
        TFishka held;
        held.FishType = 19;
        held.FishState = fsHeld;
        rules.Fishkas.push_back(std::move(held));
        rules.FishkaUnderCursor = static_cast<int>(rules.Fishkas.size()) - 1;
    }
    try {
        rules.LoadGameDemo();
    } catch (const std::exception&) {
        return 0;
    }
    rules.StartDemoClock();
    for (int frame = 0; frame < 400 && rules.DemoPlaying; ++frame) {
        host.PrevNow = host.Now;
        host.Now += 50;
        rules.PlayGameDemo();
        rules.DrawSteck("MemoryBufer");
    }
    return 0;
}
