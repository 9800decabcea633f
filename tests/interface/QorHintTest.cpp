#include "interface/QorHint.h"

#include "RichTextFixture.h"
#include "interface/QorForm.h"
#include "platform/HeadlessPlatform.h"

#include <gtest/gtest.h>

namespace {

class QorHint : public TRichTextFixture {
protected:
    THeadlessPlatform Platform;

    QorHint() { Engine.Platform = &Platform; }

    // A window at (100, 50) holding the hint "H" at (10, 20), at most 200
    // wide, text 2 pixels down.
    TQorHint& Load(TProps props = {})
    {
        props.insert(props.begin(), {{"Left", "10"},
                                     {"Top", "20"},
                                     {"Width", "200"},
                                     {"Height", "30"},
                                     {"TextShiftTop", "2"},
                                     {"BackGroundColor", "4660"},
                                     {"BackGroundAlpha", "128"},
                                     {"ShowTime", "3000"}});
        Engine.Clear(); // a file loaded before leaves its widgets
        TInterfaceFixture::Load(
            Widget("TQorForm", "root", "W",
                   {{"Left", "100"}, {"Top", "50"}, {"Width", "400"}, {"Height", "300"}, {"Visible", "True"}}) +
            Widget("TQorHint", "W", "H", props));
        Engine.ShowModal("W");
        Engine.ClearChanges();
        return W<TQorHint>("H");
    }
};

TEST_F(QorHint, ShrinksToAOneLineTextAndDrawsItsBackgroundAroundIt)
{
    TQorHint& h = Load();
    EXPECT_EQ(h.MaxWidth, 200);
    h.SetCaption("hello");
    EXPECT_EQ(h.Width, 30);
    EXPECT_EQ(h.Height, 12); // the font height and TextShiftTop
    EXPECT_EQ(h.HintRect(), Rect(94, 60, 156, 92));
    ClearDrawing();
    h.Draw();
    ASSERT_FALSE(Graphic.Calls.empty());
    EXPECT_EQ(Graphic.Calls[0], "DrawRect(,94:60:156:92,4660,128,true)");
    EXPECT_EQ(Texts(), (std::vector<TDrawnText>{{"hello", 110, 72, 0, 255}}));

    // The next caption is laid out from the full width again; a long one
    // keeps it and grows line by line.
    h.SetCaption("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii");
    EXPECT_EQ(h.Width, 200);
    EXPECT_EQ(h.Height, 10 + 2 + 10);
    EXPECT_EQ(h.Runs.back().Y, 10);
    // Tags count in the width the hint takes.
    h.SetCaption("{$FF}hi{/$}");
    EXPECT_EQ(h.Width, 66);
    // With a picture the hint keeps its size.
    Graphic.PictureSizes["Tip.png"] = {50, 40};
    SetPropValue(h, "Picture", "Tip.png");
    h.SetCaption("hello");
    EXPECT_EQ(h.Width, 200);
    EXPECT_EQ(h.Height, 12);
    EXPECT_EQ(h.HintRect(), Rect(110, 70 - 28, 310, 110));
    ClearDrawing();
    h.Draw();
    EXPECT_EQ(Graphic.Calls[0], "Draw(Tip.png,,bmNormal,110,70,255,whole)");
}

TEST_F(QorHint, HidesItselfWhenItsTimeIsUp)
{
    TQorHint& h = Load();
    h.SetCaption("hello");
    // Shown just before the tick counter wraps.
    const uint32_t shown = 0xFFFFFF00u;
    Platform.SetTickCount(shown);
    h.Show();
    EXPECT_TRUE(h.Visible);
    EXPECT_EQ(h.ShowTick, shown);
    Platform.SetTickCount(shown + 1000);
    h.Show(); // already shown: the time does not start again
    EXPECT_EQ(h.ShowTick, shown);
    Platform.SetTickCount(shown + 2999);
    Engine.UpdateTimers();
    EXPECT_TRUE(h.Visible);
    Engine.ClearChanges();
    Platform.SetTickCount(shown + 3000);
    Engine.UpdateTimers();
    EXPECT_FALSE(h.Visible);
    EXPECT_TRUE(h.Changed);
    EXPECT_EQ(h.OldRect, h.HintRect());
}

TEST_F(QorHint, MadeVisibleByItsPropertyStaysItsTime)
{
    TQorHint& h = Load();
    h.SetCaption("hello");
    Platform.SetTickCount(50000);
    Engine.SetProperty("H", "Visible", "true");
    Platform.SetTickCount(52999);
    Engine.UpdateTimers();
    EXPECT_TRUE(h.Visible);
    // Set again while shown: the time goes on.
    Engine.SetProperty("H", "Visible", "true");
    Platform.SetTickCount(53000);
    Engine.UpdateTimers();
    EXPECT_FALSE(h.Visible);
}

TEST_F(QorHint, ShowAndHideRepaintTheHintRectangle)
{
    TQorHint& h = Load();
    // A caption without a run cannot be shown.
    h.SetCaption("{BR/}");
    h.Show();
    EXPECT_FALSE(h.Visible);
    h.SetCaption("hello");
    Engine.ClearChanges();
    h.Show();
    EXPECT_TRUE(h.Visible);
    EXPECT_TRUE(h.Changed);
    EXPECT_EQ(h.OldRect, Rect(94, 60, 156, 92));
    Engine.ClearChanges();
    h.Hide();
    EXPECT_FALSE(h.Visible);
    EXPECT_EQ(h.OldRect, Rect(94, 60, 156, 92));
    // Hiding a hidden hint repaints all the same.
    Engine.ClearChanges();
    h.Hide();
    EXPECT_TRUE(h.Changed);
}

TEST_F(QorHint, MovesWhereverItIsAligned)
{
    TQorHint& h = Load({{"HAlign", "haCenter"}, {"VAlign", "vaBottom"}});
    h.SetCaption("hello");
    h.Show();
    Engine.ClearChanges();
    const TRect before = h.HintRect();
    h.SetLeft(5);
    h.SetTop(7);
    EXPECT_EQ(h.Left, 5);
    EXPECT_EQ(h.Top, 7);
    EXPECT_EQ(h.GetAbsolutePosition(), Point(105, 57));
    // The area to redraw covers the hint where it was and where it is.
    const TRect after = h.HintRect();
    EXPECT_EQ(h.OldRect, Rect(std::min(before.Left, after.Left), std::min(before.Top, after.Top),
                              std::max(before.Right, after.Right), std::max(before.Bottom, after.Bottom)));
    // A hidden hint repaints only where it was.
    h.Hide();
    Engine.ClearChanges();
    h.SetLeft(300);
    EXPECT_EQ(h.OldRect, after);
}

TEST_F(QorHint, ClonesKeepTheirWidthAndText)
{
    TQorHint& h = Load();
    h.SetCaption("hello there");
    Engine.CreateObject("W2", "root", "TQorForm");
    W<TQorForm>("W2").Assign(W("W"));
    TQorHint& copy = W<TQorHint>("W2H");
    EXPECT_EQ(copy.MaxWidth, 200);
    EXPECT_EQ(copy.Width, h.Width);
    EXPECT_EQ(copy.Height, h.Height);
    EXPECT_EQ(copy.Runs.size(), 2u);
    EXPECT_EQ(copy.ShowTime, 3000);
    EXPECT_EQ(copy.BackGroundColor, 4660);
    EXPECT_EQ(copy.BackGroundAlpha, 128);
}

} // namespace
