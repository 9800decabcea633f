// Every control a player sees does something: every window of the sample
// interface is opened in the real program, and every visible control of it
// (a button, a box, a list, a slider, a text box) is clicked with the mouse.
// A click must change the game's state, a widget, a file, the window stack,
// the display or what is heard, beyond the control's own click sound and its
// own pressed look.
#include "PlayHarness.h"
#include "WindowScenes.h"
#include "tests/MissingTool.h"

#include "graphics/Music.h"
#include "interface/QorEdit.h"
#include "interface/QorForm.h"
#include "interface/QorGrid.h"
#include "interface/QorHint.h"
#include "interface/QorInterfaceEngine.h"
#include "interface/QorLabel.h"
#include "interface/QorSlider.h"
#include "rules/GameRules.h"

#include "foundation/Files.h"
#include "platform/Surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using namespace window_scenes;

bool IsControl(const TQorInterfaceObject* w)
{
    if (dynamic_cast<const TQorHint*>(w))
        return false;
    if (dynamic_cast<const TQorCheckBox*>(w) || dynamic_cast<const TQorRadioButton*>(w) ||
        dynamic_cast<const TQorEdit*>(w) || dynamic_cast<const TQorGrid*>(w) || dynamic_cast<const TQorSlider*>(w))
        return true;
    const auto* label = dynamic_cast<const TQorLabel*>(w);
    if (!label)
        return false;
    // A label that answers the mouse: a script, a face that changes, or a
    // text that lights up under the pointer.
    auto changes = [label](const std::string& face) { return !face.empty() && face != label->Picture; };
    return !label->OnMouseUp.empty() || !label->OnMouseDown.empty() || changes(label->MouseOverPicture) ||
           changes(label->MouseDownPicture) || label->MouseOverColor != label->Color;
}

// Why a control may leave everything as it was; empty when it may not.
std::string Exemption(TPlayHarness& h, const TQorInterfaceObject* w)
{
    if (const auto* radio = dynamic_cast<const TQorRadioButton*>(w); radio && radio->Checked)
        return "a chosen round button keeps the choice";
    if (const auto* edit = dynamic_cast<const TQorEdit*>(w); edit && edit->Focused && edit->Caption.empty())
        return "an empty text box that has the caret already: a click puts it where it is";
    const std::string& name = w->GetName();
    const TGame& game = h.R().Game;
    if (name == "WBetweenLevel_L" + TQorGameRules::SkillName(game.OfferedSkill))
        return "the skill that holds the point keeps it";
    for (const std::string helper : {"Knight", "Enchantress", "Goblin"})
        if (name == "WStartGame_LPortrait" + helper &&
            SameTextAscii(h.E().GetWidgetProperty("WStartGame_RB" + helper, "Checked"), "true"))
            return "the chosen helper's portrait keeps the choice";
    return {};
}

// Where a player clicks the control: a list on a row that is not chosen, a
// slider on its track beside the bar, anything else in its middle.
TPoint ClickPoint(const TQorInterfaceObject* w)
{
    const TRect r = w->BoundsRect();
    if (const auto* grid = dynamic_cast<const TQorGrid*>(w)) {
        const int32_t row = grid->Position == grid->TopRow ? grid->TopRow + 1 : grid->TopRow;
        const int32_t top = r.Top + grid->BorderWidth + (grid->FixedRow ? grid->RowsHeight + grid->DivisorHeight : 0);
        return {(r.Left + r.Right) / 2, top + (row - grid->TopRow) * grid->RowsHeight + grid->RowsHeight / 2};
    }
    if (const auto* slider = dynamic_cast<const TQorSlider*>(w)) {
        const int32_t third = (r.Right - r.Left) / 3;
        const bool low = slider->Max > slider->Min && (slider->Position - slider->Min) * 2 < slider->Max - slider->Min;
        return {low ? r.Right - third : r.Left + third, (r.Top + r.Bottom) / 2};
    }
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// Everything a click can change that a player sees, hears or finds on disk.
std::string Fingerprint(TPlayHarness& h)
{
    std::ostringstream s;
    TQorGameEngine& e = h.E();
    s << "closed " << e.Closed << " full " << e.FullScreenMode << " hints " << e.TurnOffHint << " volumes "
      << e.SoundVolume << "/" << e.MusicVolume << " language " << e.CurrentLanguage << " opened "
      << h.Platform().OpenedAddresses().size() << "\nwindows";
    for (const TQorForm* form : e.InterfaceEngine->ShownForms)
        s << " " << form->GetName();
    if (e.Closed)
        return s.str();
    const TGame& g = h.R().Game;
    s << "\nstate " << g.ScreenState << " mode " << g.Mode << " helper " << g.Helper << " level " << g.CurLevel
      << " score " << g.TotalScore << " offered " << g.OfferedSkill << " tool " << int(g.CursorTool) << " belt "
      << h.R().Steck.size() << " held " << h.R().FishkaUnderCursor << " demo " << h.R().DemoPlaying << " skills";
    for (int s2 = skLuck; s2 <= skDefence; ++s2)
        s << " " << int(g.SkillLevels[s2]) << "/" << int(g.SkillColors[s2]);
    s << "\nwidgets";
    for (const auto& obj : e.InterfaceEngine->Items()) {
        const auto* w = dynamic_cast<const TQorInterfaceObject*>(obj.get());
        // A hint hides itself when its time is up.
        if (!w || dynamic_cast<const TQorHint*>(w))
            continue;
        s << "\n" << w->GetName() << " " << w->Visible;
        // What is not shown is not seen.
        if (!w->Visible)
            continue;
        s << " " << w->Picture;
        if (const auto* l = dynamic_cast<const TQorLabel*>(w))
            s << " '" << l->GetCaption() << "' " << l->Color;
        if (const auto* c = dynamic_cast<const TQorCheckBox*>(w))
            s << " checked " << c->Checked;
        if (const auto* c = dynamic_cast<const TQorRadioButton*>(w))
            s << " checked " << c->Checked;
        if (const auto* edit = dynamic_cast<const TQorEdit*>(w))
            s << " '" << WideToUtf8(edit->Caption) << "' focus " << edit->Focused << " at " << edit->CursorPos << " sel "
              << edit->SelStart << "-" << edit->SelEnd;
        if (const auto* grid = dynamic_cast<const TQorGrid*>(w))
            s << " rows " << grid->RowCount << " at " << grid->Position << " top " << grid->TopRow << " focus "
              << grid->Focused;
        if (const auto* slider = dynamic_cast<const TQorSlider*>(w))
            s << " at " << slider->Position;
    }
    s << "\nfiles";
    std::error_code ec;
    for (fs::recursive_directory_iterator it(h.Folder(), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path rel = fs::relative(it->path(), h.Folder(), ec);
        const std::string first = rel.begin()->string();
        // The working copy and the logs are the program's own.
        if (first == "temp" || first == "user" || rel.extension() == ".log" || !it->is_regular_file(ec))
            continue;
        s << " " << rel.generic_string() << ":" << it->file_size(ec);
    }
    return s.str();
}

// The samples and modules started since the call with index from, but the
// control's own click and the title's surf, which repeats by itself.
std::vector<int64_t> SoundsSince(TPlayHarness& h, size_t from, const std::string& own)
{
    std::set<int64_t> ignored;
    for (const std::string& name : {own, std::string("SeaShore.ogg")})
        if (!name.empty())
            ignored.insert(GetMusicHandle(name, h.E().MusicList));
    std::vector<int64_t> played;
    const auto& calls = h.Audio().Calls();
    for (size_t i = from; i < calls.size(); ++i)
        if ((calls[i].Name == "SamplePlay" || calls[i].Name == "MusicPlay") && !calls[i].Args.empty() &&
            !ignored.count(calls[i].Args[0]))
            played.push_back(calls[i].Args[0]);
    return played;
}

std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::istringstream sa(a), sb(b);
    std::string la, lb;
    while (std::getline(sa, la)) {
        if (!std::getline(sb, lb))
            return "before: " + la;
        if (la != lb)
            return "before: " + la + "\nafter:  " + lb;
    }
    return std::getline(sb, lb) ? "after: " + lb : std::string();
}

// The visible controls of the scene's window, in file order.
std::vector<std::string> ControlsOf(TPlayHarness& h, const std::string& window)
{
    std::vector<std::string> names;
    const auto* form = dynamic_cast<const TQorForm*>(h.E().InterfaceEngine->FindObject(window));
    if (!form)
        return names;
    for (const TQorInterfaceObject* child : form->Children)
        if (child->Visible && IsControl(child))
            names.push_back(child->GetName());
    return names;
}

// One program folder for every scene: each control is clicked after a new
// start of the program in it and the way into the scene's window.
struct TScenePlay {
    std::unique_ptr<TPlayHarness> H;
    void Enter(const TScene& scene)
    {
        if (!H) {
            // The scenes force a lost or won level where the records of the
            // board do not say so: the board's own checks are left out.
            TPlayOptions options;
            options.CheckDrawing = false;
            options.CheckInvariants = false;
            H = std::make_unique<TPlayHarness>("controls", options);
            // The program folder as the packer leaves it holds the maker's link.
            std::error_code ignored;
            fs::copy_file(TPlayHarness::SampleArchive().parent_path() / "Kestrune.url",
                          H->Folder() / "Kestrune.url", ignored);
            H->Start();
        } else {
            H->Restart();
        }
        scene.Enter(*H);
        H->Frame();
    }
};

TEST(EveryControl, EveryVisibleControlOfEveryWindowDoesSomething)
{
    if (!TPlayHarness::SampleArchiveBuilt())
        QOR_SKIP_MISSING("the sample archive is not built");
    std::set<std::string> windowsSeen;
    size_t clicked = 0;
    TScenePlay play;
    for (const TScene& scene : Scenes()) {
        SCOPED_TRACE(scene.Window);
        play.Enter(scene);
        ASSERT_FALSE(play.H->Failed()) << play.H->Failure();
        ASSERT_EQ(play.H->TopWindow(), scene.Window);
        windowsSeen.insert(scene.Window);
        std::vector<std::string> controls = ControlsOf(*play.H, scene.Window);
        if (!scene.Only.empty()) {
            EXPECT_EQ(controls.size() - std::count_if(controls.begin(), controls.end(), [&](const std::string& c) {
                          return std::find(scene.Only.begin(), scene.Only.end(), c) == scene.Only.end();
                      }), scene.Only.size());
            controls = scene.Only;
        }
        EXPECT_FALSE(controls.empty());
        for (size_t k = 0; k < controls.size(); ++k) {
            const std::string& name = controls[k];
            SCOPED_TRACE(name);
            if (k > 0)
                play.Enter(scene);
            TPlayHarness& h = *play.H;
            auto* widget = dynamic_cast<TQorInterfaceObject*>(h.E().InterfaceEngine->FindObject(name));
            ASSERT_NE(widget, nullptr);
            if (!Exemption(h, widget).empty())
                continue;
            // The pointer rests on the control first, so that its hover look
            // is there before and after.
            const TPoint at = ClickPoint(widget);
            h.MoveMouse(at.X, at.Y);
            h.Frame();
            h.Frame();
            // A window the game opened by itself is read before it is clicked.
            for (int i = 0; i < 100 && h.E().HoldsPresses(); ++i)
                h.Frame();
            const std::string before = Fingerprint(h);
            // Nothing changes by itself in the scene.
            h.Frame();
            h.Frame();
            const std::string still = Fingerprint(h);
            if (still != before) {
                ADD_FAILURE() << "the scene changes by itself:\n" << FirstDifference(before, still);
                continue;
            }
            const size_t sounds = h.Audio().Calls().size();
            const std::string own = !widget->SoundMouseUp.empty() ? widget->SoundMouseUp : widget->SoundMouseDown;
            h.MouseDown();
            h.MouseUp();
            for (int i = 0; i < 3 && !h.E().Closed; ++i)
                h.Frame();
            ++clicked;
            const std::string after = Fingerprint(h);
            const bool heard = !SoundsSince(h, sounds, own).empty();
            // A button, a box or a round button clicks as it acts.
            if (dynamic_cast<const TQorLabel*>(widget) && !h.E().Closed) {
                const int64_t click = GetMusicHandle("Click.ogg", h.E().MusicList);
                const auto& calls = h.Audio().Calls();
                EXPECT_TRUE(std::any_of(calls.begin() + static_cast<std::ptrdiff_t>(sounds), calls.end(),
                                        [&](const TAudioCall& c) {
                                            return c.Name == "SamplePlay" && !c.Args.empty() && c.Args[0] == click;
                                        }))
                    << name << " in " << scene.Window << " makes no click";
            }
            EXPECT_TRUE(after != before || heard) << name << " in " << scene.Window << " changes nothing";
            EXPECT_FALSE(h.Failed()) << h.Failure();
        }
    }
    // Every window of the interface file is opened here or named above.
    ASSERT_TRUE(play.H);
    for (const auto& obj : play.H->E().InterfaceEngine->Items()) {
        const auto* form = dynamic_cast<const TQorForm*>(obj.get());
        if (form && !form->ParentForm()) {
            EXPECT_TRUE(windowsSeen.count(form->GetName()) || WindowsNotOpened.count(form->GetName()))
                << form->GetName() << " is never opened";
        }
    }
    EXPECT_GT(clicked, 60u);
}

// "Turn off hints" is read on OK, kept in the options file over a restart,
// and silences the advice bubbles but for the tutorial's steps; a refusal is
// still told.
TEST(HintsOption, TurnedOffStaysOffAndLeavesOnlyTheTutorialsSteps)
{
    if (!TPlayHarness::SampleArchiveBuilt())
        QOR_SKIP_MISSING("the sample archive is not built");
    TPlayHarness h("hints_off");
    h.Start();
    h.Press("WTitle_BOptions");
    h.Press("WOptions_CBTurnOffHints");
    h.Press("WOptions_BOk");
    h.Restart();
    std::ifstream in(h.FolderFile("options.cfg"), std::ios::binary);
    const std::string options((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(options.find("TurnOffHint=1"), std::string::npos) << options;
    h.Press("WTitle_BOptions");
    EXPECT_TRUE(SameTextAscii(h.E().GetWidgetProperty("WOptions_CBTurnOffHints", "Checked"), "true"));
    h.Press("WOptions_BCancel");

    Play(h);
    EXPECT_TRUE(h.WidgetShown("WGame_HLeftClick")) << "the tutorial's first step shows no bubble";
    // The advice on a ghost piece stays away; why a click did nothing is
    // still told.
    h.R().ShowHintAt("WGame_Hint3", 300, 300, -1);
    h.Frame();
    EXPECT_FALSE(h.WidgetShown("WGame_Hint3"));
    h.R().ShowHintAt(TQorGameRules::RefusalHint(TQorGameRules::rfNoFit), 300, 300, -1);
    h.Frame();
    EXPECT_TRUE(h.WidgetShown(TQorGameRules::RefusalHint(TQorGameRules::rfNoFit)));
    EXPECT_FALSE(h.Failed()) << h.Failure();
}

// What the between-level screen shows, as a player sees it: the widgets of
// its window and the screen's pixels.
std::string SkillScreen(TPlayHarness& h)
{
    h.MoveMouse(790, 590);
    for (int i = 0; i < 30; ++i)
        h.Frame();
    std::ostringstream s;
    const TGame& g = h.R().Game;
    s << "offered " << g.OfferedSkill << " skills";
    for (int k = skLuck; k <= skDefence; ++k)
        s << " " << int(g.SkillLevels[k]);
    const auto* form = dynamic_cast<const TQorForm*>(h.E().InterfaceEngine->FindObject("WBetweenLevel"));
    for (const TQorInterfaceObject* w : form->Children) {
        s << "\n" << w->GetName() << " " << w->Visible << " " << w->Picture;
        if (const auto* l = dynamic_cast<const TQorLabel*>(w))
            s << " '" << l->GetCaption() << "' " << l->Color;
        if (const auto* r = dynamic_cast<const TQorRadioButton*>(w))
            s << " checked " << r->Checked;
    }
    const PPlatformSurface screen = h.Platform().Screen();
    uint64_t hash = 1469598103934665603ull;
    // The pointer, in the bottom right corner, sparkles by itself.
    for (int32_t y = 0; y < screen->Height(); ++y)
        for (int32_t x = 0; x < screen->Width(); ++x)
            if (x < 760 || y < 560)
                for (int b = 0; b < 4; ++b)
                    hash = (hash ^ screen->Bits()[size_t(y) * screen->Pitch() + x * 4 + b]) * 1099511628211ull;
    s << "\npixels " << hash;
    return s.str();
}

void BackToTitle(TPlayHarness& h)
{
    h.Press("WBetweenLevel_BMainMenu");
    h.Press("WExitToMainMenu_BOk");
}

// A saved game loaded twice shows the same skill screen, and a game saved on
// the skill screen comes back as it was saved: the skill holding the point,
// its description or the Mind skill's pieces, the buttons.
TEST(SkillScreen, ALoadShowsTheSavedScreenEveryTime)
{
    if (!TPlayHarness::SampleArchiveBuilt())
        QOR_SKIP_MISSING("the sample archive is not built");
    TPlayHarness h("skill_screen");
    h.Start();
    h.WriteStartSave("End", 1, 5);
    LoadSave(h, "End");
    const std::string first = SkillScreen(h);
    BackToTitle(h);
    LoadSave(h, "End");
    EXPECT_EQ(SkillScreen(h), first) << "a save made as the level ended offers another skill at the next load";

    // The point goes to Mind; the game is saved there and loaded twice.
    ASSERT_TRUE(h.ClickWidget("WBetweenLevel_LMind"));
    const std::string mind = SkillScreen(h);
    EXPECT_EQ(h.R().Game.OfferedSkill, skMind);
    EXPECT_TRUE(h.WidgetShown("WBetweenLevel_LMindAddFishka1"));
    EXPECT_FALSE(h.WidgetShown("WBetweenLevel_LSkillDescription")) << "the pieces cover the description";
    h.Press("WBetweenLevel_BSaveGame");
    h.E().SetWidgetProperty("WSaveGame_ESaveFile", "Caption", "Mind");
    h.Press("WSaveGame_BSave");
    for (int load = 0; load < 2; ++load) {
        BackToTitle(h);
        LoadSave(h, "Mind");
        EXPECT_EQ(SkillScreen(h), mind) << "load " << load + 1;
    }
    // Another skill shows its description again, and not the pieces.
    ASSERT_TRUE(h.ClickWidget("WBetweenLevel_LDefence"));
    h.Frame();
    EXPECT_TRUE(h.WidgetShown("WBetweenLevel_LSkillDescription"));
    EXPECT_FALSE(h.WidgetShown("WBetweenLevel_LMindAddFishka1"));
    EXPECT_FALSE(h.Failed()) << h.Failure();
}

// The labels of the top window that show their hover are those under the
// pointer.
void ExpectHoverUnderPointer(TPlayHarness& h, const std::string& when)
{
    const TPoint pointer = h.Platform().GetCursorPos();
    const TQorForm* top = h.E().InterfaceEngine->GetTopForm();
    ASSERT_NE(top, nullptr);
    for (const TQorInterfaceObject* child : top->Children) {
        const auto* label = dynamic_cast<const TQorLabel*>(child);
        if (!label || !label->Visible)
            continue;
        const TRect r = label->BoundsRect();
        const bool under = pointer.X >= r.Left && pointer.X < r.Right && pointer.Y >= r.Top && pointer.Y < r.Bottom;
        EXPECT_EQ(label->MouseIn, under) << when << ": " << label->GetName();
    }
}

// A window that opens or closes under a still pointer leaves the hover of
// the controls under it right; after the demo the pointer is drawn where the
// player's mouse is.
TEST(Pointer, HoverFollowsTheWindowsAndThePointerComesBackAfterTheDemo)
{
    if (!TPlayHarness::SampleArchiveBuilt())
        QOR_SKIP_MISSING("the sample archive is not built");
    TPlayHarness h("pointer");
    fs::copy_file(TPlayHarness::SampleArchive().parent_path() / "Demo.dat", h.Folder() / "Demo.dat",
                  fs::copy_options::skip_existing);
    h.Start();
    h.Press("WTitle_BNewGame");
    ExpectHoverUnderPointer(h, "the new-game window opened");
    h.Press("WStartGame_BBack");
    ExpectHoverUnderPointer(h, "the new-game window closed");

    h.Press("WTitle_BDemo");
    ASSERT_TRUE(h.R().DemoPlaying);
    const TPoint pointer = h.Platform().GetCursorPos();
    bool moved = false;
    for (int i = 0; i < 400 && h.R().DemoPlaying; ++i) {
        h.Frame();
        moved = moved || h.R().MouseX != pointer.X || h.R().MouseY != pointer.Y;
    }
    ASSERT_TRUE(moved) << "the demo never moved the pointer";
    ASSERT_TRUE(h.R().DemoPlaying);
    h.Key(VK_SPACE);
    h.Frame();
    h.Frame();
    EXPECT_FALSE(h.R().DemoPlaying);
    EXPECT_EQ(h.R().MouseX, pointer.X);
    EXPECT_EQ(h.R().MouseY, pointer.Y);
    ExpectHoverUnderPointer(h, "after the demo");
    EXPECT_FALSE(h.Failed()) << h.Failure();
}

} // namespace
