// The refusals a player meets, caused one after another through the real
// program at a person's pace (1200 ms between actions): each is told on the
// screen where it happened (the check of RefusalCues.h runs after every frame).
#include "PlayHarness.h"
#include "tests/MissingTool.h"
#include "PlaythroughSupport.h"
#include "ScriptedPlayer.h"

#include "rules/GameRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

class RefusalCues : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TPlayHarness::SampleArchiveBuilt())
            QOR_SKIP_MISSING("the sample archive is not built");
    }
};

// The mouse point that holds the held piece's cell over frag f.
TPoint HoldPoint(TPlayHarness& h, int f)
{
    TQorGameRules& r = h.R();
    int32_t hw = 0, hh = 0;
    r.GetFishkaHalfSize(r.FishkaUnderCursor, hw, hh);
    const TPoint a = r.Board.AnchorPoint(f);
    return {a.X + hw, a.Y - r.Level.CurrentY + r.BoardTop + hh};
}

// A free frag well inside the view whose neighbours all are free too; -1 none.
int LonelyFrag(TPlayHarness& h)
{
    TQorGameRules& r = h.R();
    for (int f = 0; f < r.Board.FragCount(); ++f) {
        if (!r.Board.FragUsable(f) || r.IsBusy(f))
            continue;
        const TPoint a = r.Board.AnchorPoint(f);
        const int32_t y = a.Y - r.Level.CurrentY + r.BoardTop;
        if (a.X < 60 || a.X > 520 || y < 60 || y > 380)
            continue;
        bool alone = true;
        for (const TConnection& c : r.Board.ConnectionsOf(f))
            alone = alone && !r.IsBusy(c.Neighbour);
        if (alone)
            return f;
    }
    return -1;
}

bool TakeFirstBeltPiece(TPlayHarness& h)
{
    TQorGameRules& r = h.R();
    for (int i = 0; i < 400 && r.Steck.empty(); ++i)
        h.Frame();
    if (r.Steck.empty())
        return false;
    const TFishka& piece = r.Fishkas[static_cast<size_t>(r.Steck.front())];
    ClickHere(h, {piece.x + 15, piece.y + 15});
    return r.FishkaUnderCursor >= 0;
}

} // namespace

TEST_F(RefusalCues, EveryRefusalOfATourIsToldWhereItHappened)
{
    TPlayOptions options;
    options.DrawCheckEvery = 4;
    TPlayHarness h(TestName(), options);
    TScriptedPlayer player(h);
    h.Start();
    WriteStartSave(h, "Start", 1, 6);
    player.LoadGame("Start");
    ASSERT_EQ(h.TopWindow(), "WBetweenLevel") << h.Failure();
    player.ChooseSkillAndPlay();
    // Level 6 introduces its quest pieces first.
    if (h.WidgetShown("WType_BOK"))
        h.ClickWidget("WType_BOK");
    TQorGameRules& r = h.R();
    ASSERT_EQ(r.Game.CurLevel, 6);
    for (int i = 0; i < 600 && (r.Level.CurrentY != r.ScrollTarget || r.Level.BoardAlpha < 255); ++i)
        h.Frame();
    ASSERT_FALSE(h.Failed()) << h.Failure();

    // A piece put where no open end is.
    ASSERT_TRUE(TakeFirstBeltPiece(h)) << h.Failure();
    const int lonely = LonelyFrag(h);
    ASSERT_GE(lonely, 0);
    ClickHere(h, HoldPoint(h, lonely));
    ASSERT_GE(r.FishkaUnderCursor, 0) << "the piece was put away from every open end";

    // A piece put where it does not fit: beside the start piece, off its connector.
    int misfit = -1;
    for (int f = 0; f < r.Board.FragCount() && misfit < 0; ++f) {
        if (!r.Board.FragUsable(f) || r.IsBusy(f) || r.Board.AnchorPoint(f).Y - r.Level.CurrentY + r.BoardTop < 40)
            continue;
        h.MoveMouse(HoldPoint(h, f).X, HoldPoint(h, f).Y);
        if (!r.Level.HeldFits && r.HeldFishkaFrags[0] == f && r.ConflictBorder != -1)
            misfit = f;
    }
    ASSERT_GE(misfit, 0) << "no place where the held piece does not fit";
    ClickHere(h, HoldPoint(h, misfit));
    ASSERT_GE(r.FishkaUnderCursor, 0);

    // Two drops one after the other: the second finds the drop section closed.
    ClickHere(h, {700, 450});
    ASSERT_EQ(r.FishkaUnderCursor, -1) << "the first drop";
    ASSERT_TRUE(TakeFirstBeltPiece(h)) << h.Failure();
    ClickHere(h, {700, 450});
    ASSERT_GE(r.FishkaUnderCursor, 0) << "the second drop was taken";
    // Back to the belt: where the piece came from.
    ClickHere(h, {40, 560});
    ASSERT_EQ(r.FishkaUnderCursor, -1) << "the piece went back to the belt";

    // The hammer on the level's start piece.
    ASSERT_GE(r.Game.AttackCount, 1);
    ClickHere(h, Centre(r.Game.AttackIconRect));
    ASSERT_EQ(r.Game.CursorTool, ctHammer);
    int start = -1;
    for (size_t p = 0; p < r.Fishkas.size() && start < 0; ++p)
        if (r.Fishkas[p].FishState == fsBoard && r.Fishkas[p].LevelStartLink == 1)
            start = static_cast<int>(p);
    ASSERT_GE(start, 0);
    const TFishka& piece = r.Fishkas[static_cast<size_t>(start)];
    ClickHere(h, {piece.x + 15, piece.y - r.Level.CurrentY + r.BoardTop + 25});
    ClickHere(h, Centre(r.Game.AttackIconRect));
    ASSERT_EQ(r.Game.CursorTool, ctNormal);

    // The wand where no open end points.
    ASSERT_GE(r.Game.MagicCount, 1);
    ClickHere(h, Centre(r.Game.MagicIconRect));
    ASSERT_EQ(r.Game.CursorTool, ctMagicWand);
    const int empty = LonelyFrag(h);
    ASSERT_GE(empty, 0);
    const TPoint a = r.Board.AnchorPoint(empty);
    ClickHere(h, {a.X + 20 - r.ToolPointOffset.X, a.Y - r.Level.CurrentY + r.BoardTop + 25 - r.ToolPointOffset.Y});
    ClickHere(h, Centre(r.Game.MagicIconRect));

    // A belt piece asked for by a key where the belt has none.
    h.Key('9');
    Rest(h);

    EXPECT_FALSE(h.Failed()) << h.Failure();
    std::set<std::string> told;
    for (const TRefusalCues::TRefusal& refusal : h.Cues().Refusals) {
        EXPECT_FALSE(refusal.Cue.empty()) << refusal.What;
        told.insert(refusal.What);
    }
    EXPECT_EQ(told, (std::set<std::string>{"put", "drop", "hammer", "wand", "take by key"}));
    EXPECT_EQ(h.Cues().Refusals.size(), 6u);
}
