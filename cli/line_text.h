#pragma once

#include "line/address_state.h"
#include "line/line_trace.h"
#include "line/reply_check.h"
#include "line/sensor_client.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ht2207k::cli {

// What the line did, in the technician's words: the one place ht2207k-cli words a reply, a
// failed request and a watch's counts.

// The reason in words: "timeout", "CRC error", "exception 02 (illegal data address)", ...
std::string describeReplyError(line::ReplyError error, std::uint8_t exceptionCode);

// The failure as a message naming the station, the rate and what to try.
std::string failureMessage(const line::Outcome& outcome, const line::SensorLine& line, int address);

// A watch that lost its line on a pseudo-terminal and finds the path leading to it again:
// "/tmp/com1 leads to /dev/pts/3 again, which ...".
std::string lostPtyText(const std::string& device, const std::string& pty);

// The form of `one` ("{1} request") or `many` ("{1} requests") for n in the catalogue's
// language, n in place of {1}; xgettext takes both from the call.
std::string counted(long n, const char* one, const char* many);

// find's waits for one address, rate by rate: "74 ms at 9600, 62 ms at 19200".
std::string scanWaitsText(const std::vector<int>& bauds, int timeoutMs);

// The summary lines: the whole line's counts, then each address's when there are several.
std::vector<std::string> summaryLines(const line::LineStatus& line);

// Why a reply's values are no reading of the sensor: "the humidity offset -10.01 %RH is
// outside -10.00 to 10.00 %RH".
std::string readingProblemText(const line::ReadingProblem& problem);

// One step of the line as -v shows it: "-> 01 03 00 00 00 05 85 C9", "<- no reply within
// 500 ms".
std::string traceText(const line::TraceEvent& event);

// -v: each step of the line on standard error.
void printTrace(const line::TraceEvent& event);
} // namespace ht2207k::cli
