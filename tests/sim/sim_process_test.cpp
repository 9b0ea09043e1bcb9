// Runs the real ht2207k-sim on a pseudo-terminal and talks to it through its link, as the
// tool does. Every wait is bounded; each test stops exactly the process it started.

#include "master_port.h"
#include "sim/rtu_slave.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace ht2207k::modbus;
using namespace ht2207k::sim;

namespace {

using namespace std::chrono_literals;
using sim_test::Bytes;
using sim_test::Clock;
using sim_test::pollFor;
using sim_test::Port;
namespace fs = std::filesystem;

// Station 1, function 3, start register 0, count 5, then the CRC. The full answer is 15 bytes: a
// 3-byte head, five registers of 2 bytes each and a 2-byte CRC.
const Bytes kReadFive{0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0x85, 0xC9};
constexpr auto kStartWait = 10s;
constexpr auto kReplyWait = 3s;
constexpr auto kSilenceWait = 400ms; // far longer than any reply takes on a pty

// One ht2207k-sim process with its stdout on a pipe.
class Simulator {
public:
    // Takes the arguments by value because execv wants writable char pointers, and these point
    // into the strings. The child's standard error is left alone, so its log mixes with the test's
    // own.
    explicit Simulator(std::vector<std::string> args) {
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv{const_cast<char*>(HT2207K_SIM_PATH)};
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached when execv fails. _exit skips the exit handlers and stream flushing that the
            // forked copy of the test program would otherwise run a second time.
            _exit(127);
        }
        // While the parent still held this write end, read() would never report the end of the
        // stream, and a simulator that died early would cost the whole start wait.
        close(out[1]);
        m_out = out[0];
    }
    ~Simulator() {
        // A status means the child has been reaped and its pid may belong to another process, so
        // no signal is sent then.
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            close(m_out);
    }

    // Output up to and including the "serving" line, or what came before the deadline.
    std::string waitUntilServing() {
        const Clock::time_point deadline = Clock::now() + kStartWait;
        // Searches everything gathered so far, so a marker split between two reads is still found,
        // and a later call returns the stored text without waiting.
        while (m_stdout.find(" baud)\n") == std::string::npos && pollFor(m_out, deadline) > 0) {
            char buffer[256];
            const ssize_t n = read(m_out, buffer, sizeof buffer);
            if (n <= 0)
                break;
            m_stdout.append(buffer, static_cast<std::size_t>(n));
        }
        return m_stdout;
    }

    // Sends a signal and waits, bounded, for the exit; the exit status or nothing.
    std::optional<int> stop(int sig) {
        kill(m_pid, sig);
        return waitExit(kStartWait);
    }

    // Polls every 10 ms. Death by a signal is reported as 128 plus its number, as shells do:
    // SIGKILL, 9, gives 137. The status is kept, so a second call does not wait for a process
    // already reaped.
    std::optional<int> waitExit(std::chrono::milliseconds limit) {
        const Clock::time_point deadline = Clock::now() + limit;
        while (!m_status && Clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                usleep(10000);
        }
        return m_status;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_stdout;
    std::optional<int> m_status;
};

class SimulatorOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "ht2207k-sim-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name from here on.
        // Each test thus gets its own folder and link path.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_link = m_dir / "ttyHT";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // Its log, every request and reply, goes to the test's standard error: ctest shows it
    // when the test fails.
    std::unique_ptr<Simulator> start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--link", m_link.string(), "--steady", "--verbose"};
        args.insert(args.end(), extra.begin(), extra.end());
        auto sim = std::make_unique<Simulator>(args);
        // Blocks until the serving line is out, so a test can open the link as soon as start()
        // returns. The checks are EXPECT because ASSERT cannot be used in a function that returns
        // a value.
        const std::string out = sim->waitUntilServing();
        EXPECT_NE(out.find("ht2207k-sim: serving /dev/"), std::string::npos) << out;
        EXPECT_NE(out.find(m_link.string()), std::string::npos) << out;
        return sim;
    }

    fs::path m_dir;
    fs::path m_link;
};

void expectReadReply(const Bytes& reply, std::uint8_t station) {
    // A wrong size ends this helper before the indexing below, but not the test that called it.
    ASSERT_EQ(reply.size(), 15u);
    EXPECT_EQ(reply[0], station);
    EXPECT_EQ(reply[1], 0x03);
    EXPECT_EQ(reply[2], 0x0A);
    EXPECT_TRUE(hasValidCrc(reply));
}

// Registers 0 and 2 of a read of five.
Bytes temperatureAndOffset(const Bytes& reply) {
    // Register n starts at byte 3 + 2n: register 0 at bytes 3 and 4, register 2 at 7 and 8. A
    // short reply gives an empty result, which fails the caller's comparison instead of reading
    // past the end.
    return reply.size() < 9 ? Bytes{} : Bytes{reply[3], reply[4], reply[7], reply[8]};
}

TEST_F(SimulatorOnPty, AnswersTheStartupReadWithFifteenValidBytes) {
    auto sim = start({"--temperature", "21.5", "--humidity", "45"});
    Port port(m_link);
    ASSERT_TRUE(port.isOpen());
    ASSERT_TRUE(port.setBaud(B9600));
    const Bytes reply = port.ask(kReadFive, 15, kReplyWait);
    expectReadReply(reply, 0x01);
    const Bytes values(reply.begin() + 3, reply.end() - 2);
    // Values are in hundredths, high byte first: 0x0866 is 2150 for 21.5, 0x1194 is 4500 for 45.
    // The last register, 0x2580, is the baud rate, 9600.
    EXPECT_EQ(values, (Bytes{0x08, 0x66, 0x11, 0x94, 0, 0, 0, 0, 0x25, 0x80}));
}

TEST_F(SimulatorOnPty, StaysSilentWhileTheLineIsAtAnotherBaudRate) {
    auto sim = start();
    Port port(m_link);
    ASSERT_TRUE(port.setBaud(B4800));
    // Asking for a single byte makes any answer at all count as a failure. The same request at
    // 9600 below then shows that the rate caused the silence.
    EXPECT_TRUE(port.ask(kReadFive, 1, kSilenceWait).empty());
    ASSERT_TRUE(port.setBaud(B9600));
    expectReadReply(port.ask(kReadFive, 15, kReplyWait), 0x01);
}

TEST_F(SimulatorOnPty, EchoesABaudRateWriteAtTheOldRateThenListensOnlyAtTheNewOne) {
    auto sim = start();
    Port port(m_link);
    ASSERT_TRUE(port.setBaud(B9600));
    // Writes 0x4B00, 19200, to register 0x0A04. A successful write is answered with the request
    // itself, so the expected reply is the same 8 bytes.
    const Bytes to19200{0x01, 0x06, 0x0A, 0x04, 0x4B, 0x00, 0xFD, 0x23};
    ASSERT_TRUE(hasValidCrc(to19200));
    EXPECT_EQ(port.ask(to19200, 8, kReplyWait), to19200);
    // The master is still at 9600 here while the sensor has moved on, so silence proves the change
    // took effect after the echo.
    EXPECT_TRUE(port.ask(kReadFive, 1, kSilenceWait).empty());
    ASSERT_TRUE(port.setBaud(B19200));
    const Bytes reply = port.ask(kReadFive, 15, kReplyWait);
    expectReadReply(reply, 0x01);
    EXPECT_EQ(reply[11], 0x4B); // register 4 now reads 19200
    EXPECT_EQ(reply[12], 0x00);
}

TEST_F(SimulatorOnPty, KeepsAnsweringAfterTheToolClosesAndReopensThePort) {
    auto sim = start({"--address", "7"});
    // Sent to station 0xFA, yet answered by the sensor under its own address, 7. One register
    // makes the reply 3 + 2 + 2 = 7 bytes.
    const Bytes readAddress{0xFA, 0x03, 0x00, 0x00, 0x00, 0x01, 0x91, 0x81};
    for (int round = 0; round < 3; ++round) {
        // Declared inside the loop, so each round opens the link afresh while the same simulator
        // keeps running.
        Port port(m_link);
        ASSERT_TRUE(port.isOpen()) << "round " << round;
        ASSERT_TRUE(port.setBaud(B9600));
        const Bytes reply = port.ask(readAddress, 7, kReplyWait);
        ASSERT_EQ(reply.size(), 7u) << "round " << round;
        EXPECT_EQ(reply[0], 7);
        EXPECT_TRUE(hasValidCrc(reply));
    }
}

TEST_F(SimulatorOnPty, ExitsCleanlyOnSigtermAndSigintAndRemovesItsLink) {
    for (int sig : {SIGTERM, SIGINT}) {
        auto sim = start();
        ASSERT_TRUE(fs::is_symlink(m_link));
        // The process has to be gone before the next round, which starts another one on the same
        // link path.
        EXPECT_EQ(sim->stop(sig), 0) << "signal " << sig;
        EXPECT_FALSE(fs::is_symlink(m_link)) << "signal " << sig;
    }
}

TEST_F(SimulatorOnPty, ReplacesAStaleLinkButNeverAFile) {
    // A dangling link, as a killed simulator would leave behind: its target does not exist.
    fs::create_symlink(m_dir / "gone", m_link);
    {
        auto sim = start();
        Port port(m_link);
        ASSERT_TRUE(port.setBaud(B9600));
        expectReadReply(port.ask(kReadFive, 15, kReplyWait), 0x01);
        EXPECT_EQ(sim->stop(SIGTERM), 0);
    }
    // The first simulator has exited and taken its link with it, so this creates a regular file.
    // The temporary stream closes at the end of the statement, which puts the text on disk before
    // the next process starts.
    std::ofstream(m_link) << "notes";
    Simulator refused({"--link", m_link.string()});
    EXPECT_EQ(refused.waitExit(kStartWait), 1);
    std::ifstream kept(m_link);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "notes");
}

TEST_F(SimulatorOnPty, TwoSensorsOnOneLineKeepApartAndGarbleTheAddressReadTogether) {
    auto sim = start({"--address", "1", "--address", "7", "--temperature", "25"});
    // start() has already read this line, so the call returns the stored output at once.
    EXPECT_NE(sim->waitUntilServing().find(" (address 1, 9600 baud; address 7, 9600 baud)\n"),
              std::string::npos);
    Port port(m_link);
    ASSERT_TRUE(port.setBaud(B9600));
    // +1.00 °C to sensor 7 only: its reading moves by the offset, sensor 1's does not.
    const Bytes offset7{0x07, 0x06, 0x0A, 0x00, 0x00, 0x64, 0x8B, 0x9F};
    ASSERT_TRUE(hasValidCrc(offset7));
    EXPECT_EQ(port.ask(offset7, 8, kReplyWait), offset7);
    const Bytes read7{0x07, 0x03, 0x00, 0x00, 0x00, 0x05, 0x85, 0xAF};
    ASSERT_TRUE(hasValidCrc(read7));
    const Bytes at7 = port.ask(read7, 15, kReplyWait);
    expectReadReply(at7, 0x07);
    // 25.00 plus the offset of 1.00 is 26.00, sent as 2600 or 0x0A28; the offset register reads
    // back 100, 0x0064. Sensor 1 below still gives 2500, 0x09C4, with offset 0.
    EXPECT_EQ(temperatureAndOffset(at7), (Bytes{0x0A, 0x28, 0x00, 0x64}));
    const Bytes at1 = port.ask(kReadFive, 15, kReplyWait);
    expectReadReply(at1, 0x01);
    EXPECT_EQ(temperatureAndOffset(at1), (Bytes{0x09, 0xC4, 0x00, 0x00}));

    const Bytes readAddress{0xFA, 0x03, 0x00, 0x00, 0x00, 0x01, 0x91, 0x81};
    // Both sensors answer station 0xFA at once. The collided reply keeps its length of 7 bytes,
    // but its CRC no longer fits.
    const Bytes garbled = port.ask(readAddress, 7, kReplyWait);
    ASSERT_EQ(garbled.size(), 7u);
    EXPECT_FALSE(hasValidCrc(garbled));
}

TEST_F(SimulatorOnPty, BadUsageEndsWithStatus2AndServesNothing) {
    // Added to a first address of 1, "0" is refused as an address and "1" as a duplicate.
    for (const char* address : {"0", "1"}) {
        Simulator bad({"--link", m_link.string(), "--address", "1", "--address", address});
        EXPECT_EQ(bad.waitExit(kStartWait), 2) << address;
        // The process has exited, so the pipe is at its end and this returns without waiting out
        // the deadline.
        EXPECT_EQ(bad.waitUntilServing(), "") << address;
        // symlink_status does not follow links, so even a dangling one would be noticed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_link))) << address;
    }
}

TEST_F(SimulatorOnPty, VanishesAfterTheGivenNumberOfRequests) {
    auto sim = start({"--vanish-after", "2"});
    Port port(m_link);
    ASSERT_TRUE(port.setBaud(B9600));
    expectReadReply(port.ask(kReadFive, 15, kReplyWait), 0x01);
    // The second request is the last one allowed, and its reply must still arrive whole before the
    // process ends by itself with status 0.
    expectReadReply(port.ask(kReadFive, 15, kReplyWait), 0x01);
    EXPECT_EQ(sim->waitExit(kStartWait), 0);
    EXPECT_FALSE(fs::is_symlink(m_link));
}

} // namespace
