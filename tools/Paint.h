#pragma once
// Pictures drawn by code for the sample data: a picture is painted pixel by
// pixel from a shade function; shapes are signed distances (negative inside)
// turned into soft coverage.
#include "graphics/Codecs.h"

#include <cstdint>
#include <functional>

struct TShade {
    double R = 0, G = 0, B = 0;
    double A = 0; // coverage 0..1
};

// A black picture, with a clear alpha plane when alpha is set.
TPngImage BlankPicture(int32_t width, int32_t height, bool alpha = true);

// A picture with an alpha channel, each pixel given by shade(x, y) sampled at
// the pixel's centre.
TPngImage Paint(int32_t width, int32_t height, const std::function<TShade(double x, double y)>& shade);

// Coverage of a shape from its signed distance (negative inside), soft over one pixel.
double Cover(double distance);
double Circle(double x, double y, double cx, double cy, double r);
double Box(double x, double y, double left, double top, double right, double bottom);
// The colour (r, g, b) laid with the given coverage over below.
TShade Over(TShade below, double r, double g, double b, double coverage);
