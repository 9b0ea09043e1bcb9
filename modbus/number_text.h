#pragma once

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace ht2207k::modbus {

// The whole text as a number of type T, or nothing: decimal only ("010" is ten, "0x10" is no
// number), no blanks, no '+', within T's range and finite. A point is the decimal separator
// whatever the locale. The command lines take their numbers this way; the window has its own
// numeric test (core/conversions).
template <typename T> std::optional<T> number(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end)
        return std::nullopt;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value))
            return std::nullopt;
    }
    return value;
}

} // namespace ht2207k::modbus
