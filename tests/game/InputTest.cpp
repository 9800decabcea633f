// Input at a person's speed, through the real program's input queue and the
// headless clock: a window that opens by itself does not take a press the
// player made before seeing it, two puts in a row land where the player saw
// their cells, every window answers Enter, Space and Escape, and the pointer
// is drawn where the mouse is after a demo.
#include "tests/MissingTool.h"
#include "PlaythroughSupport.h"
#include "WindowScenes.h"

#include "interface/QorForm.h"
#include "interface/QorInterfaceEngine.h"
#include "interface/QorLabel.h"
#include "rules/ScreenAreas.h"

#include <climits>
#include <map>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace {

bool ArchiveBuilt()
{
    return TPlayHarness::SampleArchiveBuilt();
}

TPoint Middle(const TRect& r)
{
    return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

TRect WidgetRect(TPlayHarness& h, const std::string& name)
{
    auto* widget = dynamic_cast<TQorInterfaceObject*>(h.E().InterfaceEngine->FindObject(name));
    return widget ? widget->BoundsRect() : TRect{};
}

// A click as the platform queues it: it waits in the queue until the next
// pass of the frame loop takes it (a click made while the frame is composed).
void QueueClick(TPlayHarness& h, TPoint at)
{
    h.Platform().SetCursorPos(at);
    TInputTranslator& input = h.Platform().Input();
    input.MouseMove(at.X, at.Y);
    input.MouseButton(TMouseButton::mbLeft, true, 1, at.X, at.Y);
    input.MouseButton(TMouseButton::mbLeft, false, 1, at.X, at.Y);
}

void QueueKey(TPlayHarness& h, uint16_t key)
{
    h.Platform().Input().KeyDown(key);
    h.Platform().Input().KeyUp(key);
}

} // namespace

// ---------------------------------------------------------------------------
// A window that opens by itself.

// The belt fills while the player clicks on the board, on the spot where the
// OK button of "Level lost" comes to lie: the clicks made before the window
// could be seen (queued during the frame that shows it and within the next
// few tenths of a second) leave it open; a click a person makes after reading
// it closes it. Enter, Space and Escape on their way are held back the same.
class InputUnaskedWindow : public ::testing::TestWithParam<int> {};

TEST_P(InputUnaskedWindow, TakesNoPressMadeBeforeItWasShown)
{
    if (!ArchiveBuilt())
        QOR_SKIP_MISSING("the sample archive is not built");
    TPlayHarness h(TestName());
    EnterLevel(h, 2);
    TGame& game = h.R().Game;
    const TPoint ok = Middle(WidgetRect(h, "WGameOver_BOk"));
    ASSERT_TRUE(PointInRect(BoardMouseArea, ok)) << "the OK button of Level lost lies off the board";

    // The player clicks on the board every 100 ms (nothing to take there)
    // from half a second before the belt's grace runs out; the clicks, and
    // the keys, made in the frame that shows Level lost and in the next
    // 0.3 s are on their way before the player could read it.
    const int kind = GetParam();
    auto press = [&h, kind, ok] {
        if (kind == 0)
            QueueClick(h, ok);
        else
            QueueKey(h, kind == 1 ? VK_RETURN : kind == 2 ? VK_SPACE : VK_ESCAPE);
    };
    uint32_t lastPress = h.Now();
    bool shown = false;
    uint32_t shownAt = 0;
    int pressesAfterShown = 0;
    for (int i = 0; i < 12000 && !h.Failed(); ++i) {
        h.Frame();
        if (!shown && h.TopWindow() == "WGameOver") {
            shown = true;
            shownAt = h.Now();
            lastPress = h.Now() - 100;
        }
        if (shown && h.Now() - shownAt > 300)
            break;
        const bool soon = game.SteckJammed && static_cast<int64_t>(h.Now()) - game.JamStart > game.JamGrace - 500;
        // Keys in play would take a piece or open the menu: only clicks come
        // before the window.
        if ((shown || (soon && kind == 0)) && h.Now() - lastPress >= 100) {
            lastPress = h.Now();
            press();
            if (shown)
                ++pressesAfterShown;
        }
    }
    ASSERT_TRUE(shown) << "the belt never filled; " << h.Failure();
    EXPECT_GE(pressesAfterShown, 2);
    EXPECT_EQ(h.TopWindow(), "WGameOver") << "a press made before the player could read Level lost closed it";
    EXPECT_EQ(game.ScreenState, ssFrozen);

    // Read, then pressed: the window takes it.
    for (int i = 0; i < 50; ++i)
        h.Frame();
    press();
    h.Frame();
    h.Frame();
    EXPECT_EQ(h.TopWindow(), "WBetweenLevel") << "Level lost did not take a press made after it was read";
    EXPECT_FALSE(h.Failed()) << h.Failure();
}

INSTANTIATE_TEST_SUITE_P(Input, InputUnaskedWindow, ::testing::Values(0, 1, 2, 3));

// ---------------------------------------------------------------------------
// Two puts in a row.

// The player chooses two cells from the board as it stands, puts a piece on
// the farthest open end (the view wants to follow it) and, 0.6 s later, a
// second piece on the other cell: both land, on the cells the player chose.
TEST(InputPutsInARow, TwoPutsChosenFromTheScreenBothLand)
{
    if (!ArchiveBuilt())
        QOR_SKIP_MISSING("the sample archive is not built");
    TPlayHarness h(TestName());
    EnterLevel(h, 3);
    TQorGameRules& r = h.R();
    TScriptedPlayer player(h);
    // Played on until the view follows the link down the level, with two
    // open ends in view apart from each other.
    auto twoEnds = [&r] {
        for (const TOpenEnd& a : r.Level.OpenEnds)
            for (const TOpenEnd& b : r.Level.OpenEnds) {
                if (!r.Board.FragUsable(a.Frag) || !r.Board.FragUsable(b.Frag))
                    continue;
                const TPoint pa = r.Board.AnchorPoint(a.Frag), pb = r.Board.AnchorPoint(b.Frag);
                auto seen = [&r](int32_t y) { return y > r.Level.CurrentY - r.BoardTop + 40 && y < r.Level.CurrentY + 200; };
                const int64_t dx = pa.X - pb.X, dy = pa.Y - pb.Y;
                if (seen(pa.Y) && seen(pb.Y) && dx * dx + dy * dy >= 150 * 150)
                    return true;
            }
        return false;
    };
    player.PlayUntil(
        [&r, &twoEnds] {
            return r.ScrollTarget > r.Level.ScrollMinY + r.BoardTop + 40 && r.Level.CurrentY == r.ScrollTarget &&
                   r.FishkaUnderCursor < 0 && twoEnds();
        },
        8000);
    ASSERT_FALSE(h.Failed()) << h.Failure();
    // The drop section free and open.
    for (int i = 0; i < 2000 && (r.Level.FishkaInOtb != -1 || r.Level.DropUnlockTime > static_cast<int32_t>(h.Now()) ||
                                 r.Steck.size() < 3);
         ++i)
        h.Frame();
    for (int i = 0; i < 1000 && r.Steck.size() < 3; ++i)
        h.Frame();
    ASSERT_GE(r.Steck.size(), 3u) << "the belt brought no pieces";
    ASSERT_EQ(r.Level.CurrentY, r.ScrollTarget);

    // Where a held piece fits: the mouse points in the view and the frags its
    // cells would cover, as the game shows them under the held piece.
    struct TPlace {
        TPoint At;
        std::vector<int> Frags;
        int Turns = 0;
    };
    auto turn = [&h](int times) {
        for (int i = 0; i < times; ++i) {
            h.MouseDown(TMouseButton::mbRight);
            h.MouseUp(TMouseButton::mbRight);
        }
    };
    // Every turn of the held piece is tried; it ends as it began.
    auto fits = [&h, &r, &turn]() {
        std::vector<TPlace> found;
        for (int turns = 0; turns < 4; ++turns) {
            for (int y = 20; y < 480; y += 6)
                for (int x = 20; x < 590; x += 6) {
                    h.MoveMouse(x, y);
                    if (!r.Level.HeldFits)
                        continue;
                    std::vector<int> frags;
                    for (int f : r.HeldFishkaFrags)
                        if (f >= 0)
                            frags.push_back(f);
                    std::sort(frags.begin(), frags.end());
                    // A put covers an open end.
                    bool end = false;
                    for (const TOpenEnd& e : r.Level.OpenEnds)
                        end = end || std::find(frags.begin(), frags.end(), e.Frag) != frags.end();
                    if (end)
                        found.push_back({TPoint{x, y}, frags, turns});
                }
            turn(1);
        }
        return found;
    };

    // The second piece first: taken from the belt, its places seen, then
    // left in the drop section until it is wanted.
    h.Key(VK_SPACE);
    const int second = r.FishkaUnderCursor;
    ASSERT_GE(second, 0);
    const auto secondPlaces = fits();
    ASSERT_FALSE(secondPlaces.empty()) << "the second piece fits nowhere in view";
    h.Click(700, 450);
    h.Frame();
    ASSERT_EQ(r.Level.FishkaInOtb, second) << "the second piece did not go into the drop section";

    h.Key(VK_SPACE);
    const int first = r.FishkaUnderCursor;
    ASSERT_GE(first, 0);
    const auto firstPlaces = fits();
    int farthest = -1;
    r.FindOpenEnds(farthest);
    // The first put goes as near the farthest open end as the piece fits
    // (the view wants to follow it), the second lands away from it (on
    // other cells, two cells off at least).
    const int32_t farY = r.Board.AnchorPoint(farthest).Y;
    auto nearness = [&r, farY](const std::vector<int>& frags) {
        int32_t best = INT32_MAX;
        for (int f : frags)
            best = std::min(best, std::abs(r.Board.AnchorPoint(f).Y - farY));
        return best;
    };
    std::vector<TPlace> ordered = firstPlaces;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const TPlace& a, const TPlace& b) { return nearness(a.Frags) < nearness(b.Frags); });
    const int32_t targetBefore = r.ScrollTarget;
    // The first place the game takes the piece on (a place may still be
    // refused for closing its link).
    std::optional<TPlace> put1, put2;
    int tries = 0;
    int turned = 0; // turns of the held first piece
    for (const TPlace& a : ordered) {
        std::optional<TPlace> apart;
        for (const TPlace& b : secondPlaces) {
            const int dx = a.At.X - b.At.X, dy = a.At.Y - b.At.Y;
            std::vector<int> shared;
            std::set_intersection(a.Frags.begin(), a.Frags.end(), b.Frags.begin(), b.Frags.end(),
                                  std::back_inserter(shared));
            if (shared.empty() && dx * dx + dy * dy >= 90 * 90) {
                apart = b;
                break;
            }
        }
        if (!apart)
            continue;
        if (++tries > 40)
            break;
        h.MoveMouse(a.At.X, a.At.Y);
        turn((a.Turns - turned + 4) % 4);
        turned = a.Turns;
        h.MouseDown();
        h.MouseUp();
        if (r.Fishkas[static_cast<size_t>(first)].FishState == fsBoard) {
            put1 = a;
            put2 = apart;
            break;
        }
        h.Frame();
    }
    ASSERT_TRUE(put1 && put2) << "no two places apart that the game takes (" << firstPlaces.size() << " and "
                              << secondPlaces.size() << " places, " << tries << " tried, " << r.Level.OpenEnds.size()
                              << " open ends, two apart " << twoEnds() << ")";
    ASSERT_NE(r.ScrollTarget, targetBefore) << "the first put gave the view nowhere to go";
    const uint32_t putAt = h.Now();

    // 0.2 s later the second piece is taken from the drop section, the mouse
    // travels to its cell and clicks at 0.6 s.
    while (h.Now() - putAt < 200)
        h.Frame();
    const TFishka& inDrop = r.Fishkas[static_cast<size_t>(second)];
    ASSERT_EQ(r.Level.FishkaInOtb, second) << "the second piece left the drop section";
    h.Click(inDrop.x + 10, inDrop.y + 10);
    ASSERT_EQ(r.FishkaUnderCursor, second);
    turn(put2->Turns);
    while (h.Now() - putAt < 600) {
        const uint32_t left = 600 - (h.Now() - putAt);
        h.MoveMouse(put2->At.X + (700 - put2->At.X) * static_cast<int>(left) / 400,
                    put2->At.Y + (450 - put2->At.Y) * static_cast<int>(left) / 400);
        h.Frame();
    }
    h.MoveMouse(put2->At.X, put2->At.Y);
    h.MouseDown();
    h.MouseUp();
    EXPECT_EQ(r.Fishkas[static_cast<size_t>(second)].FishState, fsBoard)
        << "the second piece was refused on the cell the player chose";
    std::vector<int> landed;
    for (size_t i = 0; i < r.Level.FragsBusy.size(); ++i)
        if (r.Level.FishArrInd[i] == second)
            landed.push_back(r.Level.FragsBusy[i]);
    std::sort(landed.begin(), landed.end());
    EXPECT_EQ(landed, put2->Frags) << "the second piece landed off the cells the player chose";

    // The view goes where the play is once the player rests.
    for (int i = 0; i < 200 && r.Level.CurrentY != r.ScrollTarget; ++i)
        h.Frame();
    EXPECT_EQ(r.Level.CurrentY, r.ScrollTarget) << "the view did not follow the play";
    EXPECT_FALSE(h.Failed()) << h.Failure();
}

// ---------------------------------------------------------------------------
// Keys in every window.

namespace {

// The window's buttons for Enter (and keypad Enter, which the platform
// reports as Enter) and Space, and for Escape; empty: the key does nothing
// there.
struct TKeyButtons {
    std::string Default;
    std::string Cancel;
    bool SpaceTypes = false; // its name box has the keys: Space is typed there
};

const std::map<std::string, TKeyButtons> KeyButtons = {
    {"WTitle", {"", ""}},
    {"WStartGame", {"WStartGame_BPlay", "WStartGame_BBack"}},
    {"WOptions", {"WOptions_BOk", "WOptions_BCancel"}},
    {"WLanguage", {"WLanguage_BOk", "WLanguage_BOk"}},
    {"WHighScores", {"WHighScores_BClose", "WHighScores_BClose"}},
    {"WClearHighScores", {"WClearHighScores_BOk", "WClearHighScores_BCancel"}},
    {"WLoadGame", {"WLoadGame_BLoad", "WLoadGame_BCancel"}},
    {"WDelete", {"WDelete_BOk", "WDelete_BCancel"}},
    {"WGameMenu", {"WGameMenu_BResume", "WGameMenu_BResume"}},
    {"WQuit", {"WQuit_BOk", "WQuit_BCancel"}},
    {"WHelp", {"WHelp_BClose", "WHelp_BClose"}},
    {"WExitToMainMenu", {"WExitToMainMenu_BOk", "WExitToMainMenu_BCancel"}},
    {"WAbortLevel", {"WAbortLevel_BOk", "WAbortLevel_BCancel"}},
    {"WBetweenLevel", {"WBetweenLevel_BPlayGame", "WBetweenLevel_BMainMenu"}},
    {"WSaveGame", {"WSaveGame_BSave", "WSaveGame_BCancel"}},
    {"WReplace", {"WReplace_BOk", "WReplace_BCancel"}},
    {"WType", {"WType_BOK", "WType_BOK"}},
    {"WGameOver", {"WGameOver_BOk", "WGameOver_BOk"}},
    {"WLevelComplete", {"WLevelComplete_BOk", "WLevelComplete_BOk"}},
    {"WGameComplete", {"WGameComplete_BOk", "WGameComplete_BOk", true}},
};

// What a key or click left: the window stack, the screen state, the level,
// whether the program ended, the saved games.
struct TOutcome {
    std::vector<std::string> Stack;
    int32_t ScreenState = 0;
    int32_t Level = 0;
    bool Closed = false;
    std::set<std::string> Saves;

    friend bool operator==(const TOutcome&, const TOutcome&) = default;
};

std::ostream& operator<<(std::ostream& out, const TOutcome& o)
{
    out << "windows";
    for (const std::string& w : o.Stack)
        out << " " << w;
    out << ", screen state " << o.ScreenState << ", level " << o.Level << (o.Closed ? ", program ended" : "")
        << ", saves";
    for (const std::string& s : o.Saves)
        out << " " << s;
    return out;
}

const window_scenes::TScene& SceneOf(const std::string& window)
{
    static const std::vector<window_scenes::TScene> scenes = window_scenes::Scenes();
    for (const auto& scene : scenes)
        if (scene.Window == window)
            return scene;
    throw std::runtime_error("no scene opens " + window);
}

// A fresh start, the scene, a person's pause, then the input; what it left.
TOutcome RunScene(const std::string& window, const std::string& name, const std::function<void(TPlayHarness&)>& input)
{
    // The scenes force a lost or won level where the records of the board
    // do not say so: the board's own checks are left out.
    TPlayOptions options;
    options.CheckDrawing = false;
    options.CheckInvariants = false;
    TPlayHarness h(name, options);
    h.Start();
    SceneOf(window).Enter(h);
    for (int i = 0; i < 30; ++i)
        h.Frame();
    EXPECT_EQ(h.TopWindow(), window) << "the scene did not open " << window;
    input(h);
    TOutcome o;
    if (!h.E().Closed) {
        h.Frame();
        h.Frame();
    }
    for (const TQorForm* form : h.E().InterfaceEngine->ShownForms)
        o.Stack.push_back(form->GetName());
    o.ScreenState = h.R().Game.ScreenState;
    o.Level = h.R().Game.CurLevel;
    o.Closed = h.E().Closed;
    if (fs::exists(h.Folder() / "saves"))
        for (const auto& entry : fs::directory_iterator(h.Folder() / "saves"))
            o.Saves.insert(entry.path().filename().string());
    EXPECT_FALSE(h.Failed()) << window << ": " << h.Failure();
    return o;
}

} // namespace

class InputWindowKeys : public ::testing::TestWithParam<std::string> {};

// Enter, Space and Escape do in each window what a click on its default
// button, respectively its way out, does; in a window without one the key
// changes nothing.
TEST_P(InputWindowKeys, EnterSpaceAndEscapePressTheWindowsButtons)
{
    if (!ArchiveBuilt())
        QOR_SKIP_MISSING("the sample archive is not built");
    const std::string window = GetParam();
    const TKeyButtons& buttons = KeyButtons.at(window);
    const std::string name = TestName();
    auto click = [](const std::string& button) {
        return [button](TPlayHarness& h) {
            if (!h.ClickWidget(button))
                h.Fail("cannot click " + button);
        };
    };
    auto key = [](uint16_t k, const char* typed) {
        return [k, typed](TPlayHarness& h) {
            h.Key(k);
            if (*typed)
                h.Type(typed);
        };
    };
    const TOutcome nothing = RunScene(window, name + "_nothing", [](TPlayHarness&) {});
    const TOutcome byDefault = buttons.Default.empty() ? nothing : RunScene(window, name + "_default", click(buttons.Default));
    const TOutcome byCancel = buttons.Cancel.empty()            ? nothing
                              : buttons.Cancel == buttons.Default ? byDefault
                                                                  : RunScene(window, name + "_cancel", click(buttons.Cancel));
    if (!buttons.Default.empty()) {
        EXPECT_NE(byDefault, nothing) << "a click on " << buttons.Default << " changes nothing";
    }
    EXPECT_EQ(RunScene(window, name + "_enter", key(VK_RETURN, "")), byDefault) << "Enter in " << window;
    EXPECT_EQ(RunScene(window, name + "_space", key(VK_SPACE, " ")), buttons.SpaceTypes ? nothing : byDefault)
        << "Space in " << window;
    EXPECT_EQ(RunScene(window, name + "_escape", key(VK_ESCAPE, "")), byCancel) << "Escape in " << window;
}

std::vector<std::string> KeyWindows()
{
    std::vector<std::string> windows;
    for (const auto& [window, buttons] : KeyButtons)
        windows.push_back(window);
    return windows;
}

INSTANTIATE_TEST_SUITE_P(Input, InputWindowKeys, ::testing::ValuesIn(KeyWindows()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Every window of the interface file is in the table above, or opens only
// during play (the game window: Space takes a belt piece, Escape opens the
// game menu) or never under the player's keys.
TEST(InputWindowKeysTable, NamesEveryWindowOfTheInterfaceFile)
{
    if (!ArchiveBuilt())
        QOR_SKIP_MISSING("the sample archive is not built");
    TPlayHarness h(TestName());
    h.Start();
    int windows = 0;
    for (const auto& object : h.E().InterfaceEngine->Items()) {
        const auto* form = dynamic_cast<const TQorForm*>(object.get());
        if (!form || form->ParentForm())
            continue;
        ++windows;
        const std::string& name = form->GetName();
        if (name == "WGame" || window_scenes::WindowsNotOpened.count(name))
            continue;
        ASSERT_TRUE(KeyButtons.count(name)) << name << " is in no table of the keys";
        // The file names the same buttons as the table.
        EXPECT_EQ(form->DefaultButton, KeyButtons.at(name).Default) << name;
        EXPECT_EQ(form->CancelButton, KeyButtons.at(name).Cancel) << name;
    }
    EXPECT_GE(windows, 20);
    EXPECT_FALSE(h.Failed()) << h.Failure();
}

// In play Escape opens the game menu and a second Escape closes it again:
// the menu does not take the Escape that opened it.
TEST(InputWindowKeysTable, EscapeOpensAndClosesTheGameMenu)
{
    if (!ArchiveBuilt())
        QOR_SKIP_MISSING("the sample archive is not built");
    TPlayHarness h(TestName());
    h.Start();
    window_scenes::Play(h);
    h.Key(VK_ESCAPE);
    h.Frame();
    EXPECT_EQ(h.TopWindow(), "WGameMenu");
    EXPECT_EQ(h.R().Game.ScreenState, ssFrozen);
    h.Key(VK_ESCAPE);
    h.Frame();
    EXPECT_EQ(h.TopWindow(), "WGame");
    EXPECT_EQ(h.R().Game.ScreenState, ssPlaying);
    EXPECT_FALSE(h.Failed()) << h.Failure();
}

// ---------------------------------------------------------------------------
// The pointer after a demo.

// The window stands away from the screen's corner; the demo is left with
// Escape while the mouse stays still: the game's pointer is where the
// system's is, in the window's own coordinates.
TEST(InputPointer, AfterTheDemoThePointerIsWhereTheMouseIs)
{
    if (!ArchiveBuilt())
        QOR_SKIP_MISSING("the sample archive is not built");
    TPlayHarness h(TestName());
    fs::copy_file(TPlayHarness::SampleArchive().parent_path() / "Demo.dat", h.Folder() / "Demo.dat",
                  fs::copy_options::skip_existing);
    h.Start();
    h.Platform().MoveWindow(30, 20);
    h.Frame();
    const TRect client = h.Platform().ClientScreenRect();
    ASSERT_EQ(client.Left, 30);
    ASSERT_EQ(client.Top, 20);
    // The mouse on the Demo button: the system knows it in screen
    // coordinates, the window's events in its own.
    const TPoint demo = Middle(WidgetRect(h, "WTitle_BDemo"));
    h.Platform().SetCursorPos({demo.X + client.Left, demo.Y + client.Top});
    TInputTranslator& input = h.Platform().Input();
    input.MouseMove(demo.X, demo.Y);
    input.MouseButton(TMouseButton::mbLeft, true, 1, demo.X, demo.Y);
    input.MouseButton(TMouseButton::mbLeft, false, 1, demo.X, demo.Y);
    h.DispatchPending();
    h.Frame();
    ASSERT_TRUE(h.R().DemoPlaying);
    for (int i = 0; i < 100; ++i)
        h.Frame();
    ASSERT_TRUE(h.R().DemoPlaying);
    h.Key(VK_ESCAPE);
    h.Frame();
    ASSERT_FALSE(h.R().DemoPlaying);
    EXPECT_EQ(h.R().MouseX, demo.X);
    EXPECT_EQ(h.R().MouseY, demo.Y);
    EXPECT_EQ(h.E().MouseX, demo.X);
    EXPECT_EQ(h.E().MouseY, demo.Y);
}
