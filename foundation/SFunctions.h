#pragma once
// Small free routines shared by every part of the game: words of a text, the
// integer, point and rectangle arrays, a weighted random choice, the
// rectangle decomposition of the frame loop, key="value" lookup and the
// tolerant text-to-number conversions.
#include <cstdint>
#include <string>
#include <vector>

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) { return {left, top, right, bottom}; }
inline TPoint Point(int32_t x, int32_t y) { return {x, y}; }

using TIntegers = std::vector<int32_t>;
using TPoints = std::vector<TPoint>;
using TRects = std::vector<TRect>;

// The word GetWord answers when the text has fewer words than asked for.
inline constexpr const char* WordSentinel = "%&";

// All four edges count as inside.
bool PointInRect(const TRect& rect, const TPoint& p);

// The N-th word (from 1) of Text, words separated by runs of blanks and TABs;
// "%&" when there are fewer than N words; the empty text for N = 0.
std::string GetWord(const std::string& text, int n);
// Words counted until GetWord answers "%&".
int WordCount(const std::string& text);

bool IntegersContain(int32_t value, const TIntegers& a);
int IntegersIndexOf(const TIntegers& a, int32_t value);
void IntegersAdd(TIntegers& a, int32_t value);
// Inserts before index; an index past the last appends; a negative index
// changes nothing.
void IntegersInsert(TIntegers& a, int32_t value, int index);
// Removes the element at index; an index out of range changes nothing.
void IntegersDelete(int index, TIntegers& a);
int32_t IntegersMin(const TIntegers& a);
int32_t IntegersMax(const TIntegers& a);

// An index drawn with probability proportional to its weight (one draw of the
// program's generator). Empty list: QorException "Generating integer from nul
// array!"; all weights zero: the list's length. Weights are summed in 64 bits;
// a sum beyond the generator's 32-bit range raises QorException.
int WeightedRandom(const TIntegers& weights);

std::string TextBetween(const std::string& text, const std::string& openDelim, const std::string& closeDelim);
std::string GetQuotedValue(const std::string& line, const std::string& key);
int32_t TextToInt(const std::string& text);
// TextToInt's value; true only when the whole text is one number in range.
bool TryTextToInt(const std::string& text, int32_t& value);
double TextToFloat(const std::string& text);
std::string BoolToText(bool b);

void AddRect(TRects& r, const TRect& rect);
void AddPoint(TPoints& p, const TPoint& point);

// Appends to dest non-overlapping rectangles whose union is the union of src
// (right and bottom exclusive, coordinates limited to 0..10000). Rectangles
// without area are skipped.
void SplitRects(TRects& dest, const TRects& src);
