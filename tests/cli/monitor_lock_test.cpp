// ht2207k-cli monitor beside another ht2207k-cli that holds the port's lock: the monitor takes
// no lock and does not look for one, so it listens all the same. Runs through
// lock_namespace.sh, whose /run/lock is the test's own. Every wait is bounded; each test stops
// exactly the processes it started.

#include "monitor_bus.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(MonitorLock, ListensWhileAnotherProgramHoldsTheLockOfTheSameDevice) {
    BusWithTap bus;
    ASSERT_EQ(bus.start({"--address", "1", "--steady"}), "");
    // A watch on the tap itself holds its lock; the tap throws its request away. After its
    // first cycle it waits an hour, reading nothing: two readers of one terminal share its
    // bytes, so a holder that read would take some of the monitor's.
    ChildProcess holder(HT2207K_CLI_PATH,
                        {"-p", bus.tap, "-t", "10", "-r", "0", "watch", "-i", "3600000"});
    ASSERT_TRUE(holder.waitForError("request 1:", 10s)) << holder.err();
    const Finished refused = runProgram(HT2207K_CLI_PATH, {"-p", bus.tap, "read"});
    ASSERT_EQ(refused.status, 3) << "the lock is not held: " << refused.err;

    const auto monitor = startMonitor(bus.tap, {"-n", "6", "-f", "json"});
    ASSERT_TRUE(monitor);
    const Finished watch =
        runProgram(HT2207K_CLI_PATH, {"-p", bus.link, "watch", "-n", "3", "-i", "0"});
    ASSERT_EQ(watch.status, 0) << watch.err;
    ASSERT_EQ(monitor->waitExit(60s), 0) << monitor->err() << "the holder:\n"
                                         << holder.err() << "the simulator:\n"
                                         << bus.sim->err() << bus.sim->out();
    const std::vector<nlohmann::json> frames = jsonFrames(monitor->out());
    ASSERT_EQ(frames.size(), 6u);
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].at("kind"), i % 2 == 0 ? "request" : "reply") << frames[i].dump();
    EXPECT_EQ(holder.waitExit(0ms), std::nullopt) << "the holder ended: " << holder.err();
}

} // namespace
