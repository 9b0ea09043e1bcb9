#include "cli/diag_text.h"

#include "cli/line_text.h"
#include "cli/port_lock_text.h"
#include "cli/small_file_text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace ht2207k::cli {

namespace {

constexpr std::pair<DiagOutcome, const char*> kOutcomeNames[] = {
    {DiagOutcome::Ok, "ok"},
    {DiagOutcome::Timeout, "timeout"},
    {DiagOutcome::Crc, "crc"},
    {DiagOutcome::Short, "short"},
    {DiagOutcome::WrongAddress, "wrong_address"},
    {DiagOutcome::Exception, "exception"},
    {DiagOutcome::Implausible, "implausible"},
};

// Milliseconds to two decimals, as JSON numbers and in the text alike.
double rounded(double ms) {
    return std::round(ms * 100) / 100;
}

std::string msText(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", ms);
    return text;
}

std::string udevRule(const serial::UsbLatency& latency) {
    const std::string driver = latency.driver.empty() ? "ftdi_sio" : latency.driver;
    return "ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"" + driver +
           "\", ATTR{latency_timer}=\"1\"";
}

std::string binText(const DiagReport& r, std::size_t i) {
    const HistogramBin& bin = r.histogram[i];
    char range[48];
    if (bin.belowMs == 0)
        std::snprintf(range, sizeof range, "%g ms and more",
                      i > 0 ? r.histogram[i - 1].belowMs : 0.0);
    else
        std::snprintf(range, sizeof range, "%g to %g ms", i > 0 ? r.histogram[i - 1].belowMs : 0.0,
                      bin.belowMs);
    char line[96];
    std::snprintf(line, sizeof line, "  %-18s %ld\n", range, bin.count);
    return line;
}

} // namespace

std::string findingCode(DiagFinding finding) {
    switch (finding) {
    case DiagFinding::Echo:
        return "echo";
    case DiagFinding::UsbLatencyTimer:
        return "usb_latency_timer";
    case DiagFinding::PortBusy:
        return "port_busy";
    case DiagFinding::NoPermission:
        return "no_permission";
    case DiagFinding::Lossy:
        return "lossy";
    case DiagFinding::Garbage:
        return "garbage";
    case DiagFinding::SlowTurnaround:
        return "slow_turnaround";
    }
    return "unknown";
}

std::string findingText(DiagFinding finding, const DiagReport& r) {
    const DiagFacts& f = r.facts;
    switch (finding) {
    case DiagFinding::Echo:
        return "the adapter echoes every request back before the reply (" +
               counted(f.echoes, "time", "times") +
               "): switch its local echo off (an RS-485 adapter's echo or receive-while-sending "
               "setting, often a jumper or DIP switch)";
    case DiagFinding::UsbLatencyTimer:
        return "the USB adapter " + f.latency.name + " holds received bytes for " +
               std::to_string(f.latency.ms) +
               " ms before handing them on (its latency timer): set it to 1 ms with the udev "
               "rule " +
               udevRule(f.latency) + " in /etc/udev/rules.d/99-ht2207k.rules, then plug it again";
    case DiagFinding::PortBusy:
        return f.holder ? lockProblemText(*f.holder) + ": end that program, or run diag on a line "
                                                       "it does not use"
                        : "the port is in use by another program";
    case DiagFinding::NoPermission:
        return f.group.empty() ? "this user may not open the port: ask for access to it"
                               : "this user may not open the port: join the group " + f.group +
                                     " (sudo usermod -aG " + f.group + " $USER) and log in again";
    case DiagFinding::Lossy: {
        const long lost = r.lost();
        char share[16];
        std::snprintf(share, sizeof share, "%.1f", 100.0 * double(lost) / double(f.requests));
        return std::string(share) + " % of the requests got no usable reply (" +
               counted(lost, "request", "requests") +
               "): check the wiring, the A/B polarity, the termination at both ends of the bus, "
               "and that no other master talks on it";
    }
    case DiagFinding::Garbage:
        return counted(f.lateBytes, "byte", "bytes") +
               " came outside any reply and were thrown away: late replies, another master or "
               "noise; raise -t to " +
               std::to_string(r.recommendedTimeoutMs) +
               " if the replies come late, else check "
               "the wiring and the termination";
    case DiagFinding::SlowTurnaround:
        if (r.lateReplies() > 0)
            return counted(r.lateReplies(), "reply", "replies") + " came after -t " +
                   std::to_string(f.timeoutMs) + ", the slowest after " + msText(r.lateMaxMs) +
                   ", and counted as timeouts: use -t " + std::to_string(r.recommendedTimeoutMs) +
                   " (or more), and look for a slow adapter or converter on the line";
        return "the slowest answer took " + msText(r.maxMs) + ", at or near the default -t " +
               std::to_string(kDefaultTimeoutMs) + ": use -t " +
               std::to_string(r.recommendedTimeoutMs) +
               " (or more), and look for a slow "
               "adapter or converter on the line";
    }
    return {};
}

std::string diagText(const DiagReport& r) {
    const DiagFacts& f = r.facts;
    std::string text = "address " + std::to_string(f.address) + " at " + std::to_string(f.baud) +
                       " baud: " + counted(f.requests, "request", "requests") + "\n";
    if (f.requests > 0) {
        text += "outcomes:";
        for (const auto& [outcome, name] : kOutcomeNames)
            text += std::string(" ") + name + " " + std::to_string(r.count(outcome));
        text += "\n";
    }
    if (r.lateReplies() > 0)
        text += "late replies: " + std::to_string(r.lateReplies()) + " after -t " +
                std::to_string(f.timeoutMs) + " (counted as timeouts), the slowest after " +
                msText(r.lateMaxMs) + "\n";
    if (r.answered()) {
        text += "response time: p50 " + msText(r.p50Ms) + ", p95 " + msText(r.p95Ms) + ", p99 " +
                msText(r.p99Ms) + ", max " + msText(r.maxMs) + "\n";
        for (std::size_t i = 0; i < r.histogram.size(); ++i)
            text += binText(r, i);
        text += "wire time " + msText(r.wireMs) +
                " (8 request and 15 reply bytes of 10 bits and the 3.5-character gap after the "
                "request), turnaround " +
                msText(r.turnaroundMs) + "\n";
        text += "recommended -t " + std::to_string(r.recommendedTimeoutMs) + "\n";
    } else if (f.requests > 0) {
        text += r.lateReplies() > 0 ? "no reply came whole within -t\n" : "no reply came whole\n";
        if (r.lateReplies() > 0)
            text += "recommended -t " + std::to_string(r.recommendedTimeoutMs) + "\n";
    }
    if (r.findings.empty())
        text += "the line is healthy\n";
    for (const DiagFinding finding : r.findings)
        text += findingCode(finding) + ": " + findingText(finding, r) + "\n";
    return text;
}

std::string diagJson(const DiagReport& r) {
    nlohmann::ordered_json outcomes = nlohmann::ordered_json::object();
    for (const auto& [outcome, name] : kOutcomeNames)
        outcomes[name] = r.count(outcome);
    nlohmann::ordered_json histogram = nlohmann::ordered_json::array();
    for (const HistogramBin& bin : r.histogram)
        histogram.push_back({{"below_ms", bin.belowMs == 0 ? nlohmann::ordered_json(nullptr)
                                                           : nlohmann::ordered_json(bin.belowMs)},
                             {"count", bin.count}});
    nlohmann::ordered_json findings = nlohmann::ordered_json::array();
    for (const DiagFinding finding : r.findings)
        findings.push_back({{"code", findingCode(finding)}, {"text", findingText(finding, r)}});
    // Without a whole reply there are no times to give.
    const auto time = [&](double ms) {
        return r.answered() ? nlohmann::ordered_json(rounded(ms)) : nlohmann::ordered_json(nullptr);
    };
    const nlohmann::ordered_json report = {
        {"address", r.facts.address},
        {"baud", r.facts.baud},
        {"requests", r.facts.requests},
        {"outcomes", outcomes},
        {"late_replies", r.lateReplies()},
        {"rtt_ms",
         {{"p50", time(r.p50Ms)},
          {"p95", time(r.p95Ms)},
          {"p99", time(r.p99Ms)},
          {"max", time(r.maxMs)}}},
        {"histogram", histogram},
        {"wire_ms", rounded(r.wireMs)},
        {"turnaround_ms", time(r.turnaroundMs)},
        {"recommended_timeout_ms", r.recommendedTimeoutMs},
        {"findings", findings},
    };
    return report.dump() + "\n";
}

std::string diagPortLostText(const std::string& device, long requests) {
    return "the port " + device + " failed after " + counted(requests, "request", "requests") +
           ": check the adapter and its cable";
}

std::string diagStoppedText(long requests) {
    return "diag after " + counted(requests, "request", "requests");
}

std::string diagLogText(const std::string& path, const DiagLogError& error) {
    const std::string named = "--from-log " + path + ": ";
    const std::string line = "line " + std::to_string(error.line);
    switch (error.code) {
    case DiagLogError::None:
        return {};
    case DiagLogError::File:
        return smallFileMessage("--from-log", path, error.file);
    case DiagLogError::Empty:
        return named + "empty, not a traffic log";
    case DiagLogError::NotALog:
        return named + "not a traffic log: its first line is neither the window's --log header "
                       "nor monitor's csv header, nor a monitor json line";
    case DiagLogError::BadLine:
        switch (error.what) {
        case DiagLogError::Time:
            return named + line + ": the time is no ISO 8601 time with its offset";
        case DiagLogError::Direction:
            return named + line + ": the direction is neither TX nor RX";
        case DiagLogError::Bytes:
            return named + line + ": the bytes are not hex pairs between single blanks";
        case DiagLogError::Shape:
            break;
        }
        return named + line + " is no line of that log (its columns, or its json)";
    case DiagLogError::CutShort:
        return named + line + " is cut short: the file ends inside it";
    case DiagLogError::TooLong:
        return named + line + " is too long for a log's line";
    case DiagLogError::Unreadable:
        return named + "cannot read it: " + std::strerror(error.cause);
    case DiagLogError::Stopped:
        return named + "read in part";
    }
    return named + "cannot read it";
}

std::string diagLogAddressesText(const std::string& path, const std::vector<int>& addresses) {
    std::string list;
    for (const int a : addresses)
        list += (list.empty() ? "" : ", ") + std::to_string(a);
    return "--from-log " + path + " holds reads of the addresses " + list + ": choose one with -a";
}

std::string diagLogNoReadsText(const std::string& path, std::optional<int> address) {
    return "--from-log " + path + " holds no read" +
           (address ? " of address " + std::to_string(*address) : std::string()) +
           " (a read of registers 0 to 4, as diag makes)";
}

} // namespace ht2207k::cli
