#pragma once
// The sample game's drawn pictures: SVG sources under data/art/, rendered by
// the data builder with librsvg and cairo.
//
// Every "data/art/**/X.svg" becomes the picture named X (its folders
// dropped), drawn at the size of the SVG root's width and height; when X has
// no picture extension, ".png" is added ("field/light1.svg" -> "light1.png");
// "X.jpg.svg" becomes the JPEG "X.jpg" (no alpha).
//
// One source may serve several pictures (the rotations of a piece, the small
// stamps): "data/art/variants.txt" lists them, one a line,
//
//     <picture> <source under data/art> [turn 90|180|270] [scale <factor>]
//
// the source turned clockwise about its centre (a quarter turn swaps width and
// height) and scaled; '#' starts a comment. A variant's picture without any
// extension ("GamePlay1") is stored as JPEG, as the game loads it.
//
// Every picture is written through the builder's output, which refuses a name
// written twice: a picture drawn by code and an SVG of one name fail the build.
#include "graphics/Codecs.h"

#include <string>
#include <vector>

class TDataOutput;

// The picture name an SVG source renders to ("a/b/light1.svg" -> "light1.png").
// Throws StandardException for a name that does not end in ".svg".
std::string ArtPictureName(const std::string& svgPath);

// Renders SVG bytes at the root's size, turned clockwise by turn degrees (a
// multiple of 90) and scaled; the result has an alpha plane (straight, not
// premultiplied). Throws StandardException naming what for a source librsvg
// cannot read or one without a size.
TPngImage RenderSvg(const std::vector<uint8_t>& svg, const std::string& what, int turn = 0, double scale = 1);

// One picture to draw: its source turned and scaled.
struct TArtJob {
    std::string Picture;
    std::string Source; // relative to the art folder, '/' between folders
    int Turn = 0;
    double Scale = 1;
};
using TArtVariant = TArtJob;

// The lines of a variants list. Throws StandardException naming the line for
// anything it cannot read.
std::vector<TArtVariant> ParseArtVariants(const std::string& text);

// Every picture of artFolder: each SVG as itself, in path order, then the
// variants in list order. Throws StandardException for a bad list or a variant
// whose source is missing.
std::vector<TArtJob> ArtJobs(const std::string& artFolder);
TPngImage RenderArtJob(const std::string& artFolder, const TArtJob& job);
// The one picture of that name (ignoring case); throws StandardException when
// no source draws it.
TPngImage RenderArtPicture(const std::string& artFolder, const std::string& picture);

// Renders every SVG of artFolder and every variant of its "variants.txt" into
// out; returns the names written. A missing folder writes nothing.
std::vector<std::string> WriteArtPictures(const TDataOutput& out, const std::string& artFolder);

// The sample data's art folder (data/art of the source tree).
std::string SampleArtFolder();
