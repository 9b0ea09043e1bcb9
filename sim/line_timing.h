#pragma once

#include <chrono>
#include <cstddef>

namespace ht2207k::sim {

// A character on an 8N1 line is 10 bits: start, eight data bits, stop.
constexpr int kBitsPerCharacter = 10;

// Silence that ends an RTU frame: 3.5 character times, and a fixed 1.75 ms above 19200 baud
// (Modbus over serial line, 2.5.1.1). A baud rate of 0 or less counts as 9600.
std::chrono::microseconds frameGap(int baud);

// How long the given number of characters takes on the wire at the baud rate.
std::chrono::microseconds wireTime(std::size_t characters, int baud);

} // namespace ht2207k::sim
