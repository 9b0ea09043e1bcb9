#include "cli/diag_replay.h"

#include "line/sensor_client.h"
#include "modbus/sensor_registers.h"

#include <modbus/modbus.h>

#include <algorithm>

namespace ht2207k::cli {

using namespace line;

namespace {

// A try hears no more than a frame and the garbage around it; the rest is only counted.
constexpr std::size_t kMaxHeard = 4 * MODBUS_RTU_MAX_ADU_LENGTH;

std::chrono::nanoseconds since(long long fromMs, long long toMs) {
    return std::chrono::milliseconds(std::max(toMs - fromMs, 0LL));
}

// The read request diag makes of the address, when these bytes are one. Station 250's read
// is answered with the sensor's own address: no try of diag's.
std::optional<int> readAddress(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() != modbus::kFrameLength || bytes[0] < modbus::kMinAddress ||
        bytes[0] >= modbus::kProbeStation)
        return std::nullopt;
    const modbus::Frame frame = readFrame(bytes[0]);
    if (!std::equal(frame.begin(), frame.end(), bytes.begin()))
        return std::nullopt;
    return bytes[0];
}

} // namespace

void DiagReplay::add(const LoggedBytes& logged) {
    if (logged.request) {
        if (m_asked)
            count(*m_asked);
        m_asked.reset();
        if (const std::optional<int> address = readAddress(logged.bytes))
            m_asked = Asked{*address, readFrame(*address), logged.timeMs, {}, 0};
        return;
    }
    if (!m_asked)
        return; // before the first read: nobody's reply
    m_asked->bytes += logged.bytes.size();
    if (m_asked->bytes <= kMaxHeard)
        m_asked->heard.push_back({logged.timeMs, logged.bytes});
    else
        m_facts[m_asked->address].lateBytes += static_cast<long>(logged.bytes.size());
}

// As SensorLine::exchange: the bytes within -t as far as the frame they begin goes, checked;
// after a timeout, the rest of the frame from what came later.
void DiagReplay::count(const Asked& asked) {
    DiagFacts& facts = m_facts[asked.address];
    facts.address = asked.address;
    facts.timeoutMs = m_timeoutMs;
    Exchange exchange;
    long rest = 0;
    std::vector<std::uint8_t> heard;
    const auto whole = [&heard] {
        const std::size_t need = replyLength(heard);
        return (need > 0 && heard.size() >= need) || heard.size() > MODBUS_RTU_MAX_ADU_LENGTH;
    };
    bool late = false;
    for (const Heard& h : asked.heard) {
        const bool inTime = h.timeMs - asked.timeMs <= m_timeoutMs;
        if (!inTime && !late) {
            exchange.reply = heard;
            late = true;
        }
        for (const std::uint8_t b : h.bytes) {
            if (whole()) {
                ++rest;
                continue;
            }
            heard.push_back(b);
            (late ? exchange.lateTook : exchange.took) = since(asked.timeMs, h.timeMs);
        }
    }
    if (!late)
        exchange.reply = heard;
    std::uint8_t code = 0;
    exchange.error = checkReply(asked.request, exchange.reply, false, code);
    exchange.exceptionCode = code;
    if (exchange.error == ReplyError::Timeout)
        exchange.late.assign(heard.begin() + static_cast<std::ptrdiff_t>(exchange.reply.size()),
                             heard.end());
    else
        rest += static_cast<long>(heard.size() - exchange.reply.size());
    exchange.sent = true;
    countTry(facts, asked.request, exchange);
    facts.lateBytes += rest;
    // The rate the sensor's first reading shows.
    if (!m_baudShown.contains(asked.address) && exchange.error == ReplyError::None) {
        const int baud = readingIn(exchange.reply).baud;
        if (modbus::isSensorBaud(baud)) {
            facts.baud = baud;
            m_baudShown.insert(asked.address);
        }
    }
}

std::map<int, DiagFacts> DiagReplay::finish() {
    if (m_asked)
        count(*m_asked);
    m_asked.reset();
    return std::move(m_facts);
}

} // namespace ht2207k::cli
