#pragma once
// The sample levels: "Level0.xml" (the tutorial) to "Level20.xml" are files
// of data/levels, written by hand as plain XML with CR LF line ends. The
// builder packs them as they are, except the one level it stores enciphered
// under the level key. The level pictures they name are SVG sources of
// data/art/levels, drawn by the art generator.
#include <cstdint>
#include <string>
#include <vector>

class TDataOutput;

inline constexpr int SampleLevelCount = 21;
// The level kept enciphered in the archive (its source stays plain).
inline constexpr int EncipheredSampleLevel = 13;

// "Level" + n + ".xml".
std::string SampleLevelFileName(int level);
// The folder of the level sources.
std::string SampleLevelFolder();
// The plain text of level 0..20 as its source file holds it.
std::string SampleLevelText(int level);
bool SampleLevelEnciphered(int level);
// The bytes the archive stores for the level (enciphered where it is so kept).
// Throws StandardException for a missing file or one without CR LF line ends.
std::vector<uint8_t> SampleLevelBytes(int level);
// The bytes stored for a level file of that text; StandardException for a
// text whose lines do not all end with CR LF (for a bare LF, in the words the
// game's log uses).
std::vector<uint8_t> LevelFileBytes(const std::string& fileName, const std::string& text, bool enciphered);

// The pictures drawn for the levels (level pictures, the picture map's tiles
// and the quest picture): those of the art sources under data/art/levels.
std::vector<std::string> SampleLevelPictureFiles();

// The figures of a level that make its difficulty: what data/levels/README.md
// tabulates for the curve of the sample levels.
struct TLevelBossFigures {
    double Prob = -1;   // chance of an action at each draw; -1: never acts
    int ActionPeriod = 0; // ms between two draws
    // Expected actions per minute while the boss is on screen.
    double ActionsPerMinute() const;
};
struct TLevelFigures {
    int BeltPeriod = 0; // NewFishkaPeriod, ms between two new belt pieces
    int Rows = 0;       // rows of the picture map: the length of the board
    std::vector<TLevelBossFigures> Bosses;
    int BonusElements = 0;
    double BonusChance = -1; // FishkaWithBonus
    double QuestChance = -1; // QuestFishkaProb
    // FishkaWeights in file order: piece-type name and weight.
    std::vector<std::pair<std::string, int>> Weights;
    // The sum of the bosses' actions per minute.
    double BossActionsPerMinute() const;
};
// Reads the figures from a level's text; fileName names it in the errors.
// Throws StandardException for a text that is no level or a figure that is
// not a number.
TLevelFigures ReadLevelFigures(const std::string& text, const std::string& fileName);

// Writes the level files.
void WriteSampleLevels(const TDataOutput& out);
