#include "serial/audited_link.h"

#include "modbus/crc16.h"
#include "modbus/frame.h"
#include "modbus/sensor_registers.h"

#include <cerrno>

namespace ht2207k::serial {

using namespace modbus;

namespace {

std::uint16_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

// The register a read shows the value of a written one in: 0A00, 0A02 and 0A04 are read
// back as registers 2, 3 and 4; the sensor has no other.
std::optional<std::uint16_t> readRegisterOf(std::uint16_t written) {
    for (int n = 0; n < 3; ++n)
        if (written == parameterRegister(n))
            return static_cast<std::uint16_t>(kRegTemperatureOffsetValue + n);
    return std::nullopt;
}

} // namespace

AuditedLink::AuditedLink(SerialLink& link, AuditTrail& trail, std::string program,
                         std::string operatorName, std::function<void(int error)> lost)
    : ForwardingLink(link), m_trail(trail), m_program(std::move(program)),
      m_operator(std::move(operatorName)), m_lostHeard(std::move(lost)) {}

AuditedLink::~AuditedLink() {
    settle(std::nullopt);
}

bool AuditedLink::setPortOpen(bool open) {
    // Whatever was read belongs to the line as it was: after a close, nothing is known.
    settle(std::nullopt);
    m_read.clear();
    m_request.reset();
    m_reply.clear();
    return m_link.setPortOpen(open);
}

void AuditedLink::output(const std::vector<std::uint8_t>& bytes) {
    settle(std::nullopt);
    m_link.output(bytes);
    m_reply.clear();
    m_request.reset();
    if (bytes.size() != kFrameLength || !hasValidCrc(bytes))
        return;
    m_request = Request{bytes[0], bytes[1], wordAt(bytes, 2), wordAt(bytes, 4)};
    m_sentAt = std::chrono::steady_clock::now();
    if (m_request->function != kFnWriteSingle)
        return;
    AuditWrite write;
    write.time = std::chrono::system_clock::now();
    write.program = m_program;
    write.operatorName = m_operator;
    write.port = "COM" + std::to_string(m_link.commPort());
    write.address = m_request->station;
    write.reg = m_request->word1;
    write.written = m_request->word2;
    if (const std::optional<std::uint16_t> read = readRegisterOf(write.reg))
        if (const auto it = m_read.find({m_request->station, *read}); it != m_read.end())
            write.before = it->second;
    m_waiting = write;
}

std::vector<std::uint8_t> AuditedLink::input() {
    std::vector<std::uint8_t> bytes = m_link.input();
    if (m_waiting && std::chrono::steady_clock::now() - m_sentAt > kEchoWait)
        settle(std::nullopt);
    m_reply.insert(m_reply.end(), bytes.begin(), bytes.end());
    heard();
    return bytes;
}

// The bytes since the request, once they make its whole reply.
void AuditedLink::heard() {
    if (!m_request || m_reply.size() < kExceptionReplyLength || !hasValidCrc(m_reply))
        return;
    const Request& r = *m_request;
    if (m_reply[0] != r.station)
        return;
    if (m_reply[1] == (r.function | kExceptionBit) && m_reply.size() == kExceptionReplyLength) {
        settle(std::nullopt);
        m_request.reset();
        return;
    }
    if (r.function == kFnWriteSingle && m_reply.size() == kEchoLength &&
        m_reply[1] == kFnWriteSingle && wordAt(m_reply, 2) == r.word1) {
        settle(wordAt(m_reply, 4));
        m_request.reset();
        return;
    }
    if (r.function == kFnReadHolding && m_reply[1] == kFnReadHolding &&
        m_reply.size() == readReplyLength(r.word2) && m_reply[2] == 2 * r.word2) {
        for (std::uint16_t k = 0; k < r.word2; ++k)
            m_read[{r.station, static_cast<std::uint16_t>(r.word1 + k)}] =
                wordAt(m_reply, 3 + 2 * k);
        m_request.reset();
    }
}

void AuditedLink::settle(std::optional<std::uint16_t> readBack) {
    if (!m_waiting)
        return;
    m_waiting->readBack = readBack;
    if (!m_trail.append(*m_waiting) && !m_lost) {
        m_lost = true;
        if (m_lostHeard)
            m_lostHeard(errno);
    }
    m_waiting.reset();
}

} // namespace ht2207k::serial
