// The simulator's tap, through the program: a master talks to ht2207k-sim over its link while
// a reader listens on the tap, as a second adapter on the same pair would. Every wait is
// bounded; each test stops exactly the process it started.

#include "childprocess.h"
#include "master_port.h"
#include "modbus/crc16.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <poll.h>
#include <random>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ht2207k::modbus;

namespace {

using namespace std::chrono_literals;
using sim_test::Bytes;
using sim_test::Clock;
using sim_test::Port;
using sim_test::writeAll;
namespace fs = std::filesystem;

constexpr auto kStartWait = 10s;
constexpr auto kReplyWait = 3s;
constexpr auto kSilenceWait = 400ms; // far longer than any reply takes on a pty
constexpr std::size_t kTapBuffer = 64 * 1024;

Bytes sealed(Bytes frame) {
    appendCrc(frame);
    return frame;
}

Bytes readFive(std::uint8_t station) {
    return sealed({station, 0x03, 0x00, 0x00, 0x00, 0x05});
}

// What the master sent and got, in order: what a listener on the bus should have heard.
struct BusLog {
    Bytes bytes;
    void exchange(const Bytes& request, const Bytes& reply) {
        bytes.insert(bytes.end(), request.begin(), request.end());
        bytes.insert(bytes.end(), reply.begin(), reply.end());
    }
};

// The tap's reader: a thread that takes what the tap hands on, read by read, each with the
// time it came. Opened, it holds the tap; it reads only once started.
class TapReader {
public:
    struct Read {
        Clock::time_point at;
        Bytes bytes;
    };

    explicit TapReader(const fs::path& tap)
        : m_fd(open(tap.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
        if (pipe(m_wake) != 0)
            m_wake[0] = m_wake[1] = -1;
    }
    ~TapReader() {
        stop();
        for (int fd : {m_fd, m_wake[0], m_wake[1]})
            if (fd >= 0)
                close(fd);
    }
    TapReader(const TapReader&) = delete;
    TapReader& operator=(const TapReader&) = delete;

    bool isOpen() const { return m_fd >= 0 && m_wake[0] >= 0; }
    int fd() const { return m_fd; }

    void start() {
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    void stop() {
        if (!m_thread.joinable())
            return;
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = write(m_wake[1], &byte, 1);
        m_thread.join();
    }

    // Waits until the reader holds at least `count` bytes; false at the bound.
    bool waitForBytes(std::size_t count, std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_stream.size() >= count; });
    }
    // Waits until what the reader holds ends in `tail`; false at the bound.
    bool waitForTail(const Bytes& tail, std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] {
            return m_stream.size() >= tail.size() &&
                   std::equal(tail.begin(), tail.end(), m_stream.end() - tail.size());
        });
    }
    Bytes stream() const {
        std::lock_guard lock(m_mutex);
        return m_stream;
    }
    std::vector<Read> reads() const {
        std::lock_guard lock(m_mutex);
        return m_reads;
    }

private:
    void run() {
        for (;;) {
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 || fds[1].revents != 0)
                return;
            std::uint8_t buffer[65536];
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                return; // the simulator has gone
            if (n < 0)
                continue;
            std::lock_guard lock(m_mutex);
            m_reads.push_back({Clock::now(), Bytes(buffer, buffer + n)});
            m_stream.insert(m_stream.end(), buffer, buffer + n);
            m_changed.notify_all();
        }
    }

    int m_fd = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Read> m_reads;
    Bytes m_stream;
};

class SimulatorTap : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.made()); }

    std::unique_ptr<ChildProcess> start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--link", m_link.string(), "--tap", m_tap.string(),
                                      "--steady"};
        args.insert(args.end(), extra.begin(), extra.end());
        auto sim = std::make_unique<ChildProcess>(HT2207K_SIM_PATH, args);
        EXPECT_TRUE(sim->waitForOutput(" baud)\n", kStartWait)) << sim->out() << sim->err();
        EXPECT_NE(sim->out().find("ht2207k-sim: tap linked " + m_tap.string() + " -> /dev/"),
                  std::string::npos)
            << sim->out();
        return sim;
    }

    TestFolder m_folder{"ht2207k-tap"};
    fs::path m_dir = m_folder.path();
    fs::path m_link = m_dir / "ttyHT";
    fs::path m_tap = m_dir / "ttyHT-tap";
};

TEST_F(SimulatorTap, CarriesEachRequestThenItsReplyAsTheBusCarriedIt) {
    // Seed 6 leaves the fourth reply dropped and the fifth cut short.
    auto sim = start(
        {"--address", "1", "--address", "7", "--drop", "0.2", "--truncate", "0.4", "--seed", "6"});
    TapReader tap(m_tap);
    ASSERT_TRUE(tap.isOpen());
    tap.start();
    Port port(m_link);
    ASSERT_TRUE(port.setBaud(B9600));

    struct Ask {
        Bytes request;
        std::size_t replyLength; // as the sensors send it; 0: no sensor answers
    };
    Bytes badCrc = readFive(1);
    badCrc.back() ^= 0x5A;
    const std::vector<Ask> asks{
        {readFive(1), 15},
        {readFive(7), 15},
        {readFive(9), 0},                                  // no sensor there
        {sealed({0xFA, 0x03, 0x00, 0x00, 0x00, 0x01}), 7}, // both answer: collided bytes
        {sealed({0x07, 0x06, 0x0A, 0x00, 0x00, 0x64}), 8},
        {badCrc, 0},
        {readFive(7), 15},
        {readFive(1), 15},
    };
    BusLog bus;
    int full = 0, cut = 0, lost = 0;
    for (const Ask& ask : asks) {
        const Bytes reply = ask.replyLength == 0 ? port.ask(ask.request, 1, kSilenceWait)
                                                 : port.askUntilQuiet(ask.request, ask.replyLength,
                                                                      kReplyWait, kSilenceWait);
        bus.exchange(ask.request, reply);
        if (ask.replyLength > 0)
            ++(reply.size() == ask.replyLength ? full : reply.empty() ? lost : cut);
    }
    // The faults the seed chose, so the bus carried whole, cut and missing replies.
    EXPECT_EQ(full, 4);
    EXPECT_EQ(cut, 1);
    EXPECT_EQ(lost, 1);

    ASSERT_TRUE(tap.waitForBytes(bus.bytes.size(), kReplyWait)) << tap.stream().size();
    EXPECT_FALSE(tap.waitForBytes(bus.bytes.size() + 1, kSilenceWait));
    EXPECT_EQ(tap.stream(), bus.bytes);
}

TEST_F(SimulatorTap, BatchesGatherWhatTheBusCarriedIntoFewerLargerReads) {
    auto sim = start({"--address", "1", "--address", "7", "--tap-batch", "50"});
    TapReader tap(m_tap);
    ASSERT_TRUE(tap.isOpen());
    tap.start();
    Port port(m_link);
    ASSERT_TRUE(port.setBaud(B9600));

    constexpr int kExchanges = 20;
    BusLog bus;
    for (int i = 0; i < kExchanges; ++i) {
        const Bytes request = readFive(i % 2 == 0 ? 1 : 7);
        const Bytes reply = port.ask(request, 15, kReplyWait);
        ASSERT_EQ(reply.size(), 15u) << "exchange " << i;
        bus.exchange(request, reply);
    }
    ASSERT_TRUE(tap.waitForBytes(bus.bytes.size(), kReplyWait)) << tap.stream().size();
    EXPECT_EQ(tap.stream(), bus.bytes);
    // Forty frames, handed on in batches: fewer reads than exchanges, so reads span frames.
    const std::vector<TapReader::Read> reads = tap.reads();
    EXPECT_LT(reads.size(), static_cast<std::size_t>(kExchanges));
    EXPECT_GT(std::max_element(
                  reads.begin(), reads.end(),
                  [](const auto& a, const auto& b) { return a.bytes.size() < b.bytes.size(); })
                  ->bytes.size(),
              23u);
}

// One character of 10 bits at the baud rate, `n` times, in whole microseconds.
std::chrono::microseconds characters(std::size_t n, int baud) {
    return std::chrono::microseconds{static_cast<long long>(n) * 10 * 1000000 / baud};
}

TEST_F(SimulatorTap, WithLineTimeItsBytesComeNoEarlierThanTheWireCarriesThem) {
    constexpr int kBaud = 2400;
    constexpr auto kTurnaround = 30ms;
    auto sim = start({"--baud", "2400", "--line-time", "--late", "30"});
    TapReader tap(m_tap);
    ASSERT_TRUE(tap.isOpen());
    tap.start();
    Port port(m_link);
    ASSERT_TRUE(port.setBaud(B2400));

    const Bytes request = readFive(1);
    const Clock::time_point sent = Clock::now();
    const Bytes reply = port.ask(request, 15, kReplyWait);
    ASSERT_EQ(reply.size(), 15u);
    BusLog bus;
    bus.exchange(request, reply);
    ASSERT_TRUE(tap.waitForBytes(bus.bytes.size(), kReplyWait));
    EXPECT_EQ(tap.stream(), bus.bytes);

    // Each byte no earlier than its last bit on the wire: the request's from when the master
    // sent it, the reply's after the request and the sensor's turnaround.
    std::size_t index = 0;
    for (const TapReader::Read& read : tap.reads()) {
        for (std::size_t i = 0; i < read.bytes.size(); ++i, ++index) {
            const auto earliest = index < request.size()
                                      ? sent + characters(index + 1, kBaud)
                                      : sent + kTurnaround + characters(index + 1, kBaud);
            EXPECT_GE(read.at, earliest) << "byte " << index;
        }
    }
}

TEST_F(SimulatorTap, AReaderThatNeverReadsHoldsUpNothingAndTheDroppedBytesAreCounted) {
    auto sim = start();
    TapReader tap(m_tap); // open, not reading
    ASSERT_TRUE(tap.isOpen());
    Port port(m_link);
    ASSERT_TRUE(port.setBaud(B9600));

    // Far more than the tap keeps: noise to the sensor, one overlong frame.
    Bytes noise(4 * kTapBuffer);
    std::mt19937 random(7);
    for (std::uint8_t& b : noise)
        b = static_cast<std::uint8_t>(random());
    BusLog bus;
    ASSERT_TRUE(writeAll(port.fd(), noise, Clock::now() + kStartWait));
    bus.exchange(noise, {});
    // The first request may still run on from the noise, so the sensor hears the end of it.
    Bytes reply;
    for (int tries = 0; tries < 10 && reply.size() < 15; ++tries) {
        reply = port.askUntilQuiet(readFive(1), 15, kSilenceWait, kSilenceWait);
        bus.exchange(readFive(1), reply);
    }
    ASSERT_EQ(reply.size(), 15u) << "the sensor never answered after the noise";
    for (int i = 0; i < 10; ++i) {
        reply = port.ask(readFive(1), 15, kReplyWait);
        ASSERT_EQ(reply.size(), 15u) << "exchange " << i;
        bus.exchange(readFive(1), reply);
    }

    // Now it reads: what the tap kept, then, once there is room, what the bus carries next.
    tap.start();
    bool caughtUp = false;
    for (int tries = 0; tries < 10 && !caughtUp; ++tries) {
        reply = port.ask(readFive(1), 15, kReplyWait);
        ASSERT_EQ(reply.size(), 15u);
        bus.exchange(readFive(1), reply);
        Bytes last = readFive(1);
        last.insert(last.end(), reply.begin(), reply.end());
        caughtUp = tap.waitForTail(last, kSilenceWait);
    }
    ASSERT_TRUE(caughtUp) << "the tap never handed on the bus's latest bytes";
    sim->signal(SIGTERM);
    ASSERT_EQ(sim->waitExit(kStartWait), 0);

    // The reader got the bus's bytes in order with one gap, the ones dropped, and stderr
    // counted them once.
    const Bytes got = tap.stream();
    ASSERT_GT(bus.bytes.size(), got.size());
    const std::size_t dropped = bus.bytes.size() - got.size();
    const std::size_t kept =
        std::mismatch(got.begin(), got.end(), bus.bytes.begin()).first - got.begin();
    EXPECT_GE(kept, kTapBuffer);
    EXPECT_TRUE(std::equal(got.begin() + static_cast<long>(kept), got.end(),
                           bus.bytes.begin() + static_cast<long>(kept + dropped)));
    const std::string said =
        "ht2207k-sim: the tap dropped " + std::to_string(dropped) + " bytes its reader";
    const std::string& err = sim->err();
    EXPECT_NE(err.find(said), std::string::npos) << err;
    EXPECT_EQ(err.find("the tap dropped"), err.rfind("the tap dropped")) << err;
}

TEST_F(SimulatorTap, WhatTheReaderWritesNeverReachesTheBus) {
    auto sim = start();
    TapReader tap(m_tap);
    ASSERT_TRUE(tap.isOpen());
    tap.start();
    Port port(m_link);
    ASSERT_TRUE(port.setBaud(B9600));

    // A read and a +1.00 °C offset write, both for the sensor, each a frame of its own, then
    // far more than any buffer holds: all of it taken from the reader, none of it heard.
    const Bytes junk(4 * kTapBuffer, 0x01);
    for (const Bytes& written : {readFive(1), sealed({0x01, 0x06, 0x0A, 0x00, 0x00, 0x64}), junk}) {
        ASSERT_TRUE(writeAll(tap.fd(), written, Clock::now() + kStartWait))
            << "the simulator did not take what the reader wrote";
        EXPECT_EQ(sim_test::pollFor(port.fd(), Clock::now() + kSilenceWait), 0)
            << "the master got something";
    }

    const Bytes reply = port.ask(readFive(1), 15, kReplyWait);
    ASSERT_EQ(reply.size(), 15u);
    EXPECT_EQ(reply[7], 0x00) << "the offset written into the tap reached the sensor";
    EXPECT_EQ(reply[8], 0x00);
    BusLog bus;
    bus.exchange(readFive(1), reply);
    ASSERT_TRUE(tap.waitForBytes(bus.bytes.size(), kReplyWait));
    EXPECT_FALSE(tap.waitForBytes(bus.bytes.size() + 1, kSilenceWait));
    EXPECT_EQ(tap.stream(), bus.bytes);
}

TEST_F(SimulatorTap, ItsLinkFollowsTheLinkRulesAndGoesAtExit) {
    fs::create_symlink(m_dir / "gone", m_tap);
    {
        auto sim = start();
        EXPECT_TRUE(fs::is_symlink(m_tap));
        EXPECT_NE(fs::read_symlink(m_tap), m_dir / "gone");
        sim->signal(SIGTERM);
        EXPECT_EQ(sim->waitExit(kStartWait), 0);
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_tap)));
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_link)));
        EXPECT_EQ(sim->err(), "");
    }
    // Whatever was left there goes first, so the file is never written through a link.
    fs::remove(m_tap);
    std::ofstream(m_tap) << "notes";
    const Finished refused = runProgram(
        HT2207K_SIM_PATH, {"--link", m_link.string(), "--tap", m_tap.string()}, {}, kStartWait);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(m_tap.string() + " exists and is not a symlink"), std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_link))) << "the line's link was left behind";
    std::ifstream kept(m_tap);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "notes");
}

} // namespace
