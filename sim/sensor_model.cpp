#include "sensor_model.h"

std::uint16_t registerValue(const SensorState& sensor, const Measurement& now, int reg) {
    switch (reg) {
    case 0:
        return static_cast<std::uint16_t>(now.temperature + sensor.temperatureOffset);
    case 1:
        return static_cast<std::uint16_t>(now.humidity + sensor.humidityOffset);
    case 2:
        return static_cast<std::uint16_t>(sensor.temperatureOffset);
    case 3:
        return static_cast<std::uint16_t>(sensor.humidityOffset);
    case 4:
        return static_cast<std::uint16_t>(sensor.baud);
    default:
        return 0;
    }
}

bool isSensorBaud(int baud) {
    return baud == 2400 || baud == 4800 || baud == 9600 || baud == 19200;
}

bool isSensorAddress(int address) {
    return address >= kMinAddress && address <= kMaxAddress;
}

bool isSensorOffset(int hundredths) {
    return hundredths >= -kMaxOffset && hundredths <= kMaxOffset;
}
