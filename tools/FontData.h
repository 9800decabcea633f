#pragma once
// The game's three bitmap fonts, rendered from the DejaVu faces of Debian's
// fonts-dejavu-core with FreeType.
#include <string>
#include <vector>

// Where the faces are read from.
inline constexpr const char* SampleFontFaceFolder = "/usr/share/fonts/truetype/dejavu";

// The font picture and description file names that WriteSampleFonts writes.
std::vector<std::string> SampleFontFiles();

// Writes into outFolder, for each of "QorUnicode" (ASCII and Latin-1, with the
// face's missing-glyph box as its first glyph), "Artistik" (a display face for
// captions, the same characters) and "ArtistikDigits" (the digits, "+", "-",
// "/" and the blank): the font picture Name + ".png" (white, the glyphs in its
// alpha channel, each glyph's bottom row left blank) and the description file
// Name + ".xml". Throws StandardException when a face cannot be read or a file
// cannot be written.
void WriteSampleFonts(const std::string& outFolder);
class TDataOutput;
void WriteSampleFonts(const TDataOutput& out);
