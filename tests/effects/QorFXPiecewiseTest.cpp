/*
 * Feeds small path scripts to TQorPiecewiseFunc and compares the pieces, node numbers, durations
 * and sampled positions with values worked out by hand. SetScript builds the path, after which the
 * checks read fields such as Pieces and TotalDuration or sample a moment through ExpectAt.
 * Repeated SetScript calls on one object extend the same path and keep its settings, so unrelated
 * cases use a fresh object. Times are in milliseconds, while an unsigned timing in a script is in
 * seconds.
 */
#include "effects/QorFXPiecewise.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float Eps = 1e-3f;

TQorVector At(const TQorPiecewiseFunc& f, uint32_t t)
{
    TQorVector v;
    f.GetValue(t, false, v);
    return v;
}

// Compares x and y only, so a wrong z passes unnoticed. The label and the time go into the message
// because many samples share this one check.
void ExpectAt(const TQorPiecewiseFunc& f, uint32_t t, float x, float y, const std::string& what)
{
    const TQorVector v = At(f, t);
    EXPECT_NEAR(v.x, x, Eps) << what << " at " << t;
    EXPECT_NEAR(v.y, y, Eps) << what << " at " << t;
}

} // namespace

TEST(QorFXPiecewise, GameRoutesAndEndings)
{
    TQorPiecewiseFunc f;
    // An unsigned timing is a duration per piece: 0.2 s gives 200 ms whatever the distance.
    f.SetScript("Set Linear; Set Timing 0.2; Path (100,200) (300,200); Ending Stop;");
    ASSERT_EQ(f.PieceCount(), 1);
    EXPECT_EQ(f.TotalDuration, 200u);
    EXPECT_EQ(f.Pieces[0].Kind, 0);
    ExpectAt(f, 0, 100, 200, "start");
    ExpectAt(f, 100, 200, 200, "middle");
    ExpectAt(f, 200, 300, 200, "end");
    // The final moment still belongs to the path; one millisecond later a Stop without a point
    // yields (0,0), not the last node.
    ExpectAt(f, 201, 0, 0, "after a stop without a point");

    TQorPiecewiseFunc g;
    g.SetScript("Set Linear; Set Timing 0.2; Path (100,200) (300,200); Ending Stop  (300,200);");
    ExpectAt(g, 5000, 300, 200, "stop with a point");
}

TEST(QorFXPiecewise, EndingModesTable)
{
    // One line from (0,0) to (100,0) in 1000 ms: x equals t / 10 on the way.
    struct Case {
        const char* ending;
        uint32_t time;
        float x, y;
    };
    // Loop folds time by 1000, so 1500 becomes 500 and x is 50; yet 1000 itself still gives the
    // end node, while 2000 gives the start. Reverse has a period of 2000: 1750 is 750 into the way
    // back, leaving 250 and x = 25. ReverseStop switches to its point only after 2000. The last
    // row takes the largest 32-bit time, whose remainder by 1000 is 295, hence 29.5, and also
    // covers a lower-case keyword.
    const Case cases[] = {
        {"Ending Loop;", 1500, 50, 0},
        {"Ending Loop;", 1000, 100, 0},
        {"Ending Loop;", 2000, 0, 0},
        {"Ending Reverse;", 1500, 50, 0},
        {"Ending Reverse;", 1750, 25, 0},
        {"Ending Reverse;", 2500, 50, 0},
        {"Ending ReverseStop (7,8);", 1500, 50, 0},
        {"Ending ReverseStop (7,8);", 2000, 0, 0},
        {"Ending ReverseStop (7,8);", 2001, 7, 8},
        {"Ending Stop (7,8,9,10);", 1001, 7, 8},
        {"Ending Stop;", 500, 50, 0},
        {"ending loop;", 4294967295u, 29.5f, 0},
    };
    for (const Case& c : cases) {
        TQorPiecewiseFunc f;
        f.SetScript(std::string("Set Linear; Path (0,0) (100,0); ") + c.ending);
        ExpectAt(f, c.time, c.x, c.y, c.ending);
    }
}

TEST(QorFXPiecewise, ZeroDurationsAndHugeTimings)
{
    TQorPiecewiseFunc f;
    // With a total of zero there is no period to fold time by, and a plain remainder would divide
    // by zero. The first node is expected instead.
    f.SetScript("Set Linear; Set Timing 0; Path (0,0) (10,0) (20,0); Ending Loop;");
    EXPECT_EQ(f.TotalDuration, 0u);
    ExpectAt(f, 0, 0, 0, "zero loop");
    ExpectAt(f, 12345, 0, 0, "zero loop later");
    TQorPiecewiseFunc r;
    r.SetScript("Set Linear; Set Timing 0; Path (0,0) (10,0); Ending Reverse;");
    ExpectAt(r, 99, 0, 0, "zero reverse");

    TQorPiecewiseFunc h;
    // A quoted value times the piece between its two neighbouring nodes. 1e12 seconds is clamped
    // to the 32-bit maximum, and nan counts as zero.
    h.SetScript("Set Linear; Path (0,0) \"1e12\" (10,0) \"-5\" (20,0) \"nan\" (30,0) \"3e9\" (40,0); Ending Reverse;");
    ASSERT_EQ(h.PieceCount(), 4);
    EXPECT_EQ(h.Pieces[0].Duration, 4294967295u);
    EXPECT_EQ(h.Pieces[1].Duration, 2u) << "a negative timing is a speed: 10 / 5";
    EXPECT_EQ(h.Pieces[2].Duration, 0u);
    EXPECT_EQ(h.TotalDuration, 4294967295u) << "the total saturates";
    // There and back is twice the total, which exceeds 32 bits, so this sample guards the period
    // arithmetic; only a finite result is demanded.
    const TQorVector v = At(h, 4294967295u);
    EXPECT_TRUE(std::isfinite(v.x));
}

TEST(QorFXPiecewise, DurationsFromTimingAndSpeed)
{
    TQorPiecewiseFunc f;
    // A signed timing is a speed in units per millisecond: 100 / 0.5 = 200 ms. The lone point of
    // the first Path becomes the start of the next one, and each piece keeps the timing in force
    // at its starting node, so only the second piece gets 250 ms.
    f.SetScript("Set Linear; Set Timing +0.5; Path (0,0); Set Timing 0.25; Path (100,0) (100,50);");
    ASSERT_EQ(f.PieceCount(), 2);
    EXPECT_EQ(f.Pieces[0].Duration, 200u);
    EXPECT_EQ(f.Pieces[1].Duration, 250u);
    EXPECT_EQ(f.TotalDuration, 450u);
    EXPECT_NEAR(f.TotalLength, 150, Eps);
    f.SetPieceDuration(1, 50);
    EXPECT_EQ(f.TotalDuration, 250u);
    // Index 7 is beyond the two pieces, and the call must return without throwing. The zero speed
    // after it must give a duration of 0 instead of a division by zero.
    f.SetPieceDuration(7, 50);
    f.SetPieceSpeed(0, 0);
    EXPECT_EQ(f.Pieces[0].Duration, 0u);
    f.SetPieceSpeed(0, 0.4f);
    EXPECT_EQ(f.Pieces[0].Duration, 250u);

    TQorPiecewiseFunc g;
    // The second piece is 20 long at speed 2, hence 10 ms.
    g.SetScript("Set Linear; Path (0,0) \"0.1\" (10,0) \"+2\" (30,0);");
    EXPECT_EQ(g.Pieces[0].Duration, 100u);
    EXPECT_EQ(g.Pieces[1].Duration, 10u);
    EXPECT_EQ(g.Settings.Timing, 1.0f) << "a node's own timing leaves the settings";
}

TEST(QorFXPiecewise, ScriptsThatBuildNothing)
{
    // The last script has two valid points but no closing semicolon, so its command is not carried
    // out. A single point makes no piece and is not counted as a node either.
    for (const char* script : {"", "   ", "Path (1,1);", "Set Linear; Path (1,1)", "Bogus (1,1) (2,2);",
                               "Path;", "Path (1,2) (3,4)"}) {
        TQorPiecewiseFunc f;
        f.SetScript(script);
        EXPECT_EQ(f.PieceCount(), 0) << script;
        EXPECT_EQ(f.NodeCount, 0) << script;
    }
    TQorPiecewiseFunc f;
    f.SetScript("Path junk (0,0) -- (10,0);");
    ASSERT_EQ(f.PieceCount(), 1);
    EXPECT_EQ(f.Pieces[0].Kind, 0) << "-- makes a line";
    EXPECT_NEAR(f.Pieces[0].Points.p[0][0], 0, Eps) << "text before the first group is ignored";
}

TEST(QorFXPiecewise, NodeNumberingAndMoves)
{
    struct Case {
        const char* script;
        int32_t nodes;
    };
    // Nodes are counted by shared position: a path that returns to its first point, or a new Path
    // starting where the last one ended, adds no node for the repeated point. A gap, as from
    // (10,0) to (50,0), costs an extra node.
    const Case cases[] = {
        {"Set Linear; Path (0,0) (10,0);", 2},
        {"Set Linear; Path (0,0) (10,0) (10,10);", 3},
        {"Set Linear; Path (0,0) (10,0) (10,10) (0,0);", 3},
        {"Set Linear; Path (0,0) (10,0); Path (10,0) (20,0);", 3},
        {"Set Linear; Path (0,0) (10,0); Path (50,0) (60,0);", 4},
    };
    for (const Case& c : cases) {
        TQorPiecewiseFunc f;
        f.SetScript(c.script);
        EXPECT_EQ(f.NodeCount, c.nodes) << c.script;
    }

    TQorPiecewiseFunc f;
    f.SetScript("Set Linear; Path (0,0) (10,0);");
    // The number in brackets is the index, whatever name precedes it; a name without brackets
    // gives 0.
    EXPECT_EQ(f.GetParamIdx("Node[2]"), 2);
    EXPECT_EQ(f.GetParamIdx("P[2]"), 2);
    EXPECT_EQ(f.GetParamIdx("Weight"), 0);
    EXPECT_THROW(f.GetParamIdx("P[x]"), EConvertError);
    // Node numbers start at 1, so 2 is the end of this single piece. Moving it must also refresh
    // the length, from 10 to about 20.62.
    f.SetParam(2, MakeVector(20, 5, 0));
    ExpectAt(f, 1000, 20, 5, "moved end");
    EXPECT_NEAR(f.TotalLength, std::hypot(20.0f, 5.0f), Eps);
    EXPECT_THROW(f.SetParam(3, MakeVector(1, 1, 1)), StandardException);

    // Closed path: node 1 is both the first start and the last end.
    TQorPiecewiseFunc c;
    c.SetScript("Set Linear; Path (0,0) (10,0) (10,10) (0,0);");
    c.SetParam(1, MakeVector(-5, -5, 0));
    ExpectAt(c, 0, -5, -5, "closed start");
    ExpectAt(c, 3000, -5, -5, "closed end");
    ExpectAt(c, 1000, 10, 0, "unmoved joint");
    EXPECT_THROW(c.SetParam(4, MakeVector(1, 1, 1)), StandardException);

    // Two separate paths: the start of the second is a node of its own.
    TQorPiecewiseFunc s;
    s.SetScript("Set Linear; Path (0,0) (10,0);");
    s.SetScript("Path (50,0) (60,0);");
    EXPECT_EQ(s.NodeCount, 4);
    s.SetParam(3, MakeVector(40, 0, 0));
    ExpectAt(s, 1000, 10, 0, "open end stays");
    // One millisecond into the second piece, which now runs from 40 to 60 in 1000 ms: 40 + 20 /
    // 1000 = 40.02.
    ExpectAt(s, 1001, 40.02f, 0, "open start moved");
}

TEST(QorFXPiecewise, SmoothingAtJointsAndOpenEnds)
{
    TQorPiecewiseFunc f;
    f.SetScript("Set Bezier; Path (0,0) (100,100) (200,0);");
    ASSERT_EQ(f.PieceCount(), 2);
    // In Points.p the first index is the axis and the second the control point, 0 and 3 being the
    // piece's ends.
    const TQorBezier& in = f.Pieces[0].Points;
    const TQorBezier& out = f.Pieces[1].Points;
    // Equal neighbours: the tangent at the middle is parallel to the chord,
    // at 0.4 of each neighbour's chord length.
    const float d = 0.4f * std::hypot(100.0f, 100.0f);
    EXPECT_NEAR(in.p[0][2], 100 - d, Eps);
    EXPECT_NEAR(in.p[1][2], 100, Eps);
    EXPECT_NEAR(out.p[0][1], 100 + d, Eps);
    EXPECT_NEAR(out.p[1][1], 100, Eps);
    // The open start mirrors the far tangent of its piece across the chord.
    const TQorVector a = NormalizeVect(MakeVector(-100, -100, 0), 2);
    const TQorVector b = MakeVector(in.p[0][2] - 100, in.p[1][2] - 100, 0);
    const TQorVector bp = ScaleVect(a, 2, DotVect(a, b, 2));
    EXPECT_NEAR(in.p[0][1], (b.x - bp.x) - bp.x, Eps);
    EXPECT_NEAR(in.p[1][1], (b.y - bp.y) - bp.y, Eps);
    // The curve passes through its nodes and is symmetric.
    ExpectAt(f, 1000, 100, 100, "joint");
    const TQorVector l = At(f, 500), r = At(f, 1500);
    EXPECT_NEAR(l.x, 200 - r.x, Eps);
    EXPECT_NEAR(l.y, r.y, Eps);
    EXPECT_GT(f.Pieces[0].Length, std::hypot(100.0f, 100.0f));

    // Angles and corrections of a node shape its sides.
    TQorPiecewiseFunc g;
    // The braces scale the incoming and outgoing tangents separately: 100 - 80 = 20 before the
    // node and 100 + 20 = 120 after it.
    g.SetScript("Set Bezier; Path (0,0) (100,0) {2, 0.5} (200,0);");
    EXPECT_NEAR(g.Pieces[0].Points.p[0][2], 100 - 2 * 0.4f * 100, Eps);
    EXPECT_NEAR(g.Pieces[1].Points.p[0][1], 100 + 0.5f * 0.4f * 100, Eps);
    TQorPiecewiseFunc h;
    // A 90 degree angle turns the tangent upright, so x stays at 100 and y moves by 40; fabs
    // leaves the direction open.
    h.SetScript("Set Bezier; Path (0,0) (100,0) [90] (200,0);");
    EXPECT_NEAR(h.Pieces[1].Points.p[0][1], 100, Eps);
    EXPECT_NEAR(std::fabs(h.Pieces[1].Points.p[1][1]), 40, Eps);

    // A line next to a Bezier piece: the curve leaves along the line.
    TQorPiecewiseFunc m;
    m.SetScript("Path (0,0) -- (100,0) (200,100);");
    EXPECT_NEAR(m.Pieces[1].Points.p[1][1], 0, Eps);
    EXPECT_GT(m.Pieces[1].Points.p[0][1], 100);
}

TEST(QorFXPiecewise, AppendingAndCopying)
{
    TQorPiecewiseFunc f;
    f.SetScript("Set Linear; Set Timing 0.5; Path (0,0) (10,0);");
    // Starting at the previous end (10,0) shares that node, and the 0.5 s timing carries over, so
    // the total is 2 * 500 ms.
    f.SetScript("Path (10,0) (10,10); Ending Loop;");
    ASSERT_EQ(f.PieceCount(), 2);
    EXPECT_EQ(f.NodeCount, 3);
    EXPECT_EQ(f.TotalDuration, 1000u);
    EXPECT_EQ(f.Settings.Bezier, false) << "settings persist between scripts";
    ExpectAt(f, 750, 10, 5, "second script");

    TQorPiecewiseFunc g;
    ASSERT_TRUE(g.Assign(&f));
    EXPECT_EQ(g.PieceCount(), 2);
    EXPECT_EQ(g.EndingMode, emLoop);
    // The ending mode must be copied too: 1750 folds to 750, halfway through the second piece.
    ExpectAt(g, 1750, 10, 5, "copy loops");
    g.Reset();
    EXPECT_EQ(g.PieceCount(), 0);
    EXPECT_EQ(g.TotalDuration, 0u);
    EXPECT_TRUE(g.Settings.Bezier);
    ExpectAt(g, 10, 0, 0, "empty path");
}

TEST(QorFXPiecewise, LongScriptsStopAtTheLargestPath)
{
    std::string script = "Set Bezier; Path";
    // 1500 points would need 1499 pieces, more than the limit, so the surplus must be dropped
    // without an error.
    for (int i = 0; i < 1500; ++i)
        script += " (" + std::to_string(i * 10) + "," + std::to_string((i * 37) % 200) + ")";
    script += ";";
    TQorPiecewiseFunc f;
    f.SetScript(script);
    EXPECT_EQ(f.PieceCount(), QorMaxPathPieces);
    EXPECT_EQ(f.NodeCount, QorMaxPathPieces + 1);
    // Appending to a full path changes nothing, and the nodes already stored keep their positions.
    f.SetScript("Path (0,0) (1,1);");
    EXPECT_EQ(f.PieceCount(), QorMaxPathPieces);
    ExpectAt(f, 1000, 10, 37, "second node");
}
