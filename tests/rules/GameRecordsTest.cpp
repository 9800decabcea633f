/*
 * Pins down the values a rules object holds right after construction, before a level is loaded,
 * and those of a default TFishka.
 */
#include "FakeGameHost.h"

#include "rules/GameRules.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(GameRecords, StartValues)
{
    TFakeGameHost host;
    // The host is declared first so that it is destroyed after the rules that were built on it.
    TQorGameRules rules(host);
    EXPECT_EQ(rules.BoardTop, 245);
    EXPECT_EQ(rules.BoardViewHeight, 240);
    EXPECT_EQ(rules.ScrollMinStep, -10);
    EXPECT_EQ(rules.ScrollMaxStep, 10);
    EXPECT_FALSE(rules.GamePaused);
    EXPECT_EQ(rules.Game.ScrollStepPeriod, 30);
    EXPECT_EQ(rules.Game.AttackCount, 10);
    EXPECT_EQ(rules.Game.MagicCount, 10);
    EXPECT_EQ(rules.Game.Mode, 2);
    EXPECT_EQ(rules.Game.OfferedSkill, -1);
    EXPECT_EQ(rules.Game.PreviewSkill, -1);
    EXPECT_EQ(rules.Game.ScreenState, 0);
    EXPECT_EQ(rules.Game.CursorTool, 0); // no tool chosen yet
    EXPECT_EQ(rules.Game.MagicPromptType, -1);
    EXPECT_EQ(rules.Game.FullRedrawTime, -1);
    EXPECT_EQ(rules.Game.BackgroundRedrawTime, -1);
    EXPECT_FALSE(rules.Level.LevComplete);
    EXPECT_EQ(rules.Level.FirstBusyFrag, 0);
    EXPECT_EQ(rules.Level.SteckSpeed, 30);
    EXPECT_EQ(rules.Level.FishkaInOtb, -1);
    EXPECT_EQ(rules.Level.LastPutFishka, -1);
    // Pieces are counted from 0, so "no piece" has to be -1; a start value of 0 would name the
    // first piece.
    EXPECT_EQ(rules.FishkaUnderCursor, -1);
    EXPECT_EQ(rules.HoverFishka, -1);
    EXPECT_EQ(rules.ConflictBorder, -1);
    EXPECT_EQ(rules.BlockedFrag, -1);
    // all_of is also true for an empty range, so this checks the entries but not how many there
    // are.
    EXPECT_TRUE(std::all_of(rules.HeldFishkaFrags.begin(), rules.HeldFishkaFrags.end(), [](int f) { return f == -1; }));
    EXPECT_TRUE(rules.Fishkas.empty());
    EXPECT_TRUE(rules.Level.FragsBusy.empty());

    // A new piece is all zero.
    const TFishka piece;
    EXPECT_EQ(piece.FishType, 0);
    EXPECT_EQ(piece.FishLink, 0);
    EXPECT_EQ(piece.FishState, 0);
    // One check covers the four flags, so a failure does not say which one was set.
    EXPECT_FALSE(piece.Hiden || piece.BonusFishka || piece.Fired || piece.Unhammer);
    EXPECT_EQ(piece.BonusEffect, nullptr);
    EXPECT_EQ(piece.SmoulderEffect, nullptr);
    EXPECT_EQ(piece.Phase, 0.0);
}
