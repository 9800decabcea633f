// The drop section through the real program: a dropped piece slides out of
// it on the screen, and the section takes the next piece once it is clear
// and its lock has run out, drop after drop.
#include "PlaythroughSupport.h"
#include "tests/MissingTool.h"

#include "rules/GameRules.h"

#include <algorithm>

namespace {

class DropSection : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TPlayHarness::SampleArchiveBuilt())
            QOR_SKIP_MISSING("the sample archive is not built");
    }
};

} // namespace

// Three belt pieces dropped one after the other: each goes into the drop
// section, is shown sliding through it (the harness's drawing check looks at
// every frame), leaves it, and the section locks for its cooldown and then
// takes the next one. A drop during the lock does nothing.
TEST_F(DropSection, ASecondAndAThirdDropWorkAfterTheFirst)
{
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    WriteStartSave(h, "Start", 1, 1);
    h.Start();
    player.LoadGame("Start");
    player.ChooseSkillAndPlay();
    h.ClickWidget("WType_BOK");
    TQorGameRules& r = h.R();
    const auto beltPieces = [&](size_t n) {
        for (int i = 0; i < 3000 && !h.Failed() && (r.Steck.size() < n || r.Level.BoardAlpha != 255); ++i)
            h.Frame();
        return r.Steck.size() >= n;
    };
    const auto take = [&](int piece) {
        const TFishka& p = r.Fishkas[static_cast<size_t>(piece)];
        h.Click(p.x + 10, p.y + 10);
        h.Frame();
        return r.FishkaUnderCursor == piece;
    };
    constexpr int32_t DropX = 700, DropY = 450;
    int refusedDuringLock = 0;
    for (int drop = 1; drop <= 3; ++drop) {
        SCOPED_TRACE("drop " + std::to_string(drop));
        ASSERT_TRUE(beltPieces(2)) << h.Failure();
        const int piece = r.Steck.front();
        ASSERT_TRUE(take(piece)) << "the belt piece was not taken";
        h.Click(DropX, DropY);
        h.Frame();
        ASSERT_FALSE(h.Failed()) << h.Failure();
        ASSERT_EQ(r.FishkaUnderCursor, -1) << "the drop section did not take the piece";
        ASSERT_EQ(r.Level.FishkaInOtb, piece);
        const int32_t enteredAt = r.Fishkas[static_cast<size_t>(piece)].x;
        // It slides out to the right and is gone.
        int frames = 0;
        while (r.Level.FishkaInOtb != -1 && frames < 3000 && !h.Failed()) {
            h.Frame();
            ++frames;
        }
        ASSERT_FALSE(h.Failed()) << h.Failure();
        ASSERT_EQ(r.Level.FishkaInOtb, -1) << "the piece stays in the drop section (from x " << enteredAt << ")";
        EXPECT_TRUE(std::none_of(r.Fishkas.begin(), r.Fishkas.end(),
                                 [](const TFishka& p) { return p.FishState == fsDropSection; }))
            << "the piece that left is deleted";
        EXPECT_TRUE(r.Level.DropLocked);
        EXPECT_GT(r.Level.DropUnlockTime, static_cast<int32_t>(h.Now())) << "the section locks for its cooldown";
        EXPECT_TRUE(h.WidgetShown("WGame_LDropSectionCount")) << "the lock is shown";

        // During the lock a drop does nothing: the piece stays in the hand.
        ASSERT_TRUE(beltPieces(2)) << h.Failure();
        const int next = r.Steck.front();
        if (static_cast<int32_t>(h.Now()) + 500 < r.Level.DropUnlockTime) {
            ASSERT_TRUE(take(next));
            h.Click(DropX, DropY);
            h.Frame();
            EXPECT_EQ(r.FishkaUnderCursor, next) << "a drop during the lock was taken";
            EXPECT_EQ(r.Level.FishkaInOtb, -1);
            ++refusedDuringLock;
            // Back onto the belt.
            h.Click(400, 570);
            h.Frame();
            ASSERT_EQ(r.FishkaUnderCursor, -1) << "the piece did not go back onto the belt";
        }
        // Until the lock runs out.
        while (static_cast<int32_t>(h.Now()) <= r.Level.DropUnlockTime && !h.Failed())
            h.Frame();
    }
    EXPECT_GT(refusedDuringLock, 0) << "no drop was tried during a lock";
    EXPECT_FALSE(h.Failed()) << h.Failure();
}
