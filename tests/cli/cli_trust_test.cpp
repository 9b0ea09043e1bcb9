// ht2207k-cli where a technician has to trust it, run as a program against ht2207k-sim on
// pseudo-terminals: calibration under noise and against a sensor that ignores its offsets,
// stop signals at any point, tries bounded by -t, find with a slow sensor, and an idle
// watch. Runs that take seconds each go side by side, each on a simulator of its own.

#include "childprocess.h"
#include "output_text.h"
#include "scripted_sensor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr auto kStartWait = 10s;
constexpr auto kRunWait = 90s;

std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
        fields.push_back(f);
    return fields;
}

// Waits until `text` has come `n` times on the child's standard output (or error).
bool waitForCount(ChildProcess& child, bool error, const std::string& text, std::size_t n,
                  std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (countOf(error ? child.err() : child.out(), text) < n) {
        if (Clock::now() >= deadline)
            return false;
        // A bounded pause that reads the pipes meanwhile; it returns early once the child ends.
        if (child.waitExit(5ms))
            return countOf(error ? child.err() : child.out(), text) >= n;
    }
    return true;
}

long msSince(Clock::time_point t) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Simulators, each behind a link of its own in a scratch folder.
class Lines : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "ht2207k-trust-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        m_sims.clear();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // A steady simulator with the options given; its link, or empty when it did not serve.
    std::string startSim(std::vector<std::string> extra) {
        const std::string link = (m_dir / ("tty" + std::to_string(m_sims.size()))).string();
        std::vector<std::string> args{"--link", link, "--steady"};
        args.insert(args.end(), extra.begin(), extra.end());
        m_sims.push_back(std::make_unique<ChildProcess>(HT2207K_SIM_PATH, args));
        if (!m_sims.back()->waitForOutput(" baud)\n", kStartWait)) {
            ADD_FAILURE() << "the simulator did not serve: " << m_sims.back()->err();
            return {};
        }
        return link;
    }
    ChildProcess& sim(std::size_t i = 0) { return *m_sims.at(i); }

    static std::unique_ptr<ChildProcess> startCli(const std::string& port,
                                                  std::vector<std::string> args) {
        args.insert(args.begin(), {"-p", port});
        return std::make_unique<ChildProcess>(HT2207K_CLI_PATH, args);
    }
    static Finished cli(const std::string& port, std::vector<std::string> args) {
        args.insert(args.begin(), {"-p", port});
        return runProgram(HT2207K_CLI_PATH, args, {}, kRunWait);
    }

    fs::path m_dir;
    std::vector<std::unique_ptr<ChildProcess>> m_sims;
};

// --- calibration ---------------------------------------------------------------------------

struct CalibrationCase {
    const char* what;
    std::vector<std::string> sensor; // simulator options besides the seed
    std::vector<std::string> references;
    int status;
    std::vector<std::string> results; // the result column, one per quantity
};

// Its name, not its bytes: the test's name ctest lists stays the same from build to build.
void PrintTo(const CalibrationCase& c, std::ostream* os) {
    *os << c.what;
}

class Calibration : public Lines, public ::testing::WithParamInterface<CalibrationCase> {};

// Twenty seeds of the same sensor, each calibrated once with the default five samples.
TEST_P(Calibration, TwentySeedsAllGetTheSameVerdict) {
    const CalibrationCase& c = GetParam();
    std::vector<std::string> links;
    for (int seed = 1; seed <= 20; ++seed) {
        std::vector<std::string> args = c.sensor;
        args.insert(args.end(), {"--seed", std::to_string(seed)});
        links.push_back(startSim(args));
        ASSERT_FALSE(links.back().empty());
    }
    std::vector<std::unique_ptr<ChildProcess>> runs;
    for (const std::string& link : links) {
        std::vector<std::string> args{"-f", "csv", "calibrate"};
        args.insert(args.end(), c.references.begin(), c.references.end());
        runs.push_back(startCli(link, args));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const int seed = static_cast<int>(i) + 1;
        EXPECT_EQ(runs[i]->waitExit(kRunWait), c.status)
            << "seed " << seed << ": " << runs[i]->err();
        const std::vector<std::string> lines = linesOf(runs[i]->out());
        ASSERT_EQ(lines.size(), c.results.size() + 1) << "seed " << seed << ": " << runs[i]->out();
        for (std::size_t q = 0; q < c.results.size(); ++q) {
            const std::vector<std::string> fields = csvFields(lines[q + 1]);
            ASSERT_EQ(fields.size(), 13u) << lines[q + 1];
            EXPECT_EQ(fields[12], c.results[q]) << "seed " << seed << ": " << lines[q + 1];
        }
        if (c.status == 5) {
            EXPECT_NE(runs[i]->err().find("wrote the old offsets back and read them back: "
                                          "temperature 0.00 °C"),
                      std::string::npos)
                << "seed " << seed << ": " << runs[i]->err();
        }
    }
}

const std::vector<std::string> kNoise{"--temperature-noise", "0.10", "--humidity-noise", "0.30"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    UnderNoise, Calibration,
    ::testing::Values(
        CalibrationCase{"GoodCalibrationKept",
                        kNoise,
                        {"--temperature", "25.60", "--humidity", "61.50", "--samples", "10"},
                        0,
                        {"moved", "moved"}},
        CalibrationCase{
            "StepWithinTheNoiseKept", kNoise, {"--humidity", "60.05"}, 0, {"within_noise"}},
        CalibrationCase{"IgnoredOffsetsRestored",
                        kNoise + std::vector<std::string>{"--ignore-offsets"},
                        {"--temperature", "26.00"},
                        5,
                        {"restored"}}),
    [](const auto& info) { return std::string(info.param.what); });

// A stop after the first write: the old offsets go back and are read back, and it says so.
TEST_F(Lines, CalibrateStoppedAfterItsFirstWriteRestoresTheOldOffsets) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string link = startSim({"--verbose"});
        ASSERT_FALSE(link.empty());
        ASSERT_EQ(cli(link, {"set", "temperature-offset", "0.30"}).status, 0);
        ASSERT_EQ(cli(link, {"set", "humidity-offset", "-0.20"}).status, 0);
        auto run = startCli(
            link, {"calibrate", "--temperature", "26", "--humidity", "59", "--samples", "2"});
        // The new temperature offset 1.00 (00 64) on its way.
        ASSERT_TRUE(sim(m_sims.size() - 1).waitForError("<- 01 06 0A 00 00 64", kRunWait))
            << sim(m_sims.size() - 1).err();
        run->signal(sig);
        EXPECT_EQ(run->waitExit(kRunWait), sig == SIGINT ? 130 : 143) << run->err();
        EXPECT_NE(run->err().find("after writing the offsets: writing the old ones back"),
                  std::string::npos)
            << run->err();
        EXPECT_NE(run->err().find("wrote the old offsets back and read them back: temperature "
                                  "0.30 °C, humidity -0.20 %RH"),
                  std::string::npos)
            << run->err();
        EXPECT_EQ(run->out(), "");
        const Finished read = cli(link, {"-f", "csv", "read"});
        ASSERT_EQ(linesOf(read.out).size(), 2u) << read.out;
        EXPECT_TRUE(linesOf(read.out)[1].ends_with(",0.30,-0.20,9600")) << read.out;
    }
}

// A second Ctrl-C while the old offset goes back: it stops, and names what the sensor may hold.
TEST_F(Lines, ASecondCtrlCDuringTheRestoreSaysWhichOffsetsTheSensorMayHold) {
    const std::string link = startSim({"--verbose", "--late", "300"});
    ASSERT_FALSE(link.empty());
    auto run = startCli(link, {"-t", "2000", "calibrate", "--temperature", "26", "--humidity", "59",
                               "--samples", "1"});
    ASSERT_TRUE(sim().waitForError("<- 01 06 0A 00 00 64", kRunWait)) << sim().err(); // 1.00
    run->signal(SIGINT);
    ASSERT_TRUE(sim().waitForError("<- 01 06 0A 00 00 00", kRunWait)) << sim().err(); // 0.00
    run->signal(SIGINT);
    EXPECT_EQ(run->waitExit(kRunWait), 130) << run->err();
    EXPECT_NE(run->err().find("stopped again while writing the old offsets back: the sensor may "
                              "now hold temperature offset 1.00 °C or 0.00 °C; humidity offset "
                              "0.00 %RH (unchanged)"),
              std::string::npos)
        << run->err();
    EXPECT_NE(run->err().find("`ht2207k-cli set temperature-offset 0.00`"), std::string::npos)
        << run->err();
}

// --- stops and timeouts ----------------------------------------------------------------------

// Every command, stopped in the middle of a try that could last 10 s, ten times over.
TEST_F(Lines, EveryCommandStopsWithinHalfASecondWhateverTheTimeout) {
    struct Case {
        std::vector<std::string> command;
        int sig;
        int status;
        const char* says;
    } cases[] = {
        {{"read"}, SIGINT, 130, "stopped by SIGINT"},
        {{"read"}, SIGTERM, 143, "stopped by SIGTERM"},
        {{"read"}, SIGHUP, 143, "stopped by SIGHUP"},
        {{"watch"}, SIGINT, 0, "watch: 0 requests"},
        {{"find"}, SIGINT, 130, "0 sensors found until then"},
        {{"calibrate", "--temperature", "25"}, SIGINT, 130, "nothing was written"},
        {{"set", "temperature-offset", "1"}, SIGTERM, 143, "was sent: the sensor may hold it"},
        {{"set", "baud", "19200"}, SIGINT, 130, "the sensor may be at the new rate"},
    };
    const std::string link = startSim({"--drop", "1", "--verbose"});
    ASSERT_FALSE(link.empty());
    for (const Case& c : cases) {
        std::vector<std::string> args{"-t", "10000", "-r", "10"};
        args.insert(args.end(), c.command.begin(), c.command.end());
        const std::size_t seen = countOf(sim().err(), "ht2207k-sim: <-");
        auto run = startCli(link, args);
        // In a try: the request has arrived.
        ASSERT_TRUE(waitForCount(sim(), true, "ht2207k-sim: <-", seen + 1, kStartWait))
            << c.command[0];
        const Clock::time_point signalled = Clock::now();
        run->signal(c.sig);
        EXPECT_EQ(run->waitExit(kRunWait), c.status) << c.command[0] << ": " << run->err();
        EXPECT_LE(msSince(signalled), 500) << c.command[0];
        EXPECT_NE(run->err().find(c.says), std::string::npos) << run->err();
    }
}

// A reply that drips a byte every 150 ms would take 2.25 s to complete: the try ends at -t all
// the same. The bound leaves room for a loaded machine and a sanitizer's exit, and still
// stays far short of the whole reply.
TEST_F(Lines, ADrippingReplyEndsTheTryAtTheTimeout) {
    const std::string link = startSim({"--drip", "150", "--verbose"});
    ASSERT_FALSE(link.empty());
    for (const int timeout : {300, 1000}) {
        const std::size_t seen = countOf(sim().err(), "ht2207k-sim: <-");
        auto run = startCli(link, {"-t", std::to_string(timeout), "-r", "0", "read"});
        ASSERT_TRUE(waitForCount(sim(), true, "ht2207k-sim: <-", seen + 1, kStartWait));
        const Clock::time_point sent = Clock::now();
        EXPECT_EQ(run->waitExit(kRunWait), 4) << run->err();
        EXPECT_LE(msSince(sent), timeout + 500) << timeout;
        EXPECT_NE(run->err().find("1 try of " + std::to_string(timeout) + " ms"), std::string::npos)
            << run->err();
    }
}

// --- find ------------------------------------------------------------------------------------

// A sensor that answers 90 ms late, alone on the bus: the quick pass waits long enough; the
// scan's shorter wait gets its reply at the next address, and reads it at its own.
TEST_F(Lines, ASlowSensorIsFoundAtItsOwnAddressWithNoPhantom) {
    const std::string link = startSim({"--address", "5", "--late", "90"});
    ASSERT_FALSE(link.empty());
    for (const std::vector<std::string>& how :
         {std::vector<std::string>{"find"},
          std::vector<std::string>{"find", "--bauds", "9600", "--from", "1", "--to", "12"}}) {
        std::vector<std::string> args{"-f", "csv"};
        args.insert(args.end(), how.begin(), how.end());
        const Finished find = cli(link, args);
        EXPECT_EQ(find.status, 0) << find.err;
        const std::vector<std::string> lines = linesOf(find.out);
        ASSERT_EQ(lines.size(), 2u) << find.out;
        EXPECT_EQ(csvFields(lines[1]).at(1), "5") << lines[1];
        EXPECT_NE(find.err.find("found 1 sensor\n"), std::string::npos) << find.err;
        EXPECT_EQ(find.err.find("gave no reading"), std::string::npos) << find.err;
    }
}

// Two sensors, 3 prompt and 8 90 ms slow: their address read collides, the scan finds both,
// each at its own address.
TEST_F(Lines, TwoSensorsOneOfThemSlowAreBothFoundWhereTheyAre) {
    ScriptedSensor sensors([](const Bytes& request) -> std::optional<Bytes> {
        if (request[0] == 0xFA)
            return Bytes{0x00, 0x03, 0x02, 0x00, 0x00}; // the two addresses ANDed: 3 & 8
        if (request[0] != 3 && request[0] != 8)
            return std::nullopt;
        if (request[0] == 8)
            std::this_thread::sleep_for(90ms); // the slow one's turn-around
        return Bytes{request[0], 0x03, 0x0A, 0x09, 0xC4, 0x17, 0x70, 0, 0, 0, 0, 0x25, 0x80};
    });
    ASSERT_TRUE(sensors.isValid());
    const Finished find = cli(sensors.path(), {"-f", "csv", "find", "--bauds", "9600"});
    EXPECT_EQ(find.status, 0) << find.err;
    const std::vector<std::string> lines = linesOf(find.out);
    ASSERT_EQ(lines.size(), 3u) << find.out;
    EXPECT_EQ(csvFields(lines[1]).at(1), "3") << lines[1];
    EXPECT_EQ(csvFields(lines[2]).at(1), "8") << lines[2];
    EXPECT_NE(find.err.find("found 2 sensors"), std::string::npos) << find.err;
}

// --- idle ------------------------------------------------------------------------------------

long voluntarySwitches(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("voluntary_ctxt_switches:"))
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

// Between readings watch sleeps: over 9 s at -i 3000 at most two wake-ups per reading
// besides the exchange's own (its reply's arrival).
TEST_F(Lines, AWatchBetweenReadingsSleeps) {
    const std::string link = startSim({});
    ASSERT_FALSE(link.empty());
    // 3 s between readings: a wake-up as rare as once a second adds two switches per reading
    // and breaks the bound.
    auto watch = startCli(link, {"watch", "-i", "3000"});
    ASSERT_TRUE(watch->waitForOutput(" baud 9600\n", kStartWait)) << watch->err();
    const int pid = watch->pid();
    const long first = voluntarySwitches(pid);
    ASSERT_GE(first, 0);
    constexpr int kReadings = 3;
    ASSERT_TRUE(waitForCount(*watch, false, "\n", 1 + kReadings, 30s)) << watch->out();
    const long last = voluntarySwitches(pid);
    watch->signal(SIGINT);
    EXPECT_EQ(watch->waitExit(kStartWait), 0) << watch->err();
    const long perReading = (last - first) / kReadings;
    EXPECT_LE(perReading, 2 + 1) << last - first << " switches for " << kReadings << " readings";
}

} // namespace
