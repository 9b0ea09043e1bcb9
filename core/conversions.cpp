#include "core/conversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace ht2207k::core {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The numeric form without its blanks and sign, or empty when the text is not numeric.
// A leading '+' is dropped because from_chars does not take it.
std::optional<std::string_view> numericBody(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    std::string_view body = text.substr(begin, end - begin);
    // One sign at most: "+-1" is not a number.
    std::size_t i = 0;
    if (!body.empty() && body.front() == '+')
        body.remove_prefix(1);
    else if (!body.empty() && body.front() == '-')
        i = 1;

    std::size_t digits = 0;
    while (i < body.size() && isDigit(body[i])) {
        ++i;
        ++digits;
    }
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && isDigit(body[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        while (i < body.size() && isDigit(body[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != body.size())
        return std::nullopt;
    return body;
}

// For a numeric body out of range: whether it is below 1 in magnitude, judged by the decimal
// exponent of its first significant digit, so "1333...3e-4" with many digits counts as huge.
bool isTiny(std::string_view body) {
    if (!body.empty() && body.front() == '-')
        body.remove_prefix(1);
    const std::size_t e = body.find_first_of("eE");
    const std::string_view mantissa = body.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos)
        return true; // all zeros
    // Digits before the point from the first significant one; negative past the point.
    long long magnitude = first < point ? static_cast<long long>(point - first)
                                        : -static_cast<long long>(first - point - 1);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = body.substr(e + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
            digits.remove_prefix(1);
        for (char c : digits)
            exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
        if (negative)
            exponent = -exponent;
    }
    return magnitude + exponent <= 0;
}

template <typename T> std::optional<T> parseAs(std::string_view text) {
    const auto body = numericBody(text);
    if (!body)
        return std::nullopt;
    T value{};
    const auto [ptr, ec] = std::from_chars(body->data(), body->data() + body->size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Tiny magnitudes underflow to zero; huge ones are not numbers we can hold.
        if (isTiny(*body))
            return T{0};
        return std::nullopt;
    }
    if (ec != std::errc{} || ptr != body->data() + body->size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> numericValue(std::string_view text) {
    return parseAs<double>(text);
}

bool isNumeric(std::string_view text) {
    return numericValue(text).has_value();
}

std::optional<float> singleValue(std::string_view text) {
    return parseAs<float>(text);
}

double wholePart(double value) {
    return std::floor(value);
}

std::optional<double> wholePartOf(std::string_view text) {
    const auto value = numericValue(text);
    if (!value)
        return std::nullopt;
    return wholePart(*value);
}

std::optional<std::uint8_t> toByte(double value) {
    const double r = roundHalfEven(value);
    if (!(r >= 0 && r <= 255))
        return std::nullopt;
    return static_cast<std::uint8_t>(r);
}

std::optional<std::uint8_t> wholeByteOf(std::string_view text) {
    const std::optional<double> whole = wholePartOf(text);
    return whole ? toByte(*whole) : std::nullopt;
}

std::string numberText(double value) {
    if (value == 0)
        value = 0; // no "-0"
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return std::string(buf, res.ptr);
}

std::string twoDecimalText(double value) {
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    std::string text(buf, res.ec == std::errc{} ? res.ptr : buf);
    if (text == "-0.00")
        text = "0.00";
    return text;
}

} // namespace ht2207k::core
