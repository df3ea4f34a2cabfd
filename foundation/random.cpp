/*
 * Holds the game's linear congruential generator. Every draw advances the shared RandSeed, so the
 * values depend on the seed and on how many draws came before. Also gives the host's seed.
 */
#include "foundation/random.h"

#include <chrono>

std::uint32_t RandSeed = 0;

std::uint32_t RandomStep() {
    RandSeed = RandSeed * 134775813u + 1u;
    return RandSeed;
}

std::uint32_t Random(std::uint32_t n) {
    return static_cast<std::uint32_t>((std::uint64_t{RandomStep()} * n) >> 32);
}

double RandomReal() {
    return RandomStep() / 4294967296.0;
}

std::uint32_t MillisecondsSinceMidnightUtc() {
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(now).count() % 86'400'000);
}
