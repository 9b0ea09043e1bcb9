#pragma once

#include <string>

namespace ht2207k::trend {

// Numbers in the reports and their sentences, with a point whatever the locale: a script on a
// German desktop reads what one elsewhere reads.

// `decimals` after the point.
std::string fixedText(double value, int decimals);
// As short as reads back the same: 0.2, 90, 1e-05.
std::string shortText(double value);

} // namespace ht2207k::trend
