/*
 * Finds the rows that come later than the row before by more than a gap, which is a multiple of
 * the median interval. LineBreaks::update scans only the new rows while that gap stands, and
 * starts over from the first row when it is worked out again.
 */
#include "trend/line_breaks.h"

#include <algorithm>

namespace ht2207k::trend {

// Only steps forward in time count. Of an even number the upper middle one is taken: 1, 1, 2, 5
// gives 2. The result is 0 when there are none, and appendLineBreaks then marks nothing.
Millis medianInterval(std::span<const Millis> time) {
    std::vector<Millis> intervals;
    intervals.reserve(time.size());
    for (std::size_t i = 1; i < time.size(); ++i)
        if (time[i] > time[i - 1])
            intervals.push_back(time[i] - time[i - 1]);
    if (intervals.empty())
        return 0;
    const auto middle = intervals.begin() + static_cast<std::ptrdiff_t>(intervals.size() / 2);
    std::nth_element(intervals.begin(), middle, intervals.end());
    return *middle;
}

void appendLineBreaks(std::span<const Millis> time, std::size_t from, Millis gap,
                      std::vector<std::size_t>& breaks) {
    if (gap <= 0)
        return;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < time.size(); ++i)
        if (time[i] - time[i - 1] > gap)
            breaks.push_back(i);
}

const std::vector<std::size_t>& LineBreaks::update(std::span<const Millis> time) {
    const bool restarted =
        time.size() < m_scanned || (m_scanned > 0 && time.front() != m_firstTime);
    // A median taken over 100 rows stands up to 141 rows (100 + 25 + 16) and is renewed at 142.
    // One taken over fewer than 16 is renewed whenever the row count changes.
    if (restarted || time.size() > m_medianRows + m_medianRows / 4 + 16 ||
        (m_medianRows < 16 && time.size() != m_medianRows)) {
        m_medianRows = time.size();
        m_gap = kGapIntervals * medianInterval(time);
        m_breaks.clear();
        m_scanned = 0;
    }
    m_firstTime = time.empty() ? 0 : time.front();
    appendLineBreaks(time, m_scanned, m_gap, m_breaks);
    m_scanned = time.size();
    return m_breaks;
}

} // namespace ht2207k::trend
