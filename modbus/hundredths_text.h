#pragma once

#include <string>

namespace ht2207k::modbus {

// A value kept in hundredths (a reading, an offset, an average) as every program prints it:
// two decimals and a point whatever the locale, "23.40", "-0.05", "0.00". Made from the
// integer, so no value goes through a binary fraction on its way to the text.
std::string hundredthsText(int hundredths);

} // namespace ht2207k::modbus
