#pragma once
// Vectors of one to three components, 4 x 4 and 3 x 3 matrices, quaternions
// and cubic Bezier segments: the arithmetic of every animated effect value.
// Most operations take a component count n and touch the first n components
// only.
#include <string_view>

struct TQorVector {
    float x = 0;
    float y = 0;
    float z = 0;
    float& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
    float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
};

// Row by row; the upper-left 3 x 3 block rotates, the fourth row translates;
// points are row vectors multiplied from the left.
struct TQorMatrix {
    float m[4][4] = {};
};

// Row by row; used with column vectors.
struct TQorMatrix3 {
    float m[3][3] = {};
};

struct TQorQuaternion {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
};

// The control points P0..P3 of one cubic segment, per axis (x, y, z).
struct TQorBezier {
    float p[3][4] = {};
};

TQorVector MakeVector(float x, float y, float z);
// "(x[, y[, z]])": one to three numbers between the first "(" and the last
// ")"; missing components are 0. Another count raises StandardException, a
// field that is not a number EConvertError.
TQorVector StrToVect(std::string_view text);

float VectLength(const TQorVector& v, int n);
float VectSqrLength(const TQorVector& v, int n);
// The zero vector when the length is below 1e-6.
TQorVector NormalizeVect(const TQorVector& v, int n);
// The components at and above n of the results below are copied from a.
TQorVector AddVect(const TQorVector& a, const TQorVector& b, int n);
TQorVector SubVect(const TQorVector& a, const TQorVector& b, int n);
TQorVector ScaleVect(const TQorVector& v, int n, float s);
float DotVect(const TQorVector& a, const TQorVector& b, int n);
TQorVector LerpVect(const TQorVector& a, const TQorVector& b, int n, float t);
TQorVector CrossVect(const TQorVector& a, const TQorVector& b);

TQorVector MulMatrix3Vect(const TQorVector& v, const TQorMatrix3& m, int n);
TQorVector TransformPoint(const TQorVector& p, const TQorMatrix& m);
TQorMatrix MulMatrix(const TQorMatrix& a, const TQorMatrix& b, int n);
TQorMatrix3 IdentityMatrix3();
TQorMatrix IdentityMatrix();
// Rotation about 'X', 'Y' or 'Z' (either case); any other axis gives the
// identity.
TQorMatrix3 AxisRotationMatrix3(char axis, float angle);
TQorMatrix AxisRotationMatrix(char axis, float angle, float tx, float ty, float tz);
TQorQuaternion AxisAngleToQuaternion(const TQorVector& axis, float angle);
TQorMatrix3 QuaternionToMatrix3(const TQorQuaternion& q);
// n = 1 and 2 turn in the plane (the axis is unused); n = 3 turns about the axis.
TQorVector RotateVect(const TQorVector& v, const TQorVector& axis, int n, float angle);
// Perspective onto the screen: y grows downwards there.
TQorVector ProjectPoint(const TQorVector& p, float cameraDistance, float cx, float cy);

// de Casteljau halves at 0.5.
void SplitBezier(const TQorBezier& b, int n, TQorBezier& first, TQorBezier& second);
// Arc length: polygon length once it agrees with the chord within the
// tolerance. Splitting stops at a fixed depth, where the polygon length of the
// part is taken.
float BezierLength(const TQorBezier& b, int n, float tolerance);
