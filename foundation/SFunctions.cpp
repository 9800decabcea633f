#include "foundation/SFunctions.h"

#include "foundation/QorException.h"
#include "foundation/Random.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <limits>

bool PointInRect(const TRect& rect, const TPoint& p)
{
    return p.X >= rect.Left && p.X <= rect.Right && p.Y >= rect.Top && p.Y <= rect.Bottom;
}

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string GetWord(const std::string& text, int n)
{
    std::string word;
    size_t pos = 0;
    for (int count = 0; count < n; ++count) {
        if (pos >= text.size()) {
            word = WordSentinel;
            continue;
        }
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        if (pos >= text.size()) {
            word = WordSentinel;
            continue;
        }
        size_t start = pos;
        while (pos < text.size() && !IsBlank(text[pos]))
            ++pos;
        word = text.substr(start, pos - start);
    }
    return word;
}

int WordCount(const std::string& text)
{
    // One pass over the words; stops at the first word that reads as the
    // sentinel, as asking GetWord for N = 1, 2, ... would.
    int count = 0;
    size_t pos = 0;
    for (;;) {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        if (pos >= text.size())
            return count;
        size_t start = pos;
        while (pos < text.size() && !IsBlank(text[pos]))
            ++pos;
        if (text.compare(start, pos - start, WordSentinel) == 0)
            return count;
        ++count;
    }
}

bool IntegersContain(int32_t value, const TIntegers& a) { return IntegersIndexOf(a, value) >= 0; }

int IntegersIndexOf(const TIntegers& a, int32_t value)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] == value)
            return static_cast<int>(i);
    return -1;
}

void IntegersAdd(TIntegers& a, int32_t value) { a.push_back(value); }

void IntegersInsert(TIntegers& a, int32_t value, int index)
{
    if (index < 0)
        return;
    if (static_cast<size_t>(index) >= a.size())
        a.push_back(value);
    else
        a.insert(a.begin() + index, value);
}

void IntegersDelete(int index, TIntegers& a)
{
    if (index < 0 || static_cast<size_t>(index) >= a.size())
        return;
    a.erase(a.begin() + index);
}

int32_t IntegersMin(const TIntegers& a)
{
    int32_t m = std::numeric_limits<int32_t>::max();
    for (int32_t v : a)
        if (v < m)
            m = v;
    return m;
}

int32_t IntegersMax(const TIntegers& a)
{
    int32_t m = -1;
    for (int32_t v : a)
        if (v > m)
            m = v;
    return m;
}

int WeightedRandom(const TIntegers& weights)
{
    if (weights.empty())
        throw QorException("Generating integer from nul array!");
    int64_t sum = 0;
    for (int32_t w : weights)
        if (w > 0)
            sum += w;
    if (sum > std::numeric_limits<int32_t>::max())
        throw QorException("Weights sum is too large for random generating!");
    int64_t draw = static_cast<int64_t>(Random(static_cast<int32_t>(sum))) + 1;
    int64_t running = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] > 0)
            running += weights[i];
        if (sum > 0 && running >= draw)
            return static_cast<int>(i);
    }
    return static_cast<int>(weights.size());
}

std::string TextBetween(const std::string& text, const std::string& openDelim, const std::string& closeDelim)
{
    size_t open = text.find(openDelim);
    size_t close = text.find(closeDelim);
    if (open == std::string::npos || close == std::string::npos)
        return {};
    size_t start = open + openDelim.size();
    if (close < start)
        return {};
    return text.substr(start, close - start);
}

std::string GetQuotedValue(const std::string& line, const std::string& key)
{
    size_t at = line.find(key + "=\"");
    if (at == std::string::npos)
        return {};
    size_t start = at + key.size() + 2;
    size_t close = line.find('"', start);
    if (close == std::string::npos)
        return {};
    return line.substr(start, close - start);
}

static int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// TextToInt's reading; whole tells whether the text is wholly one number in
// range.
static int32_t ReadInt(const std::string& text, bool& isWhole)
{
    size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    int base = 10;
    if (pos < text.size() && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) {
        base = 16;
        ++pos;
    } else if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    // Hex numbers take the whole 32-bit pattern; decimal ones the signed range.
    const int64_t limit = base == 16 ? 0xFFFFFFFFll : (negative ? 2147483648ll : 2147483647ll);
    int64_t value = 0;
    size_t digits = 0;
    bool whole = true;
    for (; pos < text.size(); ++pos) {
        int d = base == 16 ? HexDigit(text[pos]) : (text[pos] >= '0' && text[pos] <= '9' ? text[pos] - '0' : -1);
        if (d < 0 || value * base + d > limit) {
            whole = false;
            break;
        }
        value = value * base + d;
        ++digits;
    }
    isWhole = whole && digits > 0;
    if (isWhole) {
        int64_t v = negative ? -value : value;
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
    }
    // Not wholly a number: the digits read so far, without the sign, kept in
    // the positive range.
    if (base == 10 && value > 2147483647ll)
        value /= 10;
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

int32_t TextToInt(const std::string& text)
{
    bool whole = false;
    return ReadInt(text, whole);
}

bool TryTextToInt(const std::string& text, int32_t& value)
{
    bool whole = false;
    value = ReadInt(text, whole);
    return whole;
}

double TextToFloat(const std::string& text)
{
    size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    size_t start = pos;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        ++pos;
    size_t mantissa = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
        ++pos, ++mantissa;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            ++pos, ++mantissa;
    }
    if (mantissa == 0)
        return 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
            ++pos;
        size_t expDigits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            ++pos, ++expDigits;
        if (expDigits == 0)
            return 0;
    }
    if (pos != text.size())
        return 0;
    const char* first = text.data() + start;
    if (*first == '+')
        ++first;
    double v = 0;
    auto [p, ec] = std::from_chars(first, text.data() + text.size(), v, std::chars_format::general);
    if (ec != std::errc() || !std::isfinite(v))
        return 0;
    return v;
}

std::string BoolToText(bool b) { return b ? "true" : "false"; }

void AddRect(TRects& r, const TRect& rect) { r.push_back(rect); }
void AddPoint(TPoints& p, const TPoint& point) { p.push_back(point); }

namespace {
// SplitRects cuts each axis into slabs at the rectangles' edges, numbered in
// the order in which the cuts make them: the first slab is 0..10000; a cut at
// a rectangle's first edge keeps the left part of the slab it falls in and
// numbers the right part next, a cut at its second edge numbers the left part
// next and keeps the right part. The output lists the covered cells of the
// grid by the number of their Y slab, then of their X slab. That order only
// depends on the cuts, so it is computed apart from the cover: the cuts with
// a predecessor search over the edges (known in advance), the cover with a
// sweep over the Y slabs in coordinate order.
constexpr int32_t SplitLimit = 10000;

// A set of positions 0..size-1 with insertion and predecessor search, as bit
// sets of 64-way levels (each bit of a level says that word of the level
// below is not empty).
class TPositionSet {
public:
    explicit TPositionSet(size_t size)
    {
        do {
            size = (size + 63) / 64;
            FLevels.emplace_back(size);
        } while (size > 1);
    }

    bool Contains(size_t i) const { return (FLevels[0][i >> 6] >> (i & 63)) & 1; }

    void Insert(size_t i)
    {
        for (std::vector<uint64_t>& level : FLevels) {
            level[i >> 6] |= uint64_t(1) << (i & 63);
            i >>= 6;
        }
    }

    // The largest position <= i in the set; -1 when there is none.
    int64_t Predecessor(int64_t i) const { return Predecessor(0, i); }

private:
    int64_t Predecessor(size_t level, int64_t i) const
    {
        if (i < 0)
            return -1;
        const uint64_t below = (i & 63) == 63 ? ~uint64_t(0) : (uint64_t(2) << (i & 63)) - 1;
        if (uint64_t w = FLevels[level][size_t(i) >> 6] & below)
            return (i & ~int64_t(63)) | (63 - __builtin_clzll(w));
        if (level + 1 == FLevels.size())
            return -1;
        int64_t word = Predecessor(level + 1, (i >> 6) - 1);
        if (word < 0)
            return -1;
        return word * 64 + (63 - __builtin_clzll(FLevels[level][size_t(word)]));
    }

    std::vector<std::vector<uint64_t>> FLevels;
};

bool HasArea(const TRect& r) { return r.Left < r.Right && r.Top < r.Bottom; }

bool InsideLimit(int32_t v) { return v > 0 && v < SplitLimit; }

// Sorts values of 1..9999 and drops repeats: by their digits in base 128
// where there are many, else by comparison.
void SortUnique(std::vector<int32_t>& v)
{
    if (v.size() > 64) {
        std::vector<int32_t> other(v.size());
        for (int shift : {0, 7}) {
            uint32_t start[129] = {};
            for (int32_t x : v)
                ++start[((x >> shift) & 127) + 1];
            for (int d = 1; d <= 128; ++d)
                start[d] += start[d - 1];
            for (int32_t x : v)
                other[start[(x >> shift) & 127]++] = x;
            v.swap(other);
        }
    } else {
        std::sort(v.begin(), v.end());
    }
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The slabs of one axis: slab k (in coordinate order) runs from Edges[k] to
// Edges[k + 1] (or 10000 for the last) and is the Number[k]-th made.
struct TSlabs {
    std::vector<int32_t> Edges;
    std::vector<uint32_t> Number;
    // Slab of each edge value of this axis (only those entries are set).
    std::vector<uint32_t>* SlabAt;

    int32_t Lo(size_t k) const { return Edges[k]; }
    int32_t Hi(size_t k) const { return k + 1 < Edges.size() ? Edges[k + 1] : SplitLimit; }
    // The slab starting at edge V (V clamped to 0..10000; 10000 gives the
    // number of slabs).
    uint32_t IndexOf(int32_t v) const
    {
        if (v <= 0)
            return 0;
        if (v >= SplitLimit)
            return uint32_t(Edges.size());
        return (*SlabAt)[size_t(v)];
    }
};

TSlabs MakeSlabs(const TRects& src, int32_t TRect::*lo, int32_t TRect::*hi, std::vector<uint32_t>& slabAt)
{
    TSlabs s;
    s.SlabAt = &slabAt;
    s.Edges.reserve(2 * src.size() + 1);
    for (const TRect& r : src) {
        if (!HasArea(r))
            continue;
        if (InsideLimit(r.*lo))
            s.Edges.push_back(r.*lo);
        if (InsideLimit(r.*hi))
            s.Edges.push_back(r.*hi);
    }
    s.Edges.push_back(0);
    SortUnique(s.Edges);
    for (size_t k = 0; k < s.Edges.size(); ++k)
        slabAt[size_t(s.Edges[k])] = uint32_t(k);

    // Owner[k]: the number of the slab that now starts at edge k.
    std::vector<uint32_t>& owner = s.Number;
    owner.assign(s.Edges.size(), 0);
    TPositionSet cut(s.Edges.size());
    cut.Insert(0);
    uint32_t made = 1;
    for (const TRect& r : src) {
        if (!HasArea(r))
            continue;
        if (InsideLimit(r.*lo)) {
            if (size_t k = s.IndexOf(r.*lo); !cut.Contains(k)) {
                cut.Insert(k);
                owner[k] = made++;
            }
        }
        if (InsideLimit(r.*hi)) {
            if (size_t k = s.IndexOf(r.*hi); !cut.Contains(k)) {
                const size_t slab = size_t(cut.Predecessor(int64_t(k) - 1));
                cut.Insert(k);
                owner[k] = owner[slab];
                owner[slab] = made++;
            }
        }
    }
    return s;
}

// The cover of the slabs 0..n-1 by the spans that entered and did not leave
// yet, as a count per slab: each span costs its width. Where the spans are
// wide and many, TCoverTree keeps the cost to the changes of the cover.
class TCoverCounts {
public:
    explicit TCoverCounts(size_t n) : FCount(n, 0) {}
    uint32_t Covered() const { return FCovered; }
    template <class F> bool Enter(uint32_t a, uint32_t b, F& flip)
    {
        const uint32_t before = FCovered;
        for (uint32_t k = a; k < b; ++k)
            if (FCount[k]++ == 0) {
                flip(k);
                ++FCovered;
            }
        return FCovered != before;
    }
    template <class F> bool Leave(uint32_t a, uint32_t b, F& flip)
    {
        const uint32_t before = FCovered;
        for (uint32_t k = a; k < b; ++k)
            if (--FCount[k] == 0) {
                flip(k);
                --FCovered;
            }
        return FCovered != before;
    }

private:
    std::vector<uint32_t> FCount;
    uint32_t FCovered = 0;
};

// The same cover as a segment tree: a span's entry and exit cost the
// logarithm of the slabs' number, plus that for each slab whose cover changes.
class TCoverTree {
public:
    explicit TCoverTree(size_t n) : FSize(n), FCount(4 * n), FCovered(4 * n) {}
    uint32_t Covered() const { return FSize ? FCovered[1] : 0; }

    // The span a..b-1 enters or leaves the cover; Flip(k) for every slab k
    // whose cover changes. True when any did.
    template <class F> bool Enter(uint32_t a, uint32_t b, F& flip)
    {
        const bool changes = Covered(a, b) < b - a;
        if (changes)
            ForEachUncovered(a, b, flip);
        Add(a, b, 1);
        return changes;
    }
    template <class F> bool Leave(uint32_t a, uint32_t b, F& flip)
    {
        Add(a, b, -1);
        const bool changes = Covered(a, b) < b - a;
        if (changes)
            ForEachUncovered(a, b, flip);
        return changes;
    }

private:
    void Add(uint32_t a, uint32_t b, int delta) { Update(1, 0, FSize, a, b, delta); }

    // How many of the slabs a..b-1 are covered.
    uint32_t Covered(uint32_t a, uint32_t b) const { return Query(1, 0, FSize, a, b); }
    // Calls Visit(k) for every slab k of a..b-1 that is not covered.
    template <class F> void ForEachUncovered(uint32_t a, uint32_t b, F& visit) const
    {
        Walk(1, 0, FSize, a, b, visit);
    }

    void Update(size_t node, uint32_t lo, uint32_t hi, uint32_t a, uint32_t b, int delta)
    {
        if (b <= lo || hi <= a)
            return;
        if (a <= lo && hi <= b) {
            FCount[node] += delta;
        } else {
            uint32_t mid = lo + (hi - lo) / 2;
            Update(2 * node, lo, mid, a, b, delta);
            Update(2 * node + 1, mid, hi, a, b, delta);
        }
        if (FCount[node] > 0)
            FCovered[node] = hi - lo;
        else if (hi - lo == 1)
            FCovered[node] = 0;
        else
            FCovered[node] = FCovered[2 * node] + FCovered[2 * node + 1];
    }

    uint32_t Query(size_t node, uint32_t lo, uint32_t hi, uint32_t a, uint32_t b) const
    {
        if (b <= lo || hi <= a || FCovered[node] == 0)
            return 0;
        if (FCount[node] > 0)
            return std::min(hi, b) - std::max(lo, a);
        if (a <= lo && hi <= b)
            return FCovered[node];
        uint32_t mid = lo + (hi - lo) / 2;
        return Query(2 * node, lo, mid, a, b) + Query(2 * node + 1, mid, hi, a, b);
    }

    template <class F> void Walk(size_t node, uint32_t lo, uint32_t hi, uint32_t a, uint32_t b, F& visit) const
    {
        if (b <= lo || hi <= a || FCount[node] > 0 || FCovered[node] == hi - lo)
            return;
        if (hi - lo == 1) {
            visit(lo);
            return;
        }
        uint32_t mid = lo + (hi - lo) / 2;
        Walk(2 * node, lo, mid, a, b, visit);
        Walk(2 * node + 1, mid, hi, a, b, visit);
    }

    uint32_t FSize;
    std::vector<int32_t> FCount;
    std::vector<uint32_t> FCovered;
};
} // namespace

void SplitRects(TRects& dest, const TRects& src)
{
    if (src.empty())
        return;
    // The slab of every edge value, for one axis at a time.
    thread_local std::vector<uint32_t> slabAt(SplitLimit + 1);

    // Every rectangle as its ranges of slabs, entering the sweep at its first
    // Y slab and leaving it at the first one after it.
    struct TSpan {
        uint32_t X0, X1, Y0, Y1;
    };
    std::vector<TSpan> spans;
    spans.reserve(src.size());
    const TSlabs xs = MakeSlabs(src, &TRect::Left, &TRect::Right, slabAt);
    for (const TRect& r : src)
        if (HasArea(r))
            spans.push_back({xs.IndexOf(r.Left), xs.IndexOf(r.Right), 0, 0});
    const TSlabs ys = MakeSlabs(src, &TRect::Top, &TRect::Bottom, slabAt);
    {
        size_t i = 0;
        for (const TRect& r : src)
            if (HasArea(r)) {
                spans[i].Y0 = ys.IndexOf(r.Top);
                spans[i++].Y1 = ys.IndexOf(r.Bottom);
            }
    }
    std::erase_if(spans, [](const TSpan& s) { return s.X0 >= s.X1 || s.Y0 >= s.Y1; });
    if (spans.empty())
        return;
    const size_t nx = xs.Edges.size(), ny = ys.Edges.size();

    // The spans entering (positive) and leaving (negative) at each Y slab.
    std::vector<uint32_t> eventStart(ny + 2, 0);
    for (const TSpan& s : spans) {
        ++eventStart[s.Y0 + 1];
        ++eventStart[s.Y1 + 1];
    }
    for (size_t k = 1; k < eventStart.size(); ++k)
        eventStart[k] += eventStart[k - 1];
    std::vector<int64_t> events(2 * spans.size());
    {
        std::vector<uint32_t> fill(eventStart.begin(), eventStart.end() - 1);
        for (size_t i = 0; i < spans.size(); ++i) {
            events[fill[spans[i].Y0]++] = int64_t(i) + 1;
            events[fill[spans[i].Y1]++] = -int64_t(i) - 1;
        }
    }

    // Sweep the Y slabs in coordinate order, keeping the row's covered X
    // slabs as a bit set over their numbers; only the slabs whose cover
    // changes are visited. Each row's cells (the numbers of its X slabs)
    // are kept once, in the order of the numbers; a row whose cover did not
    // change shares the cells of the row before.
    std::vector<TRect> cellOf(nx);
    for (size_t k = 0; k < nx; ++k)
        cellOf[xs.Number[k]] = TRect{xs.Lo(k), 0, xs.Hi(k), 0};
    std::vector<uint64_t> rowBits((nx + 63) / 64);
    auto flip = [&](uint32_t k) {
        const uint32_t n = xs.Number[k];
        rowBits[n >> 6] ^= uint64_t(1) << (n & 63);
    };
    // Kept from call to call: it grows with the picture's changes, and
    // large blocks taken afresh every frame cost a page fault per page.
    static thread_local std::vector<uint32_t> cellStore;
    std::vector<uint32_t>& cells = cellStore;
    cells.clear();
    std::vector<uint32_t> rowFirst(ny), rowCount(ny, 0);
    size_t total = 0;
    auto sweep = [&](auto& cover) {
        bool changed = false;
        for (size_t y = 0; y < ny; ++y) {
            for (uint32_t e = eventStart[y]; e < eventStart[y + 1]; ++e) {
                if (events[e] > 0) {
                    const TSpan& s = spans[size_t(events[e] - 1)];
                    changed = cover.Enter(s.X0, s.X1, flip) || changed;
                } else {
                    const TSpan& s = spans[size_t(-events[e] - 1)];
                    changed = cover.Leave(s.X0, s.X1, flip) || changed;
                }
            }
            if (y > 0 && !changed) {
                rowFirst[y] = rowFirst[y - 1];
                rowCount[y] = rowCount[y - 1];
            } else {
                changed = false;
                rowFirst[y] = uint32_t(cells.size());
                rowCount[y] = cover.Covered();
                cells.resize(cells.size() + rowCount[y]);
                uint32_t* cell = cells.data() + rowFirst[y];
                uint32_t* const end = cell + rowCount[y];
                for (size_t w = 0; w < rowBits.size() && cell != end; ++w)
                    for (uint64_t bits = rowBits[w]; bits && cell != end; bits &= bits - 1)
                        *cell++ = uint32_t(w * 64 + size_t(__builtin_ctzll(bits)));
            }
            total += rowCount[y];
        }
    };
    // Counting slab by slab is quicker while the spans' total width stays
    // within a few times n log n; beyond it the tree keeps to that bound.
    uint64_t width = 0;
    for (const TSpan& s : spans)
        width += s.X1 - s.X0;
    uint64_t budget = 16 * spans.size();
    for (size_t n = spans.size(); n > 1; n >>= 1)
        budget += 16 * spans.size();
    if (width <= budget) {
        TCoverCounts cover(nx);
        sweep(cover);
    } else {
        TCoverTree cover(nx);
        sweep(cover);
    }

    std::vector<uint32_t> yByNumber(ny);
    for (size_t k = 0; k < ny; ++k)
        yByNumber[ys.Number[k]] = uint32_t(k);
    // The cells of one row as TRects, appended without a first clearing.
    struct TRowCells {
        using iterator_category = std::forward_iterator_tag;
        using value_type = TRect;
        using difference_type = std::ptrdiff_t;
        using pointer = const TRect*;
        using reference = TRect;
        const uint32_t* Cell;
        const TRect* CellOf;
        int32_t Top, Bottom;
        TRect operator*() const { return TRect{CellOf[*Cell].Left, Top, CellOf[*Cell].Right, Bottom}; }
        TRowCells& operator++() { ++Cell; return *this; }
        TRowCells operator++(int) { TRowCells old = *this; ++Cell; return old; }
        difference_type operator-(const TRowCells& o) const { return Cell - o.Cell; }
        bool operator==(const TRowCells& o) const { return Cell == o.Cell; }
    };
    dest.reserve(dest.size() + total);
    for (uint32_t y : yByNumber) {
        const uint32_t* first = cells.data() + rowFirst[y];
        TRowCells from{first, cellOf.data(), ys.Lo(y), ys.Hi(y)}, to = from;
        to.Cell += rowCount[y];
        dest.insert(dest.end(), from, to);
    }
}
