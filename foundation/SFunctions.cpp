#include "foundation/SFunctions.h"

#include "foundation/QorException.h"
#include "foundation/Random.h"

#include <charconv>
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
// One slab of an axis: Lo <= coordinate < Hi, and the set of source
// rectangles covering it on that axis as a bit set.
struct Slab {
    int32_t Lo;
    int32_t Hi;
    std::vector<uint64_t> Set;
};

void SetBit(std::vector<uint64_t>& s, size_t i) { s[i >> 6] |= uint64_t(1) << (i & 63); }
void ClearBit(std::vector<uint64_t>& s, size_t i) { s[i >> 6] &= ~(uint64_t(1) << (i & 63)); }

bool Share(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b)
{
    for (size_t w = 0; w < a.size(); ++w)
        if (a[w] & b[w])
            return true;
    return false;
}

void AddToAxis(std::vector<Slab>& slabs, int32_t l, int32_t r, size_t i)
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
} // namespace

void SplitRects(TRects& dest, const TRects& src)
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
