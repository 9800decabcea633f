/*
 * Every draw advances one shared seed through Step, so the same seed and call order repeat the
 * same results.
 */
#include "foundation/Random.h"

namespace {
uint32_t g_seed = 0;

uint32_t Step()
{
    g_seed = g_seed * 134775813u + 1u;
    return g_seed;
}
} // namespace

uint32_t GetRandSeed() { return g_seed; }
void SetRandSeed(uint32_t seed) { g_seed = seed; }

uint32_t RandomU32(uint32_t n)
{
    // Widened first to keep the product's high half: a stepped seed of 0x80000000 with n = 10
    // gives 5.
    return static_cast<uint32_t>((static_cast<uint64_t>(Step()) * n) >> 32);
}

int32_t Random(int32_t n)
{
    if (n <= 0) {
        // Keeps later draws independent of n.
        Step();
        return 0;
    }
    return static_cast<int32_t>(RandomU32(static_cast<uint32_t>(n)));
}

double RandomReal() { return Step() / 4294967296.0; }

void Randomize(uint64_t clockReading)
{
    g_seed = static_cast<uint32_t>(clockReading ^ (clockReading >> 32));
}
