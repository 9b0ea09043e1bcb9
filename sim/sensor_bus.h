#pragma once

#include "sim/climate.h"
#include "sim/rtu_slave.h"
#include "sim/seeded_random.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace ht2207k::sim {

// One sensor on the simulated line, with the room it measures.
struct BusSensor {
    SensorState state;
    Climate climate;
    Measurement noise{0, 0}; // each reading is off by up to this much either way (hundredths)
    SeededRandom noiseRng;
};

struct BusReply {
    std::vector<std::uint8_t> bytes; // what goes on the line; empty when no sensor answered
    std::vector<Outcome> outcomes;   // each sensor's, in the order of `sensors`
    int answered = 0;                // how many sensors sent; more than one collide
    int baudAfter = 0;               // the first answering sensor's baud once it has replied
};

// Every sensor hears the request. Those at the line's baud rate serve it as serveRequest
// does (so a write changes only the sensors it addresses); the others take it for noise.
// Several answers, as to the address read, go out at once and collide on the line.
BusReply serveBus(std::span<BusSensor> sensors, int lineBaud,
                  std::chrono::duration<double> sinceStart, std::span<const std::uint8_t> request);

} // namespace ht2207k::sim
