/*
 * Checks the functions of time that drive effect values, from their source text to the numbers
 * they return. Formulas are parsed into the coefficients of one axis, parameters are set by name
 * or index, and GetValue turns a time in milliseconds into a vector. Further tests cover how
 * functions pass into a library and how they are built from XML elements. Error texts are compared
 * word for word, so rewording a message in the effects code breaks these tests.
 */
#include "effects/QorFXFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float Eps = 1e-4f;
// Cosines are stored as sines with a shifted phase, since cos(x) = sin(x + pi/2); the formula
// table therefore expects this value in a b field.
const float HalfPi = static_cast<float>(std::numbers::pi / 2);

// Returns the message of the exception that f throws. A call that throws nothing gives "no error",
// so a missing exception shows up as a failed text comparison.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(QorFXFunctions, FormulaTable)
{
    // The fields follow the form g1*sin(g3*sin(a3*t+b3) + a1*t+b1) * sin(a2*t+b2) + c. The flag
    // inner tells that the g3 part is present, second that the a2 factor is. Parts that a formula
    // lacks are expected as 0.
    struct Case {
        const char* formula;
        float g1, a1, b1, a2, b2, g3, a3, b3, c;
        bool inner, second;
    };
    // For example, "-sin(0.5*sin(3*t)+2*t)*sin(t)" gives g1 = -1, a1 = 2, g3 = 0.5, a3 = 3 and a2
    // = 1, with both flags set. A bare number such as " 5 " sets c alone and leaves g1 at 0, so no
    // sine contributes.
    const Case cases[] = {
        {"2*sin(3*t+0.5)+1", 2, 3, 0.5f, 0, 0, 0, 0, 0, 1, false, false},
        {"cos(t)", 1, 1, HalfPi, 0, 0, 0, 0, 0, 0, false, false},
        {"-sin(0.5*sin(3*t)+2*t)*sin(t)", -1, 2, 0, 1, 0, 0.5f, 3, 0, 0, true, true},
        {" 5 ", 0, 0, 0, 0, 0, 0, 0, 0, 5, false, false},
        {"1.5 * COS( 2*t )", 1.5f, 2, HalfPi, 0, 0, 0, 0, 0, 0, false, false},
        {"sin(3*t-1.5)", 1, 3, -1.5f, 0, 0, 0, 0, 0, 0, false, false},
        {"sin(-t)", 1, -1, 0, 0, 0, 0, 0, 0, 0, false, false},
        {"sin(0.5+t*2)", 1, 2, 0.5f, 0, 0, 0, 0, 0, 0, false, false},
        {"+sin(t*4)*cos(t)-2", 1, 4, 0, 1, HalfPi, 0, 0, 0, -2, false, true},
        {"sin(cos(t))", 1, 0, 0, 0, 0, 1, 1, HalfPi, 0, true, false},
        {"sin(t)\r\n\t+3", 1, 1, 0, 0, 0, 0, 0, 0, 3, false, false},
        // A factor written against the "t" without "*" is still the factor.
        {"sin(2t)", 1, 2, 0, 0, 0, 0, 0, 0, 0, false, false},
        {"sin(t)", 1, 1, 0, 0, 0, 0, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        const TQorPeriodicAxis r = ParsePeriodicFormula(c.formula);
        // Both arrays must list the fields in the same order; the index in a failure message
        // counts along it, so field 3 is a2.
        const float got[9] = {r.g1, r.a1, r.b1, r.a2, r.b2, r.g3, r.a3, r.b3, r.c};
        const float want[9] = {c.g1, c.a1, c.b1, c.a2, c.b2, c.g3, c.a3, c.b3, c.c};
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(got[i], want[i], Eps) << c.formula << " field " << i;
        EXPECT_EQ(r.HasInner, c.inner) << c.formula;
        EXPECT_EQ(r.HasSecondFactor, c.second) << c.formula;
    }
}

TEST(QorFXFunctions, FormulaErrors)
{
    EXPECT_THROW(ParsePeriodicFormula("sin(t)*(2)"), EConvertError);
    EXPECT_THROW(ParsePeriodicFormula("abc"), EConvertError);
    EXPECT_EQ(ErrorOf([] { ParsePeriodicFormula("2*sin(3*t"); }), "Mismatching brackets in expression \"2*sin(3*t\"");
    // Blanks are removed before parsing, which is why the message quotes "sint" and not "sin t".
    EXPECT_EQ(ErrorOf([] { ParsePeriodicFormula("sin t"); }), "Open bracket not found in expression \"sint\"");
    EXPECT_EQ(ErrorOf([] { ParsePeriodicFormula("sin(sin(t)"); }),
              "Mismatching brackets in expression \"sin(sin(t)\"");
    // This text has two terms in t as well as a missing bracket; the bracket error is the one
    // reported.
    EXPECT_EQ(ErrorOf([] { ParsePeriodicFormula("sin(2*sin(t+t)"); }), "Mismatching brackets in expression \"sin(2*sin(t+t)\"");
    // A sine argument may hold one term in t. The terms are not added up to 5*t, and the message
    // quotes the argument alone.
    EXPECT_EQ(ErrorOf([] { ParsePeriodicFormula("sin(2*t+3*t)"); }), "Invalid sine argument \"2*t+3*t\"");
    EXPECT_EQ(ErrorOf([] { ParsePeriodicFormula("sin(sin(2*t+3*t))"); }), "Invalid sine argument \"2*t+3*t\"");
}

TEST(QorFXFunctions, ValuesAtTimes)
{
    // A new periodic function starts with sin(t) on x and y and 0 on z, even with three
    // dimensions. Time 1000 means t = 1 second.
    TQorPeriodicFunc p;
    p.SetDim(3);
    TQorVector v;
    p.GetValue(1000, false, v);
    EXPECT_NEAR(v.x, std::sin(1.0f), Eps);
    EXPECT_NEAR(v.y, std::sin(1.0f), Eps);
    EXPECT_EQ(v.z, 0);
    p.SetFormula(0, "1.5*cos(2*t)");
    p.SetFormula(1, "5");
    p.SetFormula(2, "-sin(0.5*sin(3*t)+2*t)*sin(t)");
    p.GetValue(0, false, v);
    EXPECT_NEAR(v.x, 1.5f, Eps);
    EXPECT_NEAR(v.y, 5, Eps);
    p.GetValue(700, false, v);
    const double t = 0.7;
    EXPECT_NEAR(v.z, -std::sin(0.5 * std::sin(3 * t) + 2 * t) * std::sin(t), Eps);

    TQorParabolicFunc b;
    // The acceleration term is a*t*t without a factor of one half: y is 50*1 = 50 after one second
    // and 50*4 = 200 after two.
    b.StartVelocity = MakeVector(100, 0, 0);
    b.Acceleration = MakeVector(0, 50, 0);
    b.GetValue(1000, false, v);
    EXPECT_NEAR(v.x, 100, Eps);
    EXPECT_NEAR(v.y, 50, Eps);
    b.GetValue(2000, false, v);
    EXPECT_NEAR(v.x, 200, Eps);
    EXPECT_NEAR(v.y, 200, Eps);
    // The largest time is read as unsigned.
    b.GetValue(4294967295u, false, v);
    // 4294967295 ms is about 4.29 million seconds, which at velocity 100 gives about 4.29e8. Read
    // as a signed -1, the time would put x near 0.
    EXPECT_GT(v.x, 4e8f);

    TQorConstantFunc k;
    k.SetParamByName("Value", std::vector<float>{7, 8, 9});
    k.GetValue(5, false, v);
    EXPECT_EQ(v.x, 7);
    EXPECT_EQ(v.y, 8);
    EXPECT_EQ(v.z, 0) << "Dim 2 sets two components";
}

TEST(QorFXFunctions, ParametersByName)
{
    TQorPeriodicFunc p;
    p.SetName("Wave");
    struct Case {
        const char* name;
        int32_t index;
    };
    // These indices are what SetParam takes, so their order is part of the interface.
    for (const Case& c : {Case{"Weight", 0}, Case{"g1", 1}, Case{"a1", 2}, Case{"b1", 3}, Case{"a2", 4},
                          Case{"b2", 5}, Case{"g3", 6}, Case{"a3", 7}, Case{"b3", 8}, Case{"c", 9}})
        EXPECT_EQ(p.GetParamIdx(c.name), c.index) << c.name;
    // Parameter names are case-sensitive, unlike the names of functions in a library.
    EXPECT_EQ(ErrorOf([&] { p.GetParamIdx("weight"); }),
              "[TQorMorphFunc.GetParamIdx]: Invalid TQorPeriodicFunc function \"Wave\" parameter \"weight\"");
    EXPECT_EQ(ErrorOf([&] { p.SetParam(10, MakeVector(1, 1, 1)); }),
              "[TQorMorpFunc.SetParam]: Invalid TQorPeriodicFunc function \"Wave\" parameter index 10");
    // Index 0 is valid here; it is the empty list of values that is refused, with the same message
    // as a bad index.
    EXPECT_EQ(ErrorOf([&] { p.SetParam(0, std::span<const float>()); }),
              "[TQorMorpFunc.SetParam]: Invalid TQorPeriodicFunc function \"Wave\" parameter index 0");

    // Weight is a single number for the whole function, so the first value is taken and the rest
    // are ignored. For c, each value goes to the axis of the same position.
    p.SetParamByName("Weight", std::vector<float>{0.5f, 9, 9});
    EXPECT_EQ(p.Weight, 0.5f);
    p.SetParamByName("c", std::vector<float>{1, 2, 3});
    EXPECT_EQ(p.Axes[0].c, 1);
    EXPECT_EQ(p.Axes[1].c, 2);
    EXPECT_EQ(p.Axes[2].c, 0) << "only axes below Dim";
    // a2 without a second factor is stored but not used.
    TQorVector before, after;
    p.GetValue(300, false, before);
    // Index 4 is a2. Setting it does not switch the second factor on, so x at 300 ms stays as it
    // was.
    p.SetParam(4, MakeVector(9, 9, 9));
    EXPECT_EQ(p.Axes[0].a2, 9);
    p.GetValue(300, false, after);
    EXPECT_EQ(before.x, after.x);

    TQorParabolicFunc b;
    b.SetDim(3);
    b.SetParamByName("Acceleration", std::vector<float>{1, 2, 3});
    EXPECT_EQ(b.Acceleration.z, 3);
    EXPECT_EQ(b.GetParamIdx("StartPosition"), 1);
    EXPECT_THROW(b.GetParamIdx("Value"), StandardException);
}

TEST(QorFXFunctions, CreateAndLibrary)
{
    auto f = CreateMorphFunc<TQorConstantFunc>("Glow", 7);
    EXPECT_EQ(f->Dim, 3) << "dimensions are clamped";
    EXPECT_EQ(f->Name(), "Glow");
    EXPECT_TRUE(f->Owned);
    EXPECT_EQ(CreateMorphFunc<TQorConstantFunc>("x", -1)->Dim, 1);

    TQorMorphFuncLib lib;
    // The library takes the function over from the unique_ptr, and Owned turns false on the way
    // in.
    EXPECT_EQ(AddFuncToLib(&lib, std::move(f)), 0);
    EXPECT_FALSE(lib.GetFunction(0)->Owned);
    auto g = CreateMorphFunc<TQorPeriodicFunc>("GLOW", 1);
    // "GLOW" matches the stored "Glow" regardless of case. The call returns the index of the
    // existing entry and the new periodic function is not added, so the constant one stays at 0.
    EXPECT_EQ(AddFuncToLib(&lib, std::move(g)), 0);
    EXPECT_EQ(lib.Count(), 1);
    EXPECT_NE(dynamic_cast<TQorConstantFunc*>(lib.GetFunction(0)), nullptr);
    EXPECT_EQ(ErrorOf([&] { AddFuncToLib(nullptr, CreateMorphFunc<TQorConstantFunc>("a", 1)); }),
              "[AddFuncToLib]: Library reference is invalid");
    EXPECT_EQ(ErrorOf([&] { AddFuncToLib(&lib, nullptr); }), "[AddFuncToLib]: Function reference is invalid");

    // Copies keep the class's own fields; unlike classes refuse.
    TQorPeriodicFunc p;
    p.SetFormula(0, "3*sin(2*t)");
    p.Weight = 0.25f;
    TQorPeriodicFunc q;
    ASSERT_TRUE(q.Assign(&p));
    EXPECT_EQ(q.Axes[0].g1, 3);
    EXPECT_EQ(q.Weight, 0.25f);
    TQorParabolicFunc r;
    EXPECT_FALSE(r.Assign(&p));
}

#include "effects/QorFXPiecewise.h"
#include "foundation/QorParser.h"

namespace {

// Builds a function from the first tag of the text. The parser is gone when this returns, so the
// function must not keep pointers into it. Exceptions from parsing or building pass through to
// ErrorOf.
TQorMorphFuncPtr FunctionFromText(const std::string& xml)
{
    TQorParser doc;
    doc.LoadFromString(xml);
    return CreateMorphFuncByTag(doc.GetTag(0));
}

} // namespace

TEST(QorFXFunctions, FromElements)
{
    auto k = FunctionFromText(R"(<Function Name="K" Dim="3" Type="constant"><Value>(1,2,3)</Value></Function>)");
    auto* kc = dynamic_cast<TQorConstantFunc*>(k.get());
    ASSERT_NE(kc, nullptr);
    EXPECT_EQ(kc->Name(), "K");
    EXPECT_EQ(kc->Dim, 3);
    EXPECT_EQ(kc->Value.z, 3);

    auto p = FunctionFromText(R"(<Function Name="P" Dim="3" Type="periodic"><XParam>2*sin(t)</XParam></Function>)");
    TQorVector v;
    p->GetValue(1000, false, v);
    EXPECT_NEAR(v.x, 2 * std::sin(1.0f), Eps);
    EXPECT_NEAR(v.y, std::sin(1.0f), Eps) << "y keeps its default sine";
    EXPECT_EQ(v.z, 0) << "z starts as 0";

    auto b = FunctionFromText(R"(<Function Name="B" Dim="2" Type="parabolic"><StartPosition>(1,1)</StartPosition>
        <StartVelocity>(100,0)</StartVelocity><Acceleration>(0,50)</Acceleration></Function>)");
    // After two seconds x = 1 + 100*2 = 201 and y = 1 + 50*4 = 201.
    b->GetValue(2000, false, v);
    EXPECT_NEAR(v.x, 201, Eps);
    EXPECT_NEAR(v.y, 201, Eps);

    auto w = FunctionFromText(R"(<Function Name="W" Dim="2" Type="piecewise"><Script>Set Linear; Path (0,0) (10,0);</Script></Function>)");
    auto* pw = dynamic_cast<TQorPiecewiseFunc*>(w.get());
    ASSERT_NE(pw, nullptr);
    // Two points on the path make one piece.
    EXPECT_EQ(pw->PieceCount(), 1);

    // An element of another name, like a null tag, yields a null pointer and no exception, so
    // callers have to check the result.
    EXPECT_EQ(FunctionFromText(R"(<Morph Name="x" Dim="1" Type="constant"/>)"), nullptr);
    EXPECT_EQ(CreateMorphFuncByTag(nullptr), nullptr);
    EXPECT_EQ(FunctionFromText(R"(<Function Dim="9" Type="constant"/>)")->Dim, 3);

    struct Bad {
        const char* xml;
        const char* message;
    };
    // Type values are case-sensitive, so "Constant" is refused. Errors from the number conversion
    // and the formula parser arrive with their own text, without the [CreateMorphFuncByTag]
    // prefix.
    const Bad bad[] = {
        {R"(<Function Name="x" Type="constant"/>)", "[CreateMorphFuncByTag]: <Function> tag has no \"Dim\" attribute"},
        {R"(<Function Name="x" Dim="1"/>)", "[CreateMorphFuncByTag]: <Function> tag has no \"Type\" attribute"},
        {R"(<Function Name="x" Dim="1" Type="Constant"/>)",
         "[CreateMorphFuncByTag]: Invalid <Function> tag \"Type\" attribute value"},
        {R"(<Function Name="x" Dim="1.5" Type="constant"/>)", "'1.5' is not a valid integer value"},
        {R"(<Function Name="x" Dim="2" Type="periodic"><YParam>sin(t</YParam></Function>)",
         "Mismatching brackets in expression \"sin(t\""},
    };
    for (const Bad& c : bad)
        EXPECT_EQ(ErrorOf([&] { FunctionFromText(c.xml); }), c.message) << c.xml;
}
