// What a new player presses expecting an answer, through the real program on
// the sample data at a person's pace: the hammer where there is nothing to
// break, the belt between its pieces, a tool's icon with a piece in the hand,
// the skill badges around the portrait; the helpers' portraits of the New
// game window; the arrows of level 2's introduction. The refusal check of
// RefusalCues.h runs after every frame: each press is told by a bubble that
// lies wholly on the screen and off the piece in the hand.
#include "PlayHarness.h"
#include "PlaythroughSupport.h"
#include "ScriptedPlayer.h"

#include "tests/MissingTool.h"

#include "foundation/Files.h"

#include "interface/QorForm.h"
#include "interface/QorHint.h"
#include "interface/QorInterfaceEngine.h"
#include "interface/QorLabel.h"
#include "rules/GameRules.h"
#include "rules/ScreenAreas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

namespace {

class LearnField : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TPlayHarness::SampleArchiveBuilt())
            QOR_SKIP_MISSING("the sample archive is not built");
    }
};

// The screen point that aims the hammer at frag f.
TPoint HammerAt(TPlayHarness& h, int f)
{
    TQorGameRules& r = h.R();
    const TPoint a = r.Board.AnchorPoint(f);
    return {a.X + 15, a.Y - r.Level.CurrentY + r.BoardTop + 20};
}

// A frag well inside the view that holds nothing, or (blocked) a wall or a
// rock, in the column range; -1 none.
int FragInView(TPlayHarness& h, bool blocked, int32_t minX, int32_t maxX)
{
    TQorGameRules& r = h.R();
    for (int f = 0; f < r.Board.FragCount(); ++f) {
        if (!r.Board.FragUsable(f))
            continue;
        const int busy = r.BusyIndex(f);
        const bool wall = busy >= 0 && r.Level.FishArrInd[static_cast<size_t>(busy)] < 0;
        if (blocked ? !wall : busy >= 0 || r.GhostIndex(f) >= 0)
            continue;
        const TPoint a = r.Board.AnchorPoint(f);
        const int32_t y = a.Y - r.Level.CurrentY + r.BoardTop;
        if (a.X >= minX && a.X <= maxX && y >= 40 && y <= 380)
            return f;
    }
    return -1;
}

// A point of the belt with no piece under it.
TPoint BeltGap(TPlayHarness& h)
{
    TQorGameRules& r = h.R();
    for (int32_t x = BeltClickArea.Right - 10; x > BeltClickArea.Left; x -= 5)
        if (r.UnderMouseFishNum(x, 560, TQorGameRules::pkOffBoard) < 0)
            return {x, 560};
    return {-1, -1};
}

void LevelInPlay(TPlayHarness& h, TScriptedPlayer& player, int level)
{
    h.Start();
    WriteStartSave(h, "Start", 1, level);
    player.LoadGame("Start");
    ASSERT_EQ(h.TopWindow(), "WBetweenLevel") << h.Failure();
    player.ChooseSkillAndPlay();
    TQorGameRules& r = h.R();
    ASSERT_EQ(r.Game.CurLevel, level);
    for (int i = 0; i < 600 && (r.Level.CurrentY != r.ScrollTarget || r.Level.BoardAlpha < 255); ++i)
        h.Frame();
    ASSERT_FALSE(h.Failed()) << h.Failure();
}

} // namespace

TEST_F(LearnField, EveryPressThatAsksForSomethingIsAnsweredOnTheScreen)
{
    TPlayOptions options;
    options.DrawCheckEvery = 4;
    TPlayHarness h(TestName(), options);
    TScriptedPlayer player(h);
    LevelInPlay(h, player, 7);
    TQorGameRules& r = h.R();
    const auto told = [&h] { return h.Cues().Refusals.size(); };

    // The hammer on an empty place, at the board's right edge, on a wall.
    ASSERT_GE(r.Game.AttackCount, 3);
    ClickHere(h, Centre(r.Game.AttackIconRect));
    ASSERT_EQ(r.Game.CursorTool, ctHammer);
    const int empty = FragInView(h, false, 60, 520);
    const int edge = FragInView(h, false, 540, 600);
    const int wall = FragInView(h, true, 10, 600);
    ASSERT_GE(empty, 0);
    ASSERT_GE(edge, 0);
    ASSERT_GE(wall, 0);
    const int32_t charges = r.Game.AttackCount;
    for (int f : {empty, edge, wall})
        ClickHere(h, HammerAt(h, f));
    const TQorHint* hint = dynamic_cast<const TQorHint*>(h.E().InterfaceEngine->FindObject("WGame_HintHammerRock"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->Visible) << "the hammer on a wall";
    // The hammer on the belt beside its pieces.
    const TPoint gap = BeltGap(h);
    ASSERT_GE(gap.X, 0);
    ClickHere(h, gap);
    EXPECT_EQ(r.Game.AttackCount, charges) << "no piece was broken";
    ClickHere(h, Centre(r.Game.AttackIconRect));
    ASSERT_EQ(r.Game.CursorTool, ctNormal);

    // The belt between its pieces, with the hand free.
    ClickHere(h, BeltGap(h));
    ASSERT_EQ(r.FishkaUnderCursor, -1);

    // The skill badges, with the hand free.
    for (int skill : {skLuck, skSpeed, skEconomy, skMind, skDefence})
        ClickHere(h, Centre(r.SkillRects[skill]));

    // With a piece in the hand: the tools' icons, and a badge.
    for (int i = 0; i < 400 && r.Steck.empty(); ++i)
        h.Frame();
    ASSERT_FALSE(r.Steck.empty());
    const TFishka& first = r.Fishkas[static_cast<size_t>(r.Steck.front())];
    ClickHere(h, {first.x + 15, first.y + 15});
    ASSERT_GE(r.FishkaUnderCursor, 0);
    ClickHere(h, Centre(r.Game.AttackIconRect));
    ClickHere(h, Centre(r.Game.MagicIconRect));
    ClickHere(h, Centre(r.SkillRects[skMind]));
    EXPECT_EQ(r.Game.CursorTool, ctNormal);
    EXPECT_GE(r.FishkaUnderCursor, 0);

    EXPECT_FALSE(h.Failed()) << h.Failure();
    std::map<std::string, std::multiset<std::string>> cues;
    for (const TRefusalCues::TRefusal& refusal : h.Cues().Refusals) {
        EXPECT_FALSE(refusal.Cue.empty()) << refusal.What << " at " << refusal.Place.X << ", " << refusal.Place.Y;
        cues[refusal.What].insert(refusal.Cue);
    }
    EXPECT_EQ(told(), 13u);
    EXPECT_EQ(cues["hammer"], (std::multiset<std::string>{"WGame_HintHammerNothing", "WGame_HintHammerNothing",
                                                          "WGame_HintHammerNothing", "WGame_HintHammerRock"}));
    EXPECT_EQ(cues["take"], (std::multiset<std::string>{"WGame_HintBeltGap"}));
    EXPECT_EQ(cues["tool"], (std::multiset<std::string>{"WGame_HintHandFull", "WGame_HintHandFull"}));
    EXPECT_EQ(cues["badge"], (std::multiset<std::string>{"WGame_HLuck", "WGame_HSpeed", "WGame_HEconomy",
                                                         "WGame_HMind", "WGame_HDefence", "WGame_HMind"}));
}

// The New game window: the pointer over a helper's portrait leaves the
// portrait in sight, and a click on it chooses that helper.
TEST_F(LearnField, AHelpersPortraitStaysUnderThePointerAndAClickChoosesTheHelper)
{
    TPlayHarness h(TestName());
    h.Start();
    h.Press("WTitle_BNewGame");
    ASSERT_EQ(h.TopWindow(), "WStartGame");
    struct THelper {
        const char* Portrait;
        const char* Button;
        int Helper;
    };
    for (const THelper& helper : {THelper{"WStartGame_LPortraitKnight", "WStartGame_RBKnight", 1},
                                  THelper{"WStartGame_LPortraitGoblin", "WStartGame_RBGoblin", 3},
                                  THelper{"WStartGame_LPortraitEnchantress", "WStartGame_RBEnchantress", 2}}) {
        SCOPED_TRACE(helper.Portrait);
        const auto* portrait = dynamic_cast<const TQorLabel*>(h.E().InterfaceEngine->FindObject(helper.Portrait));
        ASSERT_NE(portrait, nullptr);
        const TRect r = portrait->BoundsRect();
        // The portrait's pixels with the pointer away, then over its lower
        // corner (the pointer's own picture covers a little of it).
        h.MoveMouse(r.Right + 60, r.Bottom + 120);
        Rest(h, 200);
        PPlatformSurface screen = h.Platform().Screen();
        ASSERT_TRUE(screen);
        const std::vector<uint8_t> away(screen->Bits(), screen->Bits() + size_t(screen->Pitch()) * screen->Height());
        h.MoveMouse(r.Right - 4, r.Bottom - 4);
        Rest(h, 200);
        int64_t changed = 0, all = 0;
        for (int32_t y = r.Top; y < r.Bottom - 12; ++y)
            for (int32_t x = r.Left; x < r.Right - 12; ++x) {
                const size_t at = size_t(y) * screen->Pitch() + size_t(x) * 4;
                changed += std::memcmp(screen->Bits() + at, away.data() + at, 3) != 0;
                ++all;
            }
        EXPECT_LT(changed * 20, all) << changed << " of " << all << " pixels of the portrait changed under the pointer";
        ASSERT_TRUE(h.ClickWidget(helper.Portrait));
        Rest(h, 200);
        EXPECT_EQ(h.R().Game.Helper, helper.Helper);
        EXPECT_TRUE(SameTextAscii(h.E().GetWidgetProperty(helper.Button, "Checked"), "true"));
    }
    EXPECT_FALSE(h.Failed()) << h.Failure();
}

// Level 2's introduction points at the belt and the drop section with its
// own arrows: they lie inside the box, clear of its frame and its text.
TEST_F(LearnField, TheArrowsOfLevelTwosIntroductionLieInsideItsBox)
{
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    h.Start();
    WriteStartSave(h, "Start", 1, 2);
    player.LoadGame("Start");
    h.Press("WBetweenLevel_BPlayGame");
    Rest(h, 500);
    ASSERT_EQ(h.TopWindow(), "WType");
    const auto* box = dynamic_cast<const TQorForm*>(h.E().InterfaceEngine->FindObject("WType"));
    ASSERT_NE(box, nullptr);
    // The panel's frame is this wide.
    constexpr int32_t Frame = 8;
    const TRect inside{box->AbsLeft + Frame, box->AbsTop + Frame, box->AbsLeft + box->Width - Frame,
                       box->AbsTop + box->Height - Frame};
    const auto* text = dynamic_cast<const TQorLabel*>(h.E().InterfaceEngine->FindObject("WType_LCaption"));
    ASSERT_NE(text, nullptr);
    for (const char* name : {"WType_LArrowDrop", "WType_LArrowConveyer"}) {
        SCOPED_TRACE(name);
        const auto* arrow = dynamic_cast<const TQorLabel*>(h.E().InterfaceEngine->FindObject(name));
        ASSERT_NE(arrow, nullptr);
        EXPECT_TRUE(arrow->Visible);
        const TRect a{arrow->AbsLeft + arrow->PictureLeft, arrow->AbsTop + arrow->PictureTop,
                      arrow->AbsLeft + arrow->PictureLeft + arrow->PictureWidth,
                      arrow->AbsTop + arrow->PictureTop + arrow->PictureHeight};
        EXPECT_GE(a.Left, inside.Left);
        EXPECT_GE(a.Top, inside.Top);
        EXPECT_LE(a.Right, inside.Right);
        EXPECT_LE(a.Bottom, inside.Bottom);
        // Below the text's last line.
        ASSERT_FALSE(text->Lines.empty());
        EXPECT_GE(a.Top, text->AbsTop + text->Lines.back().Y + 16);
    }
    EXPECT_FALSE(h.Failed()) << h.Failure();
}
