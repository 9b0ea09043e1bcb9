#pragma once

#include <string>
#include <vector>

namespace ht2207k::line {

// How find goes over the bus: a quick pass, the station-250 address read at each rate with a
// short wait and no retry; when that finds nothing, a thorough pass with the full timeout;
// and, where the address read is garbled (several sensors), a scan of every address.

// The rates tried when --bauds is not given, most common first.
const std::vector<int>& defaultFindBauds();

// The wait of the quick pass's address read: its wire time (request and reply) + 100 ms.
int quickWaitMs(int baud);

// The reply timeout of one address of a scan: the wire time of a read and its reply at this
// rate plus a margin for the sensor and the adapter, never more than the --timeout given.
int scanTimeoutMs(int baud, int timeoutMs);

// The longest a find with nothing on the line takes: the quick pass, then one full wait per
// rate. From rate index `from` of the quick pass on, or (quick = false) of the thorough one.
int findMsLeft(const std::vector<int>& bauds, std::size_t from, bool quick, int timeoutMs);

// Seconds a scan still takes when `addressesLeft` silent addresses remain at this rate, and
// the `laterBauds` after it are scanned (`laterScanned`) or given one full wait each.
int scanSecondsLeft(int addressesLeft, int baud, const std::vector<int>& laterBauds,
                    int addressesPerScan, int timeoutMs, bool laterScanned = true);

} // namespace ht2207k::line
