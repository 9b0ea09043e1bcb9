/*
 * Works out how long a search for sensors waits at each baud rate and how long the rest of it can
 * still take. A wait is wire time plus a margin; the two remaining-time functions add the waits up
 * over the rates still ahead.
 */
#include "line/find_plan.h"

namespace ht2207k::line {

namespace {

constexpr int kReadRequestBytes = 8;
constexpr int kReadReplyBytes = 15; // five registers
constexpr int kProbeReplyBytes = 7; // one register
constexpr int kBitsPerByte = 10;    // start bit, 8 data bits, stop bit
constexpr int kScanMarginMs = 50;   // the sensor's turn-around and a USB adapter's latency
constexpr int kQuickMarginMs = 100; // room for a slow sensor, where one read per rate is all

int wireMs(int bytes, int baud) {
    // Rounds up, so a wait does not fall short of the wire time: 15 bytes at 9600 baud take 15.6
    // ms and give 16. The baud must be above 0.
    return (bytes * kBitsPerByte * 1000 + baud - 1) / baud;
}

} // namespace

const std::vector<int>& defaultFindBauds() {
    static const std::vector<int> bauds{9600, 19200, 4800, 2400};
    return bauds;
}

int quickWaitMs(int baud) {
    return wireMs(kReadRequestBytes + kProbeReplyBytes, baud) + kQuickMarginMs;
}

int scanTimeoutMs(int baud, int timeoutMs) {
    const int timeout = wireMs(kReadRequestBytes + kReadReplyBytes, baud) + kScanMarginMs;
    return timeout < timeoutMs ? timeout : timeoutMs;
}

int findMsLeft(const std::vector<int>& bauds, std::size_t from, bool quick, int timeoutMs) {
    long long ms = 0;
    // For the thorough pass the loop starts at the end and adds nothing; during the quick one the
    // whole thorough pass is still to come.
    for (std::size_t i = quick ? from : bauds.size(); i < bauds.size(); ++i)
        ms += quickWaitMs(bauds[i]);
    const std::size_t thoroughFrom = quick ? 0 : from;
    if (thoroughFrom < bauds.size())
        ms += static_cast<long long>(bauds.size() - thoroughFrom) * timeoutMs;
    return static_cast<int>(ms);
}

int scanSecondsLeft(int addressesLeft, int baud, const std::vector<int>& laterBauds,
                    int addressesPerScan, int timeoutMs, bool laterScanned) {
    long long ms = static_cast<long long>(addressesLeft) * scanTimeoutMs(baud, timeoutMs);
    for (const int later : laterBauds)
        ms += laterScanned
                  ? static_cast<long long>(addressesPerScan) * scanTimeoutMs(later, timeoutMs)
                  : timeoutMs;
    // Rounds up to whole seconds: 18278 ms gives 19.
    return static_cast<int>((ms + 999) / 1000);
}

} // namespace ht2207k::line
