#include "line/sensor_line.h"

#include "line/stop_wait.h"
#include "serial/port_lock.h"

#include <modbus/modbus.h>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace ht2207k::line {

using namespace modbus;

namespace {

using Clock = std::chrono::steady_clock;

// After bytes that were no use, the line is read until it has been quiet this long, so the
// rest of a late or garbled reply is not taken for the next request's.
constexpr auto kDrainQuiet = std::chrono::milliseconds(50);

enum class Wait { Readable, Deadline, Stop };

// Waits for a byte on `fd` until `deadline`, or for a stop, which the same poll() looks at:
// a stop comes before bytes that are there.
Wait waitReadable(int fd, Clock::time_point deadline, int stop) {
    for (;;) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return stopAsked(stop) ? Wait::Stop : Wait::Deadline;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout{static_cast<time_t>(ns / 1000000000),
                               static_cast<long>(ns % 1000000000)};
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
        const int n = ppoll(fds, fds[1].fd >= 0 ? 2 : 1, &timeout, nullptr);
        if (n > 0 && fds[1].fd >= 0 && (fds[1].revents & POLLIN) != 0)
            return Wait::Stop;
        if (n < 0 && errno != EINTR)
            return stopAsked(stop) ? Wait::Stop : Wait::Readable; // read() reports the failure
        if (n > 0 && fds[0].revents != 0)
            return Wait::Readable;
    }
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
    return m_ctx ? modbus_get_socket(m_ctx) : -1;
}

void SensorLine::closeLine() {
    if (!m_ctx)
        return;
    // A pseudo-terminal keeps TIOCEXCL after its last close, and every later open but root's
    // would fail: a reopen at another rate, the next run, another user's program.
    serial::clearExclusive(modbus_get_socket(m_ctx));
    modbus_close(m_ctx);
    modbus_free(m_ctx);
    m_ctx = nullptr;
}

LineError SensorLine::open(const LineSettings& settings) {
    // The lock stays while the same device is opened again at another rate.
    closeLine();
    m_settings = settings;
    m_rs485Problem = {};
    // libmodbus takes no lock and sets no TIOCEXCL: the window's lock and ours keep a second
    // master off the line, root's included.
    if (const serial::LockProblem problem = m_lock.take(settings.device); !problem.ok())
        return {LineError::Locked, problem, 0};
    m_ctx =
        modbus_new_rtu(serial::resolvedDevice(settings.device).c_str(), settings.baud, 'N', 8, 1);
    if (!m_ctx) {
        const int cause = errno;
        m_lock.release();
        return {LineError::Setup, {}, cause};
    }
    if (modbus_connect(m_ctx) != 0) {
        const int cause = errno;
        modbus_free(m_ctx);
        m_ctx = nullptr;
        m_lock.release();
        return {LineError::Open, {}, cause};
    }
    serial::setExclusive(modbus_get_socket(m_ctx));
    if (settings.rs485 && modbus_rtu_set_serial_mode(m_ctx, MODBUS_RTU_RS485) != 0)
        m_rs485Problem = {LineError::Rs485, {}, errno};
    m_dirty = false;
    m_clean = false;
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
    const int fd = modbus_get_socket(m_ctx);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(m_settings.timeoutMs);
    std::vector<std::uint8_t> late;
    while (Clock::now() < end) {
        if (waitReadable(fd, std::min(end, Clock::now() + kDrainQuiet), m_settings.stopFd) !=
            Wait::Readable)
            break;
        std::uint8_t buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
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
    const auto silent = result.error == ReplyError::Timeout && result.reply.empty()
                            ? std::chrono::microseconds(m_settings.timeoutMs * 1000)
                            : std::chrono::microseconds(0);
    m_quietFrom = Clock::now() + frameGap() - silent;
    return result;
}

Exchange SensorLine::exchangeNow(const Frame& request, bool anyAddress) {
    Exchange result;
    if (!m_ctx) {
        result.error = ReplyError::LineError;
        return result;
    }
    // Whatever came late for an earlier request is not this one's reply. After a whole reply
    // and nothing else the line holds nothing: no flush then, which costs a system call.
    if (!m_clean)
        modbus_flush(m_ctx);
    m_clean = false;
    if (m_dirty)
        drain();
    // One look for a stop before the request goes out; the waits for the reply look too.
    if (stopAsked(m_settings.stopFd)) {
        result.stopped = true;
        return result;
    }
    trace(TraceEvent(TraceEvent::Sent, {request.begin(), request.end()}));
    // libmodbus adds the CRC to the address, function and data. A write under way is
    // finished whatever signal comes (SA_RESTART).
    if (modbus_send_raw_request(m_ctx, request.data(), static_cast<int>(request.size() - 2)) < 0) {
        result.error = ReplyError::LineError;
        return result;
    }
    result.sent = true;
    // One deadline for the whole try: a line that drips bytes does not keep it alive.
    const Clock::time_point written = Clock::now();
    const Clock::time_point deadline = written + std::chrono::milliseconds(m_settings.timeoutMs);
    const int fd = modbus_get_socket(m_ctx);
    std::vector<std::uint8_t>& reply = result.reply;
    for (;;) {
        const std::size_t need = replyLength(reply);
        if (need > 0 && reply.size() >= need)
            break;
        const Wait wait = waitReadable(fd, deadline, m_settings.stopFd);
        if (wait == Wait::Stop) {
            result.stopped = true;
            break;
        }
        if (wait == Wait::Deadline)
            break;
        // Only as far as the frame goes: what follows it is no part of this reply.
        const std::size_t want =
            need > 0 ? need - reply.size() : (reply.size() < 2 ? 2 : 3) - reply.size();
        std::uint8_t buffer[MODBUS_RTU_MAX_ADU_LENGTH];
        const ssize_t n = read(fd, buffer, std::min(want, sizeof buffer));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            trace(n < 0 ? TraceEvent::readFailed(errno) : TraceEvent(TraceEvent::PortClosed));
            result.error = ReplyError::LineError;
            return result;
        }
        reply.insert(reply.end(), buffer, buffer + n);
        result.took = Clock::now() - written;
        if (reply.size() > MODBUS_RTU_MAX_ADU_LENGTH)
            break;
    }
    result.error = checkReply(request, reply, anyAddress, result.exceptionCode);
    m_clean = result.error == ReplyError::None && !result.stopped;
    if (result.error != ReplyError::None && !reply.empty())
        m_dirty = true; // the rest of it may still be on its way
    if (!reply.empty())
        trace(TraceEvent(TraceEvent::Received, reply));
    if (result.error == ReplyError::Timeout && !result.stopped)
        trace(TraceEvent::timedOut(!reply.empty(), m_settings.timeoutMs));
    return result;
}

} // namespace ht2207k::line
