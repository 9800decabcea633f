#pragma once
// The belt's pictures, drawn by code: "lenta.png", the moving texture of the
// belt and of the drop section (a strip of 852 x 8 that repeats every
// BeltTexturePeriod pixels, so that shifting it by one period changes
// nothing), "ashes1.png", what a burnt piece leaves on the belt, and
// "ashes2.png", the same for a piece of 2 x 2 cells.
#include "graphics/Codecs.h"

#include <cstdint>
#include <string>
#include <vector>

class TDataOutput;

inline constexpr int32_t BeltTextureWidth = 852;  // the widest source the belt draws, 62 + 789 inclusive
inline constexpr int32_t BeltTextureHeight = 8;
inline constexpr int32_t BeltTexturePeriod = 63;

// The file names, in the order WriteBeltPictures writes them.
std::vector<std::string> SampleBeltFiles();

// The picture of one of the file names; throws StandardException for another
// name.
TPngImage MakeBeltPicture(const std::string& fileName);

// Writes the three pictures as PNG files. Throws StandardException when a
// picture cannot be encoded.
void WriteBeltPictures(const TDataOutput& out);
