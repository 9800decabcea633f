// Bytes as an effect description: load a prototype, copy it, start the copy
// and run it for ten seconds of clock in a few dozen updates.
#include "effects/QorFXParticles.h"

#include "foundation/MemoryStream.h"
#include "foundation/Random.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetRandSeed(1);
    TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
    TQorParticleEffect prototype;
    try {
        prototype.LoadFromStream(&stream);
    } catch (const std::exception&) {
        return 0;
    }
    // Keep each run short: descriptions asking for many thousands of
    // particles are valid but only slow the search down.
    uint64_t budget = 0;
    for (int32_t i = 0; i < prototype.SystemCount(); ++i) {
        const TQorParticleSystem* s = prototype.GetSystem(i);
        budget += uint64_t(s->InitParticles) + uint64_t(s->ParticlesPerThrow) * 40;
    }
    if (budget > 2000)
        return 0;
    TQorParticleEffect effect;
    if (!effect.Assign(&prototype))
        return 0;
    const uint32_t start = 4000000000u;
    effect.Start(start);
    effect.Initialize();
    for (uint32_t t = 0; t <= 10000; t += 250) {
        effect.Update(start + t);
        for (int32_t i = 0; i < effect.SystemCount(); ++i) {
            const TQorParticleSystem* s = effect.GetSystem(i);
            for (int32_t j = 0; j < s->ParticleCount(); ++j) {
                const TQorParticle* p = s->GetParticle(j);
                (void)p->GetPosition();
                (void)p->GetFrame();
            }
        }
    }
    TQorParticleEffect copy;
    copy.Assign(&effect);
    copy.Update(start + 20000);
    return 0;
}
