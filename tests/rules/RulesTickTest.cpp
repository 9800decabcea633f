/*
 * Drives the rules by moving a fake clock and checks what time alone changes: locks and pauses,
 * scrolling, a jammed belt, timed states, fading, recharging and burning. The fixture starts each
 * test in a quiet game whose piece and scroll timers lie far in the future, and the test then arms
 * the timers it is about. Frame moves the host's clock and runs the play timer, while the burning
 * test calls TickEffectsTimer directly. Results are read from the rules' fields and from the
 * widgets, calls and rectangles that the host records.
 */
#include "SampleBoard.h"
#include "rules/ScreenAreas.h"

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

class TRulesTickTest : public TSampleBoardTest {
public:
    void SetUp() override
    {
        // The base SetUp creates the rules object, so it has to run before anything here touches
        // it.
        TSampleBoardTest::SetUp();
        MeasurePieces();
        // Ashes are placed by the height of these pictures: belt pieces end at y 585, so the small
        // ashes lie at 573 and the big ones at 565.
        host.PictureSizes["ashes1.png"] = {34, 12};
        host.PictureSizes["ashes2.png"] = {72, 20};
        // No type has a weight here, so a test that waits for a new belt piece must first give one
        // a weight.
        rules->Level.FishkaWeights.assign(rules->Board.CompFishkaTypes.size(), 0);
        rules->Game.SteckWeights.assign(rules->Board.CompFishkaTypes.size(), 0);
        rules->Game.ScreenState = ssPlaying;
        rules->Game.CurLevel = 3;
        rules->Game.CursorTool = ctNormal;
        // 1 << 30 is about 1.07 billion ms, far past the clock's start at 100000, so neither a new
        // piece nor a scroll step falls due until a test sets these times.
        rules->Game.NextFishkaTime = 1 << 30;
        rules->Game.ScrollNextTime = 1 << 30;
        rules->Level.NewFishkaPeriod = 4000;
        // Target and position agree, which leaves no distance to scroll.
        rules->ScrollTarget = rules->Level.CurrentY;
        host.Now = host.PrevNow = 100000;
        rules->BlinkTime = 100000;
        rules->MouseX = 300;
        rules->MouseY = 300;
    }


    // One frame of ms milliseconds in play.
    void Frame(uint32_t ms = 20)
    {
        // The clock moves before the tick, so the tick sees the new time. Frame(0) ticks without
        // moving it, for tests that have set host.Now by hand.
        host.Advance(ms);
        rules->TickGamePlayTimer(host.Now);
    }

    // The rules' times are compared as signed numbers because -1 marks a timer that is off.
    int32_t Now() const { return static_cast<int32_t>(host.Now); }
};

} // namespace

TEST_F(TRulesTickTest, APauseMovesTheDropLockOnAndKeepsItsCounter)
{
    rules->Level.DropLocked = true;
    rules->Level.DropUnlockTime = Now() + 15000;
    Frame(1);
    // 14999 ms remain here and the counter shows 15, so seconds are rounded up.
    EXPECT_EQ(host.GetWidgetProperty("WGame_LDropSectionCount", "Caption"), "15");

    rules->PauseGameTime();
    host.Now += 10000;
    rules->ResumeGameTime();
    // The lock was due at 115000 and the pause lasted 10000, which gives 125000. The millisecond
    // played before the pause does not count, since the end is an absolute time.
    EXPECT_EQ(rules->Level.DropUnlockTime, 100000 + 15000 + 10000 - 1 + 1);
    EXPECT_FALSE(rules->GamePaused);

    // The clock stands at 124500, so half a second remains and still shows as 1. The 501 ms that
    // follow reach 125001, just past the end.
    host.Now = 100000 + 25000 - 500;
    Frame(0);
    EXPECT_EQ(host.GetWidgetProperty("WGame_LDropSectionCount", "Caption"), "1");
    EXPECT_TRUE(rules->Level.DropLocked);
    Frame(501);
    EXPECT_FALSE(rules->Level.DropLocked);
    EXPECT_EQ(host.GetWidgetProperty("WGame_LDropSectionCount", "Visible"), "false");
    EXPECT_THAT(host.Calls, Contains("DeleteEffect BrokenDrop"));
}

TEST_F(TRulesTickTest, ResumingShiftsOnlyTheGameTimersThatRun)
{
    rules->Game.TutorialStep = 9;
    // -1 means the timer is off. Shifting it by the pause would turn it into 4999, a real time,
    // and so it must stay as it is.
    rules->Level.FrozenScoreEnd = -1;
    rules->Game.FogEndTime = 120000;
    rules->Game.NextFishkaTime = 101000;
    rules->Game.LuckPerkTime = 130000;
    rules->Game.MagicRechargeTime = 140000;  // Magic is not at level 4
    // Resuming does not move the end of the speed boost, unlike that of the fog, so the paused
    // time counts against the boost.
    rules->Game.SpeedBoostEnd = 101500;
    rules->Game.JamStart = 90000;             // no jam
    rules->Level.LevelBosses.resize(1);
    rules->Level.LevelBosses[0].NextAction = 105000;
    rules->Level.LevelBosses[0].NextSparkle = 103000;
    rules->PauseGameTime();
    rules->PauseGameTime();  // a second pause changes nothing
    host.Now += 5000;
    rules->ResumeGameTime();
    // The second resume must add nothing: each shifted time below has moved by 5000 once, as in
    // 101000 to 106000.
    rules->ResumeGameTime();
    EXPECT_EQ(rules->Level.FrozenScoreEnd, -1);
    EXPECT_EQ(rules->Game.FogEndTime, 125000);
    EXPECT_EQ(rules->Game.NextFishkaTime, 106000);
    EXPECT_EQ(rules->Game.LuckPerkTime, 135000);
    EXPECT_EQ(rules->Game.MagicRechargeTime, 140000);
    EXPECT_EQ(rules->Game.SpeedBoostEnd, 101500);
    EXPECT_EQ(rules->Game.JamStart, 90000);
    EXPECT_EQ(rules->Level.LevelBosses[0].NextAction, 110000);
    EXPECT_EQ(rules->Level.LevelBosses[0].NextSparkle, 108000);
}

TEST_F(TRulesTickTest, TheBoardScrollsUpSpeedingUpThenBraking)
{
    rules->Level.CurrentY = 1000;
    rules->ScrollTarget = 900;
    // The half-way point between 1000 and 900, where speeding up gives way to braking.
    rules->ScrollMid = 950;
    // Zero is already past, so the first frame takes a step at once.
    rules->Game.ScrollNextTime = 0;
    std::vector<int32_t> steps;
    int32_t y = 1000;
    // The limit of 200 frames ends the loop even if the board never arrives, and the assertion
    // after it then reports the failure.
    for (int frame = 0; frame < 200 && rules->Level.CurrentY != 900; ++frame) {
        Frame(30);
        steps.push_back(y - rules->Level.CurrentY);
        y = rules->Level.CurrentY;
    }
    ASSERT_EQ(rules->Level.CurrentY, 900);
    EXPECT_EQ(rules->ScrollVelocity, 0);
    EXPECT_EQ(rules->ScrollMid, 900);
    EXPECT_EQ(rules->Level.BoardAlpha, 255);
    for (int32_t s : steps) {
        // Each frame of 30 ms has to move the board by at least a pixel. If steps grow by one,
        // nine of them cover 45 of the 50 pixels to the middle, and the tenth, of 10, crosses it.
        EXPECT_GE(s, 1);
        EXPECT_LE(s, 10);
    }
    // Faster and faster up to the half-way point, then slower.
    EXPECT_THAT(std::vector<int32_t>(steps.begin(), steps.begin() + 4), ElementsAre(1, 2, 3, 4));
    // The last step but one is already below the peak, so the braking starts before the arrival.
    EXPECT_LT(steps[steps.size() - 2], *std::max_element(steps.begin(), steps.end()));
    EXPECT_THAT(host.Rects, Contains(BoardRedrawRect));

    // A step comes every 30 ms, however many frames.
    rules->ScrollTarget = 1000;
    rules->ScrollMid = 950;
    // The step is due in 30 ms. Two frames of 10 ms leave the board at 900, and the next one, of
    // 11, brings the total to 31. The step is a single pixel because the velocity went back to 0
    // on arrival.
    rules->Game.ScrollNextTime = Now() + 30;
    Frame(10);
    Frame(10);
    EXPECT_EQ(rules->Level.CurrentY, 900);
    Frame(11);
    EXPECT_EQ(rules->Level.CurrentY, 901);
}

TEST_F(TRulesTickTest, ArrivingAtTheTargetAdvancesTheTutorial)
{
    rules->Game.CurLevel = 0;
    rules->Game.TutorialStep = 5;
    // One pixel from the target, so a single frame arrives and moves the tutorial from step 5 to
    // 6.
    rules->Level.CurrentY = 1001;
    rules->ScrollTarget = 1000;
    rules->ScrollMid = 1000;
    rules->Game.ScrollNextTime = 0;
    // Hidden beforehand, so that finding it visible later proves that step 6 showed it.
    host.Widgets[{"WGame_HFillThisPlace", "Visible"}] = "false";
    Frame();
    EXPECT_EQ(rules->Level.CurrentY, 1000);
    EXPECT_EQ(rules->Game.TutorialStep, 6);
    // Step 6 shows its hint.
    EXPECT_EQ(host.GetWidgetProperty("WGame_HFillThisPlace", "Visible"), "true");
}

TEST_F(TRulesTickTest, ACompletedLevelSweepsBetweenItsEnds)
{
    rules->Level.LevComplete = true;
    rules->Level.ScrollMinY = 0;
    rules->Level.ScrollMaxY = 1000;
    // The first step of 2 leads to 761, and there the sweep turns: the velocity keeps its size,
    // changes sign and leads back to 759. The turn comes well before ScrollMaxY itself.
    rules->Level.CurrentY = 759;
    rules->ScrollVelocity = 2;
    rules->Game.ScrollNextTime = 0;
    Frame(30);
    EXPECT_EQ(rules->Level.CurrentY, 761);
    // What the frame queued before stays queued: the put that completes the
    // level queues the whole screen, whose belt is emptied.
    host.Rects.assign(1, Rect(0, 0, 800, 600));
    Frame(30);
    EXPECT_EQ(rules->ScrollVelocity, -2);
    EXPECT_EQ(rules->Level.CurrentY, 759);
    EXPECT_THAT(host.Rects, ::testing::AllOf(Contains(Rect(0, 0, 800, 600)), Contains(BoardRedrawRect)));
}

TEST_F(TRulesTickTest, AJammedBeltLosesTheLevelInNormalMode)
{
    rules->Game.Mode = 2;
    // The jam has to last longer than this many milliseconds before the level is lost.
    rules->Game.JamGrace = 3000;
    rules->Game.SteckStopped = true;  // keep the belt still
    BeltPiece("13", 5);
    for (int k = 1; k < 5; ++k)
        BeltPiece("13", 5 + 50 * k);
    // One piece at 5, four more up to 205 and two at 799 make seven, which is enough for a jam.
    BeltPiece("13", 799);
    const int last = BeltPiece("13", 799);
    Frame();
    EXPECT_TRUE(rules->Game.SteckJammed);
    EXPECT_EQ(rules->Game.JamStart, Now());

    // Six pieces are no jam.
    rules->Steck.pop_back();
    Frame();
    EXPECT_FALSE(rules->Game.SteckJammed);
    rules->Steck.push_back(last);
    Frame();
    const int32_t start = Now();
    // The grace period starts anew when the jam comes back; the time spent in the first jam is not
    // carried over.
    EXPECT_EQ(rules->Game.JamStart, start);
    // At exactly 3000 ms the game still runs, and one millisecond more loses it.
    host.Now = start + 3000;
    Frame(0);
    EXPECT_EQ(rules->Game.ScreenState, ssPlaying);
    Frame(1);
    EXPECT_EQ(rules->Game.ScreenState, ssFrozen);
    EXPECT_EQ(host.TopWindowName(), "WGameOver");
    EXPECT_THAT(host.Calls, Contains("PlaySound LevelFailed.ogg"));
    EXPECT_THAT(host.Calls, Contains("ChangeMusic sorvane.mo3 0 1000 0 5000"));
    // The lost level leaves one rectangle to redraw, the whole screen.
    EXPECT_THAT(host.Rects, ElementsAre(Rect(0, 0, 800, 600)));
}

TEST_F(TRulesTickTest, AFullBeltNeverLosesInNoLoseMode)
{
    rules->Game.Mode = 1;
    rules->Game.SteckStopped = true;
    for (int k = 0; k < 6; ++k)
        BeltPiece("13", 5 + 50 * k);
    // Six pieces and these two make eight, more than the seven that jam the belt in the test
    // before. A hundred frames of a second each then leave ample time for a loss.
    BeltPiece("13", 799);
    BeltPiece("13", 799);
    for (int frame = 0; frame < 100; ++frame)
        Frame(1000);
    EXPECT_EQ(rules->Game.ScreenState, ssPlaying);
    EXPECT_FALSE(rules->Game.SteckJammed);
}

TEST_F(TRulesTickTest, TimedStatesEnd)
{
    // These ends are exclusive. At exactly 10 ms the boost still holds its speed of 100, and at 11
    // ms it is over and the speed falls to 30.
    rules->Level.FrozenScoreEnd = Now() + 10;
    rules->Game.FogEndTime = Now() + 10;
    rules->Game.SpeedBoostEnd = Now() + 10;
    rules->Level.SteckSpeed = 100;
    rules->Game.BackgroundRedrawTime = Now() + 10;
    // Set 20 ms later than the rest, so that the full redraw falls in the last frame, at 31 ms,
    // apart from the background's own.
    rules->Game.FullRedrawTime = Now() + 30;
    Frame(10);
    EXPECT_EQ(rules->Level.SteckSpeed, 100);
    Frame(1);
    EXPECT_EQ(rules->Level.FrozenScoreEnd, -1);
    EXPECT_EQ(rules->Game.FogEndTime, -1);
    EXPECT_EQ(rules->Game.SpeedBoostEnd, -1);
    EXPECT_EQ(rules->Level.SteckSpeed, 30);
    EXPECT_EQ(rules->Game.BackgroundRedrawTime, -1);
    EXPECT_THAT(host.Calls, Contains("DeleteEffect FrozenScore"));
    EXPECT_THAT(host.Calls, Contains("DeleteEffect SteckFog"));
    EXPECT_THAT(host.Calls, Contains("RedrawBackground"));
    EXPECT_EQ(host.GetWidgetProperty("WGame_LScoreCount", "Visible"), "true");
    EXPECT_EQ(host.GetWidgetProperty("WGame_LScoreFrozen", "Visible"), "false");
    EXPECT_THAT(host.Rects, ElementsAre(Rect(0, 0, 800, 600)));
    Frame(20);
    EXPECT_EQ(rules->Game.FullRedrawTime, -1);
    EXPECT_THAT(host.Rects, ElementsAre(Rect(0, 0, 800, 600)));
}

TEST_F(TRulesTickTest, BlinkFadeAndNewPieces)
{
    // The blink cycles -1, 0, 1 about every 200 ms.
    rules->BlinkPhase = -1;
    // Frames of 60 ms notice a change late: the first shows in the frame at 120 ms and the second
    // in the one at 360, hence one -1, four 0 and three 1.
    std::vector<int32_t> phases;
    for (int k = 0; k < 8; ++k) {
        Frame(60);
        phases.push_back(rules->BlinkPhase);
    }
    EXPECT_THAT(phases, ElementsAre(-1, 0, 0, 0, 0, 1, 1, 1));

    // The board fades in over two seconds.
    rules->Game.BoardFadeStart = Now() + 100;
    Frame(0);
    EXPECT_EQ(rules->Level.BoardAlpha, 0);
    Frame(1100);
    EXPECT_EQ(rules->Level.BoardAlpha, 128);
    Frame(1000);
    EXPECT_EQ(rules->Level.BoardAlpha, 255);

    // A new belt piece when its time comes, not while the level is complete.
    rules->Level.FishkaWeights[Type("13")] = 1;
    rules->Game.NextFishkaTime = Now() + 20;
    Frame(19);
    EXPECT_TRUE(rules->Steck.empty());
    // A new piece comes at exactly its time, 20 ms, whereas the timed states above need one
    // millisecond more. The next is due a full NewFishkaPeriod of 4000 ms later.
    Frame(1);
    EXPECT_EQ(rules->Steck.size(), 1u);
    EXPECT_EQ(rules->Game.NextFishkaTime, Now() + 4000);
    rules->Level.LevComplete = true;
    // The next piece is due in this very frame, so the unchanged belt is owed to LevComplete
    // alone.
    Frame(4000);
    EXPECT_EQ(rules->Steck.size(), 1u);
}

TEST_F(TRulesTickTest, WeaponsRechargeWithTheirSkills)
{
    rules->Game.SkillLevels[skMagic] = 4;
    rules->Game.MagicCount = 3;
    rules->Game.MaxMagic = 4;
    rules->Game.MagicRechargeTime = Now() + 10;
    rules->Game.AttackCount = 1;
    rules->Game.MaxAttack = 5;
    rules->Game.SkillLevels[skAttack] = 4;
    rules->Game.Helper = 2;  // only the knight recharges the hammer
    // The recharge is long overdue, so the helper is what holds the count at 1.
    rules->Game.AttackRechargeTime = 0;
    Frame(11);
    EXPECT_EQ(rules->Game.MagicCount, 4);
    EXPECT_EQ(rules->Game.MagicRechargeTime, Now() + 60000);
    EXPECT_EQ(host.GetWidgetProperty("WGame_LMagicCount", "Caption"), "4/4");
    EXPECT_EQ(rules->Game.AttackCount, 1);
    rules->Game.Helper = 1;
    // Both weapons are due now. The hammer gains one charge however late it is, while the wand
    // stays at 4 of 4.
    Frame(60000);
    EXPECT_EQ(rules->Game.MagicCount, 4);  // at its maximum
    EXPECT_EQ(rules->Game.AttackCount, 2);

    // Luck at level 4 may give every belt piece a bonus once a minute.
    rules->Game.SkillLevels[skLuck] = 4;
    rules->Game.LuckPerkTime = 0;
    // The draw is scripted so that the chance of the bonus does not make the test vary from run to
    // run.
    host.ScriptedRandomReal = {0.2};
    Frame();
    EXPECT_THAT(host.Calls, Contains("PlaySound AllBonuses.ogg"));
    EXPECT_EQ(rules->Game.LuckPerkTime, Now() + 60000);
}

TEST_F(TRulesTickTest, BurningEndsInAshes)
{
    const int belt = BeltPiece("Square1", 5);
    rules->Fishkas[belt].SmoulderEffect = host.MakePieceEffect(TPieceEffectRequest{});
    const int live = FakeLiveEffects();
    rules->TickEffectsTimer(host.Now);
    EXPECT_FALSE(rules->Fishkas[belt].Fired);
    // The host's list of finished effects stands in for an animation that has run out. Before this
    // entry the same tick must leave the piece unburnt.
    host.FinishedEffects.push_back(rules->Fishkas[belt].SmoulderEffect.get());
    rules->TickEffectsTimer(host.Now);
    EXPECT_TRUE(rules->Fishkas[belt].Fired);
    EXPECT_FALSE(rules->Fishkas[belt].SmoulderEffect);
    // One live effect fewer proves that the piece released its effect and did not merely forget
    // it.
    EXPECT_EQ(FakeLiveEffects(), live - 1);
    EXPECT_EQ(rules->Fishkas[belt].y, 585 - 20);  // the big ashes
    EXPECT_THAT(host.Calls, Contains("UpdateScreenEffects 100000"));
    EXPECT_THAT(host.Calls, Not(Contains("UpdateTitleEffect 100000")));

    // A held piece burnt out goes back to the belt as ashes.
    const int held = Hold("13", Frag(2, 5));
    rules->Fishkas[held].SmoulderEffect = host.MakePieceEffect(TPieceEffectRequest{});
    host.FinishedEffects.push_back(rules->Fishkas[held].SmoulderEffect.get());
    rules->TickEffectsTimer(host.Now);
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    // The held piece joins the belt behind the one at x 5, since the mouse is at 300.
    EXPECT_THAT(rules->Steck, ElementsAre(belt, held));
    EXPECT_EQ(rules->Fishkas[held].y, 585 - 12);

    // ... or is gone when the belt has no room.
    rules->Steck.clear();
    // Sixteen pieces 50 pixels apart start at 5 to 755 and fill the belt's width.
    for (int k = 0; k < 16; ++k)
        BeltPiece("13", 5 + 50 * k);
    // Counted before Hold adds the doomed piece, so an equal count at the end means that it has
    // left Fishkas too.
    const int pieces = static_cast<int>(rules->Fishkas.size());
    const int doomed = Hold("13", Frag(2, 5));
    rules->Fishkas[doomed].SmoulderEffect = host.MakePieceEffect(TPieceEffectRequest{});
    host.FinishedEffects.push_back(rules->Fishkas[doomed].SmoulderEffect.get());
    rules->MouseX = 300;
    rules->TickEffectsTimer(host.Now);
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    EXPECT_EQ(static_cast<int>(rules->Fishkas.size()), pieces);

    // The title screen's effect runs only there.
    rules->Game.ScreenState = ssTitle;
    rules->TickEffectsTimer(host.Now);
    EXPECT_THAT(host.Calls, Contains("UpdateTitleEffect 100000"));
}

TEST_F(TRulesTickTest, EveryScrollAndFadeStepDrawsTheBoardPartOfTheBackgroundAnew)
{
    // The game screen's picture under the board first, so that nothing of the
    // last drawing stays where no picture covers the board, then the pictures.
    TLevelPicture picture;
    picture.Images = {"rock.png"};
    picture.Visible = true;
    picture.x = 100;
    picture.y = 1100;
    host.PictureSizes["rock.png"] = {20, 20};
    rules->Level.Pictures.push_back(picture);
    rules->Level.BoardAlpha = 255;
    rules->Level.CurrentY = 1001;
    rules->ScrollTarget = 1000;
    rules->ScrollMid = 1000;
    rules->Game.ScrollNextTime = 0;
    const std::string under = "DrawClipped Background GamePlay1.jpg 0,0 a255 clip 5,5,605,490";
    Frame(30);
    // With the view at 1000 the picture is drawn at 100 + 5 = 105 across and 1100 - 1000 + 245 =
    // 345 down.
    ASSERT_EQ(rules->Level.CurrentY, 1000);
    EXPECT_THAT(host.CallsStartingWith("DrawClipped"),
                ElementsAre(under, "DrawClipped Background rock.png 105,345 a255 clip 5,5,605,490"));

    // The board fading in while the view stands: its plane's pictures fade
    // with its pieces, and once it stands at full strength nothing is drawn.
    rules->Game.ScrollNextTime = 1 << 30;
    rules->Game.BoardFadeStart = Now() + 100;
    host.Calls.clear();
    // The four frames end 0, 1000, 2000 and 2020 ms into the fade. The first three draw the
    // picture at alpha 0, 128 and 255, and the last draws nothing. The picture underneath keeps
    // alpha 255 throughout.
    for (int32_t ms : {100, 1000, 1000, 20})
        Frame(ms);
    EXPECT_THAT(host.CallsStartingWith("DrawClipped"),
                ElementsAre(under, "DrawClipped Background rock.png 105,345 a0 clip 5,5,605,490", under,
                            "DrawClipped Background rock.png 105,345 a128 clip 5,5,605,490", under,
                            "DrawClipped Background rock.png 105,345 a255 clip 5,5,605,490"));

    // The completed level's sweep too.
    host.Calls.clear();
    rules->Game.ScrollNextTime = 0;
    rules->Level.LevComplete = true;
    rules->Level.ScrollMinY = 0;
    rules->Level.ScrollMaxY = 2000;
    // The view moves from 1000 to 1002, so the picture rises from 345 to 343.
    rules->ScrollVelocity = 2;
    Frame(30);
    EXPECT_THAT(host.CallsStartingWith("DrawClipped"),
                ElementsAre(under, "DrawClipped Background rock.png 105,343 a255 clip 5,5,605,490"));
}
