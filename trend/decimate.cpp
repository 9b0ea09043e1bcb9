#include "trend/decimate.h"

#include <algorithm>

namespace ht2207k::trend {

std::vector<std::size_t> minMaxDecimate(std::span<const Millis> time,
                                        std::span<const double> values, IndexRange range,
                                        int columns) {
    std::vector<std::size_t> kept;
    if (range.size() == 0)
        return kept;
    columns = std::max(columns, 1);
    if (range.size() <= static_cast<std::size_t>(2 * columns)) {
        for (std::size_t i = range.begin; i < range.end; ++i)
            kept.push_back(i);
        return kept;
    }
    kept.reserve(2 * static_cast<std::size_t>(columns));
    const Millis first = time[range.begin];
    const double span = static_cast<double>(time[range.end - 1] - first) + 1;
    std::size_t i = range.begin;
    while (i < range.end) {
        const long column =
            static_cast<long>(static_cast<double>(time[i] - first) / span * columns);
        std::size_t low = i, high = i;
        for (++i; i < range.end && static_cast<long>(static_cast<double>(time[i] - first) / span *
                                                     columns) == column;
             ++i) {
            if (values[i] < values[low])
                low = i;
            if (values[i] > values[high])
                high = i;
        }
        kept.push_back(std::min(low, high));
        if (low != high)
            kept.push_back(std::max(low, high));
    }
    return kept;
}

} // namespace ht2207k::trend
