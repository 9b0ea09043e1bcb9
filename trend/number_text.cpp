/*
 * Formats doubles through std::to_chars, so no locale can change the point.
 */
#include "trend/number_text.h"

#include <charconv>

namespace ht2207k::trend {

std::string fixedText(double value, int decimals) {
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // The largest doubles have 309 integer digits: with 100 decimals they overflow 400 characters.
    if (result.ec != std::errc{})
        return shortText(value);
    return std::string(text, result.ptr);
}

std::string shortText(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

} // namespace ht2207k::trend
