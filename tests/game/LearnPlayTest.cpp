// What the real program tells a player in play, on the sample levels: the
// jam that loses a level is announced while the player can still act, and
// the drop section's count of seconds says what it counts.
#include "PlaythroughSupport.h"
#include "tests/MissingTool.h"

#include "interface/QorInterfaceEngine.h"
#include "interface/QorLabel.h"

namespace {

class LearnPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TPlayHarness::SampleArchiveBuilt())
            QOR_SKIP_MISSING("the sample archive is not built");
    }

    static TQorLabel* Label(TPlayHarness& h, const std::string& name)
    {
        return dynamic_cast<TQorLabel*>(h.E().InterfaceEngine->FindObject(name));
    }

    // Level n in normal mode, its introduction (if any) closed, the board in.
    static void Enter(TPlayHarness& h, TScriptedPlayer& player, int level)
    {
        WriteStartSave(h, "Start", 1, level);
        h.Start();
        player.LoadGame("Start");
        player.ChooseSkillAndPlay();
        if (h.WidgetShown("WType_BOK"))
            h.ClickWidget("WType_BOK");
        for (int i = 0; i < 3000 && !h.Failed() && h.R().Level.BoardAlpha != 255; ++i)
            h.Frame();
    }
};

} // namespace

// Level 20 with its fastest belt, nothing put: the warning that the belt is
// nearly full shows long enough before the jam loses the level for a player
// to take and put or drop a piece or two, and shows again until the end.
TEST_F(LearnPlay, TheBeltJamIsAnnouncedWhileThePlayerCanStillAct)
{
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    Enter(h, player, 20);
    TQorGameRules& r = h.R();
    ASSERT_EQ(r.Game.Mode, 2);
    const uint32_t start = h.Now();
    int64_t firstWarning = -1, lastWarning = -1;
    while (!h.Failed() && h.TopWindow() != "WGameOver" && h.Now() - start < 300000) {
        h.Frame();
        if (h.WidgetShown("WGame_HintBeltAlmostFull")) {
            if (firstWarning < 0)
                firstWarning = h.Now();
            lastWarning = h.Now();
        }
    }
    ASSERT_FALSE(h.Failed()) << h.Failure();
    ASSERT_EQ(h.TopWindow(), "WGameOver") << "the belt never jammed";
    const int64_t lost = h.Now();
    ASSERT_GE(firstWarning, 0) << "the jam came unannounced";
    std::printf("[learn] level 20: the belt filled %.1f s after play began; warned %.1f s before the loss "
                "(belt period %.1f s, grace %.1f s)\n",
                (firstWarning - start) / 1000.0, (lost - firstWarning) / 1000.0, r.Level.NewFishkaPeriod / 1000.0,
                r.Game.JamGrace / 1000.0);
    EXPECT_GE(lost - firstWarning, int64_t(r.Level.NewFishkaPeriod) + r.Game.JamGrace)
        << "the warning leaves no time to act";
    EXPECT_LE(lost - lastWarning, 6500) << "the warning was not repeated";
}

// The drop section's count: after a drop it counts the lock, after a boss
// cracked the section its repair; in both a line right above it says so,
// and both go when the section opens.
TEST_F(LearnPlay, TheDropSectionsCountSaysWhatItCounts)
{
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    Enter(h, player, 10);
    TQorGameRules& r = h.R();
    for (int i = 0; i < 3000 && !h.Failed() && r.Steck.empty(); ++i)
        h.Frame();
    ASSERT_FALSE(r.Steck.empty());
    const int piece = r.Steck.front();
    h.Click(r.Fishkas[piece].x + 10, r.Fishkas[piece].y + 10);
    h.Frame();
    ASSERT_EQ(r.FishkaUnderCursor, piece);
    h.Click(700, 450);
    h.Frame();
    for (int i = 0; i < 3000 && !h.Failed() && r.Level.FishkaInOtb != -1; ++i)
        h.Frame();
    ASSERT_FALSE(h.Failed()) << h.Failure();
    ASSERT_TRUE(r.Level.DropLocked);

    TQorLabel* count = Label(h, "WGame_LDropSectionCount");
    TQorLabel* name = Label(h, TQorGameRules::DropLockName);
    ASSERT_TRUE(count && name);
    const auto expectNamed = [&](const std::string& resource, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(count->Visible);
        EXPECT_TRUE(name->Visible) << "an unlabelled count";
        const std::string text = Label(h, resource)->GetCaption();
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(name->GetCaption(), text);
        const TRect c = count->BoundsRect(), n = name->BoundsRect();
        EXPECT_LE(std::abs(c.Top - n.Bottom), 4) << "the line is not right above the count";
        EXPECT_TRUE(n.Left < c.Right && c.Left < n.Right) << "the line is not above the count";
    };
    expectNamed("WResource_LDropLocked", "the lock after a drop");

    // The boss cracks the section.
    ASSERT_FALSE(r.Level.LevelBosses.empty());
    TLevelBoss& boss = r.Level.LevelBosses.front();
    boss.Weights.assign(10, 0);
    boss.Weights[2] = 1;
    r.StartBossAction(0);
    h.Frame();
    expectNamed("WResource_LDropRepair", "the repair after a crack");
    EXPECT_NE(Label(h, "WResource_LDropRepair")->GetCaption(), Label(h, "WResource_LDropLocked")->GetCaption());

    for (int i = 0; i < 60000 / 20 && !h.Failed() && r.Level.DropLocked; ++i)
        h.Frame();
    ASSERT_FALSE(r.Level.DropLocked);
    h.Frame();
    EXPECT_FALSE(count->Visible);
    EXPECT_FALSE(name->Visible);
}
