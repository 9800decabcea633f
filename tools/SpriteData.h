#pragma once
// The particle sprites the effect files name: small soft pictures, animated
// ones as strips of equal frames side by side.
#include <string>
#include <vector>

class TDataOutput;
struct TPngImage;

struct TSpriteFile {
    std::string Name;
    int FrameWidth = 0;
    int FrameHeight = 0;
    int Frames = 1;
};

// Every sprite with its frame size and count.
const std::vector<TSpriteFile>& SampleSpriteFiles();
// The picture of a sprite of SampleSpriteFiles(); throws for another name.
TPngImage MakeSpritePicture(const std::string& name);
void WriteSpritePictures(const TDataOutput& out);
