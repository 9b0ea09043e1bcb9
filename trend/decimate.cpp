#include "trend/decimate.h"

#include <algorithm>
#include <cmath>

namespace ht2207k::trend {

namespace {

// The column of the grid a time falls in, 0 to columns - 1.
long columnOf(Millis t, Millis first, Millis last, int columns) {
    const double span = static_cast<double>(std::max<Millis>(last - first, 1));
    const long column =
        static_cast<long>(std::floor(static_cast<double>(t - first) / span * columns));
    return std::clamp<long>(column, 0, columns - 1);
}

// Appends the points of rows [from, to) to `kept`; tailKept and tailRow say where the last
// column that has rows begins.
void decimateInto(std::span<const Millis> time, std::span<const double> values, std::size_t from,
                  std::size_t to, Millis first, Millis last, int columns,
                  std::vector<std::size_t>& kept, std::size_t& tailKept, std::size_t& tailRow) {
    const double span = static_cast<double>(std::max<Millis>(last - first, 1));
    // Each column's rows found by a search on the time, then only compared: a week at a row a
    // second costs a pass of comparisons and no arithmetic per row.
    std::size_t begin = from;
    while (begin < to) {
        const long column = columnOf(time[begin], first, last, columns);
        std::size_t end = to;
        if (column + 1 < columns) {
            const Millis limit =
                first + static_cast<Millis>(std::ceil(span * (column + 1) / columns));
            end = static_cast<std::size_t>(
                std::lower_bound(time.begin() + static_cast<std::ptrdiff_t>(begin) + 1,
                                 time.begin() + static_cast<std::ptrdiff_t>(to), limit) -
                time.begin());
        }
        std::size_t low = begin, high = begin;
        for (std::size_t i = begin + 1; i < end; ++i) {
            if (values[i] < values[low])
                low = i;
            if (values[i] > values[high])
                high = i;
        }
        tailKept = kept.size();
        tailRow = begin;
        kept.push_back(std::min(low, high));
        if (low != high)
            kept.push_back(std::max(low, high));
        begin = end;
    }
}

} // namespace

std::vector<std::size_t> minMaxDecimate(std::span<const Millis> time,
                                        std::span<const double> values, IndexRange range,
                                        Millis first, Millis last, int columns) {
    Decimation decimation;
    return decimation.update(time, values, range, first, last, columns);
}

const std::vector<std::size_t>& Decimation::update(std::span<const Millis> time,
                                                   std::span<const double> values, IndexRange range,
                                                   Millis first, Millis last, int columns) {
    columns = std::max(columns, 1);
    const bool grew = first == m_first && last == m_last && columns == m_columns &&
                      range.begin == m_range.begin && range.end >= m_range.end &&
                      m_range.end > m_range.begin && m_tailRow < time.size() &&
                      time[m_tailRow] == m_tailTime;
    if (grew) {
        // The last column may have gained rows: it is looked at again with them.
        m_kept.resize(m_tailKept);
        decimateInto(time, values, m_tailRow, range.end, first, last, columns, m_kept, m_tailKept,
                     m_tailRow);
    } else {
        m_kept.clear();
        m_tailKept = m_tailRow = 0;
        decimateInto(time, values, range.begin, range.end, first, last, columns, m_kept, m_tailKept,
                     m_tailRow);
    }
    m_first = first;
    m_last = last;
    m_columns = columns;
    m_range = range;
    m_tailTime = m_tailRow < time.size() ? time[m_tailRow] : 0;
    return m_kept;
}

} // namespace ht2207k::trend
