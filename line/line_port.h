#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <sys/types.h>

namespace ht2207k::line {

// What carries the line's bytes under SensorLine: a serial device or a connection to an
// Ethernet serial server. The framing, the deadlines and the checks stay SensorLine's.
class LinePort {
public:
    virtual ~LinePort() = default;

    // The descriptor to wait on for data.
    virtual int fd() const = 0;
    // Sends the request, CRC included; false with errno when the line failed.
    virtual bool send(std::span<const std::uint8_t> frame) = 0;
    // Up to `max` data bytes: their count, 0 at end of file (the line is gone), -1 with errno
    // (EAGAIN: nothing for the reply this time).
    virtual ssize_t read(std::uint8_t* buffer, std::size_t max) = 0;
    // Throws away what came and was not read; false when the line turned out to be gone.
    virtual bool flush() = 0;
};

} // namespace ht2207k::line
