#pragma once

#include "line/line_error.h"
#include "line/line_port.h"
#include "serial/net_address.h"
#include "serial/telnet_codec.h"

#include <memory>

namespace ht2207k::line {

using serial::NetAddress;
using serial::TelnetCodec;

// A TCP connection to an Ethernet serial server (TCP_NODELAY: a request goes out whole at
// once). Raw, the bytes are the line's; with RFC 2217 they pass through Telnet, and the line
// is set to the rate asked, 8N1, before the first request.
class NetPort : public LinePort {
public:
    // Connects within `timeoutMs` or until a stop, and for RFC 2217 sets the line within as
    // long again: Open with connect()'s errno, Resolve, or ComPort on failure.
    static LineError open(const NetAddress& address, int baud, int timeoutMs, int stopFd,
                          std::unique_ptr<LinePort>& port);
    ~NetPort() override;

    int fd() const override { return m_fd; }
    bool send(std::span<const std::uint8_t> frame) override;
    ssize_t read(std::uint8_t* buffer, std::size_t max) override;
    bool flush() override;

private:
    NetPort(int fd, bool telnet, int timeoutMs, int stopFd)
        : m_fd(fd), m_telnet(telnet), m_timeoutMs(timeoutMs), m_stopFd(stopFd) {}
    bool sendAll(std::span<const std::uint8_t> bytes);
    // Telnet's commands out of `raw`, answered; the data bytes left.
    std::vector<std::uint8_t> decoded(std::span<const std::uint8_t> raw);
    LineError setLine(int baud);

    int m_fd;
    bool m_telnet;
    int m_timeoutMs;
    int m_stopFd;
    TelnetCodec m_codec;
};

} // namespace ht2207k::line
