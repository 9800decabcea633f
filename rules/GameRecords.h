#pragma once
// The records of the game rules: pieces, the current level and the game.
//
// Pieces are named by their index into Fishkas; every list that refers to a
// piece stores such an index, -1 meaning no piece. The four busy-frag lists of
// TLevel (FragsBusy, FishNum, Links, FishArrInd) are parallel: entry i of each
// describes the same busy frag, and entries are appended at the end and removed
// from all four at the same position.
#include "foundation/QorParser.h"
#include "foundation/SFunctions.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TQorParticleEffect;

// A drawn-box rectangle (edges included) of an effect that was never drawn,
// or whose last drawing has been queued for redrawing (Left -1000).
inline constexpr TRect NeverDrawnBox{-1000, -1000, -1000, -1000};

// A particle effect owned by a record. The deleter comes with the effect from
// whoever made it (the host copies effect prototypes), so the records need not
// see the effect classes.
using TOwnedEffect = std::unique_ptr<TQorParticleEffect, void (*)(TQorParticleEffect*)>;

inline TOwnedEffect NoEffect() { return TOwnedEffect(nullptr, nullptr); }

// Piece states (TFishka::FishState).
enum : int32_t {
    fsNone = 0,       // record not filled yet
    fsBoard = 1,      // on the board
    fsBelt = 2,       // on the belt
    fsHeld = 3,       // held on the mouse
    fsDropSection = 4,
    fsBonusPoint = 5, // fixed piece of a bonus point
    fsGhost = 6,      // ghost piece
};

// One piece. A new record is all zero: no effects, FishLink 0, flags off.
struct TFishka {
    uint8_t FishType = 0;     // index into CompFishkaTypes
    int32_t x = 0;            // board position on the board (states 1, 5, 6),
    int32_t y = 0;            // screen position of the picture otherwise
    int32_t FishLink = 0;     // link of its cells; -1 after a refused placement
    int32_t FishState = fsNone;
    bool Hiden = false;       // quest piece: shows the quest picture on the belt
    bool BonusFishka = false;
    bool Fired = false;       // burnt: shown as ashes, cannot be taken
    int32_t LevelStartLink = 0;
    double Phase = 0;         // animation phase in [0, 2 pi)
    bool Unhammer = false;
    int32_t WaveVisited = 0;
    int32_t WaveTime = 0;
    TOwnedEffect BonusEffect = NoEffect();
    TOwnedEffect SmoulderEffect = NoEffect();
    TRect EffectBox = NeverDrawnBox; // where its bonus or smoulder effect was drawn last
    int32_t AppearTime = 0;
};
using TFishkas = std::vector<TFishka>;

// A free or ghost frag toward which a connector of a busy frag points.
struct TOpenEnd {
    int32_t Frag = 0;
    uint8_t Border = 0;        // border of Frag that the piece put there must connect
    bool OnFarthestRow = false;
};
using TOpenEnds = std::vector<TOpenEnd>;

struct TLevelPicture {
    std::string Name;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;            // 0 = on the board plane, blocks frags
    std::vector<std::string> Images;
    TIntegers FrameTimes;
    int32_t NextFrameTime = 0;
    int32_t Frame = 0;
    bool Visible = false;
    TIntegers Frags;          // frags under its opaque pixels
    bool OnTop = false;
};

struct TBonusPoint {
    int32_t Frag = 0;
    int32_t Border = 0;       // cell type of the point's piece
    bool Done = false;
};

struct TBombs {
    int32_t Frag = 0;
    int32_t r = 0;            // radius in pixels (picture bomb) or steps (piece bomb)
    bool ghost = false;
    bool picturebomb = false;
    int32_t x = 0;
    int32_t y = 0;
    std::string effectname;
    std::string bombimage;
};

struct TPutFishka {
    int32_t Frag = 0;
    int32_t type = 0;
    bool ghost = false;
};

struct TBonusElement {
    TIntegers Points;         // indexes into BonusPoints
    std::vector<std::string> DeletePictures;
    std::vector<std::string> ShowPictures;
    std::vector<TBombs> Bombs;
    std::vector<TPutFishka> PutFishkas;
    bool Done = false;
    std::unique_ptr<TQorXMLTag> Effects; // the element's effects script, or none
};

struct TLevelBoss {
    std::string Picture;
    std::string Image;
    int32_t Top = 0;
    int32_t Bottom = 0;
    int32_t Height = 0;
    int32_t CentreX = 0;
    int32_t CentreY = 0;
    std::string SparkleSound;
    int32_t SparklePeriod = 0;
    int32_t NextSparkle = 0;
    int32_t NextAction = 0;
    int32_t ActionPeriod = 0;
    bool Visible = false;
    double Prob = -1;
    TIntegers Weights;
};
using TLevelBosses = std::vector<TLevelBoss>;

// Combinations: a combination is a list of stamps, a stamp a list of piece
// origins relative to each other with their piece types.
struct TFishkaInStamp {
    int32_t x = 0;
    int32_t y = 0;
    int32_t type = 0;
};
struct TOneStamp {
    std::vector<TFishkaInStamp> Fishkas;
};
struct TFishCombination {
    std::vector<TOneStamp> Stamps;
};

// The level being played.
struct TLevel {
    bool LevComplete = false;
    TIntegers FragsBusy;      // busy frag
    TIntegers FishNum;        // its cell type, 0 = blocked
    TIntegers Links;          // its link number
    TIntegers FishArrInd;     // the piece on it, -1 = blocked
    TIntegers GhostFragsBusy; // every frag that holds or held a ghost piece
    TIntegers GhostFishTypes; // the ghost's cell type
    std::vector<TLevelPicture> Pictures;
    TOpenEnds OpenEnds;
    std::vector<TBonusElement> BonusElements;
    std::vector<TBonusPoint> BonusPoints;
    int32_t CurrentY = 0;
    int32_t NewFishkaPeriod = 0;
    TIntegers FishkaWeights;
    int32_t NewLink = 0;
    int32_t FirstBusyFrag = 0;
    int32_t FishkaInOtb = -1;
    int32_t ScrollMinY = 0;
    int32_t ScrollMaxY = 0;
    TIntegers LinksCopy;
    int32_t LastPutFishka = -1;
    TIntegers ExemptFrags;
    std::string QuestFishkaPicture;
    double QuestFishkaProb = -1;
    double FishkaWithBonus = -1;
    TIntegers FishCombinationInd;
    int32_t CurrentCombination = 0;
    int32_t DropCooldown = 0;
    std::string PlayMusic;
    TIntegers FishTypeSequence;
    bool ShowLinkNumbers = false;
    int32_t SteckShift = 0;
    int32_t SteckShift2 = 0;
    bool DropLocked = false;
    int32_t DropUnlockTime = 0;
    int32_t FrozenScoreEnd = -1;
    double SteckStep = 0;
    double SteckMove = 0;
    bool SteckCompacting = false;
    int32_t SteckIncrement = 0;
    int32_t SteckSpeed = 30;
    bool HeldFits = false;
    int32_t WaveEndTime = 0;
    uint8_t LightPulse = 0;
    std::vector<std::string> LevelPictureNames;
    TLevelBosses LevelBosses;
    int32_t LevelScore = 0;
    int32_t LevelPrevScore = 0;
    uint8_t BoardAlpha = 0;
};

// Screen states (TGame::ScreenState).
enum : int32_t {
    ssStarting = 0,
    ssPlaying = 1,
    ssBetweenLevels = 3,
    ssFrozen = 4,
    ssTitle = 5,
};

// Skills, index into the arrays [1..7] of TGame (entry 0 is unused).
enum : int32_t {
    skLuck = 1,
    skSpeed = 2,
    skEconomy = 3,
    skMind = 4,
    skMagic = 5,
    skAttack = 6,
    skDefence = 7,
};
using TSkillBytes = std::array<uint8_t, 8>;

// Tools on the mouse (TGame::CursorTool).
enum : uint8_t {
    ctNormal = 1,
    ctHammer = 2,
    ctMagicWand = 3,
};

// The game as the rules see it. The running screen effects and the effect
// prototypes belong to the shell, which the rules reach through their host.
struct TGame {
    int32_t ScreenState = ssStarting;
    int32_t Mode = 2;         // 1 no-lose mode, 2 normal
    int32_t TotalScore = 0;
    int32_t PrevScore = 0;
    int32_t CurLevel = 0;
    bool SteckJammed = false;
    int32_t PauseStart = 0;
    int32_t ScrollNextTime = 0;
    int32_t FullRedrawTime = -1;
    int32_t BackgroundRedrawTime = -1;
    std::vector<TFishCombination> FishCombinations;
    int32_t NextFishkaTime = 0;
    int32_t ScrollStepPeriod = 30;
    int32_t Helper = 0;      // 1 Knight, 2 Enchantress, 3 Goblin
    TSkillBytes SkillLevels{};
    TSkillBytes SkillColors{};
    TSkillBytes PrevSkillLevels{};
    uint8_t CursorTool = 0;
    uint8_t PrevCursorTool = 0;  // the tool before the last change
    bool BoardRedrawPending = false;
    int32_t MagicPromptType = -1;
    int32_t MagicPromptFrag = -1;
    int32_t AttackCount = 10;
    int32_t MagicCount = 10;
    int32_t PrevAttackCount = 0;
    int32_t PrevMagicCount = 0;
    int32_t MaxAttack = 10;
    int32_t MaxMagic = 10;
    std::array<int32_t, 8> SkillValues{};
    TIntegers BonusWeights;
    int32_t PreviewSkill = -1;
    int32_t OfferedSkill = -1;
    int32_t SkillChoosed = -1;
    int32_t BeltGap = 0;
    int32_t JamStart = 0;
    int32_t JamGrace = 0;
    int32_t BoardFadeStart = 0;
    int32_t MagicRechargeTime = 0;
    int32_t AttackRechargeTime = 0;
    int32_t LuckPerkTime = 0;
    int32_t HoveredSkill = -1;
    int32_t FogEndTime = -1;
    bool SteckStopped = false;
    int32_t TutorialStep = 0;
    int32_t SpeedBoostEnd = -1;
    TRect GenerateFishRect;
    TIntegers SteckWeights;
    TRect AttackIconRect;
    TRect MagicIconRect;
};
