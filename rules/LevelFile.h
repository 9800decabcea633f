#pragma once
// A level file read into plain records before anything of the current level
// changes: every required attribute, number, piece type and point is checked
// here, so a bad file is refused with its message and the level that is being
// played stays as it was.
//
// The file's root is "VellomirII_Level"; its children are looked up by exact
// name, the first of a name counting. Points of the file are board points; the
// frag of a point (x, y) is the frag under (x, y - 15).
#include "rules/BoardGeometry.h"
#include "rules/GameRecords.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TQorXMLTag;

struct TLevelFileFishka {
    int32_t Frag = 0;
    int32_t Type = 0;          // 0: a blocked frag
    bool Unhammer = false;
};

struct TLevelFileGhost {
    int32_t Frag = -1;         // -1: the point lies on no frag
    int32_t Type = 0;          // a one-cell piece type with connectors
};

// A screen effect or a repeating background sound of the level, in file order.
struct TLevelFileEffect {
    bool IsSound = false;
    std::string Name;
    std::string FileName;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Period = 0;
    int32_t WorkPeriod = 0;
    int32_t PausePeriod = 0;
    bool Visible = true;
    bool Scrollable = true;
};

struct TLevelFilePoint {
    int32_t Frag = 0;
    int32_t Border = 0;        // cell type of the point's piece
};

struct TLevelFileBonusElement {
    std::vector<TLevelFilePoint> Points;
    std::vector<TBombs> Bombs;
    std::unique_ptr<TQorXMLTag> Effects;
    std::vector<TPutFishka> PutFishkas;
    std::vector<TPoint> DeletePicturePoints; // resolved once the pictures are loaded
    std::vector<std::string> ShowPictures;
};

struct TLevelFile {
    bool IsLevel = false;      // the root has the level's name
    std::optional<int32_t> CurrentY;
    std::optional<int32_t> NewFishkaPeriod;
    TIntegers FishTypeSequence;
    int32_t InSteck = 0;
    std::optional<std::string> QuestFishkaPicture;
    std::optional<std::string> PlayMusic;
    std::vector<TLevelPicture> Pictures; // level pictures, then those of the picture map
    TLevelBosses Bosses;
    std::vector<TLevelFileFishka> Fishkas;
    std::vector<TLevelFileGhost> Ghosts;
    bool HasWeights = false;
    std::vector<std::pair<int32_t, int32_t>> Weights; // piece type, weight x 10
    std::optional<double> FishkaWithBonus;
    std::optional<double> QuestFishkaProb;
    std::vector<TLevelFileEffect> Effects;
    std::vector<TLevelFileBonusElement> BonusElements;
};

// The largest weight a piece type or a boss action may have, so that a whole
// draw stays within the random generator's range.
inline constexpr int32_t MaxLevelWeight = 1000000;

// Reads the document's root element. Raises QorException with the level
// loader's messages ("Error in ghost fishkas tags!", "Error in LevelEffects
// tag in " + fileName, "Error in <Point> tag!", ...) and StandardException
// "'<word>' is not a valid integer value" for a picture-map word that is not
// an integer.
TLevelFile ReadLevelFile(const TQorXMLTag& root, const std::string& fileName, const TBoardGeometry& board);

// Checks an effects script of a bonus element as firing it would: raises
// "Script does not has tags!", "Error in CreateEffect tag in Script!" or the
// integer conversion error of a WaitBeforeKill.
void CheckBonusScript(const TQorXMLTag& effects);

// A WaitBeforeKill text as a decimal integer; StandardException otherwise.
int32_t DecimalInteger(const std::string& text);
