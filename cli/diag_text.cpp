/*
 * Puts a finished DiagReport into words, as lines for a person or as one JSON object, and words
 * the other messages of a diag run: a lost port, a stop, a log that could not be used. The
 * functions read what the caller hands them, work out small display values such as a percentage,
 * and return strings without printing them. diagText and diagJson share the table of outcome
 * names, findingCode and findingText, so both forms agree. Sentences go through tr before fill
 * puts the values into their numbered places; outcome names, finding codes and JSON keys stay the
 * same in every language.
 */
#include "cli/diag_text.h"

#include "cli/line_text.h"
#include "cli/port_lock_text.h"
#include "cli/small_file_text.h"

#include "words/catalogue.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace ht2207k::cli {

using words::fill;
using words::tr;

namespace {

// diagText and diagJson both walk this table, so its order is the order in their output. The array
// takes its size from its rows: a new DiagOutcome without a row here still compiles and is then
// missing from both.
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
    // 3.14159 becomes 314.159, then 314, then 3.14. std::round takes halves away from zero.
    return std::round(ms * 100) / 100;
}

std::string msText(double ms) {
    char text[32];
    // snprintf stops at the buffer's 32 bytes and still ends the string, so a huge value is cut
    // rather than written past the end.
    std::snprintf(text, sizeof text, "%.2f ms", ms);
    return text;
}

// Builds the rule that findingText quotes for copying into a file. It is udev syntax, so it does
// not go through tr; the inner quotes belong to it.
std::string udevRule(const serial::UsbLatency& latency) {
    // The rule has to match on some driver, so an adapter without a known one gets ftdi_sio.
    const std::string driver = latency.driver.empty() ? "ftdi_sio" : latency.driver;
    return "ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"" + driver +
           "\", ATTR{latency_timer}=\"1\"";
}

// "2.5", as %g gives it.
std::string boundText(double ms) {
    char text[32];
    // %g drops trailing zeros, so an edge of 5.0 reads "5" while 2.5 keeps its decimal.
    std::snprintf(text, sizeof text, "%g", ms);
    return text;
}

// The columns a terminal gives `text`: two for a CJK character (three bytes and more in UTF-8).
std::size_t columns(const std::string& text) {
    std::size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are skipped, so each character counts
    // once, at its first byte: "é" (C3 A9) gives 1, "中" (E4 B8 AD) gives 2. The unsigned type
    // matters: as a signed char E4 would be negative and fail the comparison with 0xE0.
    for (const unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            n += c >= 0xE0 ? 2 : 1;
    return n;
}

// A bin stores just its upper edge, so the lower one comes from the bin before it, or is 0 for the
// first. The bins must therefore stand in rising order.
std::string binText(const DiagReport& r, std::size_t i) {
    const HistogramBin& bin = r.histogram[i];
    const std::string from = boundText(i > 0 ? r.histogram[i - 1].belowMs : 0.0);
    // An upper edge of 0 marks the open last bin: after a bin that ends at 5 it reads "5 ms and
    // more".
    const std::string range = bin.belowMs == 0
                                  ? fill(tr("{1} ms and more"), {from})
                                  : fill(tr("{1} to {2} ms"), {from, boundText(bin.belowMs)});
    // Pads by terminal columns, not bytes, so the counts line up in translations with wide
    // characters too. "2.5 to 5 ms" takes 11 columns and gets 7 blanks. The comparison keeps a
    // range wider than 18 from wrapping the unsigned subtraction round to an enormous length.
    const std::size_t width = columns(range);
    return "  " + range + std::string(width < 18 ? 18 - width : 0, ' ') + " " +
           std::to_string(bin.count) + "\n";
}

} // namespace

std::string findingCode(DiagFinding finding) {
    // There is no default label, so a compiler that checks switches over enums can point out a
    // finding added without a code.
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

// Gives the cause and then the remedy, with the report's numbers filled in. It does not check that
// the finding applies, so ask just for those in r.findings: Lossy, for one, divides by the request
// count.
std::string findingText(DiagFinding finding, const DiagReport& r) {
    const DiagFacts& f = r.facts;
    switch (finding) {
    case DiagFinding::Echo:
        return fill(tr("the adapter echoes every request back before the reply ({1}): switch its "
                       "local echo off (an RS-485 adapter's echo or receive-while-sending "
                       "setting, often a jumper or DIP switch)"),
                    {counted(f.echoes, "{1} time", "{1} times")});
    case DiagFinding::UsbLatencyTimer:
        return fill(tr("the USB adapter {1} holds received bytes for {2} ms before handing them "
                       "on (its latency timer): set it to 1 ms with the udev rule {3} in "
                       "/etc/udev/rules.d/99-ht2207k.rules, then plug it again"),
                    {f.latency.name, std::to_string(f.latency.ms), udevRule(f.latency)});
    case DiagFinding::PortBusy:
        // holder is optional and is dereferenced just when set; without it the sentence names no
        // program.
        return f.holder ? fill(tr("{1}: end that program, or run diag on a line it does not use"),
                               {lockProblemText(*f.holder)})
                        : tr("the port is in use by another program");
    case DiagFinding::NoPermission:
        return f.group.empty()
                   ? tr("this user may not open the port: ask for access to it")
                   : fill(tr("this user may not open the port: join the group {1} (sudo usermod "
                             "-aG {1} $USER) and log in again"),
                          {f.group});
    case DiagFinding::Lossy: {
        // lost() leaves out good replies, exception replies and late ones: 200 requests with 190
        // ok, 2 exceptions and 5 late replies leave 3 lost, which prints as 1.5 %.
        const long lost = r.lost();
        char share[16];
        std::snprintf(share, sizeof share, "%.1f", 100.0 * double(lost) / double(f.requests));
        // xgettext:no-c-format
        return fill(tr("{1} % of the requests got no usable reply ({2}): check the wiring, the "
                       "A/B polarity, the termination at both ends of the bus, and that no other "
                       "master talks on it"),
                    {share, counted(lost, "{1} request", "{1} requests")});
    }
    case DiagFinding::Garbage:
        return fill(tr("{1} came outside any reply and were thrown away: late replies, another "
                       "master or noise; raise -t to {2} if the replies come late, else check the "
                       "wiring and the termination"),
                    {counted(f.lateBytes, "{1} byte", "{1} bytes"),
                     std::to_string(r.recommendedTimeoutMs)});
    case DiagFinding::SlowTurnaround:
        // Late replies are kept apart from the times behind maxMs, so a run that has some must
        // quote lateMaxMs and its own -t. Otherwise the slowest whole reply is set against the
        // default of 500 ms, whatever -t the run used.
        if (r.lateReplies() > 0)
            return fill(tr("{1} came after -t {2}, the slowest after {3}, and counted as "
                           "timeouts: use -t {4} (or more), and look for a slow adapter or "
                           "converter on the line"),
                        {counted(r.lateReplies(), "{1} reply", "{1} replies"),
                         std::to_string(f.timeoutMs), msText(r.lateMaxMs),
                         std::to_string(r.recommendedTimeoutMs)});
        return fill(tr("the slowest answer took {1}, at or near the default -t {2}: use -t {3} "
                       "(or more), and look for a slow adapter or converter on the line"),
                    {msText(r.maxMs), std::to_string(kDefaultTimeoutMs),
                     std::to_string(r.recommendedTimeoutMs)});
    }
    return {};
}

// Parts without data are left out: a report with no requests and no replies comes down to the
// first line and the findings.
std::string diagText(const DiagReport& r) {
    const DiagFacts& f = r.facts;
    std::string text = fill(tr("address {1} at {2} baud: {3}"),
                            {std::to_string(f.address), std::to_string(f.baud),
                             counted(f.requests, "{1} request", "{1} requests")}) +
                       "\n";
    if (f.requests > 0) {
        // Each name brings its own leading blank, which is why the sentence below has none between
        // the colon and {1}.
        std::string outcomes;
        for (const auto& [outcome, name] : kOutcomeNames)
            outcomes += std::string(" ") + name + " " + std::to_string(r.count(outcome));
        text += fill(tr("outcomes:{1}"), {outcomes}) + "\n";
    }
    if (r.lateReplies() > 0)
        text += fill(tr("late replies: {1} after -t {2} (counted as timeouts), the slowest after "
                        "{3}"),
                     {std::to_string(r.lateReplies()), std::to_string(f.timeoutMs),
                      msText(r.lateMaxMs)}) +
                "\n";
    if (r.answered()) {
        text += fill(tr("response time: p50 {1}, p95 {2}, p99 {3}, max {4}"),
                     {msText(r.p50Ms), msText(r.p95Ms), msText(r.p99Ms), msText(r.maxMs)}) +
                "\n";
        for (std::size_t i = 0; i < r.histogram.size(); ++i)
            text += binText(r, i);
        // At 9600 baud the sum is 26.5 characters of 10 bits, or 27.60 ms; a p50 of 35.10 ms then
        // leaves a turnaround of 7.50 ms.
        text += fill(tr("wire time {1} (8 request and 15 reply bytes of 10 bits and the "
                        "3.5-character gap after the request), turnaround {2}"),
                     {msText(r.wireMs), msText(r.turnaroundMs)}) +
                "\n";
        text += fill(tr("recommended -t {1}"), {std::to_string(r.recommendedTimeoutMs)}) + "\n";
    } else if (f.requests > 0) {
        // Late replies did come whole, just not in time, so they change the sentence. They also
        // give a measured time to recommend a timeout from; without them no recommendation is
        // printed.
        text += (r.lateReplies() > 0 ? tr("no reply came whole within -t")
                                     : tr("no reply came whole")) +
                "\n";
        if (r.lateReplies() > 0)
            text += fill(tr("recommended -t {1}"), {std::to_string(r.recommendedTimeoutMs)}) + "\n";
    }
    // Either this sentence appears or the loop below writes its lines, since the loop does nothing
    // for an empty list.
    if (r.findings.empty())
        text += tr("the line is healthy") + "\n";
    for (const DiagFinding finding : r.findings)
        text += findingCode(finding) + ": " + findingText(finding, r) + "\n";
    return text;
}

std::string diagJson(const DiagReport& r) {
    // ordered_json keeps keys in the order they are added, where plain json would sort them.
    // Naming the object and array types here makes empty ones print as {} and [] instead of null.
    nlohmann::ordered_json outcomes = nlohmann::ordered_json::object();
    for (const auto& [outcome, name] : kOutcomeNames)
        outcomes[name] = r.count(outcome);
    nlohmann::ordered_json histogram = nlohmann::ordered_json::array();
    // The open bin's 0 turns into null, so that a program reading it cannot take it for an edge at
    // 0 ms.
    for (const HistogramBin& bin : r.histogram)
        histogram.push_back({{"below_ms", bin.belowMs == 0 ? nlohmann::ordered_json(nullptr)
                                                           : nlohmann::ordered_json(bin.belowMs)},
                             {"count", bin.count}});
    nlohmann::ordered_json findings = nlohmann::ordered_json::array();
    for (const DiagFinding finding : r.findings)
        findings.push_back({{"code", findingCode(finding)}, {"text", findingText(finding, r)}});
    // Without a whole reply there are no times to give.
    const auto time = [&](double ms) {
        // turnaround_ms goes through this too, being p50 less the wire time. wire_ms depends on
        // the baud alone and stays a number even when nothing answered.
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
    // dump() without arguments writes everything on one line, so each report is one line of
    // output. It throws on strings that are not valid UTF-8.
    return report.dump() + "\n";
}

std::string diagPortLostText(const std::string& device, long requests) {
    // counted fills its own {1} with the number first; the result then becomes {2} of the outer
    // sentence.
    return fill(tr("the port {1} failed after {2}: check the adapter and its cable"),
                {device, counted(requests, "{1} request", "{1} requests")});
}

std::string diagStoppedText(long requests) {
    return fill(tr("diag after {1}"), {counted(requests, "{1} request", "{1} requests")});
}

std::string diagLogText(const std::string& path, const DiagLogError& error) {
    const std::string number = std::to_string(error.line);
    // N_ marks a literal for the translators and tr looks it up here, at run time. Both values are
    // handed over each time; sentences about the whole file simply have no {2}.
    const auto said = [&](const char* why) { return fill(tr(why), {path, number}); };
    switch (error.code) {
    case DiagLogError::None:
        return {};
    case DiagLogError::File:
        return smallFileMessage("--from-log", path, error.file);
    case DiagLogError::Empty:
        return said(N_("--from-log {1}: empty, not a traffic log"));
    case DiagLogError::NotALog:
        return said(N_("--from-log {1}: not a traffic log: its first line is neither the "
                       "window's --log header nor monitor's csv header, nor a monitor json line"));
    case DiagLogError::BadLine:
        // A Shape fault leaves this inner switch for the general sentence about the line's form
        // below it.
        switch (error.what) {
        case DiagLogError::Time:
            return said(N_("--from-log {1}: line {2}: the time is no ISO 8601 time with its "
                           "offset"));
        case DiagLogError::Direction:
            return said(N_("--from-log {1}: line {2}: the direction is neither TX nor RX"));
        case DiagLogError::Bytes:
            return said(N_("--from-log {1}: line {2}: the bytes are not hex pairs between single "
                           "blanks"));
        case DiagLogError::Shape:
            break;
        }
        return said(N_("--from-log {1}: line {2} is no line of that log (its columns, or its "
                       "json)"));
    case DiagLogError::CutShort:
        return said(N_("--from-log {1}: line {2} is cut short: the file ends inside it"));
    case DiagLogError::TooLong:
        return said(N_("--from-log {1}: line {2} is too long for a log's line"));
    case DiagLogError::Unreadable:
        // This sentence needs the errno's text as its second value, which said() does not pass, so
        // it is filled directly.
        return fill(tr("--from-log {1}: cannot read it: {2}"), {path, std::strerror(error.cause)});
    case DiagLogError::Stopped:
        return said(N_("--from-log {1}: read in part"));
    }
    return said(N_("--from-log {1}: cannot read it"));
}

std::string diagLogAddressesText(const std::string& path, const std::vector<int>& addresses) {
    std::string list;
    // The separator goes before each address but the first: 1, 2 and 5 give "1, 2, 5".
    for (const int a : addresses)
        list += (list.empty() ? "" : ", ") + std::to_string(a);
    return fill(tr("--from-log {1} holds reads of the addresses {2}: choose one with -a"),
                {path, list});
}

std::string diagLogNoReadsText(const std::string& path, std::optional<int> address) {
    // Tests whether an address was given, not its value, so an address of 0 would be named as
    // well.
    if (address)
        return fill(tr("--from-log {1} holds no read of address {2} (a read of registers 0 to 4, "
                       "as diag makes)"),
                    {path, std::to_string(*address)});
    return fill(tr("--from-log {1} holds no read (a read of registers 0 to 4, as diag makes)"),
                {path});
}

} // namespace ht2207k::cli
