// Random text through the number and text conversions every operation relies on, checked
// against the C library's reading of the same text.

#include "core/conversions.h"
#include "fuzz_check.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

using namespace ht2207k::core;

namespace {

bool blankOrSign(char c) {
    return c == ' ' || c == '\t' || c == '+' || c == '-';
}

// Expects a finite v, which the entry point has checked before calling.
void checkValue(double v) {
    const double r = roundHalfEven(v);
    // In the default rounding mode nearbyint takes ties to even: 2.5 gives 2 and 3.5 gives 4.
    fuzzExpect(std::fabs(r - v) <= 0.5 && r == std::nearbyint(v), "rounding half to even");
    const auto byte = toByte(v);
    // The range applies after rounding: 254.5 becomes 254 and fits, 255.5 becomes 256 and must be
    // refused, -0.5 becomes negative zero and counts as 0.
    fuzzExpect(byte.has_value() == (r >= 0 && r <= 255), "byte conversion range");
    if (byte)
        fuzzExpect(*byte == r, "byte conversion value");

    const std::string number = numberText(v);
    const auto back = numericValue(number);
    // The tolerance is relative, so zero has to come back as exactly zero.
    fuzzExpect(back && std::fabs(*back - v) <= std::fabs(v) * 1e-14, "number text " + number);

    const std::string two = twoDecimalText(v);
    static const std::regex twoForm("-?[0-9]+\\.[0-9]{2}");
    fuzzExpect(std::regex_match(two, twoForm), "two-decimal text " + two);
    const auto twoBack = numericValue(two);
    // Half a hundredth covers the rounding to two places; the relative part covers large values,
    // where doubles lie further apart.
    fuzzExpect(twoBack && std::fabs(*twoBack - v) <= 0.005 + std::fabs(v) * 1e-15,
               "two-decimal value " + two);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto value = numericValue(text);
    fuzzExpect(isNumeric(text) == value.has_value(), "numeric test and value disagree");
    // All three conversions must agree on what is not a number.
    if (!value) {
        fuzzExpect(!singleValue(text), "a single value from a non-numeric text");
        fuzzExpect(!wholePartOf(text), "a whole part from a non-numeric text");
        return 0;
    }

    // No letters but the exponent, no hexadecimal, no infinity or NaN.
    for (char c : text)
        fuzzExpect(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' ||
                       c == 'E' || blankOrSign(c),
                   "numeric text holds " + std::string(1, c));
    fuzzExpect(std::isfinite(*value), "numeric value is not finite");

    // The loop above has ruled out NUL bytes, so c_str() does not cut the text short.
    const double c = std::strtod(text.c_str(), nullptr);
    // Underflow reads as zero; otherwise both readings round the same decimal exactly.
    fuzzExpect(*value == c || (*value == 0 && std::fabs(c) < DBL_MIN * 2),
               "numeric value differs from strtod");
    // Floor, not truncation: -2.5 has the whole part -3.
    fuzzExpect(*wholePartOf(text) == std::floor(*value), "whole part");

    if (const auto single = singleValue(text)) {
        // Read straight from the text, since going through a double could round twice.
        const float cf = std::strtof(text.c_str(), nullptr);
        fuzzExpect(*single == cf || (*single == 0 && std::fabs(cf) < FLT_MIN * 2),
                   "single value differs from strtof");
    }
    checkValue(*value);
    return 0;
}
