// The one way of the drawing calls to the pixels, and the deferred
// composition of a frame: the commands on the frame's surfaces kept while it
// is drawn, then done only where the frame changed.
#include "graphics/SurfEngine.h"

#include "foundation/QorException.h"

#include <algorithm>
#include <exception>

void TSurfEngine::Draw(TDrawCommand command)
{
    const std::string& dest = std::visit([](const auto& c) -> const std::string& { return c.Dest; }, command);
    if (Sealed(dest)) {
        FKept.push_back(std::move(command));
        return;
    }
    Execute(command, nullptr);
}

TSurfEngine::TTarget TSurfEngine::Resolve(const TDrawCommand& command)
{
    TTarget t;
    t.Dest = Find(std::visit([](const auto& c) -> const std::string& { return c.Dest; }, command));
    size_t n = 0;
    ForEachPicture(command, [&](const TPictureRef& ref) { t.Picture[n++] = Picture(ref); });
    return t;
}

void TSurfEngine::Execute(const TDrawCommand& command, const TRect* area)
{
    TTarget t = Resolve(command);
    t.Area = area;
    std::visit([&](const auto& c) { Run(c, t); }, command);
}

bool TSurfEngine::Sealed(const std::string& name) const
{
    return FDeferring && (name == FDeferDest || name == FDeferScratch);
}

const TSurface* TSurfEngine::Picture(const TPictureRef& ref) const
{
    return ref.Held ? ref.Held.get() : Find(ref.Name);
}

TSurface* TSurfEngine::FindLive(const std::string& name)
{
    const int i = IndexOfLive(name);
    return i < 0 ? nullptr : &Surfaces[static_cast<size_t>(i)];
}

void TSurfEngine::BeginDeferred(const std::string& dest, const std::string& scratch)
{
    FKept.clear();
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

void TSurfEngine::DoKept(const TRects& areas)
{
    for (const TDrawCommand& command : FKept) {
        try {
            TTarget t = Resolve(command);
            for (const TRect& area : areas) {
                t.Area = &area;
                std::visit([&](const auto& c) { Run(c, t); }, command);
            }
        } catch (const std::exception&) {
            // Logged where it was raised; the rest of the frame is drawn.
        }
    }
}

void TSurfEngine::ComposeDeferred(const TRects& areas, const std::string& under)
{
    FDeferring = false;
    FUnder = under;
    const TSurface* dest = Find(FDeferDest);
    if (!dest)
        return;
    // Every pixel once: a command done twice on a pixel of two overlapping
    // areas would blend it twice.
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
        for (const TRect& r : disjoint)
            Execute(SurfCommand::TCopy{{under, {}}, FDeferDest, r.Left, r.Top, r}, nullptr);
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
