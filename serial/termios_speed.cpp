/*
 * Translates between baud rates and termios codes in both directions by walking one shared table,
 * so a pair added there works both ways at once. The first match wins, and a miss gives nullopt.
 */
#include "serial/termios_speed.h"

#include <utility>

namespace ht2207k::serial {

namespace {

// B0, which termios uses for hanging up, has no entry, so baudOfSpeed(B0) is nullopt.
constexpr std::pair<speed_t, int> kSpeeds[] = {
    {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},     {B150, 150},
    {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},   {B1800, 1800},
    {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200}, {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
};

} // namespace

std::optional<speed_t> termiosSpeed(int baud) {
    for (const auto& [code, rate] : kSpeeds)
        if (rate == baud)
            return code;
    return std::nullopt;
}

std::optional<int> baudOfSpeed(speed_t speed) {
    for (const auto& [code, rate] : kSpeeds)
        if (code == speed)
            return rate;
    return std::nullopt;
}

} // namespace ht2207k::serial
