// The game's own effect descriptions (data/ and the variants the builder
// makes from data/effects): each loads, and each runs the way the game runs it.
#include "effects/QorFXParticles.h"
#include "tests/effects/EffectRun.h"
#include "effects/QorFXPiecewise.h"

#include "foundation/MemoryStream.h"
#include "foundation/Random.h"
#include "tools/EffectData.h"

#include <gtest/gtest.h>

namespace {

// A loader error passes through as an exception, which LoadCopyAndRun turns into a failure that
// names the sample. The stream lives only for the load.
void LoadSample(TQorParticleEffect& effect, const std::string& file)
{
    TMemoryStream stream(SampleEffectBytes(file));
    effect.LoadFromStream(&stream);
}

struct Sample {
    const char* file;
    // 0: runs for as long as it is shown; otherwise it must finish by then.
    uint32_t endsWithin;
};

// A limit is counted from the moment of Start, in milliseconds: efShot1.xml has 500 because
// Prepare gives it a path that takes 0.5 seconds. Changing a Timing there means changing the limit
// here.
const Sample Samples[] = {
    {"efBreakFishka.xml", 1200},        {"efMove.xml", 400},       {"efBonusFishka.xml", 0},
    {"efQuestFishka.xml", 800},         {"efAlphaNul.xml", 1000},  {"efColorRed.xml", 1500},
    {"efSparkle.xml", 700},             {"efRedSparkle.xml", 700}, {"efSteckFog.xml", 25000},
    {"efStarsOnCombination.xml", 1200}, {"efShot1.xml", 500},      {"efTitle.xml", 0},
    {"efGameComplete.xml", 0},          {"efMouseCursor.xml", 0},   {"efMagicArrow.xml", 0},
    {"efCircle.xml", 700},
    // The hammer in the hand of each helper at each attack level.
    {"efHp_1_attack1.xml", 0}, {"efHp_1_attack2.xml", 0}, {"efHp_1_attack3.xml", 0}, {"efHp_1_attack4.xml", 0},
    {"efHp_2_attack1.xml", 0}, {"efHp_2_attack2.xml", 0}, {"efHp_2_attack3.xml", 0}, {"efHp_2_attack4.xml", 0},
    {"efHp_3_attack1.xml", 0}, {"efHp_3_attack2.xml", 0}, {"efHp_3_attack3.xml", 0}, {"efHp_3_attack4.xml", 0},
};

// What the game does to a copy before it starts it.
void Prepare(TQorParticleEffect& e, const std::string& file)
{
    if (file == "efMove.xml") {
        // The cast gives null when the function is of another type. A failed ASSERT leaves only
        // Prepare; the test that called it goes on with the failure recorded.
        auto* f = dynamic_cast<TQorPiecewiseFunc*>(e.GetFunction(e.IndexOfFunction("FContour")));
        ASSERT_NE(f, nullptr);
        f->SetScript("Set Linear; Set Timing 0.3; Path (400,300) (615,560); Ending Stop;");
    } else if (file == "efShot1.xml") {
        auto* f = dynamic_cast<TQorPiecewiseFunc*>(e.GetFunction(e.IndexOfFunction("FPath")));
        ASSERT_NE(f, nullptr);
        f->SetScript("Set Linear; Set Timing 0.5; Path (300,245) (120,560); Ending Stop  (120,560);");
    } else if (file == "efBonusFishka.xml") {
        for (const char* name : {"SFire", "SPic"}) {
            ASSERT_GE(e.IndexOfSystem(name), 0) << name;
            e.GetSystem(e.IndexOfSystem(name))->SetResource("fishka_13.png");
        }
    }
}

} // namespace

TEST(SampleEffects, FilesUseCrLfLineEnds)
{
    for (const Sample& s : Samples) {
        const std::vector<uint8_t> bytes = SampleEffectBytes(s.file);
        ASSERT_FALSE(bytes.empty()) << s.file;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                // The test i > 0 comes first, so a file that opens with a bare line feed fails
                // here and no byte before the first is read.
                ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << s.file << " at byte " << i;
            }
        }
    }
}

TEST(SampleEffects, LoadCopyAndRun)
{
    for (const Sample& s : Samples) {
        SCOPED_TRACE(s.file);
        // Seeding inside the loop gives each sample the same random numbers, whatever its place in
        // the table.
        SetRandSeed(2024);
        TQorParticleEffect prototype;
        ASSERT_NO_THROW(LoadSample(prototype, s.file));
        TQorParticleEffect e;
        ASSERT_TRUE(e.Assign(&prototype));
        // Only the copy gets the new script or picture; the prototype stays as loaded.
        Prepare(e, s.file);
        const uint32_t start = 3000000;
        e.Start(start);
        ASSERT_TRUE(e.Initialize());
        // A sample with a limit runs 1000 past it, so efSparkle.xml with 700 runs for 1700 and a
        // late end is still recorded and reported as late. One without a limit is watched for
        // 10000.
        const TEffectRun run = RunEffect(e, start, s.endsWithin ? s.endsWithin + 1000 : 10000);
        const uint32_t finishedAt = run.FinishedAt;
        EXPECT_GT(run.MostParticles, 0u);
        if (s.endsWithin) {
            EXPECT_GT(finishedAt, 0u) << "a screen effect ends";
            // The slack of 16 lets a limit of 700 accept an end at up to 716.
            EXPECT_LE(finishedAt, s.endsWithin + 16);
        } else {
            EXPECT_EQ(finishedAt, 0u) << "runs for as long as it is shown";
            EXPECT_GT(e.ParticleCount, 0u);
        }
    }
}

TEST(SampleEffects, RoutesArriveWhereTheGameSendsThem)
{
    // The same random numbers whatever ran before in this program.
    SetRandSeed(0);
    TQorParticleEffect prototype;
    LoadSample(prototype, "efShot1.xml");
    TQorParticleEffect e;
    ASSERT_TRUE(e.Assign(&prototype));
    Prepare(e, "efShot1.xml");
    e.Start(1000);
    e.Initialize();
    TQorParticleSystem* ball = e.GetSystem(e.IndexOfSystem("SBall"));
    TQorParticleSystem* trail = e.GetSystem(e.IndexOfSystem("STrail"));
    // The last update is 250 ms into a path of 500 ms, so the ball is half way: x = (300 + 120) /
    // 2 = 210 and y = (245 + 560) / 2 = 402.5.
    for (uint32_t t = 1000; t <= 1250; t += 10)
        e.Update(t);
    EXPECT_NEAR(ball->GetParticle(0)->GetPosition().x, 210, 0.01);
    EXPECT_NEAR(ball->GetParticle(0)->GetPosition().y, 402.5, 0.01);
    // Sparks of the trail stay where the ball was when they were thrown.
    ASSERT_GT(trail->ParticleCount(), 2);
    // The position is copied before the next update. The ball flies left from 300, so a spark
    // thrown earlier lies to the right of 210.
    const TQorVector first = trail->GetParticle(0)->GetPosition();
    e.Update(1300);
    EXPECT_EQ(trail->GetParticle(0)->GetPosition().x, first.x);
    EXPECT_GT(first.x, 210);

    // The title animation runs on the prototype itself.
    TQorParticleEffect title;
    LoadSample(title, "efTitle.xml");
    title.Start(500);
    title.Initialize();
    for (uint32_t t = 500; t < 3000; t += 20)
        title.Update(t);
    TQorParticleSystem* glints = title.GetSystem(0);
    // The count is checked first because the loop below would pass without testing anything if
    // there were no particles.
    ASSERT_GT(glints->ParticleCount(), 5);
    for (int32_t i = 0; i < glints->ParticleCount(); ++i) {
        const TQorVector p = glints->GetParticle(i)->GetPosition();
        EXPECT_GE(p.x, 120);
        EXPECT_LT(p.x, 680);
        EXPECT_GE(glints->GetParticle(i)->GetAlpha(), 0);
    }
}
