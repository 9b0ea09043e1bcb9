// ht2207k-cli diag run as a program against ht2207k-sim on a pseudo-terminal, and against a
// sensor scripted by the test for an adapter that echoes. Every wait is bounded; each test
// stops exactly the processes it started.

#include "childprocess.h"
#include "output_text.h"
#include "scripted_sensor.h"
#include "sim_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// Bounds a peer's startup, its exit after SIGTERM, and a whole --from-log run, which has no sensor
// to wait for.
constexpr auto kStartWait = 10s;
// The worst case is every request timing out: 2000 x (50 + 50) ms = 200 s, which leaves 40 s to
// spare. Raising -n or -t in a test means checking this sum again.
constexpr auto kRunWait = 240s; // 2000 requests at -t 50, each timeout heard out for another -t

// The outcomes that share out the requests, each request counted under exactly one. late_replies
// is not among them: it sits beside the outcomes and counts requests already booked as timeouts.
const char* const kOutcomes[] = {"ok",        "timeout",    "crc", "short", "wrong_address",
                                 "exception", "implausible"};

// The report parsed, with the shape every report has checked.
json reportOf(const Finished& run) {
    // With exceptions off, malformed output parses to a discarded value, which is no object, so
    // the next check fails and prints the raw output instead of the test ending in a throw.
    const json report = json::parse(run.out, nullptr, false);
    EXPECT_TRUE(report.is_object()) << run.out;
    // EXPECT only records the failure, and ASSERT cannot be used in a function that returns a
    // value, so the function leaves by hand here.
    if (!report.is_object())
        return json::object();
    for (const char* key : {"address", "baud", "requests", "outcomes", "rtt_ms", "wire_ms",
                            "turnaround_ms", "recommended_timeout_ms", "findings"})
        EXPECT_TRUE(report.contains(key)) << key << ": " << run.out;
    long total = 0;
    // An absent outcome adds -1 rather than 0, so a dropped key breaks the sum below instead of
    // passing as a zero count.
    for (const char* outcome : kOutcomes)
        total += report["outcomes"].value(outcome, -1L);
    EXPECT_EQ(total, report.value("requests", -1L)) << run.out;
    return report;
}

// Gathers the finding codes into a set, so neither order nor repeats matter to the tests. They
// compare the whole set where no other finding may appear, and use contains() where others may
// come along.
std::set<std::string> codesOf(const json& report) {
    std::set<std::string> codes;
    for (const json& finding : report.value("findings", json::array())) {
        // Checked here so that each report whose codes are looked at also has words for the user
        // with every finding.
        EXPECT_FALSE(finding.value("text", "").empty()) << finding;
        codes.insert(finding.value("code", ""));
    }
    return codes;
}

// Returns the text of the first finding with this code. Without one it returns an empty string, in
// which the callers' find() gives npos, so an absent finding fails the test as a wrong text does.
std::string findingText(const json& report, const std::string& code) {
    for (const json& finding : report.value("findings", json::array()))
        if (finding.value("code", "") == code)
            return finding.value("text", "");
    return {};
}

// A read reply of 25.00 °C, 60.00 %RH, no offsets, 9600 baud; the CRC is the peer's.
Bytes readingReply(const Bytes& request) {
    // The address is copied from the request, so the reply fits whichever one was asked. 0x0A
    // announces 10 data bytes, five registers: 0x09C4 = 2500 for 25.00, 0x1770 = 6000 for 60.00,
    // two zero offsets, and 0x2580 = 9600.
    return Bytes{request[0], 0x03, 0x0A, 0x09, 0xC4, 0x17, 0x70, 0, 0, 0, 0, 0x25, 0x80};
}

// Runs the real program against a simulator on m_link and judges it by exit status and report
// together. The statuses expected below are 0 for a healthy line, 2 for a refused log, 3 for a
// busy port, 4 when nothing answered and 6 when there are findings.
class CliDiag : public SimFixture {
protected:
    Finished diag(std::vector<std::string> args, const std::vector<std::string>& env = {},
                  const std::string& port = {}) {
        // -p goes in front because args already holds the subcommand and its options, and the
        // global ones come before it. An empty port stands for the simulator's link.
        args.insert(args.begin(), {"-p", port.empty() ? m_link : port});
        return runProgram(HT2207K_CLI_PATH, args, env, kRunWait);
    }
};

// Checks diag's count against the simulator's own: if 600 of the 2000 replies were dropped, the
// report must show exactly 600 timeouts and 1400 ok. One reply misfiled under another outcome
// breaks the equality.
TEST_F(CliDiag, EveryDroppedReplyIsOneTimeoutAndNothingElse) {
    // Without --verbose: 2000 requests' log would fill the pipe while the test waits for diag.
    ChildProcess sim(HT2207K_SIM_PATH,
                     {"--link", m_link, "--steady", "--baud", "19200", "--drop", "0.3"});
    // diag may only start once the simulator has announced itself, or the first requests could
    // meet a line that is not there yet.
    ASSERT_TRUE(sim.waitForOutput(" baud)\n", kStartWait)) << sim.err();
    const Finished run = diag({"-b", "19200", "-t", "50", "-f", "json", "diag", "-n", "2000"});
    ASSERT_TRUE(run.status.has_value()) << run.err;
    EXPECT_EQ(*run.status, 6) << run.err;
    const json report = reportOf(run);
    // The tally is read only after the simulator has exited, when its output is complete.
    sim.signal(SIGTERM);
    ASSERT_EQ(sim.waitExit(kStartWait), 0) << sim.err();
    std::smatch m;
    // The match results point into this string, so it must be a named variable that outlives them,
    // not a temporary.
    const std::string said = sim.err();
    ASSERT_TRUE(std::regex_search(said, m, std::regex(R"(dropped (\d+) replies of 2000 requests)")))
        << said;
    const long dropped = std::stol(m[1]);
    // Without a single drop the equalities below would hold while proving nothing.
    EXPECT_GT(dropped, 0);
    EXPECT_EQ(report["outcomes"].value("timeout", -1L), dropped) << run.out;
    EXPECT_EQ(report["outcomes"].value("ok", -1L), 2000 - dropped) << run.out;
    EXPECT_EQ(report.value("requests", -1L), 2000);
    EXPECT_EQ(report.value("baud", 0), 19200);
    EXPECT_EQ(codesOf(report), std::set<std::string>{"lossy"}) << run.out;
}

// A cut reply did arrive, so it must count as short or crc and not as silence. Which of the two it
// becomes is left open; only their sum with ok is fixed.
TEST_F(CliDiag, RepliesCutShortAreNeverTimeouts) {
    ASSERT_TRUE(startSim({"--baud", "19200", "--truncate", "0.5"}));
    const Finished run = diag({"-b", "19200", "-t", "50", "-f", "json", "diag", "-n", "200"});
    ASSERT_EQ(run.status, 6) << run.err;
    const json report = reportOf(run);
    const json& outcomes = report["outcomes"];
    EXPECT_EQ(outcomes.value("timeout", -1L), 0) << run.out;
    EXPECT_GT(outcomes.value("short", 0L) + outcomes.value("crc", 0L), 0) << run.out;
    // The three make up all 200 requests, so no reply was filed under wrong_address, exception or
    // implausible.
    EXPECT_EQ(outcomes.value("ok", 0L) + outcomes.value("short", 0L) + outcomes.value("crc", 0L),
              200)
        << run.out;
    EXPECT_TRUE(codesOf(report).contains("lossy")) << run.out;
}

TEST_F(CliDiag, TheMedianResponseIsTheWireTimeOnAHealthyLine) {
    ASSERT_TRUE(startSim({"--line-time"}));
    const Finished run = diag({"-t", "200", "-f", "json", "diag", "-n", "60"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const json report = reportOf(run);
    // 23 bytes of 10 bits at 9600 baud, the simulator's delay for request and reply, and the
    // 3.5 characters of silence by which it knows the request ended.
    const double wire = (23 + 3.5) * 10 * 1000.0 / 9600;
    // 26.5 characters x 10 bits at 9600 baud come to 27.6 ms. This figure is calculated, hence the
    // tight tolerance; the measured median below gets 2 ms for scheduling.
    EXPECT_NEAR(report.value("wire_ms", 0.0), wire, 0.01) << run.out;
    EXPECT_NEAR(report["rtt_ms"].value("p50", 0.0), wire, 2.0) << run.out;
    EXPECT_EQ(report["outcomes"].value("ok", 0L), 60) << run.out;
    EXPECT_TRUE(codesOf(report).empty()) << run.out;
    const int recommended = report.value("recommended_timeout_ms", 0);
    EXPECT_EQ(recommended % 10, 0) << run.out;
    // 27.6 + 20 = 47.6 ms, so together with the multiple of 10 above, 50 is the smallest
    // recommendation that passes.
    EXPECT_GE(recommended, wire + 20) << run.out;

    const Finished text = diag({"-t", "200", "diag", "-n", "5"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("the line is healthy"), std::string::npos) << text.out;
}

TEST_F(CliDiag, StrayBytesAreGarbageAndAnswersNearTheDefaultTimeoutAreSlow) {
    const struct {
        std::vector<std::string> sim;
        const char* timeout;
        const char* requests;
        const char* finding;
    } cases[] = {
        // Bursts of random bytes between and into the replies.
        {{"--flood", "20"}, "50", "20", "garbage"},
        // Each reply within a long -t, but at 84 % of the default one.
        {{"--late", "420"}, "1000", "3", "slow_turnaround"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(startSim(c.sim));
        const Finished run = diag({"-t", c.timeout, "-f", "json", "diag", "-n", c.requests});
        ASSERT_TRUE(run.status.has_value()) << run.err;
        EXPECT_EQ(*run.status, 6) << run.err;
        const json report = reportOf(run);
        EXPECT_TRUE(codesOf(report).contains(c.finding)) << c.finding << ": " << run.out;
        // Ends this case's simulator before the next one is started on the same link.
        m_sim.reset();
    }
}

// Each reply 150 ms after its request, -t 100: every request a timeout, its reply heard late
// and drained, never taken for the next request's.
TEST_F(CliDiag, AReplyAfterTheTimeoutIsALateTimeoutNotTheNextRequestsOk) {
    ASSERT_TRUE(startSim({"--late", "150"}));
    const Finished run = diag({"-t", "100", "-f", "json", "diag", "-n", "8"});
    ASSERT_EQ(run.status, 6) << run.out << run.err;
    const json report = reportOf(run);
    EXPECT_EQ(report["outcomes"].value("ok", -1L), 0) << run.out;
    EXPECT_EQ(report["outcomes"].value("timeout", -1L), 8) << run.out;
    EXPECT_EQ(report.value("late_replies", -1L), 8) << run.out;
    // Seven keys and no eighth: lateness is reported beside the outcomes, not as one of them.
    EXPECT_EQ(report["outcomes"].size(), 7u) << run.out;
    EXPECT_EQ(codesOf(report), std::set<std::string>{"slow_turnaround"}) << run.out;
    EXPECT_NE(findingText(report, "slow_turnaround").find("8 replies came after -t 100"),
              std::string::npos)
        << run.out;
    // Room for the slowest late reply.
    EXPECT_GE(report.value("recommended_timeout_ms", 0), 170) << run.out;
    // One request on the line for each of the 8 asked for, so a timeout is not quietly retried.
    EXPECT_EQ(requestsSeen(), 8u);

    // At that -t, the same line is healthy.
    const Finished again = diag({"-t", std::to_string(report.value("recommended_timeout_ms", 0)),
                                 "-f", "json", "diag", "-n", "4"});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(reportOf(again).value("late_replies", -1L), 0) << again.out;
}

// --from-log refuses what is no traffic log with its reason and status 2, at once.
TEST_F(CliDiag, FromLogRefusesWhatIsNoTrafficLog) {
    // Eight columns. A request line fills the first three and leaves five empty, hence its run of
    // commas.
    const std::string header = "time,direction,bytes,temperature_c,humidity_rh,"
                               "temperature_offset_c,humidity_offset_rh,baud\n";
    const std::string request = "2026-12-31T10:15:02.125+01:00,TX,01 03 00 00 00 05 85 C9,,,,,\n";
    // Returns the path so that the table below can create its files in place. The stream is a
    // temporary, closed at the end of its statement, so the file is complete before the path is
    // used.
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(m_dir / name, std::ios::binary) << text;
        return (m_dir / name).string();
    };
    // Nothing ever writes to this FIFO, so a plain open for reading would block. It has to be
    // refused by its type.
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path big = m_dir / "big.csv";
    // The file starts with a valid header, so only its size, 2 GiB against the limit of 1024 MiB,
    // can be the reason for refusal.
    write("big.csv", header);
    fs::resize_file(big, 2ull * 1024 * 1024 * 1024); // sparse: nothing on the disk
    const struct {
        std::string path;
        const char* said;
    } cases[] = {
        {(m_dir / "missing.csv").string(), "no such file"},
        {m_dir.string(), "a directory, not a regular file"},
        {fifo.string(), "a FIFO, not a regular file"},
        {big.string(), "larger than 1024 MiB"},
        {write("empty.csv", ""), "empty, not a traffic log"},
        {write("binary.csv", std::string("\x7F"
                                         "ELF\x02\x01\x01\0\0\0\n\0\x03",
                                         14)),
         "not a traffic log"},
        {write("cut.csv", header + request + request.substr(0, 40)), "line 3 is cut short"},
        {write("odd.csv", header + "2026-12-31T10:15:02.125+01:00,TX,01 03 00 0,,,,,\n"),
         "line 2: the bytes are not hex pairs"},
        {write("time.csv", header + "yesterday,TX,01 03 00 00 00 05 85 C9,,,,,\n"),
         "line 2: the time is no ISO 8601 time"},
        {write("columns.csv", header + "2026-12-31T10:15:02.125+01:00,TX\n"),
         "line 2 is no line of that log"},
        {write("long.csv", header + std::string(100000, 'x') + "\n"), "line 2 is too long"},
        {write("json.json", "{\"time\":\"2026-12-31T10:15:02.125+01:00\",\"kind\":\"request\","
                            "\"bytes\":\"01 03\"}\n{\"time\":1}\n"),
         "line 2 is no line of that log"},
    };
    for (const auto& c : cases) {
        const Finished run =
            runProgram(HT2207K_CLI_PATH, {"diag", "--from-log", c.path}, {}, kStartWait);
        ASSERT_TRUE(run.status.has_value()) << c.path << ": it did not end";
        EXPECT_EQ(*run.status, 2) << c.path << ": " << run.err;
        // The message must name the file as it was given, and standard output must stay empty, so
        // a script never reads a refusal as a report.
        EXPECT_NE(run.err.find("--from-log " + c.path + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.said << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.path;
    }
}

// Two sensors in one log: -a chooses; without it diag asks for it.
TEST_F(CliDiag, FromLogTakesTheAddressOfMinusA) {
    std::string log = "time,direction,bytes,temperature_c,humidity_rh,temperature_offset_c,"
                      "humidity_offset_rh,baud\n";
    // Address 1's reply 25 ms after its read; address 2 never answers.
    for (int i = 0; i < 5; ++i) {
        // The loop index is the last digit of the seconds, which gives 10:15:00 to 10:15:04. More
        // than ten rounds would make times that do not parse.
        const std::string at = "2026-12-31T10:15:0" + std::to_string(i);
        log += at + ".000+01:00,TX,01 03 00 00 00 05 85 C9,,,,,\n";
        log += at + ".025+01:00,RX,01 03 0A 09 C4 17 70 00 00 00 00 25 80 BC 41,"
                    "25.00,60.00,0.00,0.00,9600\n";
        // This read comes 275 ms after address 1's reply, so that reply cannot be mistaken for its
        // answer.
        log += at + ".300+01:00,TX,02 03 00 00 00 05 85 FA,,,,,\n";
    }
    const std::string file = (m_dir / "two.csv").string();
    std::ofstream(file) << log;
    // diag --from-log on the file, after these global options.
    const auto fromLog = [&file](std::vector<std::string> before) {
        before.insert(before.end(), {"diag", "--from-log", file});
        return runProgram(HT2207K_CLI_PATH, before, {}, kStartWait);
    };
    const Finished both = fromLog({});
    EXPECT_EQ(both.status, 2) << both.err;
    EXPECT_NE(both.err.find("holds reads of the addresses 1, 2: choose one with -a"),
              std::string::npos)
        << both.err;
    // 19200 contradicts the 9600 recorded in the readings on purpose, to show which of the two
    // wins.
    const Finished one = fromLog({"-a", "1", "-b", "19200", "-f", "json"});
    EXPECT_EQ(one.status, 0) << one.out << one.err;
    const json report = reportOf(one);
    EXPECT_EQ(report["outcomes"].value("ok", -1L), 5) << one.out;
    EXPECT_EQ(report["rtt_ms"].value("p50", 0.0), 25.0) << one.out;
    EXPECT_EQ(report.value("baud", 0), 19200) << one.out; // -b over the readings' rate
    EXPECT_TRUE(codesOf(report).empty()) << one.out;
    const Finished two = fromLog({"-a", "2", "-f", "json"});
    // Five reads and no answer at all give status 4, unlike the 6 of a line that answers with
    // faults.
    EXPECT_EQ(two.status, 4) << two.out << two.err;
    EXPECT_EQ(reportOf(two)["outcomes"].value("timeout", -1L), 5) << two.out;
    // At -t 20 the 25 ms replies came late: timeouts, each a late reply, as on the line.
    const Finished late = fromLog({"-a", "1", "-t", "20", "-f", "json"});
    EXPECT_EQ(late.status, 6) << late.out << late.err;
    const json lateReport = reportOf(late);
    EXPECT_EQ(lateReport["outcomes"].value("timeout", -1L), 5) << late.out;
    EXPECT_EQ(lateReport.value("late_replies", -1L), 5) << late.out;
    EXPECT_EQ(codesOf(lateReport), std::set<std::string>{"slow_turnaround"}) << late.out;
    // Room for the slowest late reply and 20 ms, at least the wire time and 20 ms.
    EXPECT_EQ(lateReport.value("recommended_timeout_ms", 0), 50) << late.out;
    // An address that was never read is also status 4, but here the reason is looked for on
    // standard error.
    const Finished none = fromLog({"-a", "3"});
    EXPECT_EQ(none.status, 4) << none.err;
    EXPECT_NE(none.err.find("holds no read of address 3"), std::string::npos) << none.err;
}

TEST_F(CliDiag, APortHeldByAWatchNamesTheWatchAndItsPid) {
    ASSERT_TRUE(startSim());
    ChildProcess watch(HT2207K_CLI_PATH, {"-p", m_link, "watch", "-i", "50"});
    // The watch must have opened the port before diag tries it; this line of output shows that it
    // is running.
    ASSERT_TRUE(watch.waitForOutput(" baud 9600\n", kStartWait)) << watch.err();
    const Finished run = diag({"-f", "json", "diag"});
    EXPECT_EQ(run.status, 3) << run.err;
    const json report = reportOf(run);
    EXPECT_EQ(codesOf(report), std::set<std::string>{"port_busy"}) << run.out;
    // The pid is compared with that of the process started here, so naming some other holder would
    // fail.
    EXPECT_NE(findingText(report, "port_busy").find("(pid " + std::to_string(watch.pid()) + ")"),
              std::string::npos)
        << run.out;
    // A busy port still yields a full report, with no request counted.
    EXPECT_EQ(report.value("requests", -1L), 0);
}

TEST_F(CliDiag, AUsbLatencyTimerAbove2MsIsFoundAndItsUdevRuleGiven) {
    ASSERT_TRUE(startSim());
    // The adapter's name on a link to the line, and a sysfs tree that knows it.
    const fs::path port = m_dir / "ttyUSB0";
    // The port keeps the file name ttyUSB0, under which the tree below is laid out, while its
    // traffic goes to the simulator.
    fs::create_symlink(m_link, port);
    const fs::path sys = m_dir / "sys";
    const fs::path device = sys / "class" / "tty" / "ttyUSB0" / "device";
    fs::create_directories(device);
    // The target is never created, so the link dangles. The driver's name can only come from the
    // last part of the link's text, and it must reappear in the rule below.
    fs::create_symlink("../../../bus/usb-serial/drivers/ftdi_sio", device / "driver");
    // 2 is the boundary and must pass without a finding; 16 lies above it and 1 below.
    const struct {
        int latency;
        int status;
        bool found;
    } cases[] = {{16, 6, true}, {2, 0, false}, {1, 0, false}};
    for (const auto& c : cases) {
        // Opening the file truncates it, so each case replaces the previous value.
        std::ofstream(device / "latency_timer") << c.latency << "\n";
        // The environment variable points diag at the made-up tree instead of the machine's own
        // /sys.
        const Finished run = diag({"-f", "json", "diag", "-n", "5"},
                                  {"HT2207K_TEST_SYSFS_ROOT=" + sys.string()}, port.string());
        EXPECT_EQ(run.status, c.status) << c.latency << ": " << run.err;
        const json report = reportOf(run);
        EXPECT_EQ(codesOf(report).contains("usb_latency_timer"), c.found) << run.out;
        if (c.found)
            EXPECT_NE(findingText(report, "usb_latency_timer")
                          .find(R"(ACTION=="add", SUBSYSTEM=="usb-serial", DRIVER=="ftdi_sio", )"
                                R"(ATTR{latency_timer}="1")"),
                      std::string::npos)
                << run.out;
    }
}

// Runs the same scripted sensor with and without echo, so the echo finding can only come from the
// repeated request. It needs no simulator and therefore no fixture.
TEST(CliDiagEcho, AnAdapterThatEchoesTheRequestIsNamed) {
    ScriptedSensor sensor(readingReply, true);
    ASSERT_TRUE(sensor.isValid());
    const Finished run = runProgram(
        HT2207K_CLI_PATH, {"-p", sensor.path(), "-t", "50", "-f", "json", "diag", "-n", "10"}, {},
        kRunWait);
    ASSERT_TRUE(run.status.has_value()) << run.err;
    const json report = reportOf(run);
    // Only the presence of the echo finding is required; other findings and the exit status are
    // left open.
    EXPECT_TRUE(codesOf(report).contains("echo")) << run.out;

    // The same sensor without the echo: a healthy line.
    ScriptedSensor plain(readingReply);
    ASSERT_TRUE(plain.isValid());
    const Finished healthy = runProgram(
        HT2207K_CLI_PATH, {"-p", plain.path(), "-t", "50", "-f", "json", "diag", "-n", "10"}, {},
        kRunWait);
    EXPECT_EQ(healthy.status, 0) << healthy.out << healthy.err;
    EXPECT_TRUE(codesOf(reportOf(healthy)).empty()) << healthy.out;
}

} // namespace
