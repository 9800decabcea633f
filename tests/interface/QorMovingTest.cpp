#include "interface/QorMoving.h"

#include "InterfaceFixture.h"
#include "interface/QorForm.h"
#include "platform/HeadlessPlatform.h"

#include <gtest/gtest.h>

namespace {

class QorMoving : public TInterfaceFixture {
protected:
    THeadlessPlatform Platform;

    QorMoving()
    {
        Engine.Platform = &Platform;
        Graphic.PictureSizes["a.png"] = {400, 20};
        Graphic.PictureSizes["b.png"] = {100, 30};
        Graphic.PictureSizes["c.png"] = {256, 10};
    }

    // A window at (100, 50) holding the moving picture "M" at (10, 20).
    TQorMoving& Load(const std::string& description, TProps props = {})
    {
        props.insert(props.begin(), {{"Left", "10"}, {"Top", "20"}, {"Width", "200"}, {"Height", "100"},
                                     {"Visible", "True"}, {"Picture", description}});
        Engine.Clear(); // a file loaded before leaves its widgets
        TInterfaceFixture::Load(
            Widget("TQorForm", "root", "W",
                   {{"Left", "100"}, {"Top", "50"}, {"Width", "400"}, {"Height", "300"}, {"Visible", "True"}}) +
            Widget("TQorMoving", "W", "M", props));
        return W<TQorMoving>("M");
    }
    std::vector<std::string> DrawAt(TQorMoving& m, uint32_t tick)
    {
        Platform.SetTickCount(tick);
        m.Animate();
        TakeCalls();
        m.Draw();
        return TakeCalls();
    }
};

TEST_F(QorMoving, SegmentsComeFromTheDescription)
{
    TQorMoving& m = Load("a.png:4:100:0;b.png:2:250:500;");
    ASSERT_EQ(m.Segments.size(), 2u);
    EXPECT_EQ(m.Segments[0].PictureName, "a.png");
    EXPECT_EQ(m.Segments[0].FrameCount, 4);
    EXPECT_EQ(m.Segments[0].FrameTime, 100);
    EXPECT_EQ(m.Segments[0].EndTime, 400);
    EXPECT_EQ(m.Segments[1].ExtraTime, 500);
    EXPECT_EQ(m.Segments[1].EndTime, 1400);
    EXPECT_EQ(m.Segments[0].FrameRects, (TRects{Rect(0, 0, 99, 19), Rect(100, 0, 199, 19), Rect(200, 0, 299, 19),
                                                Rect(300, 0, 399, 19)}));
    EXPECT_EQ(m.GetPictureNames(), "a.png\r\nb.png");
    EXPECT_EQ(Engine.GetPictureNames(), "a.png\r\nb.png");

    // Frames cut from a width that does not divide: the last column is never shown.
    m.SetPicture("c.png:3:10:0;");
    EXPECT_EQ(m.Segments[0].FrameRects, (TRects{Rect(0, 0, 84, 9), Rect(85, 0, 169, 9), Rect(170, 0, 254, 9)}));

    struct Case {
        const char* description;
        int32_t extra, end;
        size_t segments;
    } cases[] = {
        {"a.png:4:100:50", 0, 400, 1},          // the last field lacks its ending
        {"a.png:4:100:50:9:9;", 50, 450, 1},    // fields after the fourth are ignored
        {"a.png:4:100;b.png:1:10:5;", 0, 415, 2}, // a ";" starts the next segment
        {"a.png:x:100:50;", 50, 50, 1},          // no number reads as 0
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        m.SetPicture(c.description);
        ASSERT_EQ(m.Segments.size(), c.segments) << c.description;
        if (c.segments) {
            EXPECT_EQ(m.Segments[0].ExtraTime, c.extra) << c.description;
            EXPECT_EQ(m.Segments.back().EndTime, c.end) << c.description;
        }
    }
}

TEST_F(QorMoving, TheTickCountChoosesSegmentAndFrame)
{
    TQorMoving& m = Load("a.png:4:100:0;b.png:2:250:500;");
    // Nothing is shown before the first timer step.
    TakeCalls();
    m.Draw();
    EXPECT_TRUE(TakeCalls().empty());

    struct Case {
        uint32_t tick;
        const char* draw;
    } cases[] = {
        {1000000, "Draw(a.png,,bmNormal,110,70,255,0:0:99:19)"},   // t 400: the end of a
        {1000001, "Draw(b.png,,bmNormal,110,70,255,50:0:99:29)"},  // t 401: b from its frame for 401
        {1000100, "Draw(b.png,,bmNormal,110,70,255,0:0:49:29)"},   // t 500
        {1000350, "Draw(b.png,,bmNormal,110,70,255,50:0:99:29)"},  // t 750
        {1000999, "Draw(b.png,,bmNormal,110,70,255,50:0:99:29)"},  // t 1399: held
        {1001000, "Draw(a.png,,bmNormal,110,70,255,0:0:99:19)"},   // t 0
        {1001250, "Draw(a.png,,bmNormal,110,70,255,200:0:299:19)"}, // t 250
    };
    for (const Case& c : cases)
        EXPECT_EQ(DrawAt(m, c.tick), std::vector<std::string>{c.draw}) << c.tick;

    // Every step asks for a redraw, and the window's timer step makes it.
    Engine.ShowModal("W");
    Engine.ClearChanges();
    Platform.SetTickCount(1000350);
    Engine.UpdateTimers();
    EXPECT_TRUE(m.Changed);
    EXPECT_EQ(m.CurrentSegment.PictureName, "b.png");
    EXPECT_EQ(m.CurrentFrame, 1);
}

TEST_F(QorMoving, TakesTheSizeAndPlaceOfTheFirstFrame)
{
    TQorMoving& m = Load("b.png:2:100:0;a.png:4:100:0;", {{"AutoSize", "asPicture"}});
    EXPECT_EQ(m.Width, 50);
    EXPECT_EQ(m.Height, 30);

    TQorMoving& placed = Load("b.png:2:100:0;", {{"PictureHAlign", "phaCenter"}, {"PictureVAlign", "pvaBottom"}});
    EXPECT_EQ(placed.PictureLeft, 100 - 25);
    EXPECT_EQ(placed.PictureTop, 100 - 30);
    EXPECT_EQ(DrawAt(placed, 0), std::vector<std::string>{"Draw(b.png,,bmNormal,185,140,255,0:0:49:29)"});

    // A picture that is not loaded leaves the size and the offsets alone.
    TQorMoving& missing = Load("none.png:2:100:0;", {{"AutoSize", "asPicture"}, {"PictureHAlign", "phaRight"}});
    EXPECT_EQ(missing.Width, 200);
    EXPECT_EQ(missing.PictureLeft, 0);
}

TEST_F(QorMoving, DescriptionsWithoutFramesNeitherDivideByZeroNorDraw)
{
    const char* descriptions[] = {"a.png;", "a.png:0:100:0;", "a.png:-3:10:0;", "a.png:100000:10:0;",
                                  "none.png:2:10:0;", "a.png:4:0:100;", "a.png:4:-10:0;", ":::;;;",
                                  "a.png:2147483647:2147483647:2147483647;", "a.png:4:100:-1000;"};
    TQorMoving& m = Load("");
    for (const char* description : descriptions) {
        m.SetPicture(description);
        for (uint32_t tick : {0u, 1u, 399u, 1000000u, 0xFFFFFFFFu}) {
            Platform.SetTickCount(tick);
            m.Animate();
            TakeCalls();
            m.Draw();
            for (const std::string& call : TakeCalls())
                EXPECT_EQ(call.rfind("Draw(a.png,,bmNormal,110,70,255,", 0), 0u) << description << " " << call;
        }
    }
    // Frames of no time show the first frame.
    m.SetPicture("a.png:4:0:100;");
    EXPECT_EQ(DrawAt(m, 50), std::vector<std::string>{"Draw(a.png,,bmNormal,110,70,255,0:0:99:19)"});
}

} // namespace
