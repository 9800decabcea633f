// Particle effects: the cost of one particle update while many effects of
// many particles run frame after frame, and of copying a prototype into a
// running effect (what every screen effect costs when it starts).
#include "effects/QorFXParticles.h"

#include "foundation/MemoryStream.h"
#include "foundation/Random.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Three systems of 150 particles each: a cloned position morph summing a
// parabola and a wave, shared alpha and frame morphs, a 3-D spinning system
// projected on the screen, and a path follower.
const char* Description = R"(<ParticleEffect Name="Bench">
  <Functions>
    <Function Name="FFly" Dim="2" Type="parabolic"><Acceleration>(0,60)</Acceleration></Function>
    <Function Name="FWave" Dim="2" Type="periodic"><XParam>20*sin(3*t)</XParam><YParam>10*cos(2*t+1)*sin(t)</YParam></Function>
    <Function Name="FFade" Dim="1" Type="periodic"><XParam>0.5*sin(2*t)+0.5</XParam></Function>
    <Function Name="FOrbit" Dim="3" Type="periodic"><XParam>100*sin(t)</XParam><YParam>100*cos(t)</YParam><ZParam>50*sin(2*t)</ZParam></Function>
    <Function Name="FPath" Dim="2" Type="piecewise"><Script>Set Bezier; Set Timing 2; Path (0,0) (200,100) (400,0) (600,100) (0,0); Ending Loop;</Script></Function>
  </Functions>
  <Morphs>
    <Morph Name="MFly" Dim="2"><Functions><Function Name="FFly" Clone="true"/><Function Name="FWave"/></Functions>
      <Properties><Property Name="FFly.StartVelocity">(-100,-100)..(100,100)</Property><Property Name="Position">(0,0)..(800,600)</Property></Properties></Morph>
    <Morph Name="MFade" Dim="1"><Functions><Function Name="FFade"/></Functions></Morph>
    <Morph Name="MOrbit" Dim="3"><Functions><Function Name="FOrbit"/></Functions>
      <Properties><Property Name="Rotation">(0.1,0.2,0.3)..(1,2,3)</Property></Properties></Morph>
    <Morph Name="MPath" Dim="2"><Functions><Function Name="FPath"/></Functions></Morph>
  </Morphs>
  <Particles>
    <Particle Name="PFly"><Parameter Name="Position" Dim="2" Morph="MFly" ClonedMorph="true"/>
      <Parameter Name="Alpha" Dim="1" Morph="MFade"/><Parameter Name="Frame" Dim="1" Morph="MFade"/></Particle>
    <Particle Name="POrbit"><Parameter Name="Position" Dim="2" Morph="MOrbit" ClonedMorph="true"/>
      <Parameter Name="Alpha" Dim="1" Morph="MFade"/></Particle>
    <Particle Name="PPath"><Parameter Name="Position" Dim="2" Morph="MPath"/></Particle>
  </Particles>
  <ParticleSystems>
    <ParticleSystem Name="SFly" Template="PFly"><InitParticles>150</InitParticles></ParticleSystem>
    <ParticleSystem Name="SOrbit" Template="POrbit"><InitParticles>150</InitParticles></ParticleSystem>
    <ParticleSystem Name="SPath" Template="PPath"><InitParticles>150</InitParticles><InitInterval>/150</InitInterval></ParticleSystem>
  </ParticleSystems>
</ParticleEffect>)";

// Parses the description into a fresh effect. The benchmarks call it once before their loops, so
// parsing is not in the measured times.
std::unique_ptr<TQorParticleEffect> Prototype()
{
    auto e = std::make_unique<TQorParticleEffect>();
    TMemoryStream stream(Description);
    e->LoadFromStream(&stream);
    return e;
}

// Starts the requested number of effects from one prototype, then advances them together frame by
// frame and measures the updates alone.
void BM_ParticleUpdate(benchmark::State& state)
{
    // The description holds random ranges, such as the start velocity, so a fixed seed makes the
    // runs start from the same values. It has to come before the effects are initialized.
    SetRandSeed(1);
    const auto prototype = Prototype();
    std::vector<std::unique_ptr<TQorParticleEffect>> effects;
    for (int64_t i = 0; i < state.range(0); ++i) {
        auto e = std::make_unique<TQorParticleEffect>();
        e->Assign(prototype.get());
        // The start time must agree with the first value of now below, so that the first update
        // sees 16 ms of age.
        e->Start(1000);
        e->Initialize();
        effects.push_back(std::move(e));
    }
    uint32_t now = 1000;
    int64_t particles = 0;
    for (auto _ : state) {
        // A step of 16 ms, about 60 frames per second. The clock is simulated, so the result does
        // not depend on how fast the loop runs.
        now += 16;
        for (auto& e : effects) {
            e->Update(now);
            // Counted after each update, so the average below stays right if the number of
            // particles changes during the run.
            particles += e->ParticleCount;
        }
    }
    // A snapshot at the end, which takes the first effect as typical: with 450 particles in it, 20
    // effects give 9000.
    state.counters["particles"] = static_cast<double>(effects.front()->ParticleCount) * effects.size();
    // The rate is particles per second and the inversion makes it seconds per particle: 9000000
    // updates in 0.9 s give 1e-7, shown as 100n.
    state.counters["ns_per_particle"] =
        benchmark::Counter(static_cast<double>(particles), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// One effect against twenty shows whether the cost per particle grows with the amount of data.
BENCHMARK(BM_ParticleUpdate)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

// The effect is created and destroyed inside the loop, so construction and destruction count as
// well as the copy.
void BM_CopyPrototype(benchmark::State& state)
{
    SetRandSeed(1);
    const auto prototype = Prototype();
    for (auto _ : state) {
        TQorParticleEffect e;
        e.Assign(prototype.get());
        e.Start(1000);
        benchmark::DoNotOptimize(e.SystemCount());
    }
}
BENCHMARK(BM_CopyPrototype)->Unit(benchmark::kMicrosecond);

// The same as BM_CopyPrototype plus Initialize(), so the difference between the two is the cost of
// initializing.
void BM_CopyAndInitialize(benchmark::State& state)
{
    // Set once, not per iteration: later copies continue the random sequence instead of repeating
    // the first one.
    SetRandSeed(1);
    const auto prototype = Prototype();
    for (auto _ : state) {
        TQorParticleEffect e;
        e.Assign(prototype.get());
        e.Start(1000);
        e.Initialize();
        // Reads a result of the initialization, so the compiler can't treat it as unused.
        benchmark::DoNotOptimize(e.GetSystem(0)->ParticleCount());
    }
}
BENCHMARK(BM_CopyAndInitialize)->Unit(benchmark::kMicrosecond);

} // namespace

// The library's own main(), without the comparison table, as there is no other library to compare
// with here.
BENCHMARK_MAIN();
