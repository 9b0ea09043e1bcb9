#pragma once

#include <cstdint>

// The sensor's writable parameters. Offsets are in hundredths (of a degree, of a percent).
struct SensorState {
    std::uint8_t address = 1;
    int baud = 9600;
    std::int16_t temperatureOffset = 0;
    std::int16_t humidityOffset = 0;

    friend bool operator==(const SensorState&, const SensorState&) = default;
};

// What the sensor measures right now, in hundredths of a degree Celsius and of a percent.
struct Measurement {
    int temperature = 2500;
    int humidity = 6000;
};

// Holding registers 0..7: 0 temperature, 1 humidity (both with their offsets added),
// 2 and 3 the offsets, 4 the baud rate, 5..7 reserved and read as 0.
constexpr int kRegisterCount = 8;

// The value of register reg (0..kRegisterCount-1), negative values in two's complement.
std::uint16_t registerValue(const SensorState& sensor, const Measurement& now, int reg);

// Holding registers written with function 06.
constexpr std::uint16_t kRegTemperatureOffset = 0x0A00;
constexpr std::uint16_t kRegHumidityOffset = 0x0A02;
constexpr std::uint16_t kRegBaud = 0x0A04;
constexpr std::uint16_t kRegAddress = 0x0B00;

constexpr int kMaxOffset = 1000; // ±10.00
constexpr int kMinAddress = 1;
constexpr int kMaxAddress = 250;

bool isSensorBaud(int baud);
bool isSensorAddress(int address);
bool isSensorOffset(int hundredths);
