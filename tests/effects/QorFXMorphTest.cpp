/*
 * Builds morphs from short XML texts and checks their values, links, random draws, copies and
 * error messages against numbers that can be worked out by hand. Functions are read into a library
 * first, then the morphs that look them up by name. Values are asked for at explicit times in
 * milliseconds, so no real clock is involved. Random draws come from one shared generator, which
 * is seeded again before two draws are compared. Errors in a description arrive as exceptions and
 * are compared by their text.
 */
#include "effects/QorFXMorph.h"
#include "effects/QorFXPiecewise.h"

#include "foundation/QorParser.h"
#include "foundation/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float Eps = 1e-3f;
const float HalfPi = static_cast<float>(std::numbers::pi / 2);

// The functions and morphs of a small description, read into libraries the
// way an effect reads its own.
struct Libs {
    // Morphs can point at functions in Funcs without owning them. Funcs is declared first because
    // members are destroyed in reverse order, so the morphs go before the functions they use.
    TQorMorphFuncLib Funcs;
    TQorMorphLib Morphs;

    explicit Libs(const std::string& functions, const std::string& morphs = "")
    {
        TQorParser doc;
        doc.LoadFromString("<E><Functions>" + functions + "</Functions><Morphs>" + morphs + "</Morphs></E>");
        // Functions go in before any morph is read, because a morph looks its functions up by name
        // while it is being created, and a name that is not found is dropped without an error.
        for (const auto& f : doc.GetTag(0)->FindTag("Functions")->Tags)
            AddFuncToLib(&Funcs, CreateMorphFuncByTag(f.get()));
        for (const auto& m : doc.GetTag(0)->FindTag("Morphs")->Tags)
            AddMorphToLib(&Morphs, CreateMorphByTag(m.get(), &Funcs, &Morphs));
    }
    // The name has to be one from the description, since the result of the lookup is dereferenced
    // without a check.
    TQorMorph& Morph(const char* name) { return *Morphs.GetMorph(Morphs.IndexOf(name)); }
};

// Turns an exception into its message. If nothing was thrown the text is "no error", so a missing
// exception shows up as a plain mismatch.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

void ExpectVector(const TQorVector& v, float x, float y, float z, const std::string& what = "")
{
    EXPECT_NEAR(v.x, x, Eps) << what;
    EXPECT_NEAR(v.y, y, Eps) << what;
    EXPECT_NEAR(v.z, z, Eps) << what;
}

// The order matters: Ten is entry 0, and a later test fetches it by that index. Line covers 1000
// units in 1000 ms and then repeats, so within one round its x equals the milliseconds on its
// clock.
const char* Constants = R"(
    <Function Name="Ten" Dim="2" Type="constant"><Value>(10,0)</Value></Function>
    <Function Name="Origin" Dim="3" Type="constant"><Value>(0,0,0)</Value></Function>
    <Function Name="Up" Dim="3" Type="constant"><Value>(0,100,0)</Value></Function>
    <Function Name="Line" Dim="2" Type="piecewise"><Script>Set Linear; Path (0,0) (1000,0); Ending Loop;</Script></Function>
    <Function Name="Wave" Dim="1" Type="periodic"><XParam>sin(t)</XParam></Function>
    <Function Name="One" Dim="1" Type="constant"><Value>(1)</Value></Function>)";

} // namespace

TEST(QorFXMorph, WorkedExamples)
{
    Libs libs(Constants, R"(
        <Morph Name="Turned" Dim="2"><Functions><Function Name="Ten"/></Functions>
            <Properties><Property Name="Scale">(2,2)</Property><Property Name="Rotation">(1.5707963)</Property>
            <Property Name="Position">(100,100)</Property></Properties></Morph>
        <Morph Name="Centre" Dim="3"><Functions><Function Name="Origin"/></Functions></Morph>
        <Morph Name="High" Dim="3"><Functions><Function Name="Up"/></Functions></Morph>
        <Morph Name="Flat" Dim="2"><Functions><Function Name="Ten"/></Functions>
            <Properties><Property Name="Scale">(0,0)</Property><Property Name="RotationPattern">X=1</Property></Properties></Morph>
        <Morph Name="Single" Dim="1"><Functions><Function Name="One"/></Functions>
            <Properties><Property Name="Scale">(3)</Property><Property Name="Position">(0.5)</Property></Properties></Morph>)");
    // The point (10,0) is scaled to (20,0), the quarter turn takes it to (0,-20), and adding
    // (100,100) gives (100,80). Moving before turning would end somewhere else, so this value
    // fixes the order of the steps.
    ExpectVector(libs.Morph("Turned").GetValue2D(0), 100, 80, 0, "scaled, turned, moved");
    ExpectVector(libs.Morph("Centre").GetProjectedValue(0), 400, 300, 0, "centre");
    // 100 units above the origin lands at y 200, not 400: screen y runs downwards while the
    // morph's y runs upwards.
    const TQorVector high = libs.Morph("High").GetProjectedValue(0);
    EXPECT_NEAR(high.x, 400, Eps);
    EXPECT_NEAR(high.y, 200, Eps);
    TQorMorph& flat = libs.Morph("Flat");
    EXPECT_FALSE(flat.HasScale) << "a zero scale is ignored";
    EXPECT_FALSE(flat.HasRotation) << "a pattern on a flat morph does nothing";
    ExpectVector(flat.GetValue2D(0), 10, 0, 0);
    EXPECT_NEAR(libs.Morph("Single").GetValue1D(0), 3.5f, Eps);
}

TEST(QorFXMorph, ClockAndChildren)
{
    // Follower names its child "mover" in lower case, so the link also depends on names matching
    // without regard to case.
    Libs libs(Constants, R"(
        <Morph Name="Mover" Dim="2" StartTime="500"><Functions><Function Name="Line"/></Functions></Morph>
        <Morph Name="Follower" Dim="2"><Functions><Function Name="Ten"/></Functions>
            <Properties><Property Name="Position">mover</Property></Properties></Morph>
        <Morph Name="Late" Dim="2" StartTime="-1"><Functions><Function Name="Line"/></Functions>
            <Properties><Property Name="StartTime">(0.25)</Property></Properties></Morph>)");
    TQorMorph& mover = libs.Morph("Mover");
    // 750 - 500 leaves 250 ms on the morph's clock, and Line gives one unit per millisecond.
    ExpectVector(mover.GetValue2D(750), 250, 0, 0, "clock starts at StartTime");
    mover.ExtraShift = 100;
    ExpectVector(mover.GetValue2D(750), 350, 0, 0, "extra shift");
    // Follower reads this same object, so a shift left in place would add 100 to the values
    // expected below.
    mover.ExtraShift = 0;

    TQorMorph& follower = libs.Morph("Follower");
    EXPECT_EQ(follower.LinkCount, 1);
    // Mover stands at 800 - 500 = 300 and Ten adds 10. The link is read again at the next call, so
    // 100 ms later the sum is 410 without an Initialize in between.
    ExpectVector(follower.GetValue2D(800), 310, 0, 0, "follows its child");
    ExpectVector(follower.GetValue2D(900), 410, 0, 0, "at every evaluation");
    follower.SetStartTime(100);
    EXPECT_EQ(mover.StartTime, 100u) << "children take the start time";
    std::vector<TQorMorph*> all;
    follower.GetAllMorphs(all);
    ASSERT_EQ(all.size(), 2u);
    // A child is listed before the morph that links to it, so in this list its index is lower than
    // its parent's.
    EXPECT_EQ(all[0], &mover);
    EXPECT_EQ(all[1], &follower);

    TQorMorph& late = libs.Morph("Late");
    EXPECT_EQ(late.StartTime, 4294967295u) << "a negative start time wraps";
    EXPECT_EQ(late.TimeShift, 250u) << "the StartTime property is in seconds";
    // The subtraction wraps as well: 0 - 4294967295 is 1 in 32 unsigned bits, and the shift of 250
    // makes 251.
    ExpectVector(late.GetValue2D(0), 251, 0, 0);
}

TEST(QorFXMorph, RandomRangesAndInitialize)
{
    // Ten is cloned because the second range writes into the function itself. Drawn into a shared
    // function, the value would change the library, which the last check rules out.
    Libs libs(Constants, R"(
        <Morph Name="Spread" Dim="2"><Functions><Function Name="Ten" Clone="true"/></Functions>
            <Properties><Property Name="Position">(0,0)..(800,600)</Property>
            <Property Name="Ten.Value">(1,1)..(2,2)</Property></Properties></Morph>)");
    TQorMorph& m = libs.Morph("Spread");
    EXPECT_FALSE(m.HasPosition) << "a range takes effect at Initialize";
    SetRandSeed(12345);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(m.Initialize());
        ASSERT_TRUE(m.HasPosition);
        EXPECT_GE(m.Position.x, 0);
        EXPECT_LT(m.Position.x, 800);
        EXPECT_GE(m.Position.y, 0);
        EXPECT_LT(m.Position.y, 600);
        auto* ten = dynamic_cast<TQorConstantFunc*>(m.GetFunc(0));
        EXPECT_GE(ten->Value.x, 1);
        EXPECT_LT(ten->Value.x, 2);
    }
    // The same seed draws the same values.
    SetRandSeed(7);
    m.Initialize();
    const TQorVector first = m.Position;
    // Initialize draws for the function's range as well as for the position, so both calls have to
    // start from the same seed for the positions to agree.
    SetRandSeed(7);
    m.Initialize();
    ExpectVector(m.Position, first.x, first.y, first.z);
    // The cloned function changed; the library's did not.
    EXPECT_EQ(dynamic_cast<TQorConstantFunc*>(libs.Funcs.GetFunction(libs.Funcs.IndexOf("Ten")))->Value.x, 10);
}

TEST(QorFXMorph, FunctionReferencesAndWeights)
{
    Libs libs(Constants, R"(
        <Morph Name="A" Dim="2"><Functions><Function Name="Ten" Weight="0.5"/><Function Name="Wave"/>
            <Function Name="Missing" Weight="x"/></Functions></Morph>
        <Morph Name="B" Dim="2"><Functions><Function Name="ten"/><Function Name="Ten" Clone="true" Weight="2"/></Functions></Morph>)");
    TQorMorph& a = libs.Morph("A");
    EXPECT_EQ(a.FuncCount(), 1) << "other dimensions and unknown names add nothing";
    ExpectVector(a.GetValue2D(0), 5, 0, 0);
    // A shared function's weight is the library function's own.
    TQorMorph& b = libs.Morph("B");
    ASSERT_EQ(b.FuncCount(), 2);
    EXPECT_EQ(b.GetFunc(0), libs.Funcs.GetFunction(0));
    EXPECT_TRUE(b.GetFunc(1)->Owned);
    // The first reference, "ten", is the library's function, which still has the weight 0.5 that
    // morph A gave it, so it adds 5. The clone has its own weight of 2 and adds 20. The sum of 25
    // therefore depends on A being read before B.
    ExpectVector(b.GetValue2D(0), 25, 0, 0);
}

TEST(QorFXMorph, RotationPatterns)
{
    TQorRotator r;
    // A translation in brackets makes no item of its own. It is attached to the axis item after
    // it, which is why one item is expected.
    r.SetRotationPattern("(0, 0, 100); Z=1.5707963");
    ASSERT_EQ(r.ItemCount(), 1);
    ExpectVector(TransformPoint(MakeVector(1, 0, 0), r.Matrix), 0, 1, 100, "quarter turn and translation");

    // Mixed constant and variable items compose like the plain product.
    r.SetRotationPattern("X[1]; Z=0.3; Y=0.1; (1,2,3); Y[2]; X=0.2;\r\n\tZ[3]; X=0.5");
    ASSERT_EQ(r.ItemCount(), 7);
    const float angles[3] = {0.7f, -0.4f, 1.1f};
    // The number in square brackets counts from 1: X[1] takes 0.7, Y[2] takes -0.4 and Z[3] takes
    // 1.1. The other items keep the angle written in the pattern.
    r.SetAngles(angles);
    // The reference is multiplied up one item at a time from left to right, so the rotator's
    // matrix has to match that order, translation included.
    TQorMatrix plain = IdentityMatrix();
    for (const TQorRotationItem& item : r.Items)
        plain = MulMatrix(plain, AxisRotationMatrix(item.Axis, item.Angle, item.Translation.x, item.Translation.y,
                                                    item.Translation.z), 4);
    const TQorVector p = MakeVector(3, -2, 5);
    const TQorVector want = TransformPoint(p, plain);
    ExpectVector(TransformPoint(p, r.Matrix), want.x, want.y, want.z, "composed");
    // NextVariable gives the index of the next item that takes a value: from X[1] at 0 to Y[2] at
    // 3, then to Z[3] at 5. The largest int32 marks that none follows.
    EXPECT_EQ(r.Items[0].NextVariable, 3);
    EXPECT_EQ(r.Items[3].NextVariable, 5);
    EXPECT_EQ(r.Items[5].NextVariable, 2147483647);
    // Fewer values leave the later items.
    const float one[1] = {0};
    r.SetAngles(one);
    EXPECT_EQ(r.Items[0].Angle, 0);
    EXPECT_NEAR(r.Items[3].Angle, -0.4f, Eps);

    EXPECT_EQ(ErrorOf([&] { r.SetRotationPattern("W[1]"); }), "[TQorRotator.AddItem]: Invalid base axis value \"W\"");
    EXPECT_EQ(ErrorOf([&] { r.SetRotationPattern("X[4]"); }),
              "[TQorRotator.SetRotationPattern]: Invalid rotation pattern parameter index");
    EXPECT_THROW(r.SetRotationPattern("X=abc"), EConvertError);
    r.SetRotationPattern("");
    EXPECT_EQ(r.ItemCount(), 0);

    // A three-dimensional morph turns by its rotation values.
    auto m = TQorMorph::CreateNamed("M", 3);
    EXPECT_EQ(m->Rotator.ItemCount(), 3);
    m->SetRotation(MakeVector(0, 0, HalfPi));
    ExpectVector(TransformPoint(MakeVector(1, 0, 0), m->Matrix), 0, 1, 0, "Z[3]");
}

TEST(QorFXMorph, CopiesIntoOtherLibraries)
{
    Libs source(Constants, R"(
        <Morph Name="Mover" Dim="2"><Functions><Function Name="Line" Clone="true"/></Functions></Morph>
        <Morph Name="Follower" Dim="2"><Functions><Function Name="Ten"/><Function Name="Line" Clone="true"/></Functions>
            <Properties><Property Name="Position">Mover</Property><Property Name="Scale">(1,1)..(3,3)</Property></Properties></Morph>)");
    Libs target(Constants);
    // Mover has to be in the target library before Follower is copied, because the copy finds its
    // linked morph there. The move leaves this local pointer empty, so the morph is fetched from
    // the library afterwards.
    auto mover = TQorMorph::CreateMorph("Mover", 2, 0, &target.Morphs, &target.Funcs, "");
    ASSERT_TRUE(mover->Assign(&source.Morph("Mover")));
    AddMorphToLib(&target.Morphs, std::move(mover));
    TQorMorph copy;
    ASSERT_TRUE(copy.InitFrom(&source.Morph("Follower"), &target.Funcs, &target.Morphs));
    EXPECT_EQ(copy.Name(), "Follower");
    ASSERT_EQ(copy.FuncCount(), 2);
    EXPECT_EQ(copy.GetFunc(0), target.Funcs.GetFunction(0)) << "shared from the new library";
    EXPECT_NE(copy.GetFunc(1), target.Funcs.GetFunction(target.Funcs.IndexOf("Line")));
    ASSERT_EQ(copy.ChildMorphs.size(), 1u);
    EXPECT_EQ(copy.ChildMorphs[0].Morph, &target.Morph("Mover"));
    // Ten gives 10, Line gives 500 and the linked Mover gives 500. The range for Scale has not
    // been drawn, as Initialize was not called, so nothing is multiplied.
    ExpectVector(copy.GetValue2D(500), 1010, 0, 0);
    // Entry 1 is Scale, the second property of the description. It is copied as a range, not as a
    // value drawn from it.
    EXPECT_EQ(copy.DynamicParams[1].ValueKind, vkRange);

    // A clone keeps what the source's properties set on it.
    Libs tuned(Constants, R"(<Morph Name="Tuned" Dim="2"><Functions><Function Name="Ten" Clone="true" Weight="3"/></Functions>
        <Properties><Property Name="Ten.Value">(4,5)</Property></Properties></Morph>)");
    TQorMorph tunedCopy;
    ASSERT_TRUE(tunedCopy.InitFrom(&tuned.Morph("Tuned"), &target.Funcs, &target.Morphs));
    // Weight 3 times (4,5). A new clone of the target's Ten with that weight would give (30,0), so
    // the state has to come from the source's own clone.
    ExpectVector(tunedCopy.GetValue2D(0), 12, 15, 0, "cloned state copied");
    EXPECT_TRUE(tunedCopy.GetFunc(0)->Owned);

    // A cloned function the new library lacks is left out without error.
    Libs sparse(R"(<Function Name="Other" Dim="2" Type="constant"/>)");
    TQorMorph lonely;
    ASSERT_TRUE(lonely.InitFrom(&source.Morph("Mover"), &sparse.Funcs, &sparse.Morphs));
    EXPECT_EQ(lonely.FuncCount(), 0);
    EXPECT_FALSE(lonely.InitFrom(nullptr, &sparse.Funcs, &sparse.Morphs));
    TQorRotator notAMorph;
    // A source of another class is refused through the return value, not with an exception.
    EXPECT_FALSE(lonely.Assign(&notAMorph));
}

TEST(QorFXMorph, DescriptionErrors)
{
    struct Bad {
        const char* morph;
        const char* message;
    };
    const Bad cases[] = {
        {R"(<Morph Dim="2"/>)", "[CreateMorphByTag]: <Morph> tag has no \"Name\" attribute"},
        {R"(<Morph Name="M"/>)", "[CreateMorphByTag]: <Morph> tag has no \"Dim\" attribute"},
        {R"(<Morph Name="M" Dim="two"/>)", "'two' is not a valid integer value"},
        {R"(<Morph Name="M" Dim="2"><Functions><Func Name="Ten"/></Functions></Morph>)",
         "[TQorMorph.AddFuncByTag]: <Functions> tag contains invalid child tag <Func>"},
        {R"(<Morph Name="M" Dim="2"><Functions><Function/></Functions></Morph>)",
         "[TQorMorph.AddFuncByTag]: <Function> tag has no \"Name\" attribute"},
        {R"(<Morph Name="M" Dim="2"><Properties><Prop Name="Scale"/></Properties></Morph>)",
         "[TQorMorph.AddParamByTag]: Morph + \"M\" <Properties> tag contains invalid tag \"Prop\""},
        {R"(<Morph Name="M" Dim="2"><Properties><Property>(1,1)</Property></Properties></Morph>)",
         "[TQorMorph.AddParamByTag]: <Property> tag has no \"Name\" attribute"},
        {R"(<Morph Name="M" Dim="2"><Properties><Property Name=".a1">(1)</Property></Properties></Morph>)",
         "[TQorMorph.AddParamByTag]: <Property> tag \"Name\" attribute has invalid value \".a1\""},
        {R"(<Morph Name="M" Dim="2"><Properties><Property Name="Nope.a1">(1)</Property></Properties></Morph>)",
         "[TQorMorph.AddParamByTag]: <Property> tag \"Name\" attribute value contains unknown Function name \"Nope\""},
        {R"(<Morph Name="M" Dim="2"><Functions><Function Name="Ten"/></Functions>
            <Properties><Property Name="Ten.Val">(1)</Property></Properties></Morph>)",
         "[TQorMorphFunc.GetParamIdx]: Invalid TQorConstantFunc function \"Ten\" parameter \"Val\""},
        {R"(<Morph Name="M" Dim="2"><Properties><Property Name="Scale">(1,1,1,1)</Property></Properties></Morph>)",
         "[StrToVect]: \"(1,1,1,1)\" string-to-vector convertation failed"},
        {R"(<Morph Name="M" Dim="2"><Properties><Property Name="ViewportWidth">wide</Property></Properties></Morph>)",
         "'wide' is not a valid integer value"},
    };
    // The exception leaves the constructor of Libs, so no half-built object is left to use. The
    // XML is printed on a mismatch because the rows have no names.
    for (const Bad& c : cases)
        EXPECT_EQ(ErrorOf([&] { Libs libs(Constants, c.morph); }), c.message) << c.morph;

    Libs view(Constants, R"(<Morph Name="V" Dim="3"><Properties><Property Name="ViewportWidth">641</Property>
        <Property Name="ViewportHeight">480</Property><Property Name="CameraDistance">100</Property></Properties></Morph>)");
    // 641 / 2 is 320 in integer arithmetic.
    EXPECT_EQ(view.Morph("V").ViewportHalfWidth, 320);
    EXPECT_EQ(view.Morph("V").ViewportHalfHeight, 240);
    EXPECT_EQ(view.Morph("V").CameraDistance, 100);
    // A null tag gives a null morph and no exception; AddMorphToLib is the place that refuses a
    // null morph.
    EXPECT_EQ(CreateMorphByTag(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(ErrorOf([] { AddMorphToLib(nullptr, std::make_unique<TQorMorph>()); }),
              "[AddMorphToLib]: Library reference is invalid");
    TQorMorphLib lib;
    EXPECT_EQ(ErrorOf([&] { AddMorphToLib(&lib, nullptr); }), "[AddMorphToLib]: Morph reference is invalid");
}

TEST(QorFXMorph, LinkGraphsAreBounded)
{
    // Each morph links to the two before it: evaluation cost doubles per
    // morph, so the chain is refused once it passes the limit.
    std::string morphs = R"(<Morph Name="M0" Dim="2"><Functions><Function Name="Ten"/></Functions></Morph>
        <Morph Name="M1" Dim="2"><Functions><Function Name="Ten"/></Functions></Morph>)";
    for (int i = 2; i < 40; ++i)
        morphs += "<Morph Name=\"M" + std::to_string(i) + "\" Dim=\"2\"><Properties><Property Name=\"Position\">M" +
                  std::to_string(i - 1) + "</Property><Property Name=\"Scale\">M" + std::to_string(i - 2) +
                  "</Property></Properties></Morph>";
    const std::string error = ErrorOf([&] { Libs libs(Constants, morphs); });
    // The message is checked in two parts, so the test does not depend on which morph is the first
    // to pass the limit.
    EXPECT_NE(error.find("[CreateMorphByTag]: Morph \"M"), std::string::npos) << error;
    EXPECT_NE(error.find("links more than 1024 morphs"), std::string::npos) << error;

    // A morph never becomes its own child.
    TQorMorphLib lib;
    auto m = TQorMorph::CreateMorph("Self", 2, 0, &lib, nullptr, "");
    // The raw pointer is taken before the move empties m. The morph has to be in the library too,
    // or "self" would fail as an unknown name and the rule against linking to itself would not be
    // reached.
    TQorMorph* self = m.get();
    AddMorphToLib(&lib, std::move(m));
    EXPECT_EQ(self->AddChildMorph("self"), -1);
    EXPECT_EQ(self->AddChildMorph(""), -1);
}

TEST(QorFXMorph, GlobalLibraries)
{
    EXPECT_EQ(GlobalFunctionsLibrary().Name(), "GlobalFunctionsLibrary");
    EXPECT_EQ(GlobalMorphsLibrary().Name(), "GlobalMorphsLibrary");
    TQorMorph m;
    // A morph made without libraries is bound to the global ones. Comparing addresses also shows
    // that the accessor returns the same object on each call.
    EXPECT_EQ(m.FuncLib, &GlobalFunctionsLibrary());
    EXPECT_EQ(m.MorphLib, &GlobalMorphsLibrary());
    EXPECT_EQ(m.Name(), "QorMorph_Default");
}
