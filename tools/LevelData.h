#pragma once
// The sample levels: "Level0.xml" (the tutorial) to "Level20.xml", plain XML
// with CR LF line ends, laid out on the sample board, and the level pictures
// they name, drawn by code.
//
// Every level is a band of rows closed by blocked rows at its top and bottom:
// a start group under the top row whose connectors point down, rocks (level
// pictures that block the frags under them) and blocked frags; from level 2 a
// wall across the board with one bonus point as its passage and a gate that
// the bonus element opens; from level 4 ghost pieces; later a picture map,
// background sounds and bosses. The belt draws every one-cell piece type, so
// any open end can be filled.
#include "graphics/Codecs.h"

#include <string>
#include <vector>

class TDataOutput;

inline constexpr int SampleLevelCount = 21;

// "Level" + n + ".xml".
std::string SampleLevelFileName(int level);
// The text of level 0..20 (LF line ends; the writer makes them CR LF).
std::string MakeSampleLevel(int level);

// The pictures the levels name (level pictures, the picture map's tiles and
// the quest picture), in the order WriteSampleLevels writes them.
std::vector<std::string> SampleLevelPictureFiles();
// The picture of one of those names; throws StandardException for another.
TPngImage MakeLevelPicture(const std::string& fileName);

// Writes the level files and their pictures.
void WriteSampleLevels(const TDataOutput& out);
