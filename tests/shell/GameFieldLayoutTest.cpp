// The game screen's layout on the sample data as a player meets it: the
// belt-jam gauge stands out where it counts up, and the screen under the
// lost level's window still shows the jammed belt.
#include "SampleGameFixture.h"

#include "tests/graphics/GoldenImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

struct TRgb {
    int R = 0, G = 0, B = 0;
};

class GameFieldLayout : public SampleGameFixture {
protected:
    GameFieldLayout() { Seed = 20261213; }

    TPngImage Screen()
    {
        const TSurface* screen = E().SurfEngine.Find("MemorySurface");
        return screen ? CaptureSurface(*screen) : TPngImage{};
    }

    static TRgb At(const TPngImage& image, int x, int y)
    {
        const size_t i = (static_cast<size_t>(y) * image.Width + x) * 3;
        return {image.Rgb[i], image.Rgb[i + 1], image.Rgb[i + 2]};
    }

    static double Luminance(TRgb c) { return 0.299 * c.R + 0.587 * c.G + 0.114 * c.B; }

    // Level 1 played with nothing taken from the belt, until the belt jams.
    void PlayUntilTheBeltJams()
    {
        StartPlaying();
        E().Rules->StartLevel(1);
        Frames(2);
        Click("WType_BOK");
        for (int i = 0; i < 6000 && !E().Game().SteckJammed; ++i)
            Frames(1);
        ASSERT_TRUE(E().Game().SteckJammed) << "the belt never jammed";
    }

    void SaveScreen(const TPngImage& image, const char* name)
    {
        // QOR_DUMP_SCREENS=folder keeps the screens this test looks at.
        if (const char* folder = std::getenv("QOR_DUMP_SCREENS")) {
            std::vector<uint8_t> png;
            std::string error;
            if (EncodePng(image, png, error))
                WriteFileAtomic(std::string(folder) + "/" + name + ".png", png.data(), png.size());
        }
    }
};

} // namespace

// The gauge's pips pile up at x 784..795 from y 578 upward, over the belt's
// last piece. A pip the player has to search for does not warn: each drawn
// pip must outshine everything on the belt (the gold of the pieces
// included) and change the place it lands on outright.
TEST_F(GameFieldLayout, JamGaugeOutshinesTheBeltWhileTheBeltIsJammed)
{
    PlayUntilTheBeltJams();
    const TPngImage before = Screen();
    SaveScreen(before, "jam_start");
    // Half the grace time: about five pips.
    const int32_t grace = E().Game().JamGrace;
    Frames(grace / 2 / 20);
    ASSERT_TRUE(E().Game().SteckJammed);
    ASSERT_EQ(E().Game().ScreenState, ssPlaying);
    const TPngImage jammed = Screen();
    SaveScreen(jammed, "jam_half");

    // The brightest the belt gets: the 95th percentile of its strip left of
    // the gauge, pieces and all.
    std::vector<double> belt;
    for (int y = 545; y <= 585; ++y)
        for (int x = 5; x < 780; ++x)
            belt.push_back(Luminance(At(jammed, x, y)));
    std::sort(belt.begin(), belt.end());
    const double brightestBelt = belt[belt.size() * 95 / 100];

    const int64_t pips = std::llround(static_cast<double>(int32_t(E().FrameTime) - E().Game().JamStart) * 11 / grace);
    ASSERT_GE(pips, 4);
    for (int64_t i = 0; i < pips; ++i) {
        const int top = static_cast<int>(578 - 8 * i);
        // The pip's body: its middle rows, all its width but the edges.
        double pip = 0;
        int changed = 0, count = 0;
        for (int y = top + 3; y <= top + 6; ++y)
            for (int x = 786; x <= 793; ++x) {
                const TRgb now = At(jammed, x, y), was = At(before, x, y);
                pip += Luminance(now);
                changed += std::abs(now.R - was.R) + std::abs(now.G - was.G) + std::abs(now.B - was.B) >= 150;
                ++count;
            }
        pip /= count;
        EXPECT_GE(pip, brightestBelt + 20) << "pip " << i << " is no brighter than the belt around it";
        EXPECT_GE(changed * 10, count * 9) << "pip " << i << " hardly changes the place it lands on";
    }
}

// A dropped piece slides from x 615 to the screen's right edge with its foot
// on y 488; the tallest piece of the sample data marks how high the lane
// reaches. The wand and hammer (their icons and click places) and their
// "10/10" counters, which each helper file places, must lie clear of it, or
// every drop slides across them.
TEST_F(GameFieldLayout, DroppedPieceLaneLeavesTheWeaponsAndTheirCountersClear)
{
    StartPlaying();
    TQorGameRules& rules = *E().Rules;
    int32_t tallest = 0;
    for (const TComplexFishkaType& type : rules.Board.CompFishkaTypes) {
        int32_t w = 0, h = 0;
        E().GetPictureSize(w, h, type.Image);
        tallest = std::max(tallest, h);
    }
    ASSERT_GE(tallest, 80) << "the sample pieces include two-cell-high ones";
    const TRect lane{615, 488 - tallest, 800, 488};
    auto meet = [](const TRect& a, const TRect& b) {
        return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
    };
    auto text = [](const TRect& r) {
        return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + ")-(" + std::to_string(r.Right) + "," +
               std::to_string(r.Bottom) + ")";
    };
    for (int helper = 1; helper <= 3; ++helper) {
        SCOPED_TRACE("helper " + std::to_string(helper));
        ASSERT_TRUE(rules.LoadHelperFile(helper));
        rules.ApplyHelperSkills(helper);
        rules.Game.Helper = helper;
        for (const auto& [skill, counter] : {std::pair{skMagic, "WGame_LMagicCount"}, {skAttack, "WGame_LAttackCount"}}) {
            const TRect place = rules.SkillRects[skill];
            EXPECT_FALSE(meet(lane, place)) << counter << ": the weapon's place " << text(place);
            const std::string icon = "hp_" + std::to_string(helper) + (skill == skMagic ? "_magic" : "_attack") + "1.png";
            int32_t w = 0, h = 0;
            E().GetPictureSize(w, h, icon);
            const TPoint centre = rules.SkillPoints[skill];
            const TRect drawn{centre.X - w / 2, centre.Y - h / 2, centre.X - w / 2 + w, centre.Y - h / 2 + h};
            EXPECT_GT(w, 0) << icon;
            EXPECT_FALSE(meet(lane, drawn)) << icon << " drawn at " << text(drawn);
            const TRect label = W(counter).BoundsRect();
            EXPECT_FALSE(meet(lane, label)) << counter << " at " << text(label);
        }
    }
}

// The lost level's window says the belt jammed; the belt under it must still
// show the pieces that jammed it, as the last frame of play showed them.
TEST_F(GameFieldLayout, LostLevelWindowShowsTheJammedBeltUnderIt)
{
    PlayUntilTheBeltJams();
    TPngImage last;
    for (int i = 0; i < 2000 && E().Game().ScreenState == ssPlaying; ++i) {
        last = Screen();
        Frames(1);
    }
    ASSERT_EQ(UI().GetTopForm()->GetName(), "WGameOver");
    Frames(5);
    const TPngImage lost = Screen();
    SaveScreen(lost, "lost");
    // The belt strip left of the gauge, where no window lies.
    double difference = 0;
    int count = 0;
    for (int y = 545; y <= 585; ++y)
        for (int x = 5; x < 780; ++x, ++count) {
            const TRgb a = At(last, x, y), b = At(lost, x, y);
            difference += std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B);
        }
    EXPECT_LT(difference / count, 6) << "the belt under the window is not the belt that jammed";
}
