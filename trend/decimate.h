#pragma once

#include "trend/series.h"

#include <cstddef>
#include <span>
#include <vector>

namespace ht2207k::trend {

// The rows to draw of a range, on a grid of `columns` pixel columns spanning [first, last]:
// in each column its lowest and its highest reading, in time order, so that a spike shows and
// the chart gets at most two points a column whatever the length of the log.
std::vector<std::size_t> minMaxDecimate(std::span<const Millis> time,
                                        std::span<const double> values, IndexRange range,
                                        Millis first, Millis last, int columns);

// The same, kept between calls: while the grid stays and the range only grows at its end (a
// followed file), only the newest column and the rows after it are looked at again.
class Decimation {
public:
    const std::vector<std::size_t>& update(std::span<const Millis> time,
                                           std::span<const double> values, IndexRange range,
                                           Millis first, Millis last, int columns);

private:
    std::vector<std::size_t> m_kept;
    Millis m_first = 0, m_last = -1;
    int m_columns = 0;
    IndexRange m_range;
    std::size_t m_tailKept = 0; // where the last column's points begin in m_kept
    std::size_t m_tailRow = 0;  // the last column's first row
    Millis m_tailTime = 0;      // and its time, to tell a file started anew
};

} // namespace ht2207k::trend
