#pragma once
// The first SplitRects, kept as the reference the fast one must match exactly:
// one slab list per axis in the order the cuts make them, three passes over
// the list for every rectangle, and every cell of the grid tested against
// every rectangle. Quadratic (and worse) in the number of rectangles.
#include "foundation/SFunctions.h"

#include <cstdint>
#include <vector>

namespace reference {

// One slab of an axis: Lo <= coordinate < Hi, and the set of source
// rectangles covering it on that axis as a bit set.
struct Slab {
    int32_t Lo;
    int32_t Hi;
    std::vector<uint64_t> Set;
};

inline void SetBit(std::vector<uint64_t>& s, size_t i) { s[i >> 6] |= uint64_t(1) << (i & 63); }
inline void ClearBit(std::vector<uint64_t>& s, size_t i) { s[i >> 6] &= ~(uint64_t(1) << (i & 63)); }

inline bool Share(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b)
{
    for (size_t w = 0; w < a.size(); ++w)
        if (a[w] & b[w])
            return true;
    return false;
}

inline void AddToAxis(std::vector<Slab>& slabs, int32_t l, int32_t r, size_t i)
{
    size_t count = slabs.size();
    for (size_t k = 0; k < count; ++k)
        if (l <= slabs[k].Lo && r >= slabs[k].Hi)
            SetBit(slabs[k].Set, i);

    count = slabs.size();
    for (size_t k = 0; k < count; ++k) {
        if (slabs[k].Lo < l && l < slabs[k].Hi) {
            Slab added{l, slabs[k].Hi, slabs[k].Set};
            SetBit(added.Set, i);
            slabs[k].Hi = l;
            slabs.push_back(std::move(added));
            break;
        }
    }

    count = slabs.size();
    for (size_t k = 0; k < count; ++k) {
        if (slabs[k].Lo < r && r < slabs[k].Hi) {
            Slab added{slabs[k].Lo, r, slabs[k].Set};
            SetBit(added.Set, i);
            slabs[k].Lo = r;
            ClearBit(slabs[k].Set, i);
            slabs.push_back(std::move(added));
            break;
        }
    }
}

inline void SplitRects(TRects& dest, const TRects& src)
{
    if (src.empty())
        return;
    const size_t words = (src.size() + 63) / 64;
    std::vector<Slab> xs{Slab{0, 10000, std::vector<uint64_t>(words)}};
    std::vector<Slab> ys{Slab{0, 10000, std::vector<uint64_t>(words)}};
    xs.reserve(2 * src.size() + 1);
    ys.reserve(2 * src.size() + 1);
    for (size_t i = 0; i < src.size(); ++i) {
        const TRect& r = src[i];
        if (r.Left >= r.Right || r.Top >= r.Bottom)
            continue;
        AddToAxis(xs, r.Left, r.Right, i);
        AddToAxis(ys, r.Top, r.Bottom, i);
    }
    for (const Slab& y : ys)
        for (const Slab& x : xs)
            if (Share(x.Set, y.Set))
                dest.push_back(TRect{x.Lo, y.Lo, x.Hi, y.Hi});
}

} // namespace reference
