/*
 * Does arithmetic on small float vectors, matrices, quaternions and cubic Bezier segments, keeping
 * no state between calls. The n argument limits how many leading components take part. A turn
 * about a free axis goes from axis and angle to a unit quaternion, then to a 3 x 3 matrix, then to
 * the vector. Bezier length comes from halving a segment recursively in double until its parts are
 * nearly straight.
 */
#include "effects/QorFXVector.h"

#include "effects/Base.h"

#include <cmath>
#include <string>
#include <vector>

TQorVector MakeVector(float x, float y, float z)
{
    return {x, y, z};
}

TQorVector StrToVect(std::string_view text)
{
    TQorVector v;
    std::vector<std::string> fields;
    int32_t count = 0;
    SplitStr(TrimText(text), ',', fields, true, count);
    // Checked before the copy because operator[] maps each index above 1 to z, so a fourth field
    // would silently overwrite the third. With one or two fields the remaining components stay 0.
    if (count < 1 || count > 3)
        throw StandardException("[StrToVect]: \"" + std::string(text) + "\" string-to-vector convertation failed");
    for (int32_t i = 0; i < count; ++i)
        v[i] = static_cast<float>(StrToFloatStrict(fields[static_cast<size_t>(i)]));
    return v;
}

float VectSqrLength(const TQorVector& v, int n)
{
    double s = 0;
    for (int i = 0; i < n && i < 3; ++i)
        s += double(v[i]) * v[i];
    return static_cast<float>(s);
}

float VectLength(const TQorVector& v, int n)
{
    // Squares are summed in double: a component of 1e20 squares to 1e40, beyond float, although
    // the root fits again.
    double s = 0;
    for (int i = 0; i < n && i < 3; ++i)
        s += double(v[i]) * v[i];
    return static_cast<float>(std::sqrt(s));
}

TQorVector NormalizeVect(const TQorVector& v, int n)
{
    // Starts at zero, so a too short vector and the components at and above n give 0 rather than a
    // copy of v. (3, 4) has length 5 and becomes (0.6, 0.8).
    TQorVector r;
    const float len = VectLength(v, n);
    if (len >= 1e-6f) {
        const float k = 1.0f / len;
        for (int i = 0; i < n && i < 3; ++i)
            r[i] = v[i] * k;
    }
    return r;
}

TQorVector AddVect(const TQorVector& a, const TQorVector& b, int n)
{
    TQorVector r = a;
    for (int i = 0; i < n && i < 3; ++i)
        r[i] = a[i] + b[i];
    return r;
}

TQorVector SubVect(const TQorVector& a, const TQorVector& b, int n)
{
    TQorVector r = a;
    for (int i = 0; i < n && i < 3; ++i)
        r[i] = a[i] - b[i];
    return r;
}

TQorVector ScaleVect(const TQorVector& v, int n, float s)
{
    TQorVector r = v;
    for (int i = 0; i < n && i < 3; ++i)
        r[i] = v[i] * s;
    return r;
}

float DotVect(const TQorVector& a, const TQorVector& b, int n)
{
    float s = 0;
    for (int i = 0; i < n && i < 3; ++i)
        s += a[i] * b[i];
    return s;
}

TQorVector LerpVect(const TQorVector& a, const TQorVector& b, int n, float t)
{
    TQorVector r = a;
    // t is not clamped: from 10 to 20, t = 1.5 extrapolates to 25.
    for (int i = 0; i < n && i < 3; ++i)
        r[i] = a[i] + (b[i] - a[i]) * t;
    return r;
}

TQorVector CrossVect(const TQorVector& a, const TQorVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

TQorVector MulMatrix3Vect(const TQorVector& v, const TQorMatrix3& m, int n)
{
    TQorVector r;
    for (int i = 0; i < n && i < 3; ++i) {
        float s = 0;
        for (int j = 0; j < n && j < 3; ++j)
            s += m.m[i][j] * v[j];
        r[i] = s;
    }
    return r;
}

TQorVector TransformPoint(const TQorVector& p, const TQorMatrix& m)
{
    TQorVector r;
    // The point counts as having a fourth component of 1, which adds the translation row in full.
    // The fourth column is not read, so no perspective division takes place.
    for (int j = 0; j < 3; ++j)
        r[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
    return r;
}

TQorMatrix MulMatrix(const TQorMatrix& a, const TQorMatrix& b, int n)
{
    // Entries outside the n x n block stay 0, not identity: with n = 3 the translation row and
    // m[3][3] are lost. For row vectors the product applies a first, then b.
    TQorMatrix r;
    if (n > 4)
        n = 4;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
            float s = 0;
            for (int j = 0; j < n; ++j)
                s += a.m[i][j] * b.m[j][k];
            r.m[i][k] = s;
        }
    return r;
}

TQorMatrix3 IdentityMatrix3()
{
    TQorMatrix3 r;
    for (int i = 0; i < 3; ++i)
        r.m[i][i] = 1;
    return r;
}

TQorMatrix IdentityMatrix()
{
    TQorMatrix r;
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1;
    return r;
}

TQorMatrix3 AxisRotationMatrix3(char axis, float angle)
{
    TQorMatrix3 r = IdentityMatrix3();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // a and b are the two axes that turn, in cyclic order; the row and column of the rotation axis
    // keep their identity values.
    int a = -1, b = -1;
    switch (axis) {
    case 'X': case 'x': a = 1; b = 2; break;
    case 'Y': case 'y': a = 2; b = 0; break;
    case 'Z': case 'z': a = 0; b = 1; break;
    default: return r;
    }
    // [a][a] = c, [a][b] = s, [b][a] = -s, [b][b] = c; for Y that is
    // [2][2] = c, [2][0] = s, [0][2] = -s, [0][0] = c.
    r.m[a][a] = c;
    r.m[a][b] = s;
    r.m[b][a] = -s;
    r.m[b][b] = c;
    return r;
}

TQorMatrix AxisRotationMatrix(char axis, float angle, float tx, float ty, float tz)
{
    TQorMatrix r = IdentityMatrix();
    const TQorMatrix3 m = AxisRotationMatrix3(axis, angle);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m.m[i][j];
    // In the fourth row the offset is added after the turn, so it is not rotated itself.
    r.m[3][0] = tx;
    r.m[3][1] = ty;
    r.m[3][2] = tz;
    return r;
}

TQorQuaternion AxisAngleToQuaternion(const TQorVector& axis, float angle)
{
    // The axis may have any length. A zero axis leaves x, y and z at 0, which QuaternionToMatrix3
    // turns into the identity whatever the angle.
    const TQorVector a = NormalizeVect(axis, 3);
    const float s = std::sin(angle / 2);
    return {a.x * s, a.y * s, a.z * s, std::cos(angle / 2)};
}

TQorMatrix3 QuaternionToMatrix3(const TQorQuaternion& q)
{
    // Needs a unit quaternion, as nothing is normalized here. The matrix is for column vectors, so
    // its sine signs are the transpose of those in AxisRotationMatrix3 for the same axis and
    // angle.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    TQorMatrix3 r;
    r.m[0][0] = 1 - 2 * (y * y + z * z);
    r.m[0][1] = 2 * (x * y - z * w);
    r.m[0][2] = 2 * (x * z + y * w);
    r.m[1][0] = 2 * (x * y + z * w);
    r.m[1][1] = 1 - 2 * (x * x + z * z);
    r.m[1][2] = 2 * (y * z - x * w);
    r.m[2][0] = 2 * (x * z - y * w);
    r.m[2][1] = 2 * (y * z + x * w);
    r.m[2][2] = 1 - 2 * (x * x + y * y);
    return r;
}

TQorVector RotateVect(const TQorVector& v, const TQorVector& axis, int n, float angle)
{
    // An n outside 1 to 3 returns v unchanged.
    TQorVector r = v;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    if (n == 1) {
        r.x = v.x * c;
    } else if (n == 2) {
        // Both lines read v, not r, so the new x cannot leak into y. A quarter turn takes (1, 0)
        // to (0, -1), whereas the n = 3 branch about +z takes (1, 0, 0) to (0, 1, 0).
        r.x = v.x * c + v.y * s;
        r.y = v.y * c - v.x * s;
    } else if (n == 3) {
        r = MulMatrix3Vect(v, QuaternionToMatrix3(AxisAngleToQuaternion(axis, angle)), 3);
    }
    return r;
}

TQorVector ProjectPoint(const TQorVector& p, float cameraDistance, float cx, float cy)
{
    // p.z must not equal -cameraDistance. At distance 400 a point with z = 400 is halved: (100,
    // 50) around centre (320, 240) lands at (370, 215). z is passed on unscaled.
    const float s = cameraDistance / (p.z + cameraDistance);
    return {p.x * s + cx, cy - p.y * s, p.z};
}

void SplitBezier(const TQorBezier& b, int n, TQorBezier& first, TQorBezier& second)
{
    // Whole copies carry over the axes at and above n. b must not be the same object as first,
    // since p[3] is read after first has been written.
    first = b;
    second = b;
    for (int a = 0; a < n && a < 3; ++a) {
        const float* p = b.p[a];
        // Controls 0, 0, 10, 10 give l1 = 0, 5, 10, l2 = 2.5, 7.5 and l3 = 5, so the halves are 0,
        // 0, 2.5, 5 and 5, 7.5, 10, 10.
        const float l1[3] = {(p[0] + p[1]) / 2, (p[1] + p[2]) / 2, (p[2] + p[3]) / 2};
        const float l2[2] = {(l1[0] + l1[1]) / 2, (l1[1] + l1[2]) / 2};
        const float l3 = (l2[0] + l2[1]) / 2;
        first.p[a][0] = p[0];
        first.p[a][1] = l1[0];
        first.p[a][2] = l2[0];
        first.p[a][3] = l3;
        second.p[a][0] = l3;
        second.p[a][1] = l2[1];
        second.p[a][2] = l1[2];
        second.p[a][3] = p[3];
    }
}

namespace {

// 256 parts at most: the length is then within about 1e-5 of itself.
constexpr int BezierMaxDepth = 8;

double PointDistance(const double (*p)[4], int n, int i, int j)
{
    double s = 0;
    for (int a = 0; a < n; ++a) {
        const double d = p[a][i] - p[a][j];
        s += d * d;
    }
    return std::sqrt(s);
}

double BezierLengthD(const double (*p)[4], int n, double tolerance, int depth)
{
    const double polygon = PointDistance(p, n, 0, 1) + PointDistance(p, n, 1, 2) + PointDistance(p, n, 2, 3);
    const double chord = PointDistance(p, n, 0, 3);
    // The curve is never shorter than its chord nor longer than its polygon, so their gap bounds
    // the error of this part. The negated test also stops at once on NaN instead of splitting to
    // full depth. Controls 0, 10, 10, 0 on one axis give polygon 20 and chord 0; after one split
    // each half measures 7.5, in total 15.
    if (!(std::fabs(polygon - chord) > tolerance) || depth >= BezierMaxDepth)
        return polygon;
    double first[3][4], second[3][4];
    for (int a = 0; a < n; ++a) {
        const double* q = p[a];
        const double l1[3] = {(q[0] + q[1]) / 2, (q[1] + q[2]) / 2, (q[2] + q[3]) / 2};
        const double l2[2] = {(l1[0] + l1[1]) / 2, (l1[1] + l1[2]) / 2};
        const double l3 = (l2[0] + l2[1]) / 2;
        first[a][0] = q[0];
        first[a][1] = l1[0];
        first[a][2] = l2[0];
        first[a][3] = l3;
        second[a][0] = l3;
        second[a][1] = l2[1];
        second[a][2] = l1[2];
        second[a][3] = q[3];
    }
    // Each half gets the full tolerance, so the errors of the parts can add up beyond it.
    return BezierLengthD(first, n, tolerance, depth + 1) + BezierLengthD(second, n, tolerance, depth + 1);
}

} // namespace

float BezierLength(const TQorBezier& b, int n, float tolerance)
{
    if (n > 3)
        n = 3;
    // Widened to double so that repeated halving and summing lose little precision. An n of 0 or
    // less yields length 0.
    double p[3][4] = {};
    for (int a = 0; a < n; ++a)
        for (int i = 0; i < 4; ++i)
            p[a][i] = b.p[a][i];
    return static_cast<float>(BezierLengthD(p, n < 0 ? 0 : n, tolerance, 0));
}
