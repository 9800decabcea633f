/*
 * Checks the vector, matrix and Bezier helpers against results that can be worked out by hand.
 * Many of them take a dimension count that limits which components take part, so several cases put
 * a telling value in an unused component. Points are row vectors multiplied from the left, which
 * fixes both the rotation signs and the order of matrix products. The Bezier checks build on each
 * other: a straight curve, a split, then lengths of the halves against the whole.
 */
#include "effects/QorFXVector.h"
#include "effects/Base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float Eps = 1e-4f;

void ExpectVector(const TQorVector& v, float x, float y, float z, const char* what = "")
{
    EXPECT_NEAR(v.x, x, Eps) << what;
    EXPECT_NEAR(v.y, y, Eps) << what;
    EXPECT_NEAR(v.z, z, Eps) << what;
}

const float HalfPi = static_cast<float>(std::numbers::pi / 2);

} // namespace

TEST(QorFXVector, StrToVectTable)
{
    // Blanks around the group are accepted, and components left out become 0.
    ExpectVector(StrToVect("  (1.5, -2)  "), 1.5f, -2, 0);
    ExpectVector(StrToVect("(5)"), 5, 0, 0);
    ExpectVector(StrToVect("(1,2,3)"), 1, 2, 3);
    // EXPECT_THROW cannot compare the message, hence the explicit catch. The text must match
    // exactly, including the leading blank of the quoted input.
    try {
        StrToVect(" (1,2,3,4)");
        FAIL();
    } catch (const StandardException& e) {
        EXPECT_STREQ(e.what(), "[StrToVect]: \" (1,2,3,4)\" string-to-vector convertation failed");
    }
    EXPECT_THROW(StrToVect("()"), StandardException);
    EXPECT_THROW(StrToVect("(1,x)"), EConvertError);
    EXPECT_THROW(StrToVect("(1,2,3,4)"), StandardException);
}

TEST(QorFXVector, Arithmetic)
{
    ExpectVector(NormalizeVect(MakeVector(0, 0, 0), 3), 0, 0, 0);
    // A length this small is treated as zero, so the result is the zero vector and not (1,0,0).
    ExpectVector(NormalizeVect(MakeVector(1e-7f, 0, 0), 3), 0, 0, 0);
    // Two dimensions give length 5 and 3/5, 4/5; the unused z comes out as 0, whereas AddVect
    // below keeps the z of its first operand.
    ExpectVector(NormalizeVect(MakeVector(3, 4, 9), 2), 0.6f, 0.8f, 0);
    EXPECT_NEAR(VectLength(MakeVector(3, 4, 12), 3), 13, Eps);
    EXPECT_NEAR(VectSqrLength(MakeVector(3, 4, 12), 2), 25, Eps);
    EXPECT_NEAR(DotVect(MakeVector(1, 2, 3), MakeVector(4, 5, 6), 3), 32, Eps);
    ExpectVector(LerpVect(MakeVector(0, 0, 0), MakeVector(10, 20, 30), 3, 0.5f), 5, 10, 15);
    ExpectVector(CrossVect(MakeVector(1, 0, 0), MakeVector(0, 1, 0)), 0, 0, 1);
    ExpectVector(AddVect(MakeVector(1, 2, 3), MakeVector(1, 1, 1), 2), 2, 3, 3);
    ExpectVector(ScaleVect(MakeVector(1, 2, 3), 3, 2), 2, 4, 6);
}

TEST(QorFXVector, RotationsAndProjection)
{
    // Row vectors: the Z rotation turns x towards y.
    const TQorMatrix z = AxisRotationMatrix('z', HalfPi, 0, 0, 0);
    ExpectVector(TransformPoint(MakeVector(1, 0, 0), z), 0, 1, 0, "z");
    const TQorMatrix t = AxisRotationMatrix('X', 0, 1, 2, 3);
    ExpectVector(TransformPoint(MakeVector(1, 1, 1), t), 2, 3, 4, "translate");
    // An unknown axis letter yields the identity, compared exactly because no trigonometry should
    // touch it.
    const TQorMatrix3 q = AxisRotationMatrix3('q', 1);
    const TQorMatrix3 id = IdentityMatrix3();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(q.m[i][j], id.m[i][j]);
    // Y: [0][2] = -s, [2][0] = s.
    const TQorMatrix3 y = AxisRotationMatrix3('Y', HalfPi);
    EXPECT_NEAR(y.m[0][2], -1, Eps);
    EXPECT_NEAR(y.m[2][0], 1, Eps);

    // In two dimensions a positive angle turns x towards -y, the opposite sense to the
    // three-dimensional case and the Z matrix.
    ExpectVector(RotateVect(MakeVector(1, 0, 0), MakeVector(0, 0, 1), 2, HalfPi), 0, -1, 0, "2d");
    ExpectVector(RotateVect(MakeVector(2, 0, 0), MakeVector(0, 0, 1), 1, static_cast<float>(std::numbers::pi)), -2, 0, 0);
    // About z by a quarter turn: x goes to y.
    ExpectVector(RotateVect(MakeVector(1, 0, 0), MakeVector(0, 0, 5), 3, HalfPi), 0, 1, 0, "3d");

    const TQorMatrix a = AxisRotationMatrix('z', 0.3f, 5, 6, 7);
    const TQorMatrix b = AxisRotationMatrix('x', 0.7f, 1, 2, 3);
    // Both matrices rotate and translate, so swapping the factors would change the result: the
    // left one applies first.
    const TQorMatrix ab = MulMatrix(a, b, 4);
    const TQorVector p = MakeVector(1, 2, 3);
    const TQorVector viaProduct = TransformPoint(p, ab);
    const TQorVector stepwise = TransformPoint(TransformPoint(p, a), b);
    ExpectVector(viaProduct, stepwise.x, stepwise.y, stepwise.z, "product");

    ExpectVector(ProjectPoint(MakeVector(0, 0, 0), 720, 400, 300), 400, 300, 0);
    // At depth 720 with distance 720 the scale is 720 / 1440 = 0.5. The offset of 50 is added to x
    // but subtracted from y, as screen y grows downwards.
    const TQorVector pr = ProjectPoint(MakeVector(100, 100, 720), 720, 400, 300);
    EXPECT_NEAR(pr.x, 450, Eps);
    EXPECT_NEAR(pr.y, 250, Eps);
}

TEST(QorFXVector, BezierSplitAndLength)
{
    TQorBezier line;
    // Evenly spaced control points on the segment from (0,0) to (3,4) make a straight curve of
    // length 5.
    const float xs[4] = {0, 1, 2, 3};
    const float ys[4] = {0, 4.0f / 3, 8.0f / 3, 4};
    for (int i = 0; i < 4; ++i) {
        line.p[0][i] = xs[i];
        line.p[1][i] = ys[i];
    }
    EXPECT_NEAR(BezierLength(line, 2, 1e-6f), 5, Eps);

    TQorBezier arc;
    const float ax[4] = {0, 0, 1, 1};
    const float ay[4] = {0, 1, 1, 0};
    for (int i = 0; i < 4; ++i) {
        arc.p[0][i] = ax[i];
        arc.p[1][i] = ay[i];
    }
    TQorBezier h1, h2;
    SplitBezier(arc, 2, h1, h2);
    // The midpoint weighs the control points 1, 3, 3, 1 over 8: x = (3 + 1) / 8 = 0.5 and y = (3 +
    // 3) / 8 = 0.75.
    EXPECT_NEAR(h1.p[0][3], 0.5f, Eps);
    EXPECT_NEAR(h1.p[1][3], 0.75f, Eps);
    EXPECT_EQ(h2.p[0][3], 1);
    // Length of this arc: about 2.0.
    EXPECT_NEAR(BezierLength(arc, 2, 1e-6f), 2.0f, 0.01f);
    EXPECT_NEAR(BezierLength(h1, 2, 1e-6f) + BezierLength(h2, 2, 1e-6f), BezierLength(arc, 2, 1e-6f), 1e-3f);

    // Far-apart control points end in bounded time with a sane value.
    TQorBezier wild;
    // The curve swings to roughly 2.9e6 on either side before ending at 1, so its length far
    // exceeds the distance between its ends. Only row 0 is filled, which suits the dimension count
    // of 1.
    const float wx[4] = {0, 1e7f, -1e7f, 1};
    for (int i = 0; i < 4; ++i)
        wild.p[0][i] = wx[i];
    const float len = BezierLength(wild, 1, 1e-6f);
    EXPECT_GT(len, 1e6f);
    EXPECT_TRUE(std::isfinite(len));
}
