#pragma once
// Packing the sample game data into the program folder: every file of the
// given source folders (the hand-written data/ and the generators' output)
// goes into "game.zxc" in the form the graphics install turns back into the
// working copy.
//
// A file's name decides its form (the extension is everything after the
// first '.', compared ignoring case here):
//   "png"  a picture: packed as its JPEG colour and grey alpha mask ("PNG"),
//          or, when a ".jpg" of the same base is there too, as its mask with
//          that JPEG as its colour ("PnG"); the filter pictures, whose colour
//          bytes are weights, are kept exact
//   "aim"  an image-build script, run by the install; scripts run in name
//          order, so one that draws another's result sorts after it
//   anything else is copied unchanged (the text files with their CR LF).
// Files in sub-folders ("lng\en.li") are not archive entries: they are copied
// into the program folder as they are, those of the sub-folder "program" into
// the program folder itself ("program\Kestrune.url" -> "Kestrune.url"), but
// for the top-level folder "art" of SVG sources, which the data builder renders
// (tools/ArtData.h), the folders "levels" and "helpers" of level and helper
// files, which it checks and packs itself (tools/LevelData.h,
// tools/HelperData.h), and the folder "effects" of effect sources, which it
// expands (tools/EffectData.h); none is packed as it stands. Names already in
// a packed form
// ("_JPG", "_PNG", "_aim" ...), names longer than an archive entry's 32
// characters, and two files of one name ignoring case are refused.
#include "foundation/FileFolder.h"

#include <cstdint>
#include <string>
#include <vector>

// JPEG quality of the packed pictures (the game's own install uses the same).
inline constexpr int32_t PackQuality = 90;

// The sub-folders of a source folder that hold sources the builder draws,
// checks or expands, not game files.
inline constexpr const char* ArtSourceFolder = "art";
inline constexpr const char* LevelSourceFolder = "levels";
inline constexpr const char* HelperSourceFolder = "helpers";
inline constexpr const char* EffectSourceFolder = "effects";

struct TGameFile {
    std::string Name; // as the game names it; '\' between folders
    std::vector<uint8_t> Bytes;
};

// Every file below the folders, in name order. Throws StandardException for
// two files of one name (ignoring case).
std::vector<TGameFile> CollectGameFiles(const std::vector<std::string>& folders);

// The name a file of the sample data takes in the archive of full pictures
// that packing converts ("Belt.png" -> "Belt.PNG"); names is every archive
// file's name, for the ".jpg" partners. Throws StandardException for a name
// the archive cannot take.
std::string FullPictureName(const std::string& name, const std::vector<std::string>& names);

// Writes programFolder/game.zxc from the files (converted as above) and copies
// the files of sub-folders into programFolder; removes a working copy
// programFolder/temp/game.zxc of an older archive, so the game installs the
// new one. Returns the number of archive entries.
size_t PackGameFiles(const std::vector<TGameFile>& files, const std::string& programFolder);
