#pragma once
// Runs a started effect frame by frame (16 ms) and tells when it finished and
// how many particles it had at the most.
#include "effects/QorFXParticles.h"

#include <algorithm>
#include <cstdint>

struct TEffectRun {
    uint32_t FinishedAt = 0;    // ms after the start; 0 = still running
    uint32_t MostParticles = 0;
};

inline TEffectRun RunEffect(TQorParticleEffect& effect, uint32_t start, uint32_t runFor)
{
    TEffectRun run;
    for (uint32_t t = 0; t <= runFor && !run.FinishedAt; t += 16) {
        effect.Update(start + t);
        run.MostParticles = std::max(run.MostParticles, effect.ParticleCount);
        if (effect.Finished)
            run.FinishedAt = std::max<uint32_t>(t, 1);
    }
    return run;
}
