#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ht2207k::modbus {

// The HT2207K's register map: what the sensor answers and takes, shared by the window, the
// simulated sensor and ht2207k-cli. The window decodes replies by a policy of its own
// (core/reply_handler), not with decodeReading.

// Holding registers read with function 03. 0..3 are 16-bit two's complement in hundredths
// (°C, %RH); 4 is the baud rate, unsigned; 5..7 are reserved and read as 0.
constexpr int kRegTemperature = 0;
constexpr int kRegHumidity = 1;
constexpr int kRegTemperatureOffsetValue = 2;
constexpr int kRegHumidityOffsetValue = 3;
constexpr int kRegBaudValue = 4;
constexpr int kReadingRegisterCount = 5; // 0..4: one complete reading
constexpr int kRegisterCount = 8;        // reads beyond register 7 are refused

// Holding registers written with function 06.
constexpr std::uint16_t kRegTemperatureOffset = 0x0A00; // hundredths of °C
constexpr std::uint16_t kRegHumidityOffset = 0x0A02;    // hundredths of %RH
constexpr std::uint16_t kRegBaud = 0x0A04;              // 2400, 4800, 9600 or 19200
constexpr std::uint16_t kRegAddress = 0x0B00;           // 1..250

// The window's parameter row n writes register 0A00 + 2n: the two offsets and the baud rate,
// and on its hidden rows 3..5 the registers 0A06, 0A08 and 0A0A, which the sensor does not
// know.
constexpr std::uint16_t parameterRegister(int n) {
    return static_cast<std::uint16_t>(kRegTemperatureOffset + 2 * n);
}

// The address read: every HT2207K answers a one-register read of register 0 at station 250,
// whatever its own address, with that address in byte 0 of the reply. Two sensors on one bus
// answer it at once and garble each other.
constexpr std::uint8_t kProbeStation = 0xFA;
constexpr std::uint16_t kProbeRegister = 0;
constexpr std::uint16_t kProbeCount = 1;

constexpr int kValueScale = 100; // registers 0..3 are in hundredths
// What the sensor measures, in hundredths: -40.00 to 125.00 °C, 0 to 100.00 %RH.
constexpr int kMinTemperature = -4000;
constexpr int kMaxTemperature = 12500;
constexpr int kMinHumidity = 0;
constexpr int kMaxHumidity = 10000;
constexpr int kMaxOffset = 1000; // ±10.00, in hundredths
constexpr int kMinAddress = 1;
constexpr int kMaxAddress = 250;
constexpr std::array<int, 4> kSensorBauds{2400, 4800, 9600, 19200};

bool isSensorBaud(int baud);
bool isSensorAddress(int address);
bool isSensorOffset(int hundredths);

// One reading, registers 0..4 decoded: the values in hundredths as the registers carry them,
// so that what is printed, compared and averaged is the sensor's own number.
struct SensorReading {
    int temperatureHundredths = 0;       // of °C
    int humidityHundredths = 0;          // of %RH
    int temperatureOffsetHundredths = 0; // of °C
    int humidityOffsetHundredths = 0;    // of %RH
    int baud = 0;

    friend bool operator==(const SensorReading&, const SensorReading&) = default;
};

// Registers 0..4 as read, in register order.
SensorReading decodeReading(std::span<const std::uint16_t, kReadingRegisterCount> registers);

// A register word of hundredths (two's complement) as a signed number of hundredths, and back.
int fromHundredthsRegister(std::uint16_t raw);
std::uint16_t toHundredthsRegister(int hundredths);

} // namespace ht2207k::modbus
