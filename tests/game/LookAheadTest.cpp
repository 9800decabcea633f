// A player looks ahead over a level with the mouse wheel: what lies further
// on (a boss, a bonus point) comes into view, and the view goes back where
// the play is when the player rests or takes a piece, with the held piece's
// fit marks right all the way.
#include "tests/MissingTool.h"
#include "PlaythroughSupport.h"

#include "rules/ScreenAreas.h"

namespace {

// Frames for ms of game time.
void Wait(TPlayHarness& h, uint32_t ms)
{
    const uint32_t start = h.Now();
    while (!h.Failed() && h.Now() - start < ms)
        h.Frame();
}

bool InView(const TQorGameRules& r, int32_t boardY)
{
    return boardY > r.Level.CurrentY - r.BoardTop && boardY < r.Level.CurrentY + r.BoardViewHeight;
}

} // namespace

class LearnLookAhead : public ::testing::TestWithParam<int> {};

TEST_P(LearnLookAhead, TheWheelShowsWhatLiesAheadAndTheViewComesBack)
{
    if (!TPlayHarness::SampleArchiveBuilt())
        QOR_SKIP_MISSING("the sample archive is not built");
    TPlayHarness h(TestName());
    EnterLevel(h, GetParam());
    TQorGameRules& r = h.R();
    ASSERT_EQ(r.Level.CurrentY, r.ScrollTarget) << "the board did not come to rest";
    const int32_t play = r.Level.CurrentY;

    // What the player cannot see yet: a boss out of view, else a bonus point.
    int32_t aheadY = -1;
    for (const TLevelBoss& boss : r.Level.LevelBosses)
        if (!boss.Visible) {
            aheadY = boss.CentreY;
            break;
        }
    if (aheadY < 0)
        for (const TBonusPoint& point : r.Level.BonusPoints)
            if (!point.Done && r.Board.FragUsable(point.Frag) && !InView(r, r.Board.AnchorPoint(point.Frag).Y)) {
                aheadY = r.Board.AnchorPoint(point.Frag).Y;
                break;
            }
    ASSERT_GE(aheadY, 0) << "nothing of the level lies out of view";

    // The wheel over the board, a notch every 150 ms, toward it (a turn
    // toward the player looks down the level).
    h.MoveMouse(300, 250);
    const int notch = aheadY > play ? -1 : 1;
    for (int i = 0; i < 80 && !InView(r, aheadY); ++i) {
        h.Wheel(notch);
        Wait(h, 150);
    }
    EXPECT_TRUE(InView(r, aheadY)) << "the wheel did not bring what lies ahead into view";
    const int32_t looked = r.Level.CurrentY;
    EXPECT_NE(looked, play);

    // The player reads it: the view stays a while, then goes back by itself.
    Wait(h, 1500);
    EXPECT_EQ(r.Level.CurrentY, looked) << "the view left what the player looks at at once";
    for (int i = 0; i < 500 && r.Level.CurrentY != r.ScrollTarget; ++i)
        h.Frame();
    EXPECT_EQ(r.Level.CurrentY, r.ScrollTarget) << "the view did not come back to the play";
    EXPECT_EQ(r.ScrollTarget, play);

    // Looking ahead again, then a piece taken: the view comes back at once,
    // and on every frame the held piece's marks show the fit as it is.
    for (int i = 0; i < 5; ++i) {
        h.Wheel(notch);
        Wait(h, 100);
    }
    ASSERT_NE(r.Level.CurrentY, play);
    for (int i = 0; i < 200 && r.Steck.empty(); ++i)
        h.Frame();
    h.Key(VK_SPACE);
    ASSERT_GE(r.FishkaUnderCursor, 0) << "no piece was taken";
    h.MoveMouse(300, 300);
    int frames = 0;
    for (; frames < 300 && r.Level.CurrentY != r.ScrollTarget; ++frames) {
        h.Frame();
        EXPECT_FALSE(r.UpdateHeldFit()) << "the held piece's marks lag behind the board at frame " << frames;
    }
    EXPECT_EQ(r.Level.CurrentY, r.ScrollTarget);
    EXPECT_LT(frames, 100) << "the view did not go back when the piece was taken";

    // With a piece in hand the wheel turns it; the view stays.
    h.Wheel(notch);
    h.Frame();
    EXPECT_EQ(r.Level.CurrentY, r.ScrollTarget);
    EXPECT_FALSE(h.Failed()) << h.Failure();
}

// The levels with bosses and gates further on.
INSTANTIATE_TEST_SUITE_P(Learn, LearnLookAhead, ::testing::Values(10, 14, 20));
