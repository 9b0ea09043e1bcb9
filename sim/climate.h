#pragma once

#include "sim/sensor_model.h"

#include <chrono>
#include <cstdint>

namespace ht2207k::sim {

// The room the simulated sensor sits in: temperature and humidity drift slowly around their
// start values, the same way for the same seed. Two slow waves per quantity, with seeded
// periods and phases, change the reading by about a hundredth a second.
struct Climate {
    Measurement start;
    bool steady = false;
    struct Wave {
        double amplitude = 0; // hundredths
        double period = 1;    // seconds
        double phase = 0;     // radians
    };
    Wave temperature[2];
    Wave humidity[2];
};

// Sensor 0 keeps the climate a seed has always given; each further sensor on the line gets
// its own room from the same seed.
Climate makeClimate(Measurement start, std::uint64_t seed, bool steady, int sensor = 0);

// The reading after the given time since start; exactly the start values at time 0, and
// always within the sensor's measuring range.
Measurement measure(const Climate& climate, std::chrono::duration<double> sinceStart);

} // namespace ht2207k::sim
