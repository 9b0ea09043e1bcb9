#pragma once

#include "trend/series.h"

#include <cstddef>
#include <span>
#include <vector>

namespace ht2207k::trend {

// The rows to draw of a range `columns` pixels wide: in each pixel column its lowest and its
// highest reading, in time order, so that a spike shows and the chart gets at most two
// points a column whatever the length of the log.
std::vector<std::size_t> minMaxDecimate(std::span<const Millis> time,
                                        std::span<const double> values, IndexRange range,
                                        int columns);

} // namespace ht2207k::trend
