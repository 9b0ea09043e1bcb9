#include "modbus/hundredths_text.h"

#include "modbus/sensor_registers.h"

#include <cstdlib>

namespace ht2207k::modbus {

std::string hundredthsText(int hundredths) {
    // In long long, so that the most negative int has a magnitude too.
    const long long magnitude = std::llabs(static_cast<long long>(hundredths));
    const long long fraction = magnitude % kValueScale;
    return (hundredths < 0 ? "-" : "") + std::to_string(magnitude / kValueScale) +
           (fraction < 10 ? ".0" : ".") + std::to_string(fraction);
}

} // namespace ht2207k::modbus
