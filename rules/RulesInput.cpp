// The mouse moving and the keys: the held piece follows the mouse, the hovered
// piece and the between-level skill preview follow it too; keys take belt
// pieces, open the menu, and in the debug mode test the game.
#include "rules/GameRules.h"
#include "rules/ScreenAreas.h"

#include "foundation/Files.h"
#include "foundation/NumText.h"

#include <algorithm>

namespace {

// Routes mouse moves and key presses by screen state, with the last mouse position kept in MouseX
// and MouseY for both. In play, a held piece takes precedence over the wand preview, and that over
// hovering. Between levels, moving over the skill buttons really moves the offered skill point in
// Game.SkillLevels and recomputes what depends on it; Game.PreviewSkill remembers where the point
// went so that it can be returned. Keys pass through the demo, game and debug handling in that
// order before the interface gets what is left.
constexpr int32_t OfferedColor = 0xFFFFFF;
// Colours go to the widgets as decimal text, so white, 0xFFFFFF, is sent as "16777215".
constexpr int32_t PlainColor = 0x7DFFFF;
constexpr int32_t GreyColor = 0x808080;
constexpr int32_t DebugScrollStep = 20;

// Function key codes are consecutive, so F6 is F1 plus 5.
constexpr uint16_t VK_F2 = VK_F1 + 1;
constexpr uint16_t VK_F3 = VK_F1 + 2;
constexpr uint16_t VK_F4 = VK_F1 + 3;
constexpr uint16_t VK_F6 = VK_F1 + 5;

std::string CaptionOf(IQorGameHost& host, const std::string& label)
{
    return host.WidgetExists(label) ? host.GetWidgetProperty(label, "Caption") : std::string();
}

bool IsSkill(int skill)
{
    return skill >= skLuck && skill <= skDefence;
}

} // namespace

// The position is stored and given to the interface before the screen state is looked at, so
// buttons react on all screens and the handlers below read the new position. While a demo plays,
// real mouse moves are dropped so that they can't disturb it.
void TQorGameRules::FormMouseMove(TShiftState shift, int32_t x, int32_t y)
{
    if (DemoPlaying)
        return;
    MouseX = x;
    MouseY = y;
    m_host.InterfaceMouseMove(shift, x, y);

    if (Game.ScreenState == ssBetweenLevels) {
        BetweenLevelMouseMove();
        return;
    }
    if (Game.ScreenState != ssPlaying)
        return;
    // Recorded only in play; moves on other screens don't enter the demo.
    RecordDemoEvent("<MouseMove>");
    // The upper bound matters as much as the -1 for "nothing held", because the index goes
    // straight into Fishkas.
    if (FishkaUnderCursor >= 0 && FishkaUnderCursor < static_cast<int>(Fishkas.size())) {
        HeldFishkaFollowsMouse();
        return;
    }
    if (Game.CursorTool == ctMagicWand) {
        UpdateMagicPrompt();
        return;
    }
    const int before = HoverFishka;
    if (!PointInRect(BoardMouseArea, Point(MouseX, MouseY))) {
        HoverFishka = UnderMouseFishNum(MouseX, MouseY, pkOffBoard);
    } else {
        // Board pieces lie in scrolled coordinates, so the scroll position is added and the
        // board's top edge taken off. If BoardTop were 40, a mouse at 145 with CurrentY 200 would
        // test row 300.
        HoverFishka = UnderMouseFishNum(MouseX, MouseY + Level.CurrentY - BoardTop - 5, pkOnBoard);
        // With the normal cursor only the piece that may be taken back shows.
        if (Game.CursorTool != ctHammer && HoverFishka != Level.LastPutFishka)
            HoverFishka = -1;
    }
    // Both the piece that was left and the one that was entered need redrawing. Either index may
    // be -1 here.
    if (HoverFishka != before) {
        AddPieceRect(before);
        AddPieceRect(HoverFishka);
    }
}

// Half the piece's size is subtracted so that its middle stays under the mouse. The board is
// redrawn only when UpdateHeldFit reports a change.
void TQorGameRules::HeldFishkaFollowsMouse()
{
    const int p = FishkaUnderCursor;
    int32_t hw = 0, hh = 0;
    GetFishkaHalfSize(p, hw, hh);
    Fishkas[p].x = MouseX - hw;
    Fishkas[p].y = MouseY - hh;
    if (UpdateHeldFit())
        Game.BoardRedrawPending = true;
}

void TQorGameRules::UpdateMagicPrompt()
{
    const int32_t x = MouseX + ToolPointOffset.X;
    const int32_t y = MouseY + ToolPointOffset.Y - 5;
    // The old preview is copied first, since the lookup below can replace it and the redraw test
    // needs both states.
    const int32_t frag = Game.MagicPromptFrag;
    const int32_t type = Game.MagicPromptType;
    // The piece is looked up again only when the mouse has reached another fragment, which keeps
    // small moves cheap.
    if (FragAtPoint(x, y) != Game.MagicPromptFrag)
        Game.MagicPromptType = GetCapPromptFish(x, y);
    // The wand's preview is drawn over the board: where it was and where it
    // is now are drawn again.
    if ((frag != Game.MagicPromptFrag || type != Game.MagicPromptType) && (type != -1 || Game.MagicPromptType != -1))
        m_host.RedrawRects().push_back(BoardRedrawRect);
}

// A preview borrows the offered point: with Luck offered at 2 and Speed at 1, moving onto Speed
// makes them 1 and 2, and leaving restores 2 and 1. The sum of the levels stays the same
// throughout.
void TQorGameRules::BetweenLevelMouseMove()
{
    auto checked = [this](int skill) {
        return SameTextAscii(m_host.GetWidgetProperty("WBetweenLevel_RB" + SkillName(skill), "Checked"), "true");
    };
    const int offered = Game.OfferedSkill;
    // Giving back comes before borrowing. Moving straight from one skill to another thus returns
    // the point first, and no second point is taken.
    if (IsSkill(Game.PreviewSkill) && IsSkill(offered) && !checked(Game.PreviewSkill)) {
        // The previewed point goes back to the offered skill.
        --Game.SkillLevels[Game.PreviewSkill];
        ++Game.SkillLevels[offered];
        Game.PreviewSkill = -1;
        RefreshSkillPreview(offered);
    }
    // The offered skill must have a point to lend; lowering an unsigned level of 0 would wrap
    // around. Full skills, at level 4, can't receive it.
    if (IsSkill(offered) && Game.SkillLevels[offered] > 0) {
        for (int n = skLuck; n <= skDefence; ++n) {
            if (n == Game.PreviewSkill || n == offered || Game.SkillLevels[n] >= 4 || !checked(n))
                continue;
            Game.PreviewSkill = n;
            ++Game.SkillLevels[n];
            --Game.SkillLevels[offered];
            RefreshSkillPreview(n);
            break;
        }
    }
    // Called after the points have moved, so the captions show the previewed levels.
    ShowSkillButtons();

    // The hovered badge is found anew on each move, the lowest ID winning, and the screen is
    // queued only when the answer changes.
    const int before = Game.HoveredSkill;
    Game.HoveredSkill = -1;
    for (int id = skLuck; id <= skDefence && Game.HoveredSkill < 0; ++id) {
        const TRect r = SkillRects[id];
        const TRect shifted = Rect(r.Left - BetweenLevelShift.X, r.Top - BetweenLevelShift.Y,
                                   r.Right - BetweenLevelShift.X, r.Bottom - BetweenLevelShift.Y);
        if (PointInRect(shifted, Point(MouseX, MouseY)))
            Game.HoveredSkill = id;
    }
    if (Game.HoveredSkill != before)
        QueueScreen(WholeScreen);
}

// Call it after changing the levels. ApplyHelperSkills must run before the texts, because the
// line, the Mind pictures and both maximums read what it computes.
void TQorGameRules::RefreshSkillPreview(int skill)
{
    QueueScreen(WholeScreen);
    ApplyHelperSkills(Game.Helper);
    MakeSkillHintText(skill);
    ShowSkillExplanation(skill);
    m_host.SetWidgetProperty("WBetweenLevel_LAttackCount", "Caption",
                             std::to_string(Game.AttackCount) + "/" + std::to_string(Game.MaxAttack));
    m_host.SetWidgetProperty("WBetweenLevel_LMagicCount", "Caption",
                             std::to_string(Game.MagicCount) + "/" + std::to_string(Game.MaxMagic));
}

void TQorGameRules::ShowSkillExplanation(int skill)
{
    // The Mind skill shows the two pieces it brings in place of its text;
    // every other skill its text. One or the other, never both or neither.
    m_host.SetWidgetProperty("WBetweenLevel_LSkillDescription", "Caption",
                             CaptionOf(m_host, "WResource_LHintSkill" + SkillName(skill)));
    const bool mind = skill == skMind;
    ShowMindFishkaPictures(mind);
    for (const char* label : {"WBetweenLevel_LMindAddFishka1", "WBetweenLevel_LMindAddFishka2"})
        m_host.SetWidgetProperty(label, "Visible", mind ? "true" : "false");
    m_host.SetWidgetProperty("WBetweenLevel_LSkillDescription", "Visible", mind ? "false" : "true");
}

void TQorGameRules::ShowSkillButtons()
{
    // The skill that holds the point: the previewed one while the mouse
    // previews it, else the offered one. Its text is white; a full skill
    // that cannot take the point is grey.
    const int holder = IsSkill(Game.PreviewSkill) ? Game.PreviewSkill : Game.OfferedSkill;
    // A full skill that holds the point keeps its normal look: at level 4 the holder is white,
    // another skill grey.
    for (int id = skLuck; id <= skDefence; ++id) {
        const std::string button = "WBetweenLevel_L" + SkillName(id);
        const bool grey = Game.SkillLevels[id] >= 4 && id != holder;
        const int32_t color = grey ? GreyColor : id == holder ? OfferedColor : PlainColor;
        // Grey buttons use one picture for all three states and no text shift, so they don't
        // appear to react to the mouse or a press.
        const std::pair<const char*, std::string> looks[] = {
            {"Picture", grey ? "GreyBigButton.png" : "BigButton.png"},
            {"MouseOverPicture", grey ? "GreyBigButton.png" : "BigButtonOn.png"},
            {"MouseDownPicture", grey ? "GreyBigButton.png" : "BigButtonDown.png"},
            {"TextDownShiftLeft", grey ? "0" : "1"},
            {"TextDownShiftTop", grey ? "0" : "1"},
            {"Color", std::to_string(color)},
            {"MouseOverColor", std::to_string(color)},
            {"Caption", CaptionOf(m_host, "WResource_L" + SkillName(id)) + " (" +
                            std::to_string(Game.SkillLevels[id]) + ")"}};
        // This runs on between-level mouse moves, so only properties that differ are written.
        for (const auto& [property, value] : looks)
            if (m_host.GetWidgetProperty(button, property) != value)
                m_host.SetWidgetProperty(button, property, value);
    }
}

// Moves a belt piece into the hand. The position counts places in Steck, burnt pieces included,
// and all checks come before the erase, so a refused call leaves the belt intact.
void TQorGameRules::TakeSteckFishkaByKey(int position)
{
    if (position < 0 || position >= static_cast<int>(Steck.size()))
        return;
    const int p = Steck[position];
    if (p < 0 || p >= static_cast<int>(Fishkas.size()) || Fishkas[p].Fired)
        return;
    Steck.erase(Steck.begin() + position);
    // A piece in hand: the view goes back to the play.
    EndLookAhead();
    FishkaUnderCursor = p;
    Fishkas[p].FishState = fsHeld;
    int32_t hw = 0, hh = 0;
    GetFishkaHalfSize(p, hw, hh);
    // A key press brings no mouse position, so the piece is centred on the last one stored.
    Fishkas[p].x = MouseX - hw;
    Fishkas[p].y = MouseY - hh;
    m_host.PlaySound(Fishkas[p].Hiden ? "TakeQuestFishka.ogg" : "TakeFishka.ogg");
    // What was known about the fit of an earlier held piece doesn't apply to this one and is
    // cleared.
    ConflictBorder = -1;
    HeldFishkaFrags.fill(-1);
    Game.FullRedrawTime = static_cast<int32_t>(m_host.FrameTime());
    HoverFishka = -1;
}

// While a demo plays, a key press only stops it and has no further effect.
void TQorGameRules::FormKeyDown(uint16_t& key, TShiftState shift)
{
    if (DemoPlaying) {
        StopGameDemo();
        return;
    }
    const bool playing = Game.ScreenState == ssPlaying;
    if (key == VK_RETURN && (shift & ssAlt)) {
        if (playing)
            PauseGameTime();
        m_host.ChangeWindowMode();
        return;
    }
    // Enter in the save and load windows (and in every other window) presses
    // the window's default button: the interface engine does it below.

    const bool inPlay = playing && !Level.LevComplete;
    // These are the codes of the digit row; the numeric keypad has codes of its own and doesn't
    // match.
    const bool digit = key >= '1' && key <= '9';
    // Space also works below level 1 once the tutorial has reached step 7, while digits need a
    // real level.
    if ((key == VK_SPACE && inPlay && (Game.CurLevel >= 1 || Game.TutorialStep >= 7)) ||
        (digit && inPlay && Game.CurLevel >= 1)) {
        if (Game.CursorTool != ctNormal)
            SetCursorTool(ctNormal);
        // With a piece already in hand the key is used up without taking another.
        if (FishkaUnderCursor >= 0) {
            HoverFishka = -1;
            return;
        }
        auto burnt = [this](int32_t q) { return q >= 0 && q < static_cast<int>(Fishkas.size()) && Fishkas[q].Fired; };
        // The n-th belt piece that is not burnt; burnt pieces cannot be taken.
        const int wanted = key == VK_SPACE ? 1 : key - '0';
        int seen = 0;
        for (size_t i = 0; i < Steck.size(); ++i) {
            if (!burnt(Steck[i]) && ++seen == wanted) {
                TakeSteckFishkaByKey(static_cast<int>(i));
                return;
            }
        }
        // An empty belt comes here too. The arrival time is restarted so that the next piece waits
        // a full period after this one, and the last place on the belt is taken as the new
        // piece's.
        if (key == VK_SPACE) {
            // Every belt piece is burnt: a new one comes at once.
            NewFishkaInSteck();
            Game.NextFishkaTime = SaturatingAdd(static_cast<int32_t>(m_host.FrameTime()), Level.NewFishkaPeriod);
            if (!Steck.empty()) {
                TakeSteckFishkaByKey(static_cast<int>(Steck.size()) - 1);
                return;
            }
        }
        TellRefusal(rfNothingToTake);
        return;
    }

    // Escape opens the menu in play and resumes from it when it is the top window. In other states
    // it goes on to the interface.
    if (key == VK_ESCAPE) {
        if (inPlay) {
            if (Game.CursorTool != ctNormal)
                SetCursorTool(ctNormal);
            // Time is stopped before the menu's handler runs and the window opens.
            PauseGameTime();
            m_host.ExecMethod("WGame_BMenu_MouseUp");
            m_host.ShowModalWindow("WGameMenu");
            // The menu just opened: the same key must not take its way out.
            return;
        }
        if (Game.ScreenState == ssFrozen && m_host.TopWindowName() == "WGameMenu") {
            m_host.ExecMethod("WGameMenu_BResume_MouseUp");
            m_host.HideTopWindow();
            return;
        }
    }

    // Debug keys come after the game's own, so a key used above never reaches them.
    if (m_host.DebugMode() && !DebugKey(key, shift))
        return;
    m_host.InterfaceKeyDown(key, shift);
}

// False means the key is finished; true lets the interface have it as well, even after a debug
// action.
bool TQorGameRules::DebugKey(uint16_t key, TShiftState shift)
{
    const bool ctrl = (shift & ssCtrl) != 0;
    if (key == VK_PRIOR || key == VK_NEXT) {
        const int32_t step = key == VK_PRIOR ? -DebugScrollStep : DebugScrollStep;
        // View and target move by the same amount, so the distance left to scroll is unchanged.
        Level.CurrentY += step;
        ScrollTarget += step;
        m_host.RedrawBackground();
        m_host.RedrawRects().push_back(BoardRedrawRect);
    }
    // With a piece in hand, marks the first point of the first bonus element as done and then lets
    // the normal check run.
    if (key == VK_DELETE && FishkaUnderCursor >= 0 && !Level.BonusElements.empty() &&
        !Level.BonusElements.front().Points.empty()) {
        const int point = Level.BonusElements.front().Points.front();
        if (point >= 0 && point < static_cast<int>(Level.BonusPoints.size()))
            Level.BonusPoints[point].Done = true;
        CheckBonusElements(true);
    }
    if (key == VK_F1 && ctrl && Game.ScreenState == ssPlaying) {
        Level.LevComplete = true;
        ScrollVelocity = -2;
        AfterLEvelComplete();
        // The level has just been ended, so the key must not act on whatever screen follows.
        return false;
    }
    if (key == VK_F2 && ctrl) {
        Level.ShowLinkNumbers = !Level.ShowLinkNumbers;
        m_host.RedrawBackground();
    }
    if (key == VK_F3) {
        for (int id = skLuck; id <= skDefence; ++id) {
            Game.SkillLevels[id] = static_cast<uint8_t>(m_host.Random(4) + 1);
            Game.PrevSkillLevels[id] = static_cast<uint8_t>(m_host.Random(4) + 1);
            Game.SkillColors[id] = static_cast<uint8_t>(m_host.Random(4));
        }
        QueueScreen(WholeScreen);
        m_host.RedrawBackground();
        ApplyHelperSkills(Game.Helper);
        // The levels are random now, so no borrowed point may be returned: that could lower a
        // level of 1 to 0 and raise the offered skill from 4 to 5.
        Game.PreviewSkill = -1;
    }
    if (key == VK_F4) {
        Game.ScreenState = ssBetweenLevels;
        m_host.ShowOnlyWindow("WBetweenLevel");
        m_host.ExecMethod("WBetweenLevel_RBSkillChange_MouseUp");
        ShowSkillButtons();
        // Ctrl toggles recording. Stopping stays on the between-level screen, while starting goes
        // back to the game window and to play.
        if (ctrl) {
            if (DemoRecording) {
                StopDemoRecording();
            } else {
                StartDemoRecording();
                m_host.ShowOnlyWindow("WGame");
                Game.ScreenState = ssPlaying;
                m_host.RedrawBackground();
            }
        }
    }
    if (key == VK_F6) {
        ++Level.CurrentCombination;
        m_host.RedrawBackground();
        QueueScreen(WholeScreen);
    }
    return true;
}
