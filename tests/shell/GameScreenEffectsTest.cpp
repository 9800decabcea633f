// Screen effects: made from prototypes and effect files, advanced on a fake
// clock, removed when finished, killed or deleted by name; the pointer effect
// and the tool in the hand.
#include "DrawFixture.h"

#include <algorithm>

namespace {

// Fixture for effects on a fake clock. The set-up leaves the frame tick at 1000, so the ticks the
// tests pass to UpdateScreenEffects are to be read against that: an effect made with time -1 has
// lived 600 ms at tick 1600. GameCursorTest builds on the same set-up.
class GameScreenEffectsTest : public DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        // The picture a default TTestEffect uses; the file test below gets this name back in its
        // list of pictures.
        Make("dot", 4, 4, 200, 200, 200);
        // Started at tick 1000, an effect of 0.5 s ends at 1500, which lies between the updates at
        // 1300 and 1600 in the test of finished effects.
        TTestEffect shortOne;
        shortOne.Lifetime = 0.5f;
        AddPrototype("efShort", shortOne.Xml());
        AddPrototype("efLong", TTestEffect().Xml());
        E().FrameTime = 1000;
    }

    // Adds an effect at a fixed place with time -1, which stands for the current FrameTime. With
    // start false the record is made but waits for a start time. The repeat period is in
    // milliseconds, and with 0 the effect is removed once it has finished.
    void Create(const std::string& name, const std::string& prototype, bool start = true, int32_t repeat = 0)
    {
        E().CreateQorEffect(name, E().FindEffectPrototype(prototype), 10, 20, -1, "", false, nullptr, false, start,
                            repeat);
    }

    // The names in list order, duplicates included, so one comparison shows both which effects are
    // left and that the others kept their places.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const TPartEffect& effect : engine->PartEffects)
            names.push_back(effect.Name);
        return names;
    }

    // The text of the exception a call raises; empty when it raises none.
    template <class F> std::string Raised(F&& call)
    {
        // Only exceptions derived from std::exception are turned into text; anything else passes
        // through and fails the test.
        try {
            call();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
};

TEST_F(GameScreenEffectsTest, CreatedEffectCopiesThePrototypeAndStartsNow)
{
    // A null prototype adds no record at all, unlike a failed effect file, which leaves a record
    // without an effect.
    E().CreateQorEffect("none", nullptr, 0, 0, -1, "", false, nullptr, false, true, 0);
    EXPECT_TRUE(E().PartEffects.empty());

    const TRect clip{5, 5, 605, 490};
    // An explicit start tick of 1500 differs from the frame's 1000, so the checks can tell a given
    // time from the default one used by the second effect.
    E().CreateQorEffect("Sparkle", E().FindEffectPrototype("efLong"), 30, 40, 1500, "piece.png", false, &clip, true,
                        true, 250);
    Create("Plain", "efLong");
    ASSERT_EQ(E().PartEffects.size(), 2u);
    const TPartEffect& a = E().PartEffects[0];
    EXPECT_EQ(a.Name, "Sparkle");
    EXPECT_EQ(a.Picture, "piece.png");
    EXPECT_EQ(std::make_pair(a.X, a.Y), std::make_pair(30, 40));
    EXPECT_EQ(a.Clip, clip);
    EXPECT_TRUE(a.Scrollable);
    EXPECT_TRUE(a.Started);
    EXPECT_EQ(a.RepeatPeriod, 250);
    // -1 means no kill time is set: the effect ends only with its own lifetime or by deletion.
    EXPECT_EQ(a.KillTime, -1);
    ASSERT_NE(a.Effect, nullptr);
    // The effect must be a copy. Effects made from one prototype run from different start ticks,
    // here 1500 and 1000, which a shared object could not hold.
    EXPECT_NE(a.Effect.get(), E().FindEffectPrototype("efLong"));
    EXPECT_EQ(a.Effect->StartTime, 1500u);
    // A started effect has its first particle at once, before any UpdateScreenEffects; one created
    // without starting has none.
    EXPECT_EQ(a.Effect->GetSystem(0)->ParticleCount(), 1);
    EXPECT_EQ(E().PartEffects[1].Effect->StartTime, 1000u) << "-1 starts at the frame's tick";
    // A null clip pointer becomes the whole screen.
    EXPECT_EQ(E().PartEffects[1].Clip, WholeScreenClip);
}

// Four effects start at tick 1000 and meet different ends: Short finishes at 1500, Killed is given
// a kill time of 1200, Again finishes at 1500 but has a repeat period of 2000, and Long outlives
// the test.
TEST_F(GameScreenEffectsTest, FinishedEffectsGoKilledOnesGoRepeatingOnesWait)
{
    Create("Short", "efShort");
    Create("Long", "efLong");
    Create("Killed", "efLong");
    Create("Again", "efShort", true, 2000);
    E().PartEffects[2].KillTime = 1200;

    // Nothing is due yet at 1100, so the list must come through unchanged and in order.
    E().UpdateScreenEffects(1100);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Short", "Long", "Killed", "Again"}));
    // Emptied so that the check after the next update sees only the area that the removal asks to
    // redraw.
    E().RedrawRects.clear();
    E().UpdateScreenEffects(1300);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Short", "Long", "Again"})) << "past its kill time";
    EXPECT_EQ(E().RedrawRects, (TRects{WholeScreen}));
    E().UpdateScreenEffects(1600);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Long", "Again"})) << "finished after 0.5 s";
    const TPartEffect& again = E().PartEffects[1];
    EXPECT_FALSE(again.Started) << "a repeating effect waits";
    // The restart is counted from the tick the effect started, 1000 + 2000 = 3000, not from its
    // end at 1500 or from the update at 1600 that noticed the end.
    EXPECT_EQ(again.RestartTime, 3000);

    // One tick before and one tick after the restart time of 3000 bracket the moment the waiting
    // effect comes back.
    E().UpdateScreenEffects(2999);
    EXPECT_FALSE(E().PartEffects[1].Started);
    E().UpdateScreenEffects(3001);
    EXPECT_TRUE(E().PartEffects[1].Started);
    EXPECT_EQ(E().PartEffects[1].RestartTime, -1);
    // The new run starts at the tick of the update that restarted it, 3001, not at the planned
    // 3000, so a late frame does not cut the start of the effect.
    EXPECT_EQ(E().PartEffects[1].Effect->StartTime, 3001u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Long", "Again"}));
}

TEST_F(GameScreenEffectsTest, EffectCreatedNotStartedWaitsForTheRules)
{
    Create("Hint", "efShort", false);
    EXPECT_FALSE(E().PartEffects[0].Started);
    EXPECT_EQ(E().PartEffects[0].Effect->GetSystem(0)->ParticleCount(), 0) << "no particles yet";
    // Had the clock run from creation at 1000, the 0.5 s effect would be long over by 5000. It is
    // still listed because an effect that has not started has no age.
    E().UpdateScreenEffects(5000);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Hint"})) << "neither advanced nor removed";
    E().FrameTime = 5000;
    E().DrawQorScreenEffects("MemoryBufer");
    // The box keeps its never-drawn value, so the waiting effect added no area to the screen
    // effects.
    EXPECT_EQ(E().ScreenEffectsBox, NeverDrawnBox);

    // Setting a start time is what releases a waiting effect; the first update past 6000 starts it
    // and gives it its particle.
    Host().SetPartEffectStartTime("Hint", 6000);
    E().UpdateScreenEffects(6001);
    EXPECT_TRUE(E().PartEffects[0].Started);
    EXPECT_EQ(E().PartEffects[0].Effect->GetSystem(0)->ParticleCount(), 1);

    // Started around 6000, the effect would live until about 6500. Its removal at 6101 can
    // therefore come only from the kill time.
    Host().SetPartEffectKillTime("Hint", 6100);
    E().UpdateScreenEffects(6101);
    EXPECT_TRUE(E().PartEffects.empty());
}

TEST_F(GameScreenEffectsTest, DeletingByName)
{
    // Three neighbours of the same name and one further on: a removal loop that steps over the
    // element following an erased one would leave a Fog behind.
    for (const char* name : {"A", "Fog", "Fog", "Fog", "B", "Fog"})
        Create(name, "efLong");
    // One call takes away a single effect of that name, not every one; DeleteScreenEffects below
    // removes all that are left.
    E().DeletePartEffectByName("Fog");
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "Fog", "Fog", "B", "Fog"}));
    E().DeletePartEffectByName("fog");
    E().DeletePartEffectByName("none");
    EXPECT_EQ(Names().size(), 5u) << "names are compared exactly";
    E().DeleteScreenEffects("Fog");
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
    // Indexes outside the list, here 7 and -1 with two records, are ignored rather than raising an
    // error.
    E().DeletePartEffect(7);
    E().DeletePartEffect(-1);
    EXPECT_EQ(Names().size(), 2u);
    // The small rectangle set beforehand must be gone afterwards: deleting an effect replaces the
    // pending areas with the whole screen instead of adding to them.
    E().RedrawRects = {TRect{1, 1, 2, 2}};
    E().DeletePartEffect(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"B"}));
    EXPECT_EQ(E().RedrawRects, (TRects{WholeScreen}));
}

// Covers the two ways to make an effect from a file. The engine's own call raises an exception on
// failure and keeps an empty record; the call through the rules' host reports failure by its
// result and removes the record.
TEST_F(GameScreenEffectsTest, EffectFromFileChecksItsFontPictureAndFile)
{
    AddEntry("efGiveBonus.xml", TTestEffect().Xml());
    // Well-formed XML whose particle system names a template that does not exist, so the file is
    // found but loading it fails.
    AddEntry("efBroken.xml", "<ParticleEffect><ParticleSystems><ParticleSystem Name=\"S\" Template=\"Nowhere\" />"
                             "</ParticleSystems></ParticleEffect>");
    // The entry was added as "efGiveBonus.xml"; asking for it in capitals shows that file names
    // are looked up without regard to case.
    E().CreateQorEffectFromFile("Bonus", "EFGIVEBONUS.XML", 5, 6, -1, "dot", false, nullptr, false, "", -1, true, 0);
    ASSERT_EQ(E().PartEffects.size(), 1u);
    ASSERT_NE(E().PartEffects[0].Effect, nullptr);
    EXPECT_EQ(E().PartEffects[0].Effect->StartTime, 1000u);

    // One failing call each. The exception's text is the same for all of them, so the cause can be
    // told only from the inner text, which has to appear in the log as a whole entry.
    struct TCase {
        std::string file, picture, font;
        bool text;
        std::string inner;
    };
    const TCase cases[] = {
        {"efGiveBonus.xml", "", "Nofont", true, "Can not find font Nofont in Effect Bad!"},
        {"efGiveBonus.xml", "nopicture.png", "", false, "Can not find surface nopicture.png in Effect Bad!"},
        {"efMissing.xml", "", "", false, "Can not find efMissing.xmlin file folder"},
        {"efBroken.xml", "", "", false, "Error in CTQorGameEngine.CreateQorEffectFromFile. Could not LoadFromStream"},
    };
    for (const TCase& c : cases) {
        const size_t before = E().PartEffects.size();
        EXPECT_EQ(Raised([&] {
                      E().CreateQorEffectFromFile("Bad", c.file, 0, 0, -1, c.picture, c.text, nullptr, false, c.font,
                                                  -1, true, 0);
                  }),
                  "Exception error in TQorGameEngine.CreateQorEffectFromFile Bad");
        const std::vector<std::string> log = LogTexts();
        EXPECT_NE(std::find(log.begin(), log.end(), c.inner), log.end()) << c.inner;
        // The record is in the list although the call raised, with a null Effect. Code that walks
        // PartEffects must therefore check Effect before using it.
        ASSERT_EQ(E().PartEffects.size(), before + 1) << "the record stays";
        EXPECT_EQ(E().PartEffects.back().Effect, nullptr);
    }
    // Records without an effect are neither advanced nor drawn.
    E().UpdateScreenEffects(1100);
    // No expectation follows: the list now holds four records with a null Effect, and the update
    // and the drawing pass if they get through them.
    E().DrawQorScreenEffects("MemoryBufer");

    // Through the rules' host a failed effect file leaves nothing behind.
    std::vector<std::string> pictures;
    TEffectRequest request;
    request.Name = "Level";
    request.FileName = "efMissing.xml";
    const size_t before = E().PartEffects.size();
    EXPECT_FALSE(Host().CreateQorEffectFromFile(request, pictures));
    EXPECT_EQ(E().PartEffects.size(), before);
    // Only the file name changes between the two calls, so the file alone decides the result. The
    // list of pictures then names what the loaded effect draws with.
    request.FileName = "efGiveBonus.xml";
    EXPECT_TRUE(Host().CreateQorEffectFromFile(request, pictures));
    EXPECT_EQ(pictures, (std::vector<std::string>{"dot"}));
}

// Adds what a change of the pointer needs: the effect files of the pointers, the skill levels, the
// places of the tool icons and a mouse position. The names and paths expected in the tests are
// built from these values.
class GameCursorTest : public GameScreenEffectsTest {
protected:
    void SetUp() override
    {
        GameScreenEffectsTest::SetUp();
        Make("cursor.png", 4, 4, 255, 255, 0);
        AddEntry("efMouseCursor.xml", TTestEffect::Of("cursor.png").Xml());
        AddEntry("efMagicArrow.xml", TTestEffect::Of("cursor.png").Xml());
        AddEntry("efHp_1_attack3.xml", TTestEffect::Of("cursor.png").Xml());
        AddPrototype("efMove", MoveEffectXml());
        AddPrototype("efAlphaNul", TTestEffect().Xml());
        TGame& game = E().Game();
        // Helper 1 with attack level 3 gives the file "efHp_1_attack3.xml" and the picture
        // "hp_1_attack3_.png"; with magic level 2 it gives "hp_1_magic2.png".
        game.Helper = 1;
        game.SkillLevels[skAttack] = 3;
        game.SkillLevels[skMagic] = 2;
        // The left top corner of each icon is where its tool flies back to: (700,100) for the
        // hammer and (700,200) for the wand.
        game.AttackIconRect = TRect{700, 100, 740, 140};
        game.MagicIconRect = TRect{700, 200, 740, 240};
        E().Rules->AttackHotSpot = TPoint{3, 4};
        E().Rules->MouseX = 320;
        E().Rules->MouseY = 240;
        // The clock is kept apart from FrameTime, which is 1000, so that the pointer's start tick
        // shows which of the two it was taken from.
        platform.SetTickCount(900);
    }
};

TEST_F(GameCursorTest, FirstPointerMakesNoFlyBackAndTheSameToolDoesNothing)
{
    E().ChangeCursorType(ctNormal);
    ASSERT_NE(E().CursorEffect, nullptr);
    EXPECT_EQ(E().CursorEffect->StartTime, 900u) << "started at the clock's tick";
    EXPECT_EQ(E().CursorOffset, (TPoint{15, 21}));
    EXPECT_EQ(E().Game().CursorTool, ctNormal);
    EXPECT_TRUE(E().PartEffects.empty());

    const TQorParticleEffect* pointer = E().CursorEffect.get();
    // A marker value: putting a tool back sets MagicPromptType to -1, so a 4 that survives shows
    // that choosing the current tool again returned early.
    E().Game().MagicPromptType = 4;
    E().ChangeCursorType(ctNormal);
    EXPECT_EQ(E().CursorEffect.get(), pointer);
    EXPECT_EQ(E().Game().MagicPromptType, 4);
}

TEST_F(GameCursorTest, HammerFliesBackToItsIconOnce)
{
    E().ChangeCursorType(ctNormal);
    E().ChangeCursorType(ctHammer);
    EXPECT_EQ(E().CursorOffset, (TPoint{3, 4}));
    // The icon's place is presented in the frame the hammer is taken in.
    EXPECT_EQ(E().RedrawRects, TRects{WholeScreen});
    EXPECT_EQ(E().PrevCursorTool, ctNormal);
    EXPECT_TRUE(E().PartEffects.empty());

    E().FrameTime = 2000;
    E().ChangeCursorType(ctNormal);
    ASSERT_EQ(E().PartEffects.size(), 1u);
    const TPartEffect& back = E().PartEffects[0];
    EXPECT_EQ(back.Picture, "hp_1_attack3_.png");
    EXPECT_EQ(back.Path, "Set Linear; Set Timing 0.3; Path (320,240) (700,100); Ending Stop;");
    EXPECT_TRUE(back.Started);
    EXPECT_FALSE(back.Scrollable);
    EXPECT_EQ(back.Clip, WholeScreenClip);
    // The background is due for a redraw when the flight ends: frame tick 2000 plus the 0.3 s of
    // the path is 2300.
    EXPECT_EQ(E().Game().BackgroundRedrawTime, 2300);
    EXPECT_EQ(E().CursorOffset, (TPoint{15, 21}));
    EXPECT_EQ(E().Game().MagicPromptType, -1);

    // The picture follows the path from the mouse to the icon in 0.3 s.
    const TQorParticle* particle = back.Effect->GetSystem(0)->GetParticle(0);
    ASSERT_NE(particle, nullptr);
    EXPECT_NEAR(particle->GetPosition().x, 320, 1);
    // Tick 2300 is 300 ms after the start, the end of the path. The particle is fetched again so
    // that the checks do not rest on a pointer taken before the update.
    back.Effect->Update(2300);
    particle = back.Effect->GetSystem(0)->GetParticle(0);
    ASSERT_NE(particle, nullptr);
    EXPECT_NEAR(particle->GetPosition().x, 700, 1);
    EXPECT_NEAR(particle->GetPosition().y, 100, 1);
}

TEST_F(GameCursorTest, WandFadesItsIconAndFliesBack)
{
    E().ChangeCursorType(ctNormal);
    E().ChangeCursorType(ctMagicWand);
    // Unlike the hammer, the wand adds an effect as soon as it is taken, at its icon's corner. The
    // fly-back is then the second record, behind this one.
    ASSERT_EQ(Names(), (std::vector<std::string>{"MagicAlpha"}));
    EXPECT_EQ(E().PartEffects[0].Picture, "hp_1_magic2.png");
    EXPECT_EQ(std::make_pair(E().PartEffects[0].X, E().PartEffects[0].Y), std::make_pair(700, 200));
    EXPECT_EQ(E().CursorOffset, (TPoint{15, 21}));
    E().ChangeCursorType(ctNormal);
    ASSERT_EQ(E().PartEffects.size(), 2u);
    EXPECT_EQ(E().PartEffects[1].Picture, "hp_1_magic2.png");
    EXPECT_EQ(E().PartEffects[1].Path, "Set Linear; Set Timing 0.3; Path (320,240) (700,200); Ending Stop;");
}

TEST_F(GameCursorTest, MissingPointerFileIsLoggedAndTheToolChangeGoesOn)
{
    const TQorParticleEffect* before = E().CursorEffect.get();
    E().Game().Helper = 2; // no "efHp_2_attack3.xml"
    EXPECT_NO_THROW(E().ChangeCursorType(ctHammer));
    EXPECT_EQ(E().Game().CursorTool, ctHammer);
    // The old pointer stays in use when the new one's file is missing, while the tool itself has
    // already changed.
    EXPECT_EQ(E().CursorEffect.get(), before);
    EXPECT_NE(ReadFile("Vellomir2.log").find("Can not find pointer effect efHp_2_attack3.xml"), std::string::npos);
}

} // namespace
