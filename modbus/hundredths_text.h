#pragma once

#include <string>

namespace ht2207k::modbus {

// A value kept in hundredths (a register, an offset, an average) with two decimals and a
// point whatever the locale: "-0.05", "25.00".
std::string hundredthsText(int hundredths);

} // namespace ht2207k::modbus
