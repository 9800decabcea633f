// The tutorial's bubbles on the sample tutorial level, played through the
// main window: each bubble points at the place to fill without covering it
// or the pieces of the link that leads to it, so the player sees both.
#include "SampleGameFixture.h"

#include "interface/QorHint.h"
#include "rules/ScreenAreas.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int32_t Cell = 40;
// How far the end of the bubble's tail (the rectangle's last rows, clear but
// for the tail) may reach into a place.
constexpr int32_t TipReach = 12;

bool Overlap(const TRect& a, const TRect& b, int32_t depth = 0)
{
    return std::min(a.Right, b.Right) - std::max(a.Left, b.Left) > depth &&
           std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top) > depth;
}

class TutorialHints : public SampleGameFixture {
protected:
    TQorGameRules& R() { return *E().Rules; }

    TRect CellOnScreen(int frag)
    {
        // The bounds of the place's outline, as the board is drawn.
        TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (const TPoint& p : R().Board.FragPolygon(frag, -1)) {
            r.Left = std::min(r.Left, p.X);
            r.Right = std::max(r.Right, p.X);
            r.Top = std::min(r.Top, p.Y);
            r.Bottom = std::max(r.Bottom, p.Y);
        }
        const int32_t dy = R().BoardTop - R().Level.CurrentY;
        return {r.Left, r.Top + dy, r.Right, r.Bottom + dy};
    }

    static TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

    void ClickAt(int32_t x, int32_t y, TMouseButton button = TMouseButton::mbLeft)
    {
        platform.PushEvent({.Kind = TEventKind::MouseMove, .X = x, .Y = y});
        platform.PushEvent({.Kind = TEventKind::MouseDown, .Button = button, .X = x, .Y = y});
        platform.PushEvent({.Kind = TEventKind::MouseUp, .Button = button, .X = x, .Y = y});
        Dispatch();
        Frames(5);
    }

    void TakeFirstBeltPiece()
    {
        ASSERT_FALSE(R().Steck.empty());
        const TFishka& first = R().Fishkas[size_t(R().Steck.front())];
        ClickAt(first.x + 20, first.y + 20);
    }

    // The place the shown bubble points at: the open place nearest its tip.
    // Checks that the bubble leaves that place (but for its tail's tip) and
    // every piece of the board near it uncovered; returns the place.
    TRect CheckBubble(const std::string& hint, int step)
    {
        SCOPED_TRACE("step " + std::to_string(step) + ", " + hint);
        EXPECT_EQ(R().Game.TutorialStep, step);
        auto& bubble = W<TQorHint>(hint);
        EXPECT_TRUE(bubble.Visible);
        const TRect b = bubble.BoundsRect();
        // The tail's tip: the bottom middle of a bubble above the point, the
        // top middle of one below it, at the side the picture names.
        const bool left = bubble.Picture.find("Left") != std::string::npos;
        const bool below = bubble.Picture.find("Top") != std::string::npos;
        const TPoint tip{left ? b.Left + 88 : b.Right, below ? b.Top : b.Bottom};
        EXPECT_FALSE(R().Level.OpenEnds.empty());
        TRect place{};
        double nearest = 1e9;
        for (const TOpenEnd& end : R().Level.OpenEnds) {
            const TRect c = CellOnScreen(end.Frag);
            const TPoint m = Centre(c);
            const double d = std::hypot(m.X - tip.X, m.Y - tip.Y);
            if (d < nearest) {
                nearest = d;
                place = c;
            }
        }
        EXPECT_LT(nearest, 1.5 * Cell) << "the bubble points at no open place";
        EXPECT_FALSE(Overlap(b, place, TipReach))
            << "the bubble (" << b.Left << ", " << b.Top << ", " << b.Right << ", " << b.Bottom
            << ") covers the place (" << place.Left << ", " << place.Top << ")";
        const TPoint m = Centre(place);
        for (int frag : R().Level.FragsBusy) {
            const TRect c = CellOnScreen(frag);
            const TPoint cm = Centre(c);
            if (std::abs(cm.X - m.X) <= 3 * Cell && std::abs(cm.Y - m.Y) <= 3 * Cell && c.Top >= BoardTopY &&
                c.Bottom <= BoardBottomY) {
                EXPECT_FALSE(Overlap(b, c, TipReach))
                    << "the bubble (" << b.Left << ", " << b.Top << ", " << b.Right << ", " << b.Bottom
                    << ") covers the piece at (" << c.Left << ", " << c.Top << ") of the link to the place ("
                    << place.Left << ", " << place.Top << ")";
            }
        }
        return place;
    }

    // Puts the held piece on the place, turning it with the right button
    // until the tutorial takes it.
    void PutOn(const TRect& place, int step)
    {
        const TPoint m = Centre(place);
        for (int turn = 0; turn < 4 && R().Game.TutorialStep == step; ++turn) {
            ClickAt(m.X, m.Y);
            if (R().Game.TutorialStep == step)
                ClickAt(m.X, m.Y, TMouseButton::mbRight);
        }
        ASSERT_EQ(R().Game.TutorialStep, step + 1) << "the piece was not taken on the place";
    }

    static constexpr int32_t BoardTopY = 5, BoardBottomY = 490;
};

} // namespace

TEST_F(TutorialHints, EveryBubbleLeavesItsPlaceAndTheLinkLeadingThereInSight)
{
    StartPlaying();
    ASSERT_EQ(R().Game.CurLevel, 0);
    Frames(150);
    ASSERT_EQ(R().Game.TutorialStep, 1);
    TakeFirstBeltPiece();
    const TRect first = CheckBubble("WGame_HLeftClickToPut", 2);
    PutOn(first, 2);
    TakeFirstBeltPiece();
    ASSERT_EQ(R().Game.TutorialStep, 4);
    const TRect second = CheckBubble("WGame_HRightClickToRotateAndPut", 4);
    PutOn(second, 4);
    for (int i = 0; i < 1000 && R().Game.TutorialStep == 5; ++i)
        Frames(1);
    CheckBubble("WGame_HFillThisPlace", 6);
}

// Every bubble the game shows at a point reaches it with its tail: the
// refusal hints at the held piece, the ghost hint at its piece (shown where
// they were, with the picture the interface gives them) and the click hints
// on either side of the screen.
TEST_F(TutorialHints, EveryBubbleReachesThePointItIsShownAt)
{
    StartPlaying();
    Frames(5);
    struct TCase {
        const char* Hint;
        int32_t Placement;
    };
    const TCase cases[] = {{"WGame_Hint1", -1},          {"WGame_Hint2", -1},           {"WGame_Hint3", -1},
                           {"WGame_HLeftClick", 0},      {"WGame_HLeftClickToPut", 0},  {"WGame_HFillThisPlace", 0},
                           {"WGame_HRightClickToRotateAndPut", 0}};
    const TPoint points[] = {{120, 140}, {480, 140}, {120, 380}, {480, 380}};
    for (const TCase& c : cases)
        for (const TPoint& p : points) {
            SCOPED_TRACE(std::string(c.Hint) + " at (" + std::to_string(p.X) + ", " + std::to_string(p.Y) + ")");
            R().ShowHintAt(c.Hint, p.X, p.Y, c.Placement);
            Frames(1);
            const auto& bubble = W<TQorHint>(c.Hint);
            ASSERT_TRUE(bubble.Visible);
            const TSurface* picture = E().SurfEngine.Find(bubble.Picture);
            ASSERT_TRUE(picture && picture->AlphaBits()) << bubble.Picture;
            // The nearest pixel of the bubble that is drawn opaque, and the
            // rows of its body (opaque nearly across; the tail is narrow).
            const int32_t left = bubble.AbsLeft + bubble.PictureLeft, top = bubble.AbsTop + bubble.PictureTop;
            double nearest = 1e9;
            int32_t bodyTop = INT32_MAX, bodyBottom = INT32_MIN;
            for (int32_t y = 0; y < picture->Height; ++y) {
                int32_t opaque = 0;
                for (int32_t x = 0; x < picture->Width; ++x)
                    if (picture->AlphaBits()[size_t(y) * size_t(picture->Width) + size_t(x)] >= 128) {
                        ++opaque;
                        nearest = std::min(nearest, std::hypot(left + x - p.X, top + y - p.Y));
                    }
                if (opaque * 5 >= picture->Width * 4) {
                    bodyTop = std::min(bodyTop, top + y);
                    bodyBottom = std::max(bodyBottom, top + y);
                }
            }
            EXPECT_LE(nearest, 4.0) << "the bubble " << bubble.Picture << " at (" << left << ", " << top
                                    << ") ends " << nearest << " pixels from its point";
            // Its tail leads there: the body with the text stands off the point.
            const int32_t off = std::max({bodyTop - p.Y, p.Y - bodyBottom, left - p.X, p.X - (left + picture->Width)});
            EXPECT_GE(off, 12) << "the body of the bubble " << bubble.Picture << " (rows " << bodyTop << " to "
                               << bodyBottom << ") stands on its point";
        }
}
