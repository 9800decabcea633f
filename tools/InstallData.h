#pragma once
// The pictures that the sample image-build scripts of data/ compose further
// pictures from: the big button's face, the left hint bubbles (one with its
// colour in a JPEG of its own) and the left arrow.
#include "graphics/Codecs.h"

#include <string>
#include <vector>

// The file names, in the order the generator writes them.
std::vector<std::string> SampleScriptSourceFiles();
// The picture of one of the ".png" names; throws StandardException for
// another name.
TPngImage MakeScriptSource(const std::string& fileName);
