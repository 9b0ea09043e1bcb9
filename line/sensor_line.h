#pragma once

#include "line/line_error.h"
#include "line/line_port.h"
#include "line/line_trace.h"
#include "line/reply_check.h"
#include "modbus/frame.h"
#include "serial/port_lock.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ht2207k::line {

struct LineSettings {
    std::string device; // a path, or tcp://HOST:PORT or rfc2217://HOST:PORT (serial/net_address.h)
    int baud = 9600;
    int timeoutMs = 500;
    bool rs485 = false;
    Trace trace;     // each step, for -v
    int stopFd = -1; // readable when the program is asked to finish (line/stop_wait.h)
};

struct Exchange {
    ReplyError error = ReplyError::Timeout;
    std::uint8_t exceptionCode = 0;
    std::vector<std::uint8_t> reply; // as it came, CRC included; a timeout's partial bytes
    // With hearLate: what came after the timeout, up to where the reply would end, and when
    // its last byte came (from the request, as `took`).
    std::vector<std::uint8_t> late;
    std::chrono::nanoseconds lateTook{0};
    bool sent = false;    // the request went out on the line
    bool stopped = false; // a stop signal ended the try
    // From the request's last byte handed to the port to the reply's last byte read, on a
    // monotonic clock; zero when nothing came.
    std::chrono::nanoseconds took{0};
};

// The serial line to the sensor: a device through libmodbus (line/tty_port.h) or a server's
// network port (line/net_port.h); requests go out raw through it. Replies are read here, framed by
// their function code, within one deadline per try and with an ear for stop stops, and checked
// against the request (CRC, address, function, length): libmodbus cannot address stations 248 to
// 250, and its byte timeout starts again with every byte.
class SensorLine {
public:
    SensorLine() = default;
    ~SensorLine();
    SensorLine(const SensorLine&) = delete;
    SensorLine& operator=(const SensorLine&) = delete;

    // Takes the port's lock and opens the device at the settings' rate: Ok, Locked (a port
    // held by another program names it), Setup or Open. A network port takes no lock (the
    // server owns the line) and connects: Ok, Address, Resolve, Open or ComPort.
    LineError open(const LineSettings& settings);
    void close();
    // The same device again at another rate (a network port is connected anew).
    LineError reopen(int baud);
    // Why --rs485 could not be applied (Rs485); Ok when it was or was not asked.
    const LineError& rs485Problem() const { return m_rs485Problem; }

    void setTimeout(int ms);
    // After a timeout, listen on for another timeout for the rest of the reply (Exchange::late)
    // before the next request goes out, so that a late reply is not taken for the next one's.
    void setHearLate(bool on) { m_hearLate = on; }
    int timeoutMs() const { return m_settings.timeoutMs; }
    int baud() const { return m_settings.baud; }
    const std::string& device() const { return m_settings.device; }
    // The open port's descriptor, for a wait that watches it; -1 while closed.
    int fd() const;
    // Hands the event to the settings' trace, if any.
    void trace(const TraceEvent& event) const;
    bool traced() const { return static_cast<bool>(m_settings.trace); }

    // One try: sends the frame and checks what comes back, ending at most the timeout after
    // the request went out, or at a stop. With `anyAddress` the reply may carry any
    // station address (the station-250 read).
    Exchange exchange(const modbus::Frame& request, bool anyAddress = false);

private:
    Exchange exchangeNow(const modbus::Frame& request, bool anyAddress);
    std::chrono::microseconds frameGap() const;
    void closeLine();
    void drain();
    enum class ReadEnd { Whole, Deadline, Stop, Failed, Closed }; // Failed: errno
    // Reads into `heard` until the frame it begins is whole, the deadline or a stop; `took`
    // from `written` to the last byte.
    ReadEnd readFrame(std::chrono::steady_clock::time_point deadline,
                      std::chrono::steady_clock::time_point written,
                      std::vector<std::uint8_t>& heard, std::chrono::nanoseconds& took);
    void hearLate(std::chrono::steady_clock::time_point written, Exchange& result);

    std::unique_ptr<LinePort> m_port;
    serial::PortLock m_lock;
    LineSettings m_settings;
    LineError m_rs485Problem;
    bool m_dirty = false; // the last try left bytes that were no use
    bool m_clean = false; // the last try took a whole reply and nothing else: nothing to flush
    bool m_hearLate = false;
    std::chrono::steady_clock::time_point m_quietFrom{}; // the next request goes no earlier
};

} // namespace ht2207k::line
