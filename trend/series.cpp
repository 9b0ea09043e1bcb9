#include "trend/series.h"

#include <algorithm>

namespace ht2207k::trend {

IndexRange rangeOf(const Series& series, Millis first, Millis last) {
    const auto begin = std::lower_bound(series.time.begin(), series.time.end(), first);
    const auto end = std::upper_bound(begin, series.time.end(), last);
    return {static_cast<std::size_t>(begin - series.time.begin()),
            static_cast<std::size_t>(end - series.time.begin())};
}

} // namespace ht2207k::trend
