#pragma once

#include "cli/diag_log.h"
#include "cli/diag_report.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace ht2207k::cli {

// diag's count of a run from its traffic log instead of the line: each read request paired
// with the bytes that followed it until the next request, read as the live run reads them
// within -t, and what came after -t as the live run hears a late reply.
class DiagReplay {
public:
    explicit DiagReplay(int timeoutMs) : m_timeoutMs(timeoutMs) {}

    void add(const LoggedBytes& logged);
    // The requests of every address read, once the log has ended; each at the baud its
    // readings show, else 9600.
    std::map<int, DiagFacts> finish();

private:
    struct Heard {
        long long timeMs = 0;
        std::vector<std::uint8_t> bytes;
    };
    struct Asked {
        int address = 0;
        modbus::Frame request{};
        long long timeMs = 0;
        std::vector<Heard> heard;
        std::size_t bytes = 0;
    };
    void count(const Asked& asked);

    int m_timeoutMs;
    std::optional<Asked> m_asked;
    std::map<int, DiagFacts> m_facts;
    std::set<int> m_baudShown;
};

} // namespace ht2207k::cli
