/*
 * Pins down the exact results of the foundation helpers: rectangle hits, word splitting, integer
 * lists, weighted draws, text conversion and rectangle splitting. Most tests are literal calls or
 * tables, and their expected values are the contract, odd ones included. The draw tests share one
 * generator, so a part that counts on particular numbers seeds it first. SplitRects is tested
 * three ways: by literal lists, on a raster for exact cover, and against a slower reference for
 * the same cells in the same order.
 */
#include "foundation/QorException.h"
#include "foundation/Random.h"
#include "foundation/SFunctions.h"
#include "tests/foundation/SplitRectsReference.h"

#include <gtest/gtest.h>

#include <random>

TEST(PointInRect, AllFourEdgesAreInside)
{
    // Left, Top, Right, Bottom. Here the right and bottom edges belong to the rectangle, which
    // makes 21 by 21 points; SplitRects below takes the same fields as half-open.
    TRect r{10, 20, 30, 40};
    EXPECT_TRUE(PointInRect(r, {10, 20}));
    EXPECT_TRUE(PointInRect(r, {30, 40}));
    EXPECT_FALSE(PointInRect(r, {31, 40}));
    EXPECT_FALSE(PointInRect(r, {10, 19}));
}

TEST(GetWord, Table)
{
    // Words count from 1 and are split at spaces and tabs but not at line breaks. Past the last
    // word the answer is "%&", while word 0 is empty, so the two cases can be told apart.
    struct Case {
        std::string text;
        int n;
        std::string word;
    } cases[] = {
        {" one\ttwo ", 2, "two"},
        {" one\ttwo ", 1, "one"},
        {"one", 2, "%&"},
        {"one", 5, "%&"},
        {"", 1, "%&"},
        {"one", 0, ""},
        {"a\r\nb c", 1, "a\r\nb"},
        {"  \t ", 1, "%&"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetWord(c.text, c.n), c.word) << '"' << c.text << "\" " << c.n;
}

TEST(WordCount, StopsAtTheSentinelWord)
{
    EXPECT_EQ(WordCount(""), 0);
    // A literal "%&" in the text looks the same as GetWord's answer for a missing word, and the
    // count ends there: 1, although "b" follows.
    EXPECT_EQ(WordCount("a %& b"), 1);
    EXPECT_EQ(WordCount(" a\tb  c "), 3);
}

TEST(Integers, InsertDeleteAndLimits)
{
    TIntegers a;
    IntegersInsert(a, 7, 0);
    EXPECT_EQ(a, TIntegers({7}));
    IntegersInsert(a, 9, 1);
    IntegersInsert(a, 8, 1);
    EXPECT_EQ(a, TIntegers({7, 8, 9}));
    // The two ends differ: an index past the end appends, a negative one leaves the list alone.
    IntegersInsert(a, 1, 100);
    IntegersInsert(a, 2, -1); // out of range: nothing
    EXPECT_EQ(a, TIntegers({7, 8, 9, 1}));
    // The index comes first and the list second, the reverse of IntegersInsert. Index 1 takes the
    // 8 out of 7, 8, 9, 1.
    IntegersDelete(1, a);
    IntegersDelete(4, a);  // out of range: nothing
    IntegersDelete(-1, a); // out of range: nothing
    EXPECT_EQ(a, TIntegers({7, 9, 1}));
    EXPECT_TRUE(IntegersContain(9, a));
    EXPECT_EQ(IntegersIndexOf(a, 1), 2);
    EXPECT_EQ(IntegersIndexOf(a, 5), -1);

    TIntegers empty;
    IntegersDelete(0, empty);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(IntegersMin(empty), 2147483647);
    EXPECT_EQ(IntegersMax(empty), -1);
    // -1 is a floor as well as the answer for an empty list: the true maximum -5 is not reported.
    // The minimum has no such limit for negative values.
    EXPECT_EQ(IntegersMax(TIntegers({-5, -9})), -1);
    EXPECT_EQ(IntegersMin(TIntegers({-5, -9})), -9);
}

TEST(WeightedRandom, FixedSeed)
{
    SetRandSeed(12345);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(WeightedRandom({0, 3, 0}), 1);
    // With no weight to draw from, the result is the number of weights, one past the last index,
    // so a caller must test for it before indexing.
    EXPECT_EQ(WeightedRandom({0, 0}), 2);

    // The draw is Random(sum) + 1 from the program's generator.
    SetRandSeed(1);
    // One step of the generator by hand: seed 1 becomes 134775814, and that times 4 shifted right
    // by 32 bits is 0, so the draw is 1. Draws 1 and 2 belong to the first weight, 3 and 4 to the
    // second, hence index 0.
    uint32_t seed = 1u * 134775813u + 1u;
    int expectedDraw = static_cast<int>((uint64_t(seed) * 4) >> 32) + 1;
    EXPECT_EQ(WeightedRandom({2, 2}), expectedDraw <= 2 ? 0 : 1);

    SetRandSeed(99);
    int counts[2] = {0, 0};
    for (int i = 0; i < 10000; ++i)
        ++counts[WeightedRandom({2, 2})];
    // Even weights over 10000 draws have a standard deviation of 50, so 300 is a wide margin and
    // the seed makes the count repeatable.
    EXPECT_NEAR(counts[0], 5000, 300);
}

TEST(WeightedRandom, Errors)
{
    std::string logged;
    // The lambda holds a reference to the local string, so the old hook must be put back before
    // the test ends, or a later message would write to a dead object.
    auto old = SetQorLogHook([&](const std::string& m) { logged = m; });
    EXPECT_THROW(
        try { WeightedRandom({}); } catch (const QorException& e) {
            // The inner catch checks the text and throws again, because EXPECT_THROW has to see
            // the exception too.
            EXPECT_STREQ(e.what(), "Generating integer from nul array!");
            throw;
        },
        QorException);
    EXPECT_EQ(logged, "Generating integer from nul array!");
    EXPECT_THROW(WeightedRandom({2147483647, 2147483647}), QorException);
    // The smallest sum that is too large: 2147483648, one above the limit that WeightsFromFiles
    // still draws from.
    EXPECT_THROW(WeightedRandom({2147483647, 1}), QorException);
    SetQorLogHook(old);
}

// Weights come from level files: the largest sum the generator takes is
// drawn from, and a negative weight counts as zero.
TEST(WeightedRandom, WeightsFromFiles)
{
    SetRandSeed(3);
    EXPECT_EQ(WeightedRandom({2147483647}), 0);
    EXPECT_NE(WeightedRandom({2147483646, 0, 1}), 1);
    // The negative weights count as zero, so the total is 3 and all of it lies on index 1. Added
    // as they are, they would pull the sum below zero.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(WeightedRandom({-5, 3, -2147483647 - 1}), 1);
    EXPECT_EQ(WeightedRandom({-5, 0}), 2);
}

TEST(TextHelpers, TextBetweenAndQuotedValue)
{
    EXPECT_EQ(TextBetween("a[b]c", "[", "]"), "b");
    // The closing mark is looked for behind the opening one. The "]" here stands before it, so the
    // result is empty, as when the mark is absent.
    EXPECT_EQ(TextBetween("a]b[c", "[", "]"), "");
    EXPECT_EQ(TextBetween("a[bc", "[", "]"), "");
    EXPECT_EQ(TextBetween("<<x>>", "<<", ">>"), "x");

    // The name may be the tail of a longer one: "rect" finds srcrect. The match needs =" directly
    // after it, so spaces around the equals sign give an empty result.
    EXPECT_EQ(GetQuotedValue(R"(<pic name="a" srcrect="1,2,3,4"/>)", "rect"), "1,2,3,4");
    EXPECT_EQ(GetQuotedValue(R"(<pic name="a" name="b"/>)", "name"), "a");
    EXPECT_EQ(GetQuotedValue(R"(<pic name="a)", "name"), "");
    EXPECT_EQ(GetQuotedValue(R"(<pic name = "a"/>)", "name"), "");
    EXPECT_EQ(GetQuotedValue(R"(name="&amp;")", "name"), "&amp;");
}

TEST(TextHelpers, TextToInt)
{
    struct Case {
        const char* text;
        int32_t value;
        // True when the text was a number to its end. Otherwise the value is what was read before
        // the stop: 2147483648 gives 214748364, as its last digit would overflow. Hex digits
        // instead fill all 32 bits, so $FFFFFFFF is -1.
        bool whole;
    } cases[] = {
        {" $1F", 31, true},  {"0x10", 16, true},   {"x1f", 31, true},     {"-$10", -16, true}, {"-5a", 5, false},
        {"-7", -7, true},    {"+5", 5, true},      {"12px", 12, false},   {"abc", 0, false},   {"", 0, false},
        {"2147483647", 2147483647, true},          {"-2147483648", -2147483647 - 1, true},
        {"2147483648", 214748364, false},          {"$FFFFFFFF", -1, true},
        {"\t5", 0, false},  {"5 ", 5, false},      {"0x", 0, false},      {"$", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextToInt(c.text), c.value) << '"' << c.text << '"';
        // No case expects 99, so a call that returns false without writing its output is caught.
        int32_t value = 99;
        EXPECT_EQ(TryTextToInt(c.text, value), c.whole) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

TEST(TextHelpers, TextToFloatAndBool)
{
    // Unlike TextToInt there is no partial result: one character left over, even a trailing space,
    // makes the value 0. The forms inf, nan and 0x10, which strtod accepts, are refused as well.
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5}, {"  -2.25", -2.25}, {"1,5", 0},    {"", 0},        {"3e2", 300},
        {"1.5E-1", 0.15}, {"+4", 4},      {"inf", 0},    {"nan", 0},     {"0x10", 0},
        {"1.5 ", 0},  {".5", 0.5},        {"1e", 0},     {"-", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TextToFloat(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(BoolToText(true), "true");
    EXPECT_EQ(BoolToText(false), "false");
}

TEST(SplitRects, FixedOutputOrder)
{
    TRects out;
    // The squares cut each axis at 0, 5, 10 and 15. Of the 3 by 3 cells two corners lie in neither
    // square, which leaves 7, listed row by row.
    SplitRects(out, {{0, 0, 10, 10}, {5, 5, 15, 15}});
    TRects expected{{0, 0, 5, 5},   {5, 0, 10, 5},   {0, 5, 5, 10},  {5, 5, 10, 10},
                    {10, 5, 15, 10}, {5, 10, 10, 15}, {10, 10, 15, 15}};
    EXPECT_EQ(out, expected);

    out = {{1, 1, 2, 2}}; // not emptied first
    SplitRects(out, {{20, 30, 40, 50}});
    EXPECT_EQ(out, TRects({{1, 1, 2, 2}, {20, 30, 40, 50}}));

    out.clear();
    // Touching rectangles stay two cells; they are not joined into one from 0 to 20.
    SplitRects(out, {{0, 0, 10, 10}, {10, 0, 20, 10}});
    EXPECT_EQ(out, TRects({{0, 0, 10, 10}, {10, 0, 20, 10}}));

    out.clear();
    SplitRects(out, {});
    SplitRects(out, {{5, 5, 5, 9}, {7, 7, 3, 9}}); // no area
    EXPECT_TRUE(out.empty());
}

// Cover of random rectangle lists checked on a raster: every pixel of the
// union is covered exactly once and nothing else is covered.
TEST(SplitRects, ExactCoverWithoutOverlap)
{
    // The standard fixes the sequence of mt19937 for a seed, and using % instead of a library
    // distribution keeps the lists equal on every platform.
    std::mt19937 rng(7);
    const int W = 64, H = 48;
    for (int round = 0; round < 200; ++round) {
        int count = 1 + static_cast<int>(rng() % (round < 150 ? 12 : 300));
        TRects src;
        for (int i = 0; i < count; ++i) {
            int l = static_cast<int>(rng() % (W + 8)) - 4, t = static_cast<int>(rng() % (H + 8)) - 4;
            // Widths and heights run from -2 to 17, so some rectangles have no area and must add
            // nothing.
            int r = l + static_cast<int>(rng() % 20) - 2, b = t + static_cast<int>(rng() % 20) - 2;
            src.push_back({l, t, r, b});
        }
        TRects out;
        SplitRects(out, src);
        // The wanted image holds 0 or 1, the other counts how often a pixel is painted, so an
        // overlap shows up as 2.
        std::vector<int> want(W * H), got(W * H);
        auto paint = [&](std::vector<int>& img, const TRect& r, bool countAll) {
            for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, H); ++y)
                for (int x = std::max(r.Left, 0); x < std::min(r.Right, W); ++x)
                    countAll ? ++img[y * W + x] : (img[y * W + x] = 1);
        };
        for (const TRect& r : src)
            paint(want, r, false);
        for (const TRect& r : out) {
            ASSERT_LT(r.Left, r.Right);
            ASSERT_LT(r.Top, r.Bottom);
            ASSERT_GE(r.Left, 0);
            ASSERT_GE(r.Top, 0);
            paint(got, r, true);
        }
        ASSERT_EQ(got, want) << "round " << round;
    }
}

// The same cells in the same order as the first, quadratic implementation, on
// random lists: few and many rectangles, coordinates on a coarse grid (shared
// edges, repeated rectangles), beyond 0..10000 and without area, the frame's
// own mix of small boxes over an 800 x 600 screen, and many wide rectangles
// over each other (where the cover is kept in a tree rather than counted).
TEST(SplitRects, SameOutputAsTheReference)
{
    std::mt19937 rng(26);
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % uint32_t(hi - lo + 1)); };
    for (int round = 0; round < 620; ++round) {
        const int kind = round < 600 ? round % 4 : 4;
        // Every fiftieth round has 200 to 400 rectangles; those rounds are odd, so they fall on
        // kinds 1 and 3.
        const int count = kind == 4              ? pick(200, 300)
                          : round % 50 == 49     ? pick(200, 400)
                                                 : pick(1, round % 3 == 0 ? 60 : 12);
        TRects src;
        for (int i = 0; i < count; ++i) {
            TRect r;
            if (kind == 0) { // a coarse grid: many shared and repeated edges
                // The four edges are drawn independently, so only about one rectangle in five (16
                // of 81) has area.
                r = {pick(0, 8) * 10, pick(0, 8) * 10, pick(0, 8) * 10, pick(0, 8) * 10};
            } else if (kind == 1) { // around and beyond the limits, some without area
                const int edges[] = {-20000, -1, 0, 1, 5000, 9999, 10000, 10001, 20000, INT32_MIN, INT32_MAX};
                auto edge = [&] { return rng() % 3 ? pick(-50, 10050) : edges[rng() % std::size(edges)]; };
                r = {edge(), edge(), edge(), edge()};
            } else if (kind == 4) { // wide, over each other
                // Left ends by 3000 and right starts at 7000, so every rectangle of this kind
                // spans the columns between. Every seventh becomes a low strip instead, with its
                // bottom at 10000 at most.
                r = {pick(0, 3000), pick(0, 3000), pick(7000, 10000), pick(7000, 10000)};
                if (i % 7 == 0)
                    r.Top = pick(0, 9000), r.Bottom = r.Top + pick(1, 1000);
            } else { // boxes on the screen
                int l = pick(-10, 790), t = pick(-10, 590);
                r = {l, t, l + pick(1, kind == 2 ? 40 : 300), t + pick(1, kind == 2 ? 30 : 200)};
            }
            src.push_back(r);
        }
        // Both lists start with the same rectangle, so a SplitRects that cleared its destination
        // would differ from the reference.
        TRects want{{1, 2, 3, 4}}, got{{1, 2, 3, 4}};
        reference::SplitRects(want, src);
        SplitRects(got, src);
        ASSERT_EQ(got, want) << "round " << round << ", " << count << " rectangles";
    }
}
