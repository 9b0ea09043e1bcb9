#pragma once

#include "serial/audit_trail.h"
#include "serial/forwarding_link.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ht2207k::serial {

// A serial link that writes each register write (function 06) crossing it into the audit
// trail, and otherwise passes every operation through unchanged: it sends nothing of its own.
// `before` is the register's value in the last read-data reply since the port opened; the
// write's line goes in when its reply comes (read_back the value of its echo), or without a
// value read back at the next request, the port's closing, the link's end or a reply that
// came after kEchoWait.
class AuditedLink : public ForwardingLink {
public:
    static constexpr std::chrono::milliseconds kEchoWait{2000};

    // `lost` hears of the first line the file did not take, with errno.
    AuditedLink(SerialLink& link, AuditTrail& trail, std::string program, std::string operatorName,
                std::function<void(int error)> lost);
    ~AuditedLink() override;

    bool setPortOpen(bool open) override;
    void output(const std::vector<std::uint8_t>& bytes) override;
    std::vector<std::uint8_t> input() override;

private:
    struct Request {
        std::uint8_t station = 0, function = 0;
        std::uint16_t word1 = 0, word2 = 0; // start and count, or register and value
    };
    void settle(std::optional<std::uint16_t> readBack);
    void heard();

    AuditTrail& m_trail;
    std::string m_program, m_operator;
    std::optional<Request> m_request;  // the last one sent
    std::vector<std::uint8_t> m_reply; // the bytes since it went out
    std::optional<AuditWrite> m_waiting;
    std::chrono::steady_clock::time_point m_sentAt;
    // The last value read of each station's register since the port opened.
    std::map<std::pair<std::uint8_t, std::uint16_t>, std::uint16_t> m_read;
    std::function<void(int)> m_lostHeard;
    bool m_lost = false;
};

} // namespace ht2207k::serial
