/*
 * Receives the bytes of a line without sending, from a serial device or a network serial server.
 * open() picks the source by the device's name and fills either m_server or m_fd, after close()
 * has let go of both. listen() then waits on that source and a stop descriptor together, and
 * returns at the first data, stop, deadline or loss of the line.
 */
#include "line/listen_port.h"

#include "line/net_port.h"
#include "serial/net_address.h"
#include "serial/termios_speed.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace ht2207k::line {

namespace {

// Raw 8N1, the receiver on, no modem lines: a read returns what has come.
bool setRaw(int fd, int baud) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    // With both at 0 a read does not wait for more bytes. It can give 0 when nothing has come, so
    // listen() reads only after POLLIN and takes 0 as the end of the line.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    // A rate termios has no constant for falls back to 9600 without an error.
    const speed_t speed = serial::termiosSpeed(baud).value_or(B9600);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

} // namespace

ListenPort::~ListenPort() {
    close();
}

LineError ListenPort::open(const std::string& device, int baud, int timeoutMs, int stopFd) {
    close();
    if (serial::isNetworkPort(device)) {
        const std::optional<serial::NetAddress> address = serial::netAddress(device);
        if (!address)
            return {LineError::Address, {}, 0};
        return NetPort::open(*address, baud, timeoutMs, stopFd, m_server);
    }
    // O_NONBLOCK keeps the open from waiting for a carrier, O_NOCTTY keeps the device from
    // becoming the controlling terminal.
    const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {LineError::Open, {}, errno};
    if (!setRaw(fd, baud)) {
        // Saved first, as close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        return {LineError::Open, {}, error};
    }
    m_fd = fd;
    return {};
}

void ListenPort::close() {
    m_server.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

ListenPort::Heard ListenPort::listen(std::optional<std::chrono::steady_clock::time_point> deadline,
                                     int stopFd, std::vector<std::uint8_t>& bytes, int& error) {
    bytes.clear();
    error = 0;
    for (;;) {
        int timeoutMs = -1;
        if (deadline) {
            // Rounded up: with 0.4 ms left, rounding down would poll with 0 and report Quiet
            // before the deadline. The time left is worked out anew on each round, so
            // interruptions do not lengthen the wait.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            timeoutMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        std::array<pollfd, 2> fds{pollfd{fd(), POLLIN, 0}, pollfd{stopFd, POLLIN, 0}};
        const int n = poll(fds.data(), stopFd >= 0 ? 2 : 1, timeoutMs);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return Heard::Gone;
        }
        // Looked at before the data, so a busy line cannot hold off a stop.
        if (stopFd >= 0 && (fds[1].revents & POLLIN))
            return Heard::Stopped;
        if (n == 0)
            return Heard::Quiet;
        // Comes before the hang-up check, so bytes that arrived ahead of a hang-up are still
        // handed out.
        if (fds[0].revents & POLLIN) {
            std::array<std::uint8_t, 4096> buffer{};
            const ssize_t got = m_server ? m_server->read(buffer.data(), buffer.size())
                                         : ::read(m_fd, buffer.data(), buffer.size());
            if (got > 0) {
                bytes.assign(buffer.begin(), buffer.begin() + got);
                return Heard::Bytes;
            }
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // Gone with error 0 means end of file.
            error = got < 0 ? errno : 0;
            return Heard::Gone;
        }
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            return Heard::Gone;
    }
}

} // namespace ht2207k::line
