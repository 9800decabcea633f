#pragma once
// Records the main window keeps for its own services: the timed sound queue
// and the high-score table.
#include <cstdint>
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
