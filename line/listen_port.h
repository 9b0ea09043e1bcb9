#pragma once

#include "line/line_error.h"
#include "line/line_port.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ht2207k::line {

// A serial port that is only listened to, for a second adapter on a bus another master
// drives: opened read-only, so no byte can go out, without the port's lock or TIOCEXCL, so
// the master's program and its lock are not disturbed. Raw 8N1 at the line's rate.
class ListenPort {
public:
    ListenPort() = default;
    ~ListenPort();
    ListenPort(const ListenPort&) = delete;
    ListenPort& operator=(const ListenPort&) = delete;

    // Open, with `error` the errno of a refused open or of serial settings not taken; a server's
    // port is connected within `timeoutMs` or until `stopFd` is readable.
    LineError open(const std::string& device, int baud, int timeoutMs = 2000, int stopFd = -1);
    void close();
    int fd() const { return m_server ? m_server->fd() : m_fd; }

    enum class Heard {
        Bytes,   // `bytes` holds what came
        Quiet,   // nothing came by the deadline
        Stopped, // the stop descriptor became readable
        Gone,    // the port hung up or failed: `error` holds errno where there is one
    };
    // Waits for bytes until `deadline` (none: for ever) or a stop, and reads what there is.
    Heard listen(std::optional<std::chrono::steady_clock::time_point> deadline, int stopFd,
                 std::vector<std::uint8_t>& bytes, int& error);

private:
    int m_fd = -1;
    std::unique_ptr<LinePort> m_server; // a server's port: its reads take Telnet out
};

} // namespace ht2207k::line
