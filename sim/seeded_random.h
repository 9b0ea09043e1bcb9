#pragma once

#include <cstdint>

namespace ht2207k::sim {

// SplitMix64: tiny, fast and the same sequence on every platform and standard library, so a
// seed names one exact run of drift and faults (std distributions differ between libraries).
struct SeededRandom {
    std::uint64_t state = 0;
};

SeededRandom seededRandom(std::uint64_t seed, std::uint64_t stream);

std::uint64_t nextBits(SeededRandom& rng);

// Uniform in [0, 1).
double nextUnit(SeededRandom& rng);

// Uniform in [lo, hi], both inclusive; lo when hi < lo.
std::uint64_t nextInRange(SeededRandom& rng, std::uint64_t lo, std::uint64_t hi);

} // namespace ht2207k::sim
