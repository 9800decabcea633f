// The surface engine's opaque copies, the window's clip list and the copy of
// the changed rectangles to the screen.
//
// The platform's primary surface stands for the window's client area (or the
// whole screen), so screen rectangles and the clip list are both in client
// coordinates and need no offset.
#include "graphics/SurfEngine.h"

#include "foundation/QorException.h"
#include "graphics/SurfaceLock.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace {

int32_t ClampToInt32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

void TSurfEngine::DrawSurface(const std::string& source, const std::string& dest, int32_t x, int32_t y,
                              TRect* srcRect)
{
    // The caller's rectangle is shortened as the copy is made, also when the
    // copy itself waits for the frame's composition.
    if (srcRect && FindLive(source) && FindLive(dest) && (Sealed(dest) || !Sealed(source)))
        ShortenCopyRect(*srcRect, x, y);
    Draw(SurfCommand::TCopy{{source, {}}, dest, x, y, srcRect ? std::optional<TRect>(*srcRect) : std::nullopt});
}

void TSurfEngine::Run(const SurfCommand::TCopy& c, const TTarget& t)
{
    const TRect* area = t.Area;
    try {
        const TSurface* src = t.Picture[0];
        TSurface* dst = t.Dest;
        if (!src || !dst)
            return;
        std::optional<TRect> rect = c.SrcRect;
        if (rect)
            ShortenCopyRect(*rect, c.X, c.Y);
        // The picture moves rather than being cut.
        const int32_t x = std::max(c.X, 0);
        const int32_t y = std::max(c.Y, 0);
        if (x > Width || y > Height)
            return;
        if (!area) {
            // A copy that does not fit is refused whole by the platform.
            dst->Surface->BltFast(x, y, *src->Surface, rect ? &*rect : nullptr);
            return;
        }
        // Within the area only, but refused whole as the platform would.
        const TRect whole = rect ? *rect : TRect{0, 0, src->Width, src->Height};
        if (whole.Left < 0 || whole.Top < 0 || whole.Right > src->Width || whole.Bottom > src->Height ||
            whole.Right <= whole.Left || whole.Bottom <= whole.Top ||
            int64_t(x) + whole.Right - whole.Left > dst->Width || int64_t(y) + whole.Bottom - whole.Top > dst->Height)
            return;
        const int32_t left = std::max(x, area->Left), top = std::max(y, area->Top);
        const int32_t right = std::min(x + (whole.Right - whole.Left), area->Right);
        const int32_t bottom = std::min(y + (whole.Bottom - whole.Top), area->Bottom);
        if (left >= right || top >= bottom)
            return;
        TRect part{whole.Left + left - x, whole.Top + top - y, whole.Left + right - x, whole.Top + bottom - y};
        dst->Surface->BltFast(left, top, *src->Surface, &part);
    } catch (...) {
        throw QorException("Exception Error in TSurfEngine.DrawSurface.  naSource: " + c.Source.Name +
                           " naDest: " + c.Dest);
    }
}

void TSurfEngine::ShortenCopyRect(TRect& r, int32_t x, int32_t y) const
{
    // Shortened to the screen's right and bottom edges; negative fields
    // become 0.
    if (int64_t(r.Right) + x - r.Left >= Width)
        r.Right = ClampToInt32(int64_t(Width) - x + r.Left);
    if (int64_t(r.Bottom) + y - r.Top >= Height)
        r.Bottom = ClampToInt32(int64_t(Height) - y + r.Top);
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::max(r.Right, 0);
    r.Bottom = std::max(r.Bottom, 0);
}

void TSurfEngine::PresentRects(TPlatformSurface& screen, TPlatformSurface& back, TRects& rects)
{
    TSurfaceLock screenLock(screen);
    TSurfaceLock backLock(back);
    if (!screenLock.Locked() || !backLock.Locked())
        return;
    if (DirectDraw && !DirectDraw->IsFullScreen())
        ClipRedrawRects(rects);
    const int32_t bytes = static_cast<int32_t>(screen.GetPixelFormat().BytesPerPixel());
    if (bytes == 0 || !(screen.GetPixelFormat() == back.GetPixelFormat()))
        return;
    const int32_t right = std::min({Width, screen.Width(), back.Width()});
    const int32_t bottom = std::min({Height, screen.Height(), back.Height()});
    for (const TRect& r : rects) {
        // A rectangle reaching outside the screen is not presented at all.
        if (r.Left < 0 || r.Right > right || r.Top < 0 || r.Bottom > bottom || r.Right <= r.Left)
            continue;
        size_t rowBytes = static_cast<size_t>(r.Right - r.Left) * bytes;
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            std::memcpy(screenLock.Bits() + static_cast<size_t>(screenLock.Pitch()) * y + size_t(r.Left) * bytes,
                        backLock.Bits() + static_cast<size_t>(backLock.Pitch()) * y + size_t(r.Left) * bytes,
                        rowBytes);
    }
}

void TSurfEngine::CheckClipper()
{
    try {
        if (!DirectDraw || !DirectDraw->HasClipper() || !DirectDraw->IsClipListChanged())
            return;
        TRects list = DirectDraw->GetClipList();
        // An empty answer keeps the region read before.
        if (!list.empty())
            ClipList = std::move(list);
    } catch (...) {
        throw QorException("Exception error in TSurfEngine.CheckClipper!");
    }
}

void TSurfEngine::ClipRedrawRects(TRects& rects)
{
    try {
        // No region read yet, or the window wholly visible: nothing to cut.
        if (ClipList.empty() || (ClipList.size() == 1 && ClipList[0] == TRect{0, 0, Width, Height}))
            return;
        TRects pieces;
        for (const TRect& c : ClipList)
            for (const TRect& r : rects) {
                TRect i{std::max(c.Left, r.Left), std::max(c.Top, r.Top), std::min(c.Right, r.Right),
                        std::min(c.Bottom, r.Bottom)};
                if (i.Left < i.Right && i.Top < i.Bottom)
                    pieces.push_back(i);
            }
        rects = std::move(pieces);
    } catch (...) {
        throw QorException("Exception error in TSurfEngine.ClipRedrawRects!");
    }
}
