#pragma once

#include <vector>

namespace ht2207k::cli {

// How find goes over the bus.

// The rates tried when --bauds is not given, most common first.
const std::vector<int>& defaultFindBauds();

// The reply timeout of one address of a scan: the wire time of a read and its reply at this
// rate plus a margin for the sensor and the adapter, never more than the --timeout given.
int scanTimeoutMs(int baud, int timeoutMs);

// Seconds a scan still takes when `addressesLeft` silent addresses remain at this rate and
// whole scans at the `laterBauds` after it.
int scanSecondsLeft(int addressesLeft, int baud, const std::vector<int>& laterBauds,
                    int addressesPerScan, int timeoutMs);

} // namespace ht2207k::cli
