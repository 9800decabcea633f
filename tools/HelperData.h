#pragma once
// The sample helper characters: "hp_1.xml" (knight), "hp_2.xml" (enchantress)
// and "hp_3.xml" (goblin), each with its portrait, the seven skills at four
// levels and the pictures they name; the pictures are drawn from the SVG
// sources of data/art/helper.
#include <string>

class TDataOutput;

void GenerateHelperData(const TDataOutput& out);
// Pictures the helper files name: the portrait "hp_<helper>.png" and the skill picture of a skill ID 1..7 at a level
// 1..4 ("hp_1_luck2.png"; the hammer "hp_1_attack2_.png").
std::string HelperPortraitPicture(int helper);
std::string HelperSkillPicture(int helper, int skill, int level);
