/*
 * Runs particle effects from their XML text to the death of their particles, with explicit times
 * in milliseconds in place of a clock. Typically a description is loaded into a prototype, the
 * prototype is copied, and the copy is started, initialized and updated with rising times. Births,
 * throws, live boxes and lifetimes are then judged by the particles present in each system. Many
 * expected positions come from a path that moves one unit per millisecond, so they follow from
 * subtracting times. Other tests inspect the parsed templates or compare the messages of bad
 * descriptions.
 */
#include "effects/QorFXParticles.h"
#include "effects/QorFXPiecewise.h"

#include "foundation/MemoryStream.h"
#include "foundation/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float Eps = 1e-3f;

// Gives the message of a standard exception, or "no error" when f returns normally, so a missing
// exception fails the comparison with readable text.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// The attributes are pasted straight after the effect's name, so a caller has to begin them with a
// space, as the calls that set Lifetime or MinParticles do.
std::string Describe(const std::string& functions, const std::string& morphs, const std::string& particles,
                     const std::string& systems, const std::string& attributes = "")
{
    return "<ParticleEffect Name=\"Test\"" + attributes + "><Functions>" + functions + "</Functions><Morphs>" + morphs +
           "</Morphs><Particles>" + particles + "</Particles><ParticleSystems>" + systems +
           "</ParticleSystems></ParticleEffect>";
}

// The stream lives for this call alone, so the effect has to take in what it needs before
// LoadFromStream returns.
void Load(TQorParticleEffect& effect, const std::string& text)
{
    TMemoryStream stream(text);
    effect.LoadFromStream(&stream);
}

// A prototype read from text, copied and started the way the game does.
struct Running {
    TQorParticleEffect Prototype;
    TQorParticleEffect Effect;
    explicit Running(const std::string& text, uint32_t start = 10000)
    {
        // The seed is fixed before anything is read, so ranges drawn later in the test repeat from
        // run to run.
        SetRandSeed(42);
        Load(Prototype, text);
        // The ASSERT macros of GoogleTest return from the function and cannot be used in a
        // constructor, so a failure here is recorded with EXPECT and the test goes on.
        EXPECT_TRUE(Effect.Assign(&Prototype));
        // Start sets the time from which the effect counts, and Initialize follows it. Once both
        // have run the initial particles exist, before any Update.
        Effect.Start(start);
        EXPECT_TRUE(Effect.Initialize());
    }
    // The index has to belong to a system of the description, since the pointer is dereferenced
    // without a check.
    TQorParticleSystem& System(int i = 0) { return *Effect.GetSystem(i); }
};

// Path goes 2000 units in 2 s and then repeats, so within a round x equals the age in
// milliseconds. Fade starts at 1 and loses 1 per second. Right moves as fast as Path but does not
// loop, which lets a particle leave its box at a known time. Frame lies halfway between two whole
// numbers.
const char* LineFunctions = R"(
    <Function Name="Path" Dim="2" Type="piecewise"><Script>Set Linear; Set Timing 2; Path (0,0) (2000,0); Ending Loop;</Script></Function>
    <Function Name="Frame" Dim="1" Type="constant"><Value>(2.5)</Value></Function>
    <Function Name="Fade" Dim="1" Type="parabolic"><StartPosition>(1)</StartPosition><StartVelocity>(-1)</StartVelocity></Function>
    <Function Name="Right" Dim="2" Type="parabolic"><StartVelocity>(1000,0)</StartVelocity></Function>
    <Function Name="Spot" Dim="2" Type="constant"><Value>(0,0)</Value></Function>)";

// Walk is entry 0 of the effect's morphs, which a later test relies on. None of these morphs
// clones its function, so a change to a library function reaches the morphs that name it.
const char* LineMorphs = R"(
    <Morph Name="Walk" Dim="2"><Functions><Function Name="Path"/></Functions></Morph>
    <Morph Name="FrameM" Dim="1"><Functions><Function Name="Frame"/></Functions></Morph>
    <Morph Name="FadeM" Dim="1"><Functions><Function Name="Fade"/></Functions></Morph>
    <Morph Name="Run" Dim="2"><Functions><Function Name="Right"/></Functions></Morph>
    <Morph Name="Scatter" Dim="2"><Functions><Function Name="Spot"/></Functions>
        <Properties><Property Name="Position">(100,100)..(200,200)</Property></Properties></Morph>)";

// Builds the XML of one system, whereas the member of the same name in Running returns the live
// one. The template name is not checked here, which lets a test name one that does not exist.
std::string System(const std::string& settings, const std::string& tmpl = "P", const std::string& name = "S")
{
    return "<ParticleSystem Name=\"" + name + "\" Template=\"" + tmpl + "\">" + settings + "</ParticleSystem>";
}

} // namespace

TEST(QorFXParticles, DefaultsAndAccessors)
{
    Running r(Describe("", "", R"(<Particle Name="P"/>)",
                       System("<InitParticles>1</InitParticles><Position>(50,60)</Position>")));
    ASSERT_EQ(r.System().ParticleCount(), 1);
    const TQorParticle& p = *r.System().GetParticle(0);
    // The particle's name is that of its template with a number after it.
    EXPECT_EQ(p.Name(), "P0");
    EXPECT_EQ(p.GetPosition().x, 0) << "the system position is added only to a morph's value";
    EXPECT_EQ(p.GetAlpha(), 1);
    EXPECT_EQ(p.GetColor().y, 255);
    EXPECT_EQ(p.GetColorValue(), 0);
    EXPECT_EQ(p.GetFrame(), 0);
    // An index past the end gives null, not an exception.
    EXPECT_EQ(r.System().GetParticle(1), nullptr);

    TQorParticle bare;
    EXPECT_EQ(bare.GetAlpha(), 1) << "a particle without parameters reads the defaults";
    // Five parameters are added in all, four here and one below, so that Params[ptFrame] exists
    // when the loop writes to it. None has a morph, so GetFrame works on the value just written.
    bare.AddParam(nullptr, MakeVector(0, 0, 0));
    for (int i = 1; i < 4; ++i)
        bare.AddParam(nullptr, MakeVector(0, 0, 0));
    struct Case {
        float value;
        int32_t frame;
    };
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Values outside int32 stop at
    // its limits, and not-a-number gives 0. A plain cast of such floats would be undefined
    // behaviour in C++, so the conversion has to handle them first. The subtraction in the fifth
    // row spells the lowest int32.
    const Case frames[] = {{2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {1e20f, 2147483647}, {-1e20f, -2147483647 - 1},
                           {std::numeric_limits<float>::quiet_NaN(), 0}};
    bare.AddParam(nullptr, MakeVector(0, 0, 0));
    for (const Case& c : frames) {
        bare.Params[ptFrame].Value.x = c.value;
        EXPECT_EQ(bare.GetFrame(), c.frame) << c.value;
    }
}

TEST(QorFXParticles, MorphsDriveParametersAndBoxesKill)
{
    // The system sits at (-500,7), outside the live box, so the checks can tell whether the box is
    // applied to the morph's value or to the final position.
    Running r(Describe(LineFunctions, LineMorphs, R"(
        <Particle Name="P">
            <Parameter Name="Position" Dim="2" Morph="Run"><LiveValue>(0,0)-(800,600)</LiveValue></Parameter>
            <Parameter Name="Frame" Dim="1" Morph="FrameM"/>
            <Parameter Name="Alpha" Dim="1" Morph="FadeM"/>
        </Particle>)",
                       System("<InitParticles>1</InitParticles><Position>(-500,7)</Position>")));
    TQorParticleSystem& s = r.System();
    ASSERT_EQ(s.ParticleCount(), 1);
    TQorParticle& p = *s.GetParticle(0);
    // This is read before any Update, so birth already evaluates the morphs. The constant 2.5
    // rounds to the even 2.
    EXPECT_EQ(p.GetFrame(), 2);
    r.Effect.Update(10500);
    EXPECT_NEAR(p.GetPosition().x, 0, Eps) << "500 from the morph, -500 from the system";
    EXPECT_NEAR(p.GetPosition().y, 7, Eps);
    EXPECT_NEAR(p.GetAlpha(), 0.5f, Eps);
    EXPECT_FALSE(p.Dead);
    // At 801 the morph leaves the box: the particle dies even though the
    // system position would bring it back on screen.
    r.Effect.Update(10801);
    EXPECT_EQ(s.ParticleCount(), 0);
}

TEST(QorFXParticles, SharedAndClonedMorphsAndShifts)
{
    // ClonedMorph is written once with blanks around true and still takes effect, as the different
    // morph pointers at the end of the test show.
    Running r(Describe(LineFunctions, LineMorphs, R"(
        <Particle Name="Shared"><Parameter Name="Position" Dim="2" Morph="Walk"/></Particle>
        <Particle Name="Own"><Parameter Name="Position" Dim="2" Morph="Walk" ClonedMorph=" true "/>
            <Parameter Name="Alpha" Dim="1" Morph="FadeM" ClonedMorph="true"/></Particle>)",
                       System("", "Shared", "A") + System("<InitParticles>2</InitParticles><InitInterval>0.25</InitInterval>", "Own", "B")));
    TQorParticleSystem& a = r.System(0);
    TQorParticleSystem& b = r.System(1);
    // Two particles born at different times share one morph and see it from
    // their own births.
    r.Effect.CurrentTime = 10000;
    a.AddParticles(1, false);
    r.Effect.CurrentTime = 10400;
    a.AddParticles(1, false);
    r.Effect.Update(11000);
    // At 11000 the ages are 1000 and 600 ms, and x equals the age. One morph serves both
    // particles, so each birth time has to be applied when the morph is evaluated for that
    // particle.
    EXPECT_NEAR(a.GetParticle(0)->GetPosition().x, 1000, Eps);
    EXPECT_NEAR(a.GetParticle(1)->GetPosition().x, 600, Eps);

    // Staggered initial particles: the second is 250 ms ahead on its
    // position and not shifted on its alpha.
    ASSERT_EQ(b.ParticleCount(), 2);
    EXPECT_NEAR(b.GetParticle(0)->GetPosition().x, 1000, Eps);
    // An age of 1000 ms plus the shift of one InitInterval, 250 ms.
    EXPECT_NEAR(b.GetParticle(1)->GetPosition().x, 1250, Eps);
    EXPECT_NEAR(b.GetParticle(0)->GetAlpha(), b.GetParticle(1)->GetAlpha(), Eps);
    EXPECT_NE(b.GetParticle(0)->Params[0].Morph, b.GetParticle(1)->Params[0].Morph);
}

TEST(QorFXParticles, InitMorphsAtBirth)
{
    // Walk and Carrier each clone Path, so moving a node in one leaves the other's path and the
    // library's as they were.
    const char* morphs = R"(
        <Morph Name="Walk" Dim="2"><Functions><Function Name="Path" Clone="true"/></Functions></Morph>
        <Morph Name="Spread" Dim="2"><Functions><Function Name="Spot"/></Functions></Morph>
        <Morph Name="Carrier" Dim="2"><Functions><Function Name="Path" Clone="true"/></Functions>
            <Properties><Property Name="Position">Spread</Property></Properties></Morph>)";
    // A StartTime of T stands for the time of birth, which the check against 12000 below confirms.
    // Carrier's Position names Walk, which is not one of Carrier's own children, so Walk has to be
    // taken from the effect's morphs.
    Running r(Describe(LineFunctions, morphs, R"(
        <Particle Name="P"><Parameter Name="Position" Dim="2" Morph="Carrier" ClonedMorph="true"><InitMorphs>
            <InitMorph Name="Carrier"><Property Name="StartTime">T</Property><Property Name="Position">Walk</Property></InitMorph>
            <InitMorph Name="Spread"><Property Name="Position">(100,100)..(200,200)</Property></InitMorph>
            <InitMorph Name="Walk"><Property Name="Path.Node[2]">(0,500)</Property></InitMorph>
        </InitMorphs></Parameter></Particle>)",
                       System("")));
    const TQorParticleTemplate* t = r.Effect.TemplateLib()->GetTemplate(0);
    const TQorParticleParamType& type = *t->GetParamType(0);
    // The entries are kept in the order in which a birth prepares them, not in the order of the
    // text, because a morph has to be ready before another one reads it.
    ASSERT_EQ(type.MorphInits.size(), 3u);
    // Non-local before local; local by index: Spread (0) before Carrier (1).
    EXPECT_FALSE(type.MorphInits[0].IsLocal);
    EXPECT_EQ(type.MorphInits[0].MorphIndex, 0) << "Walk of the effect";
    EXPECT_TRUE(type.MorphInits[1].IsLocal);
    EXPECT_EQ(type.MorphInits[1].MorphIndex, 0);
    EXPECT_TRUE(type.MorphInits[2].IsLocal);
    EXPECT_EQ(type.MorphInits[2].MorphIndex, 1);
    // Carrier's Position reads Walk, which this parameter prepares: the link
    // goes to the prepared copy.
    EXPECT_EQ(type.MorphInits[2].Params[1].LinkSource, 2);
    EXPECT_EQ(type.MorphInits[2].Params[1].LinkIndex, 0);
    EXPECT_EQ(type.MorphInits[2].Params[0].TimeFlag, 1);

    TQorParticleSystem& s = r.System();
    // The update comes first so that the birth happens at 12000 and not at the start time of
    // 10000.
    r.Effect.Update(12000);
    s.AddParticles(1, false);
    TQorParticle& p = *s.GetParticle(0);
    // The template's copy of Walk had its node moved; the library's did not.
    auto* moved = dynamic_cast<TQorPiecewiseFunc*>(type.MorphInits[0].Morph->GetFunc(0));
    ASSERT_NE(moved, nullptr);
    // Row 1 holds y and column 3 the end of the first segment, so this is the y of node 2: 500 in
    // the template's copy and still 0 in the effect's Walk.
    EXPECT_EQ(moved->Pieces[0].Points.p[1][3], 500);
    EXPECT_EQ(dynamic_cast<TQorPiecewiseFunc*>(r.Effect.GetMorph(0)->GetFunc(0))->Pieces[0].Points.p[1][3], 0);
    // Carrier starts at the birth; its position follows its child Spread,
    // whose position the birth drew from the range.
    TQorMorph* carrier = p.Params[0].Morph;
    EXPECT_EQ(carrier->StartTime, 12000u);
    // At birth Carrier's own path is at (0,0), so the position read here is the drawn position of
    // Spread itself.
    const TQorVector pos = p.GetPosition();
    EXPECT_GE(pos.x, 100);
    EXPECT_LT(pos.x, 200);
    EXPECT_GE(pos.y, 100);
    EXPECT_LT(pos.y, 200);
    r.Effect.Update(13000);
    // One second on Carrier's path adds 1000, while the drawn part stays the same. The range is
    // drawn at birth and not again by Update.
    EXPECT_NEAR(p.GetPosition().x, pos.x + 1000, Eps);
}

TEST(QorFXParticles, ThrowsAndEmissions)
{
    const std::string particle = R"(<Particle Name="P"/>)";
    {
        // With a start at 0 the first throw waits for a full interval; with a late start it comes
        // at the first Update, as the lifetime test shows. Two throws make 4 particles. A third
        // would make 6, above the limit of 5, and the whole throw is left out instead of being cut
        // to one particle.
        Running r(Describe("", "", particle,
                           System("<ThrowInterval>0.1</ThrowInterval><ParticlesPerThrow>2</ParticlesPerThrow><MaxParticles>5</MaxParticles>")),
                  0);
        std::vector<int32_t> counts;
        // Steps of 10 ms land exactly on the throw times, which are multiples of 100. The list
        // records changes of the count, beginning with the 0 of the first step.
        for (uint32_t t = 0; t <= 400; t += 10) {
            r.Effect.Update(t);
            if (counts.empty() || counts.back() != r.System().ParticleCount())
                counts.push_back(r.System().ParticleCount());
        }
        EXPECT_EQ(counts, (std::vector<int32_t>{0, 2, 4}));
    }
    {
        // An emission waits one second, makes three throws 100 ms apart and then waits again. The
        // wait counts from the last throw: 1200 + 1000 = 2200.
        Running r(Describe("", "", particle,
                           System("<ThrowInterval>0.1</ThrowInterval><ParticlesPerThrow>1</ParticlesPerThrow>"
                                  "<EmissionInterval>1</EmissionInterval><ThrowsPerEmission>3</ThrowsPerEmission>"
                                  "<MaxParticles>-1</MaxParticles>")),
                  0);
        // -1 wraps to the largest uint32, which serves as no limit in practice.
        EXPECT_EQ(r.System().MaxParticles, 4294967295u);
        std::vector<uint32_t> throws;
        for (uint32_t t = 0; t <= 3000; t += 10) {
            // The description sets no lifetime and no live box, so a changed count means that a
            // throw took place.
            const int32_t before = r.System().ParticleCount();
            r.Effect.Update(t);
            if (r.System().ParticleCount() != before)
                throws.push_back(t);
        }
        EXPECT_EQ(throws, (std::vector<uint32_t>{1000, 1100, 1200, 2200, 2300, 2400}));
    }
}

TEST(QorFXParticles, LifetimesAndMinimumCounts)
{
    Running r(Describe(LineFunctions, LineMorphs, R"(<Particle Name="P"><Parameter Name="Alpha" Dim="1" Morph="FadeM"/></Particle>)",
                       System("<InitParticles>5</InitParticles><MaxLifetime>0.5</MaxLifetime><MinParticles>3</MinParticles>")),
              0);
    TQorParticleSystem& s = r.System();
    r.Effect.Update(400);
    EXPECT_EQ(s.ParticleCount(), 5);
    // At 501 the five particles are past their 500 ms, but two are removed and the minimum keeps
    // the other three.
    r.Effect.Update(501);
    EXPECT_EQ(s.ParticleCount(), 3) << "old particles are removed down to the minimum";
    r.Effect.Update(800);
    EXPECT_NEAR(s.GetParticle(0)->GetAlpha(), 0.2f, Eps) << "aged particles that are not dead are still updated";

    // Lifetime 2 s.
    Running life(Describe("", "", R"(<Particle Name="P"/>)", System(""), " Lifetime=\"2\""), 5000);
    // The end is inclusive: 1999 ms after the start the effect still runs, and at exactly 2000 it
    // is finished. It has no particles in that time, which does not end it because the effect sets
    // no MinParticles.
    life.Effect.Update(6999);
    EXPECT_FALSE(life.Effect.Finished);
    life.Effect.Update(7000);
    EXPECT_TRUE(life.Effect.Finished);
    // A time before the start changes nothing.
    life.Effect.Update(4000);
    EXPECT_EQ(life.Effect.CurrentTime, 7000u);
    EXPECT_TRUE(life.Effect.Finished);

    // With MinParticles 0 on the effect, having no particles is enough to finish it. In the
    // thrower below the throw comes before this decision within the same Update, so its one
    // particle keeps the effect running.
    Running quiet(Describe("", "", R"(<Particle Name="P"/>)", System(""), " MinParticles=\"0\""), 500000);
    quiet.Effect.Update(500001);
    EXPECT_TRUE(quiet.Effect.Finished);
    Running thrower(Describe("", "", R"(<Particle Name="P"/>)",
                             System("<ThrowInterval>0.1</ThrowInterval><ParticlesPerThrow>1</ParticlesPerThrow>"),
                             " MinParticles=\"0\""),
                    500000);
    thrower.Effect.Update(500001);
    EXPECT_FALSE(thrower.Effect.Finished) << "the first throw comes at the first update";
    EXPECT_EQ(thrower.Effect.ParticleCount, 1u);
}

TEST(QorFXParticles, InitialParticlesSpreadOverThePath)
{
    // An interval of "/4" divides the length of the path: 2000 ms / 4 = 500 ms between particles.
    // "/0" cannot be divided, so the interval stays 0 and both particles share one shift. The
    // third system names a template that does not exist, which is not an error when the
    // description is read.
    Running r(Describe(LineFunctions, LineMorphs,
                       R"(<Particle Name="P"><Parameter Name="Position" Dim="2" Morph="Walk"/></Particle>)",
                       System("<InitParticles>4</InitParticles><InitInterval>/4</InitInterval>") +
                           System("<InitParticles>2</InitParticles><InitInterval>/0</InitInterval>", "P", "Zero") +
                           System("<InitParticles>2</InitParticles>", "Nobody", "Orphan")));
    TQorParticleSystem& s = r.System(0);
    ASSERT_EQ(s.ParticleCount(), 4);
    // The shifts are 0, 500, 1000 and 1500 ms, which spreads the particles over one round of the
    // loop. The next step, 2000, would fall on the first particle again.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.GetParticle(i)->TimeShift, static_cast<uint32_t>(500 * i));
    EXPECT_EQ(r.System(1).InitInterval, 0u) << "/0 leaves the interval";
    EXPECT_EQ(r.System(1).ParticleCount(), 2);
    EXPECT_EQ(r.System(2).ParticleCount(), 0) << "a system without its template makes nothing";
}

TEST(QorFXParticles, CopiedPrototypeRunsLikeItsSource)
{
    // A cloned morph with a random position, a shared morph, throws and a lifetime are combined,
    // so births, draws and deaths fall within the second that is traced.
    const std::string text = Describe(LineFunctions, LineMorphs, R"(
        <Particle Name="P"><Parameter Name="Position" Dim="2" Morph="Scatter" ClonedMorph="true"/>
            <Parameter Name="Alpha" Dim="1" Morph="FadeM"/></Particle>)",
                                      System("<InitParticles>3</InitParticles><ThrowInterval>0.05</ThrowInterval>"
                                             "<ParticlesPerThrow>1</ParticlesPerThrow><MaxLifetime>0.3</MaxLifetime>"
                                             "<Resource>spark</Resource><FrameCount>4</FrameCount><OutputMode>1</OutputMode>"));
    TQorParticleEffect prototype;
    Load(prototype, text);
    // The seed is set right before Start, so each run draws the same numbers from the same point.
    // The trace holds x and alpha for each living particle every 16 ms, so a difference in the
    // number or order of particles shows as well.
    auto run = [&](TQorParticleEffect& e) {
        SetRandSeed(99);
        e.Start(1000);
        e.Initialize();
        std::vector<float> trace;
        for (uint32_t t = 1000; t < 2000; t += 16) {
            e.Update(t);
            for (int32_t i = 0; i < e.GetSystem(0)->ParticleCount(); ++i) {
                trace.push_back(e.GetSystem(0)->GetParticle(i)->GetPosition().x);
                trace.push_back(e.GetSystem(0)->GetParticle(i)->GetAlpha());
            }
        }
        return trace;
    };
    TQorParticleEffect a, b;
    ASSERT_TRUE(a.Assign(&prototype));
    const std::vector<float> first = run(a);
    // This copy is taken in the middle of a run, so living particles have to be copied along with
    // the description.
    ASSERT_TRUE(b.Assign(&a)) << "a running effect copies too";
    TQorParticleEffect c;
    ASSERT_TRUE(c.Assign(&prototype));
    // The floats are compared exactly, since equal state and an equal seed must give equal
    // results. The copy is made after a has run, so it would also differ if that run had changed
    // the prototype.
    EXPECT_EQ(run(c), first);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(b.GetSystem(0)->ParticleCount(), a.GetSystem(0)->ParticleCount());
    EXPECT_EQ(b.GetSystem(0)->Resource, "spark");
    EXPECT_EQ(b.GetSystem(0)->OutputMode, 1);
    EXPECT_EQ(b.GetSystem(0)->FrameCount, 4u);
    // Nothing is shared with the source.
    EXPECT_NE(b.GetMorph(0), a.GetMorph(0));
    // Pointers inside the copy have to lead to the copy's own objects. One still aimed at the
    // source's template or morph would dangle once the source is destroyed.
    EXPECT_EQ(b.GetSystem(0)->Template, b.TemplateLib()->GetTemplate(0));
    EXPECT_EQ(b.GetSystem(0)->GetParticle(0)->Params[1].Morph, b.GetMorph(b.IndexOfMorph("FadeM")));
    EXPECT_EQ(prototype.GetSystem(0)->ParticleCount(), 0) << "the prototype never runs";
    TQorMorph notAnEffect;
    // A source of another class is refused with false, not with an exception.
    EXPECT_FALSE(c.Assign(&notAnEffect));
}

TEST(QorFXParticles, GameFindsAndMovesThings)
{
    Running r(Describe(LineFunctions, LineMorphs,
                       R"(<Particle Name="P"><Parameter Name="Position" Dim="2" Morph="Walk"/></Particle>)",
                       System("<InitParticles>1</InitParticles>")));
    // The lookups by name ignore case: "path", "s" and "walk" find Path, S and Walk.
    auto* path = dynamic_cast<TQorPiecewiseFunc*>(r.Effect.GetFunction(r.Effect.IndexOfFunction("path")));
    ASSERT_NE(path, nullptr);
    path->Reset();
    // The new path climbs 100 units in one second. The particle was born before the change and
    // still follows it, because its morph refers to this same function object.
    path->SetScript("Set Linear; Set Timing 1; Path (0,0) (0,100);");
    r.System().Position = MakeVector(5, 5, 0);
    r.Effect.Update(10500);
    // Half a second into the new path y is 50, and the system's position adds 5 to both axes. That
    // position was set after the birth, so it is read at Update and not fixed when the particle is
    // made.
    EXPECT_NEAR(r.System().GetParticle(0)->GetPosition().x, 5, Eps);
    EXPECT_NEAR(r.System().GetParticle(0)->GetPosition().y, 55, Eps);
    EXPECT_EQ(r.Effect.IndexOfSystem("s"), 0);
    EXPECT_EQ(r.Effect.IndexOfMorph("walk"), 0);
    EXPECT_EQ(r.Effect.ElapsedTime(), 500u);
    // The largest uint32 means that the effect has no lifetime.
    r.Effect.SetLifetime(4294967295u);
    EXPECT_FALSE(r.Effect.HasLifetime);
    // A lifetime can be set on a running effect and is applied at the next Update, where 600 ms
    // have passed since the start.
    r.Effect.SetLifetime(100);
    r.Effect.Update(10600);
    EXPECT_TRUE(r.Effect.Finished);
}

TEST(QorFXParticles, DescriptionErrors)
{
    const std::string p = R"(<Particle Name="P"/>)";
    const std::string m = LineMorphs;
    const std::string f = LineFunctions;
    // The fields are strings and not character pointers, because most rows are joined together at
    // run time and have to outlive that expression.
    struct Bad {
        std::string text;
        std::string message;
    };
    const std::string pt = "[TQorParticleTemplate.AddParamTypeByTag]: ";
    // Until the Name attribute is read the messages carry the default effect name, and after that
    // they carry "E". An unknown tag among the functions or morphs gives a null object, which the
    // library's add function then reports. InitParticles refuses -1, although MaxParticles accepts
    // it as its largest value and refuses -2. A decimal comma is not accepted, so "1,5" fails.
    const Bad cases[] = {
        {"<Other/>", "[TQorParticleEffect.AnalyzeXML]: Effect \"QorParticleEffect_Default\" XML description has no <ParticleEffect> tag"},
        {"<ParticleEffect/>", "[TQorParticleEffect.AnalyzeXML]: Tag <ParticleEffect> has no \"Name\" attribute"},
        {R"(<ParticleEffect Name="E"><Morphs/><Particles/><ParticleSystems/></ParticleEffect>)",
         "[TQorParticleEffect.AnalyzeXML]: Effect \"E\" XML description has no <Functions> tag"},
        {R"(<ParticleEffect Name="E"><Functions/><Particles/><ParticleSystems/></ParticleEffect>)",
         "[TQorParticleEffect.AnalyzeXML]: Effect \"E\" XML description has no <Morphs> tag"},
        {R"(<ParticleEffect Name="E"><Functions/><Morphs/><ParticleSystems/></ParticleEffect>)",
         "[TQorParticleEffect.AnalyzeXML]: Effect \"E\" XML description has no <Particles> tag"},
        {R"(<ParticleEffect Name="E"><Functions/><Morphs/><Particles/></ParticleEffect>)",
         "[TQorParticleEffect.AnalyzeXML]: Effect \"E\" XML description has no <ParticleSystems> tag"},
        {Describe("<Func/>", "", "", ""), "[AddFuncToLib]: Function reference is invalid"},
        {Describe("", "<Mor/>", "", ""), "[AddMorphToLib]: Morph reference is invalid"},
        {Describe("", "", "<Particle/>", ""), "<Particle> tag has no \"Name\" attribute"},
        {Describe("", "", p, "<ParticleSystem Template=\"P\"/>"), "<ParticleSystem> tag has no \"Name\" attribute"},
        {Describe("", "", p, "<ParticleSystem Name=\"S\"/>"), "<ParticleSystem> tag has no \"Template\" attribute"},
        {Describe("", "", p, System("<InitParticles>-1</InitParticles>")), "'-1' is not a valid particle count"},
        {Describe("", "", p, System("<InitParticles>10001</InitParticles>")), "'10001' is not a valid particle count"},
        {Describe("", "", p, System("<MaxParticles>-2</MaxParticles>")), "'-2' is not a valid particle count"},
        {Describe("", "", p, System("<ThrowInterval>nan</ThrowInterval>")), "'nan' is not a valid floating point value"},
        {Describe("", "", p, System("<InitInterval>/x</InitInterval>")), "'x' is not a valid integer value"},
        {Describe("", "", p, "", " Lifetime=\"1,5\""), "'1,5' is not a valid floating point value"},
        {Describe("", "", R"(<Particle Name="P"><Param/></Particle>)", ""), pt + "<Particle> tag contains invalid tag \"Param\""},
        {Describe("", "", R"(<Particle Name="P"><Parameter Dim="1"/></Particle>)", ""), pt + "<Parameter> tag has no \"Name\" attribute"},
        {Describe("", "", R"(<Particle Name="P"><Parameter Name="A"/></Particle>)", ""), pt + "<Parameter> tag has no \"Dim\" attribute"},
        {Describe("", "", R"(<Particle Name="P"><Parameter Name="A" Dim="1" Morph="Nope"/></Particle>)", ""),
         pt + "<Parameter> tag \"Morph\" attribute contains unknown Morph name \"Nope\""},
        {Describe("", "", R"(<Particle Name="P"><Parameter Name="A" Dim="1"><Extra/></Parameter></Particle>)", ""),
         pt + "<Parameter> tag contains invalid tag <Extra>"},
        {Describe("", "", R"(<Particle Name="P"><Parameter Name="A" Dim="1"><LiveValue>(0,0)(1,1)</LiveValue></Parameter></Particle>)", ""),
         pt + "<LiveValue> tag value \"(0,0)(1,1)\" has invalid syntax"},
        {Describe("", "", R"(<Particle Name="P"><Parameter Name="A" Dim="1"><InitMorphs><X/></InitMorphs></Parameter></Particle>)", ""),
         pt + "<InitMorphs> tag contains invalid tag \"X\""},
        {Describe("", "", R"(<Particle Name="P"><Parameter Name="A" Dim="1"><InitMorphs><InitMorph/></InitMorphs></Parameter></Particle>)", ""),
         pt + "<InitMorph> tag has no \"Name\" attribute"},
        {Describe("", "", R"(<Particle Name="P"><Parameter Name="A" Dim="1"><InitMorphs><InitMorph Name="Q"/></InitMorphs></Parameter></Particle>)", ""),
         pt + "<InitMorph> tag \"Name\" attribute contains unknown Morph name \"Q\""},
        {Describe(f, m, R"(<Particle Name="P"><Parameter Name="A" Dim="1"><InitMorphs><InitMorph Name="Walk"><Y/></InitMorph></InitMorphs></Parameter></Particle>)", ""),
         pt + "<InitMorph> tag contains invalid tag <Y>"},
        {Describe(f, m, R"(<Particle Name="P"><Parameter Name="A" Dim="1"><InitMorphs><InitMorph Name="Walk"><Property/></InitMorph></InitMorphs></Parameter></Particle>)", ""),
         pt + "<Property> tag has no \"Name\" attribute"},
        {Describe(f, m, R"(<Particle Name="P"><Parameter Name="A" Dim="1"><InitMorphs><InitMorph Name="Walk"><Property Name=".x">(1)</Property></InitMorph></InitMorphs></Parameter></Particle>)", ""),
         pt + "<Property> tag \"Name\" attribute has invalid value \".x\""},
        {Describe(f, m, R"(<Particle Name="P"><Parameter Name="A" Dim="1"><InitMorphs><InitMorph Name="Walk"><Property Name="Q.x">(1)</Property></InitMorph></InitMorphs></Parameter></Particle>)", ""),
         pt + "<Property> tag \"Name\" attribute value \"Q.x\" contains unknown Function name"},
        {Describe(f, m, R"(<Particle Name="P"><Parameter Name="A" Dim="1"><InitMorphs><InitMorph Name="Walk"><Property Name="Path.Weight">(1)</Property></InitMorph></InitMorphs></Parameter></Particle>)", ""),
         pt + "<Property> tag \"Name\" attribute value \"Path.Weight\" contains unknown parameter name"},
        {Describe(f, m, R"(<Particle Name="P"><Parameter Name="A" Dim="1"><InitMorphs><InitMorph Name="Walk"><Property Name="Path.Speed">(1)</Property></InitMorph></InitMorphs></Parameter></Particle>)", ""),
         "[TQorMorphFunc.GetParamIdx]: Invalid TQorPiecewiseFunc function \"Path\" parameter \"Speed\""},
    };
    for (const Bad& c : cases) {
        // A new effect is made for each row, so nothing left by a failed load can affect the next
        // one.
        TQorParticleEffect e;
        EXPECT_EQ(ErrorOf([&] { Load(e, c.text); }), c.message) << c.text;
    }
    TQorParticleEffect e;
    EXPECT_EQ(ErrorOf([&] { e.LoadFromStream(nullptr); }),
              "[TQorParticleEffect.LoadFromStream]: Invalid effect \"QorParticleEffect_Default\" XML stream");
    // An empty stream gets past the null check and fails when it is read as XML. The type of the
    // exception is checked here, not its text.
    TMemoryStream empty;
    EXPECT_THROW(e.LoadFromStream(&empty), StandardException);
}

TEST(QorFXParticles, RepeatedParameterWithAnotherMorph)
{
    const char* morphs = R"(
        <Morph Name="Spot2" Dim="2"><Functions><Function Name="Spot"/></Functions></Morph>
        <Morph Name="Leaf" Dim="2"><Functions><Function Name="Spot"/></Functions></Morph>
        <Morph Name="Mid" Dim="2"><Functions><Function Name="Spot"/></Functions><Properties><Property Name="Position">Leaf</Property></Properties></Morph>
        <Morph Name="Top" Dim="2"><Functions><Function Name="Spot"/></Functions><Properties><Property Name="Scale">Mid</Property></Properties></Morph>)";
    // The first description prepares Leaf (local index 0 of Top's list of
    // three); the second gives the type a morph whose list holds one.
    Running r(Describe(LineFunctions, morphs, R"(<Particle Name="P">
        <Parameter Name="Position" Dim="2" Morph="Top"><InitMorphs><InitMorph Name="Mid"><Property Name="Position">(3,3)</Property></InitMorph></InitMorphs></Parameter>
        <Parameter Name="Position" Dim="2" Morph="Spot2"/></Particle>)",
                       System("<InitParticles>2</InitParticles>")));
    // Each birth meets an entry with index 1, while the list of the present morph has index 0
    // alone. Both particles are still made, so an entry that does not fit has to be passed over
    // and not used as an index.
    EXPECT_EQ(r.System().ParticleCount(), 2);
    const TQorParticleParamType& type = *r.Effect.TemplateLib()->GetTemplate(0)->GetParamType(0);
    ASSERT_EQ(type.MorphInits.size(), 1u);
    // Children are listed first, so Top's list is Leaf at 0, Mid at 1 and Top at 2. The entry from
    // the first description is kept when the second one replaces the morph.
    EXPECT_EQ(type.MorphInits[0].MorphIndex, 1) << "Mid in Top's list";
    // This index counts in the effect's morphs, where Spot2 comes first, and not in a morph's own
    // list.
    EXPECT_EQ(type.MorphIndex, 0) << "now Spot2, whose list holds one morph";
}

TEST(QorFXParticles, InitMorphOrderAndLimits)
{
    const char* morphs = R"(
        <Morph Name="A" Dim="2"><Functions><Function Name="Spot"/></Functions></Morph>
        <Morph Name="B" Dim="2"><Functions><Function Name="Spot"/></Functions></Morph>
        <Morph Name="C" Dim="2"><Functions><Function Name="Spot"/></Functions></Morph>
        <Morph Name="D" Dim="2"><Functions><Function Name="Spot"/></Functions></Morph>)";
    // A reads B and B reads C: C is prepared first, then B, then A.
    TQorParticleEffect e;
    Load(e, Describe(LineFunctions, morphs, R"(<Particle Name="P"><Parameter Name="Size" Dim="2" Morph="D"><InitMorphs>
            <InitMorph Name="A"><Property Name="Position">B</Property></InitMorph>
            <InitMorph Name="B"><Property Name="Position">C</Property></InitMorph>
            <InitMorph Name="C"><Property Name="Position">(5,5)</Property></InitMorph>
        </InitMorphs></Parameter></Particle>)",
                    ""));
    const TQorParticleParamType& type = *e.TemplateLib()->GetTemplate(0)->GetParamType(ptSize);
    ASSERT_EQ(type.MorphInits.size(), 3u);
    // D has no children, so A, B and C are found among the effect's morphs and carry their indexes
    // there: C is 2, B is 1 and A is 0.
    EXPECT_EQ(type.MorphInits[0].MorphIndex, 2);
    EXPECT_EQ(type.MorphInits[1].MorphIndex, 1);
    EXPECT_EQ(type.MorphInits[2].MorphIndex, 0);
    // B reads entry 0 of MorphInits, which is C, and A reads entry 1, which is B. Both links point
    // to an earlier entry, so the value is ready when it is read.
    EXPECT_EQ(type.MorphInits[1].Params[0].LinkSource, 2);
    EXPECT_EQ(type.MorphInits[1].Params[0].LinkIndex, 0);
    EXPECT_EQ(type.MorphInits[2].Params[0].LinkSource, 2);
    EXPECT_EQ(type.MorphInits[2].Params[0].LinkIndex, 1);
    // Birth prepares them in that order: A's copy ends at C's (5,5).
    TQorParticleTemplate* t = e.TemplateLib()->GetTemplate(0);
    // The particle itself is not kept. The call matters for what it does to the prepared morphs
    // held by the template.
    t->CreateParticle(0);
    // C is set to 5, B reads 5 from C, and A reads 5 from B. Had A been prepared first, B would
    // still have stood at 0.
    EXPECT_EQ(t->ParamTypes[ptSize].MorphInits[2].Morph->Position.x, 5);

    std::string many;
    // The loop includes the limit itself, so it writes one entry too many. The entries all name A,
    // which shows that repeats are counted and not merged.
    for (size_t i = 0; i <= QorMaxInitMorphs; ++i)
        many += R"(<InitMorph Name="A"/>)";
    TQorParticleEffect big;
    EXPECT_EQ(ErrorOf([&] {
                  Load(big, Describe(LineFunctions, morphs,
                                     "<Particle Name=\"P\"><Parameter Name=\"Size\" Dim=\"2\"><InitMorphs>" + many +
                                         "</InitMorphs></Parameter></Particle>",
                                     ""));
              }),
              "[TQorParticleTemplate.AddParamTypeByTag]: <Parameter> tag \"Size\" has more than 1024 init morphs");
}

TEST(QorFXParticles, PathNodesThePathLacksAreSkippedWhileRunning)
{
    // Node 5 of a two-node path: a range drawn at each birth and a link read
    // at each update both name it. Running the effect skips it; a constant,
    // applied while the description is read, is a description error.
    const char* morphs = R"(
        <Morph Name="Drift" Dim="2"><Functions><Function Name="Spot"/></Functions></Morph>
        <Morph Name="Ranged" Dim="2"><Functions><Function Name="Path" Clone="true"/></Functions>
            <Properties><Property Name="Path.P[5]">(0,0)..(10,10)</Property><Property Name="Path.P[-1]">(0,0)..(1,1)</Property></Properties></Morph>
        <Morph Name="Linked" Dim="2"><Functions><Function Name="Path" Clone="true"/></Functions>
            <Properties><Property Name="Path.P[5]">Drift</Property><Property Name="Path.P[2]">Drift</Property></Properties></Morph>)";
    Running r(Describe(LineFunctions, morphs, R"(
        <Particle Name="A"><Parameter Name="Position" Dim="2" Morph="Ranged" ClonedMorph="true"/></Particle>
        <Particle Name="B"><Parameter Name="Position" Dim="2" Morph="Linked" ClonedMorph="true"><InitMorphs>
            <InitMorph Name="Linked"><Property Name="Path.P[7]">(1,1)..(2,2)</Property></InitMorph></InitMorphs></Parameter></Particle>)",
                       System("<InitParticles>2</InitParticles>", "A", "SA") +
                           System("<InitParticles>2</InitParticles>", "B", "SB")));
    ASSERT_EQ(r.System(0).ParticleCount(), 2);
    ASSERT_EQ(r.System(1).ParticleCount(), 2);
    // The ranges met their missing nodes at birth, inside the constructor of Running. The link to
    // node 5 is read here, so this is the call that has to pass over it.
    EXPECT_NO_THROW(r.Effect.Update(11000));
    // After 1000 ms the particle is at 1000, as on the untouched path: neither of the two ranges
    // changed a node.
    EXPECT_NEAR(r.System(0).GetParticle(0)->GetPosition().x, 1000, Eps);
    // The link to the node that exists still moves it: the path now ends at
    // Drift's value (0,0), so the particle stays at the start.
    EXPECT_NEAR(r.System(1).GetParticle(0)->GetPosition().x, 0, Eps);

    TQorParticleEffect bad;
    EXPECT_EQ(ErrorOf([&] {
                  Load(bad, Describe(LineFunctions, R"(<Morph Name="M" Dim="2"><Functions><Function Name="Path"/></Functions>
                      <Properties><Property Name="Path.P[5]">(3,3)</Property></Properties></Morph>)",
                                     "", ""));
              }),
              "[TQorMorpFunc.SetParam]: Invalid TQorPiecewiseFunc function \"Path\" parameter index 5");
}
