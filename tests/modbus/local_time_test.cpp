#include "modbus/local_time.h"

#include <gtest/gtest.h>

using namespace ht2207k::modbus;

namespace {

// The machine's own zone is exercised through ht2207k-cli's readings (cli_core_test) and the
// traffic log's lines (trafficlog_test); here the spelling alone.
TEST(LocalTime, EveryFieldZeroPaddedAndTheOffsetSignedInHoursAndMinutes) {
    EXPECT_EQ(isoTimeText({2027, 1, 2, 3, 4, 5, 6, 0}), "2027-01-02T03:04:05.006+00:00");
    EXPECT_EQ(isoTimeText({2026, 12, 31, 23, 59, 59, 999, 14 * 3600}),
              "2026-12-31T23:59:59.999+14:00");
    EXPECT_EQ(isoTimeText({2026, 6, 30, 0, 0, 0, 0, -30 * 60}), "2026-06-30T00:00:00.000-00:30");
    EXPECT_EQ(isoTimeText({2026, 6, 30, 12, 0, 0, 50, -(9 * 3600 + 30 * 60)}),
              "2026-06-30T12:00:00.050-09:30");
}

} // namespace
