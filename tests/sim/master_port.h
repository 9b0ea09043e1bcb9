#pragma once

// The master's end of the simulated line, opened through the simulator's link the way the
// tool opens COM1. Every wait is bounded.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace sim_test {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Waits until `fd` has the events or the deadline passes; poll's result.
inline int pollFor(int fd, Clock::time_point deadline, short events = POLLIN) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p{fd, events, 0};
    return poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
}

// Writes all of `bytes` to a non-blocking descriptor, waiting for room until the deadline;
// false if they did not all go.
inline bool writeAll(int fd, const Bytes& bytes, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (pollFor(fd, deadline, POLLOUT) <= 0)
            return false;
    }
    return true;
}

class Port {
public:
    explicit Port(const std::filesystem::path& path)
        : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~Port() { closePort(); }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    void closePort() {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

    bool setBaud(speed_t speed) {
        termios tio{};
        if (tcgetattr(m_fd, &tio) != 0)
            return false;
        cfmakeraw(&tio);
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
        return tcsetattr(m_fd, TCSANOW, &tio) == 0 && tcflush(m_fd, TCIOFLUSH) == 0;
    }

    // Sends a request and collects what comes back until `expected` bytes are in or the wait
    // is over.
    Bytes ask(const Bytes& request, std::size_t expected, std::chrono::milliseconds wait) {
        const Clock::time_point deadline = Clock::now() + wait;
        if (!writeAll(m_fd, request, deadline))
            return {};
        return collect(expected, deadline, wait);
    }

    // As ask, but a reply cut short ends once the line has been quiet for `quiet` after its
    // last byte.
    Bytes askUntilQuiet(const Bytes& request, std::size_t expected, std::chrono::milliseconds wait,
                        std::chrono::milliseconds quiet) {
        const Clock::time_point deadline = Clock::now() + wait;
        if (!writeAll(m_fd, request, deadline))
            return {};
        return collect(expected, deadline, quiet);
    }

private:
    // Reads until `expected` bytes are in, the deadline passes, or, once bytes have come, none
    // has followed for `quiet`.
    Bytes collect(std::size_t expected, Clock::time_point deadline,
                  std::chrono::milliseconds quiet) {
        Bytes got;
        while (got.size() < expected) {
            const Clock::time_point until =
                got.empty() ? deadline : std::min(deadline, Clock::now() + quiet);
            if (pollFor(m_fd, until) <= 0)
                break;
            std::uint8_t buffer[256];
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

    int m_fd = -1;
};

} // namespace sim_test
