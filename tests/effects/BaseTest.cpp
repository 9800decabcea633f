/*
 * Checks the groundwork the effect classes stand on: object names, a collection that holds objects
 * of mixed classes, text splitting and strict number conversion. Each test builds its own objects,
 * so none depends on another's order. Edge inputs sit beside plain ones, which fixes what callers
 * get for null, empty and out-of-range values.
 */
#include "effects/Base.h"
#include "effects/QorFXFunctions.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Base, NamesAreCutAndDefaultFollowsTheClass)
{
    TQorBaseObject o;
    EXPECT_EQ(o.Name(), "QorBaseObject_Default");
    TQorConstantFunc f;
    EXPECT_EQ(f.Name(), "QorConstantFunc_Default");
    o.SetName(std::string(40, 'a') );
    EXPECT_EQ(o.Name(), std::string(32, 'a'));
    EXPECT_FALSE(o.Assign(nullptr));
}

TEST(Base, CollectionFindsAddsAndCopiesByClass)
{
    TQorStaticCollection c;
    EXPECT_TRUE(c.Initialize());
    auto a = std::make_unique<TQorConstantFunc>();
    a->SetName("Alpha");
    a->Value = MakeVector(1, 2, 3);
    EXPECT_EQ(c.Add(std::move(a)), 0);
    // A null item still takes a slot, so the next Add returns 2 and the count becomes 3.
    EXPECT_EQ(c.Add(nullptr), 1);
    auto b = std::make_unique<TQorPeriodicFunc>();
    b->SetName("ALPHA");
    EXPECT_EQ(c.Add(std::move(b)), 2);
    // Lookup ignores case and the first match wins: "ALPHA" at 2 would match as well.
    EXPECT_EQ(c.IndexOf("alpha"), 0);
    EXPECT_EQ(c.IndexOf("beta"), -1);
    EXPECT_EQ(c.GetItem(-1), nullptr);
    EXPECT_EQ(c.GetItem(3), nullptr);

    TQorStaticCollection copy;
    ASSERT_TRUE(copy.Assign(&c));
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.GetItem(1), nullptr);
    auto* k = dynamic_cast<TQorConstantFunc*>(copy.GetItem(0));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Value.z, 3);
    EXPECT_NE(dynamic_cast<TQorPeriodicFunc*>(copy.GetItem(2)), nullptr);

    TQorStaticCollection empty;
    // Assign replaces the old content, so an empty source leaves nothing of the three items.
    EXPECT_TRUE(copy.Assign(&empty));
    EXPECT_EQ(copy.Count(), 0);
    TQorBaseObject other;
    EXPECT_FALSE(copy.Assign(&other));
}

TEST(Base, SplitStrTable)
{
    struct Case {
        const char* text;
        bool brackets;
        std::vector<std::string> fields;
    };
    // With brackets on, text outside them is dropped and blanks just inside them go, but a blank
    // after a comma stays.
    const Case cases[] = {
        {"", false, {}},
        {"abc", false, {"abc"}},
        {"a,,b", false, {"a", "", "b"}},
        {"a,", false, {"a", ""}},
        {",", false, {"", ""}},
        {"(1, 2)", true, {"1", " 2"}},
        {"x ( 1,2 ) y", true, {"1", "2"}},
        {"()", true, {}},
        {"( )", true, {}},
        {"(1,2", true, {"1", ""}},
        {"1,2", true, {"1", "2"}},
    };
    for (const Case& c : cases) {
        // The junk entry shows that SplitStr clears the vector it is given.
        std::vector<std::string> fields{"junk"};
        int32_t count = 0;
        SplitStr(c.text, ',', fields, c.brackets, count);
        EXPECT_EQ(fields, c.fields) << c.text;
        EXPECT_EQ(count, static_cast<int32_t>(c.fields.size())) << c.text;
    }
    EXPECT_EQ(CountChar("a;b;c", ';'), 2);
    EXPECT_EQ(CountChar("", ';'), 0);
}

TEST(Base, NumberConversions)
{
    EXPECT_EQ(StrToFloatStrict(" 1.5 "), 1.5);
    for (const char* bad : {"inf", "nan", "0x10", "1,5", "", "abc", "1e999"})
        EXPECT_THROW(StrToFloatStrict(bad), EConvertError) << bad;
    EXPECT_EQ(StrToIntStrict("-12"), -12);
    EXPECT_THROW(StrToIntStrict("1.5"), EConvertError);
    EXPECT_THROW(StrToIntStrict("4294967296"), EConvertError);

    EXPECT_EQ(TimeToUInt32(1500.4), 1500u);
    EXPECT_EQ(TimeToUInt32(2.5), 2u);
    // Negative times wrap: 4294967296 - 1000 = 4294966296. Far larger magnitudes give 0.
    EXPECT_EQ(TimeToUInt32(-1000), 4294966296u);
    EXPECT_EQ(TimeToUInt32(std::nan("")), 0u);
    EXPECT_EQ(TimeToUInt32(1e12), 0u);
    EXPECT_EQ(TimeToUInt32(-1e12), 0u);
    EXPECT_EQ(ClampToUInt32(-5), 0u);
    EXPECT_EQ(ClampToUInt32(1e20), 4294967295u);
    EXPECT_EQ(ClampToUInt32(std::nan("")), 0u);
    EXPECT_EQ(ClampToUInt32(250.5), 250u);
}
