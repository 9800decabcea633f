#pragma once
// The program's one pseudo-random generator:
//   seed := seed * 134775813 + 1 (mod 2^32)
//   Random(N) = high 32 bits of seed * N; RandomReal() = seed / 2^32.
// Seeded once at start-up from the platform's clock (Randomize); tests set the
// seed directly.
#include <cstdint>

uint32_t GetRandSeed();
void SetRandSeed(uint32_t seed);

// A number in 0..N-1 for N > 0; 0 when N <= 0. Advances the seed once.
int32_t Random(int32_t n);
// A number in 0..N-1 for the whole unsigned range. Advances the seed once.
uint32_t RandomU32(uint32_t n);
// A real in [0, 1). Advances the seed once.
double RandomReal();
// Seeds from a reading of a high-resolution clock (the platform's performance
// counter: the real one in the window, the headless clock in tests).
void Randomize(uint64_t clockReading);
