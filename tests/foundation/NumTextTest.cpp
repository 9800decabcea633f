/*
 * Checks number rounding, narrowing, strict text parsing and text output against fixed results,
 * then the random generator's exact sequence, where each call depends on the seed the previous one
 * left.
 */
#include "foundation/NumText.h"
#include "foundation/Random.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

TEST(NumText, RoundHalfToEven)
{
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(3.5), 4);
    EXPECT_EQ(Round(-2.5), -2);
    EXPECT_EQ(Round(-2.6), -3);
    EXPECT_EQ(Round(std::nan("")), 0);
    EXPECT_EQ(RoundToInt32(1e20), 2147483647);
    EXPECT_EQ(RoundToInt32(-1e20), -2147483647 - 1);
    EXPECT_EQ(TruncToInt32(-2.9), -2);
    // Wrapping is modulo 2^32, so -1000 gives 4294967296 - 1000. The double nearest 1e30 is a
    // multiple of 2^47, which leaves remainder 0.
    EXPECT_EQ(WrapToUInt32(-1000.0), 4294966296u);
    EXPECT_EQ(WrapToUInt32(std::nan("")), 0u);
    EXPECT_EQ(WrapToUInt32(1e30), 0u);
}

TEST(NumText, StrictConversions)
{
    double d = -1;
    EXPECT_TRUE(TryTextToFloatStrict(" 1.25 ", d));
    EXPECT_EQ(d, 1.25);
    EXPECT_TRUE(TryTextToFloatStrict("-3e-2", d));
    EXPECT_DOUBLE_EQ(d, -0.03);
    for (const char* bad : {"inf", "-inf", "nan", "0x1p3", "1,5", "", "1.5x", "1e999", ".", "+-5", "--5"})
        EXPECT_FALSE(TryTextToFloatStrict(bad, d)) << bad;
    int64_t i = 0;
    EXPECT_TRUE(TryTextToIntStrict("+42", i));
    EXPECT_EQ(i, 42);
    EXPECT_FALSE(TryTextToIntStrict("4.2", i));
    EXPECT_FALSE(TryTextToIntStrict("0x10", i));
    EXPECT_FALSE(TryTextToIntStrict("+-5", i));
}

TEST(NumText, TextOfRealsIgnoresLocale)
{
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // may not exist; the result must not depend on it
    EXPECT_EQ(FloatToText(0.1), "0.1");
    EXPECT_EQ(FloatToText(2), "2");
    EXPECT_EQ(FloatToText(-1.5), "-1.5");
    EXPECT_EQ(FloatToText(1e20), "1E20");
    EXPECT_EQ(FloatToText(1.0 / 3), "0.333333333333333");
    std::setlocale(LC_ALL, "C");
}

TEST(Random, GeneratorSequence)
{
    SetRandSeed(0);
    EXPECT_EQ(Random(100), 0); // seed 1: (1 * 100) >> 32
    EXPECT_EQ(GetRandSeed(), 1u);
    // The seed is now 1, so the next state is 1 * 134775813 + 1 = 134775814. Scaled by 1000 and
    // shifted down 32 bits, it gives 31.
    EXPECT_EQ(Random(1000), static_cast<int32_t>((uint64_t(134775814u) * 1000) >> 32));
    SetRandSeed(0xFFFFFFFFu);
    double r = RandomReal();
    // The product wraps in 32 bits to 4160191484, so r is about 0.9686.
    EXPECT_DOUBLE_EQ(r, (0xFFFFFFFFu * 134775813u + 1u) / 4294967296.0);
}
