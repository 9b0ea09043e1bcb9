#include "line/sensor_line.h"

#include "line/net_port.h"
#include "line/stop_wait.h"
#include "line/tty_port.h"
#include "serial/net_address.h"
#include "serial/port_lock.h"

#include <modbus/modbus.h>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace ht2207k::line {

using serial::isNetworkPort;
using serial::netAddress;

using namespace modbus;

namespace {

using Clock = std::chrono::steady_clock;

// After bytes that were no use, the line is read until it has been quiet this long, so the
// rest of a late or garbled reply is not taken for the next request's.
constexpr auto kDrainQuiet = std::chrono::milliseconds(50);

Wait waitReadable(int fd, Clock::time_point deadline, int stop) {
    return waitReady(fd, POLLIN, deadline, stop);
}

} // namespace

SensorLine::~SensorLine() {
    close();
}

void SensorLine::close() {
    closeLine();
    m_lock.release();
}

int SensorLine::fd() const {
    return m_port ? m_port->fd() : -1;
}

void SensorLine::closeLine() {
    m_port.reset();
}

LineError SensorLine::open(const LineSettings& settings) {
    // The lock stays while the same device is opened again at another rate.
    closeLine();
    m_settings = settings;
    m_rs485Problem = {};
    m_dirty = false;
    m_clean = false;
    if (isNetworkPort(settings.device)) {
        m_lock.release();
        const std::optional<NetAddress> address = netAddress(settings.device);
        if (!address)
            return {LineError::Address, {}, 0};
        return NetPort::open(*address, settings.baud, settings.timeoutMs, settings.stopFd, m_port);
    }
    // libmodbus takes no lock and sets no TIOCEXCL: the window's lock and ours keep a second
    // master off the line, root's included.
    if (const serial::LockProblem problem = m_lock.take(settings.device); !problem.ok())
        return {LineError::Locked, problem, 0};
    if (const LineError error =
            TtyPort::open(settings.device, settings.baud, settings.rs485, m_port, m_rs485Problem);
        !error.ok()) {
        m_lock.release();
        return error;
    }
    return {};
}

LineError SensorLine::reopen(int baud) {
    LineSettings settings = m_settings;
    settings.baud = baud;
    return open(settings);
}

void SensorLine::setTimeout(int ms) {
    m_settings.timeoutMs = ms;
}

void SensorLine::trace(const TraceEvent& event) const {
    if (m_settings.trace)
        m_settings.trace(event);
}

void SensorLine::drain() {
    const int fd = m_port->fd();
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(m_settings.timeoutMs);
    std::vector<std::uint8_t> late;
    while (Clock::now() < end) {
        if (waitReadable(fd, std::min(end, Clock::now() + kDrainQuiet), m_settings.stopFd) !=
            Wait::Ready)
            break;
        std::uint8_t buffer[256];
        const ssize_t n = m_port->read(buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        late.insert(late.end(), buffer, buffer + n);
    }
    if (!late.empty())
        trace(TraceEvent(TraceEvent::LateDropped, late));
    m_dirty = false;
}

std::chrono::microseconds SensorLine::frameGap() const {
    // 3.5 characters of 10 bits; a fixed 1750 us above 19200 baud, as Modbus RTU has it.
    const long baud = std::max(m_settings.baud, 1);
    return std::chrono::microseconds(baud > 19200 ? 1750 : 35'000'000 / baud);
}

Exchange SensorLine::exchange(const Frame& request, bool anyAddress) {
    // The line must be quiet for 3.5 characters after the last reply, or every station on the
    // bus takes this request for the tail of that reply.
    if (!waitUntil(m_quietFrom, m_settings.stopFd)) {
        Exchange stopped;
        stopped.stopped = true;
        return stopped;
    }
    Exchange result = exchangeNow(request, anyAddress);
    // A try that heard nothing was quiet for its whole timeout, which counts towards the gap.
    const auto silent =
        result.error == ReplyError::Timeout && result.reply.empty() && result.late.empty()
            ? std::chrono::microseconds(m_settings.timeoutMs * 1000)
            : std::chrono::microseconds(0);
    m_quietFrom = Clock::now() + frameGap() - silent;
    return result;
}

Exchange SensorLine::exchangeNow(const Frame& request, bool anyAddress) {
    Exchange result;
    if (!m_port) {
        result.error = ReplyError::LineError;
        return result;
    }
    // Whatever came late for an earlier request is not this one's reply. After a whole reply
    // and nothing else the line holds nothing: no flush then, which costs a system call.
    if (!m_clean && !m_port->flush()) {
        trace(errno != 0 ? TraceEvent::readFailed(errno) : TraceEvent(TraceEvent::PortClosed));
        result.error = ReplyError::LineError;
        return result;
    }
    m_clean = false;
    if (m_dirty)
        drain();
    // One look for a stop before the request goes out; the waits for the reply look too.
    if (stopAsked(m_settings.stopFd)) {
        result.stopped = true;
        return result;
    }
    trace(TraceEvent(TraceEvent::Sent, {request.begin(), request.end()}));
    if (!m_port->send(request)) {
        result.error = ReplyError::LineError;
        return result;
    }
    result.sent = true;
    // One deadline for the whole try: a line that drips bytes does not keep it alive.
    const Clock::time_point written = Clock::now();
    const Clock::time_point deadline = written + std::chrono::milliseconds(m_settings.timeoutMs);
    std::vector<std::uint8_t>& reply = result.reply;
    const ReadEnd end = readFrame(deadline, written, reply, result.took);
    if (end == ReadEnd::Stop)
        result.stopped = true;
    if (end == ReadEnd::Failed || end == ReadEnd::Closed) {
        trace(end == ReadEnd::Failed ? TraceEvent::readFailed(errno)
                                     : TraceEvent(TraceEvent::PortClosed));
        result.error = ReplyError::LineError;
        return result;
    }
    result.error = checkReply(request, reply, anyAddress, result.exceptionCode);
    if (m_hearLate && result.error == ReplyError::Timeout && !result.stopped)
        hearLate(written, result);
    m_clean = result.error == ReplyError::None && !result.stopped;
    if (result.error != ReplyError::None && !(reply.empty() && result.late.empty()))
        m_dirty = true; // the rest of it may still be on its way
    if (!reply.empty())
        trace(TraceEvent(TraceEvent::Received, reply));
    if (result.error == ReplyError::Timeout && !result.stopped)
        trace(TraceEvent::timedOut(!reply.empty(), m_settings.timeoutMs));
    if (!result.late.empty())
        trace(TraceEvent(TraceEvent::LateReply, result.late));
    return result;
}

SensorLine::ReadEnd SensorLine::readFrame(Clock::time_point deadline, Clock::time_point written,
                                          std::vector<std::uint8_t>& heard,
                                          std::chrono::nanoseconds& took) {
    const int fd = m_port->fd();
    for (;;) {
        const std::size_t need = replyLength(heard);
        if ((need > 0 && heard.size() >= need) || heard.size() > MODBUS_RTU_MAX_ADU_LENGTH)
            return ReadEnd::Whole;
        const Wait wait = waitReadable(fd, deadline, m_settings.stopFd);
        if (wait == Wait::Stop)
            return ReadEnd::Stop;
        if (wait == Wait::Deadline)
            return ReadEnd::Deadline;
        // Only as far as the frame goes: what follows it is no part of this reply.
        const std::size_t want =
            need > 0 ? need - heard.size() : (heard.size() < 2 ? 2 : 3) - heard.size();
        std::uint8_t buffer[MODBUS_RTU_MAX_ADU_LENGTH];
        const ssize_t n = m_port->read(buffer, std::min(want, sizeof buffer));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return n < 0 ? ReadEnd::Failed : ReadEnd::Closed;
        heard.insert(heard.end(), buffer, buffer + n);
        took = Clock::now() - written;
    }
}

void SensorLine::hearLate(Clock::time_point written, Exchange& result) {
    // Another timeout's worth: a reply later than that is lost among the next request's.
    const Clock::time_point end = written + 2 * std::chrono::milliseconds(m_settings.timeoutMs);
    std::vector<std::uint8_t> heard = result.reply;
    const std::size_t before = heard.size();
    // A port that fails now is found by the next try.
    if (readFrame(end, written, heard, result.lateTook) == ReadEnd::Stop)
        result.stopped = true;
    result.late.assign(heard.begin() + static_cast<std::ptrdiff_t>(before), heard.end());
}

} // namespace ht2207k::line
