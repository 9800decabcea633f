/*
 * Loads the board data into Board and Game, then answers the lookups that turn points, frags and
 * piece indexes into one another. The geometry has to be loaded first, since the lookups read the
 * frags and types it leaves in Board. Busy and ghost queries search the parallel lists of Level,
 * and a position found in one list is used to index the others. Failed lookups give -1, false or a
 * null type instead of raising.
 */
#include "rules/GameRules.h"

#include "foundation/MemoryStream.h"
#include "foundation/NumText.h"

#include <algorithm>

TQorGameRules::TQorGameRules(IQorGameHost& host) : m_host(host)
{
    // Frag 0 is a real frag, so an empty hand has to be marked with -1.
    HeldFishkaFrags.fill(-1);
}

bool TQorGameRules::ReadFile(const std::string& name, TMemoryStream& out)
{
    out.Clear();
    if (!m_host.ReadResource(name, out))
        return false;
    out.Seek(0);
    return true;
}

bool TQorGameRules::LoadBoardGeometry(const std::string& prefix)
{
    const TRulesLog log = [this](const std::string& line) { WriteLog(line, TLogSeverity::Fault); };
    LoadFishCombinations("FishCombinations.dat");

    bool complete = true;
    TMemoryStream stream;
    // Every call refills the one shared stream, so a result must be consumed before the next read.
    // A missing file yields an empty stream and loading goes on, which logs all missing files in
    // one run.
    auto read = [&](const char* suffix) -> const TMemoryStream& {
        if (!ReadFile(prefix + suffix, stream)) {
            WriteLog("Board file " + prefix + suffix + " is missing", TLogSeverity::Fault);
            complete = false;
            stream.Clear();
        }
        return stream;
    };
    Board.ReadFragsTypes(read("_FragsTypes.dat"), log);
    Board.ReadPoints(read("_Points.dat"));
    Board.ReadFrags(read("_Frags.dat"), log);
    Board.ReadConnects(read("_Connects.dat"), log);
    Board.ReadFishkasTypes(read("_FishkasTypes.dat"), log);

    Board.BuildOneCellTypes();
    LoadComplexFishkaTypes("ComplexFishkaTypes.xml");
    // Must come last: the cycles can only be closed once both the one-cell and the complex types
    // exist, and RotateFishkaBack relies on them.
    Board.CloseRotationCycles(log);
    return complete;
}

void TQorGameRules::LoadFishCombinations(const std::string& entryName)
{
    TMemoryStream stream;
    // A missing file keeps the combinations loaded before and does not make LoadBoardGeometry
    // return false.
    if (!ReadFile(entryName, stream)) {
        WriteLog("Combination file " + entryName + " is missing", TLogSeverity::Fault);
        return;
    }
    Game.FishCombinations = ParseFishCombinations(
        stream.View(), [this](const std::string& line) { WriteLog(line, TLogSeverity::Fault); });
}

void TQorGameRules::LoadComplexFishkaTypes(const std::string& entryName)
{
    TMemoryStream stream;
    if (!ReadFile(entryName, stream))
        return;
    Board.LoadComplexFishkaTypes(std::string(stream.View()), entryName,
                                 [this](const std::string& line) { WriteLog(line, TLogSeverity::Fault); });
}

// Types link only forward, so the previous rotation is found by going round the cycle until the
// next name is the starting one. With A, B, C, D in a cycle, a piece of type A steps through B and
// C and stops at D.
int TQorGameRules::RotateFishkaBack(int p)
{
    if (p < 0 || p >= static_cast<int>(Fishkas.size()))
        return -1;
    TFishka& piece = Fishkas[p];
    const TComplexFishkaType* type = Board.FishkaType(piece.FishType);
    if (!type)
        return piece.FishType;
    const std::string start = type->Name;
    // The cycles are closed when the types are loaded; the bound only guards
    // against a cycle that was not.
    for (size_t step = 0; step <= Board.CompFishkaTypes.size(); ++step) {
        const TComplexFishkaType& current = Board.CompFishkaTypes[piece.FishType];
        if (current.NextRotateName == start)
            break;
        const int next = Board.FindFishkaTypeByName(current.NextRotateName);
        if (next < 0)
            break;
        piece.FishType = static_cast<uint8_t>(next);
    }
    return piece.FishType;
}

int TQorGameRules::FragNearPoint(const TPoint& point) const
{
    for (int f = std::max(0, Level.FirstBusyFrag); f < Board.FragCount(); ++f) {
        if (!Board.FragUsable(f))
            continue;
        const TPoint v = Board.FirstVertex(f);
        if (v.Y + 40 > point.Y && GetDistance(point, v) < 24)
            return f;
    }
    return -1;
}

int TQorGameRules::FragAtPoint(int32_t x, int32_t y) const
{
    // Only y depends on the scroll: with CurrentY 1000 and BoardTop 245, screen y 300 is board y
    // 1055. The sum is made in 64 bits so it cannot overflow.
    return Board.FragAtBoardPoint(x, int64_t(y) + Level.CurrentY - BoardTop, Level.FirstBusyFrag);
}

int TQorGameRules::BusyIndex(int f) const
{
    return IntegersIndexOf(Level.FragsBusy, f);
}

int TQorGameRules::GhostIndex(int f) const
{
    return IntegersIndexOf(Level.GhostFragsBusy, f);
}

bool TQorGameRules::HoldsGhost(int f) const
{
    // The busy list decides, because GhostFragsBusy also keeps frags whose ghost is gone.
    const int i = BusyIndex(f);
    if (i < 0 || i >= static_cast<int>(Level.FishArrInd.size()))
        return false;
    const int p = Level.FishArrInd[i];
    return p >= 0 && p < static_cast<int>(Fishkas.size()) && Fishkas[p].FishState == fsGhost;
}

const TComplexFishkaType* TQorGameRules::TypeOf(int p) const
{
    if (p < 0 || p >= static_cast<int>(Fishkas.size()))
        return nullptr;
    return Board.FishkaType(Fishkas[p].FishType);
}

TPoint TQorGameRules::CellAnchorPoint(int p, int c) const
{
    // Needs a valid p with a known type and a c within its cells; nothing is checked here.
    const TFishka& piece = Fishkas[p];
    const TPoint a = Board.AnchorPoint(TypeOf(p)->Cells[c].FragOffset);
    return Point(piece.x + a.X - 5, piece.y + a.Y);
}

TPoint TQorGameRules::CellVertexPoint(int p, int c) const
{
    const TFishka& piece = Fishkas[p];
    const TPoint v = Board.FirstVertex(TypeOf(p)->Cells[c].FragOffset);
    return Point(piece.x + v.X - 5, piece.y + v.Y);
}
