/*
 * Computes a slowly drifting temperature and humidity as a pure function of the elapsed time.
 * makeClimate draws the periods and phases once from the seed; measure then adds the waves to the
 * start values and keeps no state, so it can be asked for times in any order.
 */
#include "sim/climate.h"

#include "sim/seeded_random.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ht2207k::sim {

using namespace modbus;

namespace {

constexpr std::uint64_t kClimateStream = 1;
// Sensor 0 uses stream 1 and sensor 2 stream 2001, while the faults use 11 to 15.
constexpr std::uint64_t kSensorStreamStep = 1000; // clear of the faults' streams

Climate::Wave makeWave(SeededRandom& rng, double amplitude, double minPeriod, double maxPeriod) {
    Climate::Wave wave;
    wave.amplitude = amplitude;
    wave.period = minPeriod + (maxPeriod - minPeriod) * nextUnit(rng);
    wave.phase = 2 * std::numbers::pi * nextUnit(rng);
    return wave;
}

// The sum of the waves less their value at time 0, so each drift starts from zero.
double drift(const Climate::Wave (&waves)[2], double t) {
    // Subtracting sin(phase) lets a wave move up to twice its amplitude from the start: the
    // temperature's 80 and 6 add up to at most 172 hundredths.
    double sum = 0;
    for (const Climate::Wave& w : waves)
        sum += w.amplitude *
               (std::sin(2 * std::numbers::pi * t / w.period + w.phase) - std::sin(w.phase));
    return sum;
}

} // namespace

Climate makeClimate(Measurement start, std::uint64_t seed, bool steady, int sensor) {
    Climate climate;
    climate.start = start;
    climate.steady = steady;
    SeededRandom rng =
        seededRandom(seed, kClimateStream + kSensorStreamStep * static_cast<std::uint64_t>(sensor));
    // All four waves draw from the same generator, so reordering these calls, or the draws in
    // makeWave, changes the climate a seed gives.
    climate.temperature[0] = makeWave(rng, 80, 400, 800);
    climate.temperature[1] = makeWave(rng, 6, 30, 60);
    climate.humidity[0] = makeWave(rng, 200, 600, 1200);
    climate.humidity[1] = makeWave(rng, 12, 40, 80);
    return climate;
}

Measurement measure(const Climate& climate, std::chrono::duration<double> sinceStart) {
    if (climate.steady)
        return climate.start;
    const double t = sinceStart.count();
    const auto at = [t](int start, const Climate::Wave(&waves)[2], int lo, int hi) {
        // Rounded to whole hundredths, then held at the limit while the wave runs beyond it.
        return std::clamp(static_cast<int>(std::lround(start + drift(waves, t))), lo, hi);
    };
    return {at(climate.start.temperature, climate.temperature, kMinTemperature, kMaxTemperature),
            at(climate.start.humidity, climate.humidity, kMinHumidity, kMaxHumidity)};
}

} // namespace ht2207k::sim
