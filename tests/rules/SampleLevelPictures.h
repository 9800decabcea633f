#pragma once
// The pictures of the sample levels, drawn from their art sources.
#include "tools/ArtData.h"

#include <string>

// A level picture, drawn once per test program (its shape blocks the frags
// under it).
const TPngImage& LevelPicture(const std::string& name);
