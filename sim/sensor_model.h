#pragma once

#include "modbus/sensor_registers.h"

#include <cstdint>

namespace ht2207k::sim {

// The sensor's writable parameters. Offsets are in hundredths (of a degree, of a percent).
struct SensorState {
    std::uint8_t address = 1;
    int baud = 9600;
    std::int16_t temperatureOffset = 0;
    std::int16_t humidityOffset = 0;
    bool ignoresOffsets = false; // a faulty sensor: keeps its offsets but does not apply them

    friend bool operator==(const SensorState&, const SensorState&) = default;
};

// What the sensor measures right now, in hundredths of a degree Celsius and of a percent.
struct Measurement {
    int temperature = 2500;
    int humidity = 6000;
};

// Holding registers 0..7 as sensor_registers.h lays them out; temperature and humidity
// carry their offsets.
std::uint16_t registerValue(const SensorState& sensor, const Measurement& now, int reg);

} // namespace ht2207k::sim
