#include "cli/sensor_line.h"

#include "modbus/hex_text.h"
#include "serial/port_lock.h"

#include <modbus/modbus.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ht2207k::cli {

using namespace modbus;

namespace {

constexpr int kMaxByteGapMs = 100; // a USB adapter may hold bytes back for a few frames
constexpr int kMaxRtuSlave = 247;  // modbus_set_slave refuses the stations above

void setTimeouts(modbus_t* ctx, int ms) {
    modbus_set_response_timeout(ctx, static_cast<std::uint32_t>(ms / 1000),
                                static_cast<std::uint32_t>(ms % 1000 * 1000));
    const int gap = std::min(ms, kMaxByteGapMs);
    modbus_set_byte_timeout(ctx, 0, static_cast<std::uint32_t>(gap * 1000));
}

} // namespace

SensorLine::~SensorLine() {
    close();
}

void SensorLine::close() {
    closeLine();
    m_lock.release();
}

void SensorLine::closeLine() {
    if (!m_ctx)
        return;
    modbus_close(m_ctx);
    modbus_free(m_ctx);
    m_ctx = nullptr;
}

std::string SensorLine::open(const LineSettings& settings) {
    // The lock stays while the same device is opened again at another rate.
    closeLine();
    m_settings = settings;
    m_rs485Note.clear();
    // libmodbus takes no lock and sets no TIOCEXCL: the window's lock and ours keep a second
    // master off the line, root's included.
    if (std::string cause = m_lock.take(settings.device); !cause.empty())
        return cause;
    m_ctx =
        modbus_new_rtu(serial::resolvedDevice(settings.device).c_str(), settings.baud, 'N', 8, 1);
    if (!m_ctx) {
        m_lock.release();
        return std::strerror(errno);
    }
    if (modbus_connect(m_ctx) != 0) {
        const std::string cause = std::strerror(errno);
        modbus_free(m_ctx);
        m_ctx = nullptr;
        m_lock.release();
        return cause;
    }
    serial::setExclusive(modbus_get_socket(m_ctx));
    if (settings.rs485 && modbus_rtu_set_serial_mode(m_ctx, MODBUS_RTU_RS485) != 0)
        m_rs485Note = std::string("the driver of ") + settings.device +
                      " cannot drive RTS for the adapter's direction (" + std::strerror(errno) +
                      "); going on without --rs485";
    setTimeouts(m_ctx, settings.timeoutMs);
    return {};
}

std::string SensorLine::reopen(int baud) {
    LineSettings settings = m_settings;
    settings.baud = baud;
    return open(settings);
}

void SensorLine::setTimeout(int ms) {
    m_settings.timeoutMs = ms;
    if (m_ctx)
        setTimeouts(m_ctx, ms);
}

void SensorLine::log(const char* direction, const std::vector<std::uint8_t>& bytes) const {
    if (m_settings.verbose)
        std::fprintf(stderr, "%s%s\n", direction, receivedText(bytes).c_str());
}

Exchange SensorLine::exchange(const Frame& request, bool anyAddress) {
    Exchange result;
    if (!m_ctx) {
        result.error = ReplyError::LineError;
        return result;
    }
    // Whatever came late for an earlier request is not this one's reply.
    modbus_flush(m_ctx);
    // Stations up to 247 let libmodbus check the CRC of their replies as well.
    if (request[0] <= kMaxRtuSlave)
        modbus_set_slave(m_ctx, request[0]);
    log("->", std::vector<std::uint8_t>(request.begin(), request.end()));
    // libmodbus adds the CRC to the address, function and data.
    if (modbus_send_raw_request(m_ctx, request.data(), static_cast<int>(request.size() - 2)) < 0) {
        result.error = ReplyError::LineError;
        return result;
    }
    std::uint8_t rsp[MODBUS_RTU_MAX_ADU_LENGTH] = {};
    const int rc = modbus_receive_confirmation(m_ctx, rsp);
    const int err = errno;
    // A reply from another station comes back as 0: its length follows from its bytes.
    const std::size_t length =
        std::min<std::size_t>(rc > 0 ? static_cast<std::size_t>(rc) : replyLength(rsp), sizeof rsp);
    if (rc < 0 && err != EMBBADCRC) {
        result.error = err == ETIMEDOUT                       ? ReplyError::Timeout
                       : err == EMBBADDATA || err == EMBMDATA ? ReplyError::BadLength
                                                              : ReplyError::LineError;
        if (m_settings.verbose)
            std::fprintf(
                stderr, "<- %s\n",
                result.error == ReplyError::Timeout
                    ? ("no reply within " + std::to_string(m_settings.timeoutMs) + " ms").c_str()
                    : std::strerror(err));
        return result;
    }
    result.reply.assign(rsp, rsp + length);
    log("<-", result.reply);
    result.error = checkReply(request, result.reply, anyAddress, result.exceptionCode);
    return result;
}

} // namespace ht2207k::cli
