// The drawing check and the game's invariants find a broken screen and broken
// records: a frame of the real game in level 1, spoilt by hand after it was
// presented, each case naming what it spoils.
#include "tests/MissingTool.h"
#include "DrawCheck.h"
#include "GameInvariants.h"
#include "PlaythroughSupport.h"

#include "interface/QorForm.h"
#include "interface/QorInterfaceEngine.h"
#include "interface/QorLabel.h"
#include "graphics/SurfEngine.h"

#include <cstring>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

class DrawCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TPlayHarness::SampleArchiveBuilt())
            QOR_SKIP_MISSING("the sample archive is not built");
        WriteStartSave(H, "Start", 1, 1);
        H.Start();
        Player.LoadGame("Start");
        Player.ChooseSkillAndPlay();
        H.ClickWidget("WType_BOK");
        // Until the first piece arrives on the belt and the board has faded in.
        for (int i = 0; i < 400 && !H.Failed() && (H.R().Steck.empty() || H.R().Level.BoardAlpha != 255); ++i)
            H.Frame();
        ASSERT_FALSE(H.Failed()) << H.Failure();
        ASSERT_EQ(H.TopWindow(), "WGame");
        ASSERT_FALSE(H.R().Steck.empty());
    }

    std::string Check()
    {
        PPlatformSurface screen = H.Platform().Screen();
        return CheckDrawing(H.E(), TScreenView{screen->Bits(), screen->Pitch(), screen->Width(), screen->Height()});
    }

    // Paints the screen's rectangle (right and bottom outside) pixel by pixel.
    void Paint(const TRect& r, const std::function<uint32_t(int32_t, int32_t)>& colour)
    {
        PPlatformSurface screen = H.Platform().Screen();
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x) {
                const uint32_t c = colour(x, y);
                std::memcpy(screen->Bits() + static_cast<size_t>(y) * screen->Pitch() + x * 4, &c, 4);
            }
    }

    // The field's own picture at a point, as if nothing were drawn over it.
    uint32_t Field(int32_t x, int32_t y)
    {
        const TSurface* background = H.E().SurfEngine.Find("Background");
        uint32_t c = 0;
        std::memcpy(&c, background->Bits + static_cast<size_t>(y) * background->Pitch + x * 4, 4);
        return c;
    }

    TPlayHarness H{TestName()};
    TScriptedPlayer Player{H};
};

// Shows the widget's own picture over its text's lines, as if the text were
// not drawn (or drawn in its button's colour).
void HideText(TPlayHarness& h, const std::string& name)
{
    auto* label = dynamic_cast<TQorLabel*>(h.E().InterfaceEngine->FindObject(name));
    ASSERT_TRUE(label && label->Visible && label->Font && !label->Lines.empty()) << name;
    const TSurface* picture = h.E().SurfEngine.Find(label->Picture);
    ASSERT_TRUE(picture && picture->IsLive()) << label->Picture;
    PPlatformSurface screen = h.Platform().Screen();
    const int32_t x0 = label->AbsLeft + label->PictureLeft, y0 = label->AbsTop + label->PictureTop;
    for (const TTextBlock& line : label->Lines) {
        const int32_t left = label->AbsLeft + line.X - 1, top = label->AbsTop + line.Y - 1;
        for (int32_t y = top; y < top + label->Font->Height + 3; ++y)
            for (int32_t x = left; x < left + label->Font->TextWidth(line.Text) + 3; ++x)
                if (x >= x0 && y >= y0 && x - x0 < picture->Width && y - y0 < picture->Height)
                    std::memcpy(screen->Bits() + static_cast<size_t>(y) * screen->Pitch() + x * 4,
                                picture->Bits + static_cast<size_t>(y - y0) * picture->Pitch + (x - x0) * 4, 4);
    }
}

std::string CheckShown(TPlayHarness& h)
{
    PPlatformSurface screen = h.Platform().Screen();
    return CheckDrawing(h.E(), TScreenView{screen->Bits(), screen->Pitch(), screen->Width(), screen->Height()});
}

} // namespace

// Each case spoils the presented screen as a fault of the drawing would, on
// a copy of the game's own frame.
TEST_F(DrawCheck, FindsWhatIsMissingFromTheScreen)
{
    ASSERT_EQ(Check(), "") << "the game's own frame";
    const TQorGameRules& r = H.R();
    int board = -1;
    for (size_t i = 0; i < r.Fishkas.size() && board < 0; ++i) {
        const TFishka& piece = r.Fishkas[i];
        const int32_t y = piece.y - r.Level.CurrentY + r.BoardTop + 5;
        if (piece.FishState == fsBoard && y > 20 && y < 400 && piece.x > 20 && piece.x < 500)
            board = static_cast<int>(i);
    }
    ASSERT_GE(board, 0) << "no board piece in view";
    const TFishka& onBoard = r.Fishkas[static_cast<size_t>(board)];
    const int32_t boardY = onBoard.y - r.Level.CurrentY + r.BoardTop + 5;
    const int belt = r.Steck.front();
    const TFishka& onBelt = r.Fishkas[static_cast<size_t>(belt)];
    auto* label = dynamic_cast<TQorLabel*>(H.E().InterfaceEngine->FindObject("WGame_LLevel"));
    ASSERT_TRUE(label && label->Visible && !label->Lines.empty());

    struct TCase {
        std::string What;
        TRect Spoilt; // shows the field's own picture
        std::string Found;
    };
    const TCase cases[] = {
        {"a board piece not drawn", {onBoard.x, boardY, onBoard.x + 40, boardY + 40},
         "board piece " + std::to_string(board)},
        {"a belt piece not drawn", {onBelt.x, onBelt.y, std::min(onBelt.x + 40, 790), onBelt.y + 40},
         "belt piece " + std::to_string(belt)},
        {"a caption's text not drawn", label->BoundsRect(), "widget WGame_LLevel"},
    };
    PPlatformSurface screen = H.Platform().Screen();
    const std::vector<uint8_t> shown(screen->Bits(), screen->Bits() + static_cast<size_t>(screen->Pitch()) * screen->Height());
    for (const TCase& c : cases) {
        std::copy(shown.begin(), shown.end(), screen->Bits());
        Paint(c.Spoilt, [this](int32_t x, int32_t y) { return Field(x, y); });
        const std::string found = Check();
        EXPECT_NE(found.find(c.Found), std::string::npos) << c.What << ": " << found;
    }
    std::copy(shown.begin(), shown.end(), screen->Bits());

    // The size button's caption "_" puts its ink on one row at the bottom of
    // its box; with the pointer's tip over that row (as a player left it)
    // nothing of the text is left to judge. Away from the pointer, the same
    // caption not drawn is found.
    H.MoveMouse(629, 256);
    H.Frame();
    EXPECT_FALSE(H.Failed()) << H.Failure();
    EXPECT_EQ(Check(), "") << "the pointer over the size button's caption";
    H.MoveMouse(300, 300);
    H.Frame();
    ASSERT_EQ(Check(), "");
    HideText(H, "WGame_BMize");
    EXPECT_NE(Check().find("widget WGame_BMize"), std::string::npos) << Check();
    H.Frame();

    // A window's panel: its top strip, above its widgets, shows the field.
    H.Press("WGame_BMenu");
    H.Frame();
    ASSERT_EQ(H.TopWindow(), "WGameMenu");
    ASSERT_EQ(Check(), "") << "the menu as the game shows it";
    auto* menu = dynamic_cast<TQorForm*>(H.E().InterfaceEngine->FindObject("WGameMenu"));
    ASSERT_NE(menu, nullptr);
    const TRect box = menu->BoundsRect();
    Paint(TRect{box.Left + 20, box.Top + 2, box.Right - 20, box.Top + 8}, [this](int32_t x, int32_t y) { return Field(x, y); });
    EXPECT_NE(Check().find("window WGameMenu"), std::string::npos) << Check();
}

// ---- the invariants, on the same level's records spoilt one at a time

TEST_F(DrawCheck, TheInvariantsFindSpoiltRecords)
{
    struct TCase {
        const char* What;
        std::function<void(TQorGameRules&)> Spoil;
        const char* Found;
    };
    const TCase cases[] = {
        {"a busy frag listed twice",
         [](TQorGameRules& r) {
             TLevel& l = r.Level;
             l.FragsBusy.push_back(l.FragsBusy.front());
             l.FishNum.push_back(l.FishNum.front());
             l.Links.push_back(l.Links.front());
             l.FishArrInd.push_back(l.FishArrInd.front());
         },
         "busy twice"},
        {"a list shorter than the others", [](TQorGameRules& r) { r.Level.Links.pop_back(); }, "differ in length"},
        {"an open end forgotten", [](TQorGameRules& r) { r.Level.OpenEnds.pop_back(); }, "open ends"},
        {"an open end too many", [](TQorGameRules& r) { r.Level.OpenEnds.push_back({0, 1, false}); }, "open ends"},
        {"a board piece off its frags",
         [](TQorGameRules& r) {
             for (TFishka& piece : r.Fishkas)
                 if (piece.FishState == fsBoard) {
                     piece.y += 400;
                     break;
                 }
         },
         "away from its picture"},
        {"a complete level with open ends", [](TQorGameRules& r) { r.Level.LevComplete = true; }, "open end"},
    };
    ASSERT_EQ(CheckGameInvariants(H.R()), "") << "the game's own records";
    for (const TCase& c : cases) {
        TQorGameRules& r = H.R();
        const TIntegers busy = r.Level.FragsBusy, types = r.Level.FishNum, links = r.Level.Links,
                        pieces = r.Level.FishArrInd;
        const TOpenEnds ends = r.Level.OpenEnds;
        const bool complete = r.Level.LevComplete;
        const std::vector<int32_t> ys = [&] {
            std::vector<int32_t> v;
            for (const TFishka& piece : r.Fishkas)
                v.push_back(piece.y);
            return v;
        }();
        ASSERT_FALSE(r.Level.OpenEnds.empty());
        c.Spoil(r);
        EXPECT_NE(CheckGameInvariants(r).find(c.Found), std::string::npos) << c.What << ": " << CheckGameInvariants(r);
        r.Level.FragsBusy = busy;
        r.Level.FishNum = types;
        r.Level.Links = links;
        r.Level.FishArrInd = pieces;
        r.Level.OpenEnds = ends;
        r.Level.LevComplete = complete;
        for (size_t i = 0; i < ys.size(); ++i)
            r.Fishkas[i].y = ys[i];
        ASSERT_EQ(CheckGameInvariants(r), "") << "after " << c.What;
    }

    // A game saved between levels and loaded keeps in the records whatever
    // board was there before; the between-level screen does not show it. The
    // same records in play are a level shown complete with open ends.
    TQorGameRules& r = H.R();
    const int32_t state = r.Game.ScreenState;
    r.Level.LevComplete = true;
    r.Game.ScreenState = ssBetweenLevels;
    EXPECT_EQ(CheckGameInvariants(r), "") << "a board that is not shown";
    r.Game.ScreenState = ssPlaying;
    EXPECT_NE(CheckGameInvariants(r).find("shown complete with"), std::string::npos) << CheckGameInvariants(r);
    r.Level.LevComplete = false;
    r.Game.ScreenState = state;
}

// Between levels the skills at the top show grey captions on grey buttons,
// faint but read; such a caption not drawn is found.
TEST(DrawCheckFinding, TheGreyCaptionsOfSkillsAtTheTopShow)
{
    if (!TPlayHarness::SampleArchiveBuilt())
        QOR_SKIP_MISSING("the sample archive is not built");
    TPlayHarness h(TestName());
    TScriptedPlayer player(h);
    WriteStartSave(h, "Late", 1, 20);
    h.Start();
    player.LoadGame("Late");
    ASSERT_EQ(h.TopWindow(), "WBetweenLevel");
    ASSERT_EQ(h.R().Game.SkillLevels[skSpeed], 4);
    ASSERT_EQ(h.E().GetWidgetProperty("WBetweenLevel_LSpeed", "Picture"), "GreyBigButton.png");
    // The point moved to the other skill that can take it.
    const int other = h.R().Game.OfferedSkill == skAttack ? skDefence : skAttack;
    ASSERT_TRUE(h.ClickWidget("WBetweenLevel_L" + TQorGameRules::SkillName(other)));
    h.Frame();
    // A click on a skill at the top leaves the point where it is.
    ASSERT_TRUE(h.ClickWidget("WBetweenLevel_LLuck"));
    h.Frame();
    ASSERT_FALSE(h.Failed()) << h.Failure();
    ASSERT_EQ(CheckShown(h), "");
    HideText(h, "WBetweenLevel_LSpeed");
    EXPECT_NE(CheckShown(h).find("widget WBetweenLevel_LSpeed"), std::string::npos) << CheckShown(h);
}

// The load window's name box shows the name typed into it (its text was once
// drawn fully transparent).
TEST(DrawCheckFinding, TheLoadWindowsNameBoxShowsItsText)
{
    if (!TPlayHarness::SampleArchiveBuilt())
        QOR_SKIP_MISSING("the sample archive is not built");
    TPlayHarness h(TestName());
    h.Start();
    h.Press("WTitle_BLoadGame");
    ASSERT_TRUE(h.ClickWidget("WLoadGame_ELoadFile"));
    h.Type("Start");
    h.Frame();
    EXPECT_FALSE(h.Failed()) << h.Failure();
}
