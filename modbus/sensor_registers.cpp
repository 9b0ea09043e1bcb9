/*
 * Checks settings against the sensor's limits and converts register words to signed hundredths and
 * back. Decoding does no range check: values come out as the registers hold them.
 */
#include "modbus/sensor_registers.h"

#include <algorithm>

namespace ht2207k::modbus {

bool isSensorBaud(int baud) {
    return std::ranges::find(kSensorBauds, baud) != kSensorBauds.end();
}

bool isSensorAddress(int address) {
    return address >= kMinAddress && address <= kMaxAddress;
}

bool isSensorOffset(int hundredths) {
    return hundredths >= -kMaxOffset && hundredths <= kMaxOffset;
}

int fromHundredthsRegister(std::uint16_t raw) {
    // The cast to a signed 16-bit type restores the sign: 0xFFFB is 65531 unsigned and becomes -5.
    return static_cast<std::int16_t>(raw);
}

std::uint16_t toHundredthsRegister(int hundredths) {
    // Keeps the low 16 bits only, so a number outside -32768..32767 comes back different: 40000
    // reads back as -25536.
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(hundredths));
}

SensorReading decodeReading(std::span<const std::uint16_t, kReadingRegisterCount> registers) {
    return {fromHundredthsRegister(registers[kRegTemperature]),
            fromHundredthsRegister(registers[kRegHumidity]),
            fromHundredthsRegister(registers[kRegTemperatureOffsetValue]),
            fromHundredthsRegister(registers[kRegHumidityOffsetValue]), registers[kRegBaudValue]};
}

} // namespace ht2207k::modbus
