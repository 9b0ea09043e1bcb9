#include "sim/seeded_random.h"

namespace ht2207k::sim {

SeededRandom seededRandom(std::uint64_t seed, std::uint64_t stream) {
    // Distinct streams from one seed, so switching one fault on leaves the others' choices.
    SeededRandom rng{seed ^ (stream * 0xD1B54A32D192ED03ull)};
    nextBits(rng);
    return rng;
}

std::uint64_t nextBits(SeededRandom& rng) {
    std::uint64_t z = (rng.state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double nextUnit(SeededRandom& rng) {
    return static_cast<double>(nextBits(rng) >> 11) * 0x1.0p-53;
}

std::uint64_t nextInRange(SeededRandom& rng, std::uint64_t lo, std::uint64_t hi) {
    if (hi <= lo)
        return lo;
    return lo + nextBits(rng) % (hi - lo + 1);
}

} // namespace ht2207k::sim
