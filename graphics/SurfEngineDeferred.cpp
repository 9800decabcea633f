// The deferred composition of a frame: the operations on the frame's
// surfaces kept while it is drawn, then done only where the frame changed.
#include "graphics/SurfEngine.h"

#include "foundation/QorException.h"

#include <algorithm>
#include <exception>
#include <utility>

void TSurfEngine::BeginDeferred(const std::string& dest, const std::string& scratch)
{
    FKept.clear();
    for (const std::string& name : std::exchange(FRetired, {}))
        DeleteSurface(name);
    FDeferDest = dest;
    FDeferScratch = scratch;
    FUnder.clear();
    FDeferring = true;
}

void TSurfEngine::CancelDeferred()
{
    FDeferring = false;
    FKept.clear();
}

bool TSurfEngine::Keep(const std::string& dest, const std::string& source, std::function<void(const std::string&)> op)
{
    if (!FDeferring || (dest != FDeferDest && dest != FDeferScratch))
        return false;
    FKept.push_back({source, std::move(op)});
    return true;
}

std::span<const TRect> TSurfEngine::WriteAreas(const TSurface& dest)
{
    if (FComposing && (dest.Name == FDeferDest || dest.Name == FDeferScratch))
        return FAreas;
    FWholeArea = TRect{0, 0, dest.Width, dest.Height};
    return {&FWholeArea, 1};
}

void TSurfEngine::DoKept(const TRects& areas)
{
    FAreas = areas;
    FComposing = true;
    for (const TKeptOperation& op : FKept) {
        try {
            op.Do(op.Source);
        } catch (const std::exception&) {
            // Logged where it was raised; the rest of the frame is drawn.
        }
    }
    FComposing = false;
}

void TSurfEngine::ComposeDeferred(const TRects& areas, const std::string& under)
{
    FDeferring = false;
    FUnder = under;
    const TSurface* dest = Find(FDeferDest);
    if (!dest)
        return;
    // Every pixel once: an operation done twice on a pixel of two
    // overlapping areas would blend it twice.
    TRects cut;
    for (TRect r : areas) {
        r.Left = std::max(r.Left, 0);
        r.Top = std::max(r.Top, 0);
        r.Right = std::min(r.Right, dest->Width);
        r.Bottom = std::min(r.Bottom, dest->Height);
        if (r.Left < r.Right && r.Top < r.Bottom)
            cut.push_back(r);
    }
    TRects disjoint;
    SplitRects(disjoint, cut);
    if (disjoint.empty())
        return;
    if (!under.empty())
        for (const TRect& r : disjoint) {
            TRect source = r;
            DrawSurface(under, FDeferDest, r.Left, r.Top, &source);
        }
    DoKept(disjoint);
}

void TSurfEngine::ComposeDeferredWhole()
{
    const TSurface* dest = Find(FDeferDest);
    if (FDeferring || !dest)
        return;
    if (!FUnder.empty())
        DrawSurface(FUnder, FDeferDest, 0, 0);
    DoKept(TRects{TRect{0, 0, dest->Width, dest->Height}});
}
