// The board files, piece types and combinations from arbitrary bytes: the
// input is cut at "|" into the five board files, the piece-type document and
// the combination text, and every lookup is then run over the result.
#include "rules/BoardGeometry.h"

#include "foundation/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (size_t bar; parts.size() < 6 && (bar = rest.find('|')) != std::string_view::npos; rest.remove_prefix(bar + 1))
        parts.emplace_back(rest.substr(0, bar));
    parts.emplace_back(rest);
    parts.resize(7);

    const TRulesLog log = [](const std::string&) {};
    TBoardGeometry board;
    board.ReadFragsTypes(TMemoryStream(parts[0]), log);
    board.ReadPoints(TMemoryStream(parts[1]));
    board.ReadFrags(TMemoryStream(parts[2]), log);
    board.ReadConnects(TMemoryStream(parts[3]), log);
    board.ReadFishkasTypes(TMemoryStream(parts[4]), log);
    board.BuildOneCellTypes();
    try {
        board.LoadComplexFishkaTypes(parts[5], "fuzz", log);
    } catch (const std::exception&) {
    }
    board.CloseRotationCycles(log);
    ParseFishCombinations(parts[6], log);

    for (int f = -1; f <= board.FragCount(); ++f) {
        for (const TConnection& c : board.ConnectionsOf(f))
            (void)board.FragUsable(c.Neighbour);
        if (!board.FragUsable(f))
            continue;
        const TPoints polygon = board.FragPolygon(f);
        (void)PointInPolygon(polygon, board.AnchorPoint(f).X, board.FirstVertex(f).Y);
        (void)PolygonBounds(polygon);
    }
    for (const TComplexFishkaType& t : board.CompFishkaTypes)
        for (int c = 0; c < t.CellCount; ++c)
            (void)board.HasConnector(t.Cells[c].CellType, 3);
    return 0;
}
