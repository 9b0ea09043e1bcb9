/*
 * Carries requests to a serial server over TCP, raw or through Telnet. Opening resolves the host,
 * tries its addresses under one deadline and, for RFC 2217, sets the line before handing the port
 * over. Sending seals the frame with a CRC and escapes it for Telnet; reading and flushing run
 * what arrives through the same codec, which keeps its state between calls, so in Telnet mode no
 * received byte may go round it. The socket is non-blocking, and a read with nothing to give ends
 * in EAGAIN.
 */
#include "line/net_port.h"

#include "line/stop_wait.h"
#include "modbus/crc16.h"

#include <cerrno>
#include <chrono>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ht2207k::line {

namespace {

using Clock = std::chrono::steady_clock;

// One connect() to `ai` within the deadline: the descriptor, or -1 with errno.
int connectTo(const addrinfo& ai, Clock::time_point deadline, int stopFd) {
    const int fd =
        socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol);
    if (fd < 0)
        return -1;
    int cause = 0;
    if (connect(fd, ai.ai_addr, ai.ai_addrlen) != 0) {
        cause = errno;
        if (cause == EINPROGRESS) {
            switch (waitReady(fd, POLLOUT, deadline, stopFd)) {
            // Writable means only that the attempt has ended. SO_ERROR tells how and overwrites
            // EINPROGRESS in cause, with 0 when the connection stands.
            case Wait::Ready: {
                socklen_t length = sizeof cause;
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &cause, &length) != 0)
                    cause = errno;
                break;
            }
            case Wait::Deadline:
                cause = ETIMEDOUT;
                break;
            case Wait::Stop:
                cause = EINTR;
                break;
            }
        }
    }
    if (cause != 0) {
        ::close(fd);
        // close() may change errno, so the reason is put back after it.
        errno = cause;
        return -1;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

} // namespace

LineError NetPort::open(const NetAddress& address, int baud, int timeoutMs, int stopFd,
                        std::unique_ptr<LinePort>& port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int resolved =
            getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found);
        resolved != 0)
        return {LineError::Resolve, {}, resolved};
    // The clock starts after the lookup, whose time timeoutMs does not bound, and all the
    // addresses share it: with 2000 ms, a first address that takes 1500 ms to fail leaves 500 for
    // the rest.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int fd = -1;
    // Stands only if the list is empty; otherwise the last address's failure is reported.
    int cause = ECONNREFUSED;
    for (const addrinfo* ai = found; ai && fd < 0; ai = ai->ai_next) {
        fd = connectTo(*ai, deadline, stopFd);
        if (fd < 0)
            cause = errno;
    }
    freeaddrinfo(found);
    if (fd < 0)
        return {LineError::Open, {}, cause};
    // From here the descriptor belongs to net: if setLine fails, the destructor closes it and port
    // is left as it was.
    std::unique_ptr<NetPort> net(
        new NetPort(fd, address.protocol == NetAddress::Rfc2217, timeoutMs, stopFd));
    if (net->m_telnet)
        if (const LineError error = net->setLine(baud); !error.ok())
            return error;
    port = std::move(net);
    return {};
}

NetPort::~NetPort() {
    ::close(m_fd);
}

LineError NetPort::setLine(int baud) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs);
    // Each step waits for the server's answer: the settings go out once it has agreed to COM
    // port control, the first request once it has confirmed them.
    const auto answered = [&](auto done) -> LineError {
        std::uint8_t raw[256];
        while (!done()) {
            if (m_codec.comPort() == TelnetCodec::ComPort::Refused)
                return {LineError::ComPort, {}, 0};
            const Wait wait = waitReady(m_fd, POLLIN, deadline, m_stopFd);
            if (wait != Wait::Ready)
                return {LineError::ComPort, {}, wait == Wait::Stop ? EINTR : ETIMEDOUT};
            const ssize_t n = recv(m_fd, raw, sizeof raw, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                return {LineError::Open, {}, n == 0 ? ECONNRESET : errno};
            decoded({raw, static_cast<std::size_t>(
                              n)}); // data before the first request is none of its reply
        }
        return {};
    };
    if (!sendAll(m_codec.opening()))
        return {LineError::Open, {}, errno};
    if (const LineError error =
            answered([&] { return m_codec.comPort() == TelnetCodec::ComPort::Accepted; });
        !error.ok())
        return error;
    if (!sendAll(TelnetCodec::lineSettings(baud)))
        return {LineError::Open, {}, errno};
    return answered([&] { return m_codec.settingsTaken(); });
}

bool NetPort::sendAll(std::span<const std::uint8_t> bytes) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs);
    while (!bytes.empty()) {
        // MSG_NOSIGNAL: a server gone away is a failed send, not a SIGPIPE.
        const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            // The stop descriptor is not watched here, so a stop does not cut a frame in half; the
            // deadline still bounds the wait.
            if (waitReady(m_fd, POLLOUT, deadline, -1) != Wait::Ready) {
                errno = ETIMEDOUT;
                return false;
            }
            continue;
        }
        return false;
    }
    return true;
}

std::vector<std::uint8_t> NetPort::decoded(std::span<const std::uint8_t> raw) {
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> answers;
    m_codec.decode(raw, data, answers);
    if (!answers.empty())
        sendAll(answers); // a failure shows in the next read
    return data;
}

// The frame must hold at least two bytes, as its last two are dropped as the old CRC: an 8-byte
// request is cut to 6 and sealed to 8 again. Escaping comes after, so the CRC covers the line's
// bytes and not Telnet's.
bool NetPort::send(std::span<const std::uint8_t> frame) {
    // The address, function and data with their CRC, as the tty's libmodbus seals them.
    std::vector<std::uint8_t> bytes(frame.begin(), frame.end() - 2);
    modbus::appendCrc(bytes);
    return sendAll(m_telnet ? TelnetCodec::escaped(bytes) : bytes);
}

ssize_t NetPort::read(std::uint8_t* buffer, std::size_t max) {
    const ssize_t n = recv(m_fd, buffer, max, 0);
    if (n <= 0 || !m_telnet)
        return n;
    const std::vector<std::uint8_t> data = decoded({buffer, static_cast<std::size_t>(n)});
    // Returning 0 here would look like a closed connection; EAGAIN tells the caller to wait again.
    if (data.empty()) {
        errno = EAGAIN; // only Telnet's commands came
        return -1;
    }
    // Relies on the codec giving back no more than the n bytes it took.
    std::copy(data.begin(), data.end(), buffer);
    return static_cast<ssize_t>(data.size());
}

bool NetPort::flush() {
    std::uint8_t raw[256];
    for (;;) {
        const ssize_t n = recv(m_fd, raw, sizeof raw, MSG_DONTWAIT);
        if (n > 0) {
            // The data is dropped, but the codec must still see it to stay in step and to answer
            // the server's commands.
            if (m_telnet)
                decoded({raw, static_cast<std::size_t>(n)});
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return true;
        // recv() sets no errno at end of stream; 0 lets the caller tell a closed connection from a
        // failed read.
        if (n == 0)
            errno = 0;
        return false;
    }
}

} // namespace ht2207k::line
