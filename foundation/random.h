#pragma once
// The one random generator of the game, seeded by the host and shared by every peer.
#include <cstdint>

extern std::uint32_t RandSeed;

// RandSeed := RandSeed * 134775813 + 1 (mod 2^32); returns the new seed.
std::uint32_t RandomStep();
// An integer in [0, n): the high 32 bits of the stepped seed times n.
std::uint32_t Random(std::uint32_t n);
// A real in [0, 1): the stepped seed divided by 2^32.
double RandomReal();
// The host's seed: milliseconds since midnight, UTC.
std::uint32_t MillisecondsSinceMidnightUtc();
