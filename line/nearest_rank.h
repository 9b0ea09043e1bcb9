#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <span>

namespace ht2207k::line {

// The nearest-rank percentile of response times sorted ascending: the smallest time that at
// least `share` (0 to 1) of them do not exceed. Zero for none.
inline std::chrono::nanoseconds nearestRank(std::span<const std::chrono::nanoseconds> sorted,
                                            double share) {
    if (sorted.empty())
        return {};
    const auto rank = static_cast<std::size_t>(std::ceil(share * double(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

} // namespace ht2207k::line
