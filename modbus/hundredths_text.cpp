#include "modbus/hundredths_text.h"

#include "modbus/sensor_registers.h"

#include <cstdlib>

namespace ht2207k::modbus {

std::string hundredthsText(int hundredths) {
    // In integers: no rounding, and a minus sign on -0.05 too.
    const long long value = hundredths;
    const long long whole = std::llabs(value) / kValueScale;
    const long long part = std::llabs(value) % kValueScale;
    return (value < 0 ? "-" : "") + std::to_string(whole) + (part < 10 ? ".0" : ".") +
           std::to_string(part);
}

} // namespace ht2207k::modbus
