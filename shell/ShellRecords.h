#pragma once
// Records the main window keeps for its own services: the timed sound queue,
// the high-score table and the running screen effects.
#include "effects/QorFXParticles.h"
#include "foundation/SFunctions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One entry of the timed sound queue.
struct TSoundEffect {
    std::string Name;        // sample or module of the music list ("SeaShore.ogg")
    int32_t NextTime = 0;    // tick after which the entry is due
    bool Repeat = false;     // false: played once and removed
    int32_t Period = 0;      // ms from one play of a repeating entry to the next
    int32_t WorkPeriod = 0;  // > 0: a repeating entry plays only inside windows of this length
    int32_t PausePeriod = 0; // silent ms between two such windows
    int32_t WindowStart = 0; // tick at which the current window opens
};

using TSoundEffects = std::vector<TSoundEffect>;

// One entry of the high-score table.
struct THighScore {
    std::string Name;
    int32_t Score = 0;

    friend bool operator==(const THighScore&, const THighScore&) = default;
};

// Sorted by score, highest first; equal scores in the order they came.
using THighScores = std::vector<THighScore>;

// One point of the map path of the game-play parameters.
struct TMapPathPoint {
    double A1 = 0;
    double A2 = 0;
    double A3 = 0;
    int32_t Color = 0;
    int32_t Alpha = 0;

    friend bool operator==(const TMapPathPoint&, const TMapPathPoint&) = default;
};

// The optional game-play parameters of "GameParams.xml"; kept, not used by
// any rule.
struct TGamePlayParams {
    int32_t BornPeriod = 0;
    double SuitProb = 0;
    double AccelerationMax = 0;
    double AccelerationStep = 0;
    int32_t AccelerationSparkleTime = 0;
    int32_t AccelerationSparkleMax = 0;
    bool StopLenta = false;
    int32_t ShadowShiftX = 0;
    int32_t ShadowShiftY = 0;
    int32_t ShadowAlpha = 0;
    std::vector<TMapPathPoint> MapPath;
    int32_t ThiefShiftX = 0;
    int32_t ThiefShiftY = 0;
    int32_t SharperX = 0;
    int32_t SharperY = 0;
    int32_t SharperTime = 0;
    int32_t TrumpCardX = 0;
    int32_t TrumpCardY = 0;

    friend bool operator==(const TGamePlayParams&, const TGamePlayParams&) = default;
};

// ----- screen effects -----
// One running screen effect: a particle effect plus where and how it is drawn.
struct TPartEffect {
    std::string Name;     // handle for finding and deleting it (several may share one)
    std::string Picture;  // drawn instead of every system's own picture; the text of a text effect
    int32_t X = 0;        // origin on the screen; a board y when Scrollable
    int32_t Y = 0;
    std::string Path;     // the path script given to the effect's motion
    int32_t KillTime = 0; // tick after which it goes even when not finished; 0 or -1 none
    std::unique_ptr<TQorParticleEffect> Effect;
    TRect Clip{0, 0, 799, 599}; // drawing limit, edges included
    bool IsText = false;
    int32_t FontIndex = -1;  // of the text's font in the font engine
    bool Scrollable = false; // moves with the board and fades with it
    int32_t Color = -1;      // colour of a text effect; -1 the particles' own
    bool Started = false;    // drawn and advanced
    int32_t RestartTime = 0; // tick at which a waiting effect starts; 0 or -1 none
    int32_t RepeatPeriod = 0; // > 0: a finished effect starts again this many ms after its last start
};

using TPartEffects = std::vector<TPartEffect>;
