#pragma once

#include "trend/series.h"

#include <cstddef>
#include <span>
#include <vector>

namespace ht2207k::trend {

// A gap this many of a series' own median intervals long breaks its line: the chart draws
// no segment across a time without rows, as if there had been readings there.
constexpr int kGapIntervals = 3;

// The median of the positive intervals between rows, 0 without two rows apart.
Millis medianInterval(std::span<const Millis> time);

// The rows from `from` on that begin a new stretch of the line: more than `gap` after the
// row before. None when `gap` is not positive.
void appendLineBreaks(std::span<const Millis> time, std::size_t from, Millis gap,
                      std::vector<std::size_t>& breaks);

// The same kept between calls for a growing series: the median is worked out again (and
// every row looked at anew) when the rows grew by a quarter, or the file started anew;
// otherwise only the new rows are looked at.
class LineBreaks {
public:
    const std::vector<std::size_t>& update(std::span<const Millis> time);

private:
    std::vector<std::size_t> m_breaks;
    std::size_t m_scanned = 0;
    std::size_t m_medianRows = 0; // the rows the median was taken over
    Millis m_firstTime = 0;       // to tell a file started anew
    Millis m_gap = 0;
};

} // namespace ht2207k::trend
