#pragma once
// The sample helper characters: "hp_1.xml" (knight), "hp_2.xml" (enchantress)
// and "hp_3.xml" (goblin) are files of data/helpers, written by hand: the
// portrait and the seven skills of the game screen's right-hand panel, their
// values per level, pictures, colour themes, the hammer's hot spots and the
// piece types the Mind skill adds to the belt. The builder checks each file
// and packs it as it stands. The pictures they name are SVG sources of
// data/art/helper (and data/art/variants.txt), drawn by the art generator.
#include <string>
#include <vector>

class TDataOutput;

inline constexpr int SampleHelperCount = 3;

// "hp_" + helper + ".xml".
std::string HelperFileName(int helper);
// The folder of the helper files.
std::string SampleHelperFolder();
// The text of helper 1..3's file as its source holds it.
std::string SampleHelperText(int helper);

// Checks a helper file's text: well-formed XML whose root "Helper" has the ID
// helper, and every value the game reads present and in range (positions on
// the 800 x 600 screen; skills 1..7 once each with four levels; values 0..100
// per cent; Mind words "type:weight" naming a piece type of pieceTypes; hot
// spots at the Attack skill; three colour themes). pictures, when not empty,
// are the pictures the archive holds: every picture the file names must be one.
// Throws StandardException naming fileName and the fault.
void CheckHelperFile(const std::string& text, const std::string& fileName, int helper,
                     const std::vector<std::string>& pieceTypes, const std::vector<std::string>& pictures);

// Checks and writes the helper files.
void GenerateHelperData(const TDataOutput& out);
// Pictures the helper files name: the portrait "hp_<helper>.png" and the skill picture of a skill ID 1..7 at a level
// 1..4 ("hp_1_luck2.png"; the hammer "hp_1_attack2_.png").
std::string HelperPortraitPicture(int helper);
std::string HelperSkillPicture(int helper, int skill, int level);
