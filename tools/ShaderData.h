#pragma once
// The game's three filter pictures, drawn by code: "Shader.png" (a gentle
// lens), "ShaderSwirl.png" (a swirl) and "ShaderBig.png" (a large ripple).
//
// Each pixel of a filter picture tells the engine where to sample the 3 x 3
// neighbourhood beneath it: red is the horizontal place (0 the left
// neighbour, 128 the pixel itself, 255 the right one), green the vertical
// place, and blue the sharpness (how tightly the weights gather round the
// place). Outside each effect's circle, and wherever the place is the pixel
// itself, the pixel is (128, 128, 255): the identity, which the engine skips.
#include "graphics/Codecs.h"

#include <string>
#include <vector>

// The file names, in the order WriteSampleShaders writes them.
std::vector<std::string> SampleShaderFiles();

// The picture of one of the file names; throws StandardException for another
// name.
TPngImage MakeSampleShader(const std::string& fileName);

// Writes the three pictures as PNG files into outFolder. Throws
// StandardException when a picture cannot be encoded or written.
void WriteSampleShaders(const std::string& outFolder);
class TDataOutput;
void WriteSampleShaders(const TDataOutput& out);
