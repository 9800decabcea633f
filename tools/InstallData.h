#pragma once
// The code-drawn picture that the sample image-build scripts of data/ compose
// further pictures from: the left arrow. (The big button's face and the hint
// bubbles are drawn as SVG sources in data/art/ui.)
#include "graphics/Codecs.h"

#include <string>
#include <vector>

// The file names, in the order the generator writes them.
std::vector<std::string> SampleScriptSourceFiles();
// The picture of one of the ".png" names; throws StandardException for
// another name.
TPngImage MakeScriptSource(const std::string& fileName);
