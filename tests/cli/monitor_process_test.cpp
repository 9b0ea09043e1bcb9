// ht2207k-cli monitor through the program: a watch polls ht2207k-sim on its link while the
// monitor listens on the simulator's tap, as a second adapter on the same pair would. Every
// wait is bounded; each test stops exactly the processes it started.

#include "monitor_bus.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr auto kRunWait = 60s;

// A CSV row of the watch's readings, as the monitor's decoded object carries it.
struct WatchRow {
    int address = 0;
    std::vector<long> values; // temperature, humidity and the offsets in hundredths, then baud
};

std::vector<WatchRow> watchRows(const std::string& csv) {
    std::vector<WatchRow> rows;
    const std::vector<std::string> lines = linesOf(csv);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> cells;
        std::istringstream in(lines[i]);
        for (std::string cell; std::getline(in, cell, ',');)
            cells.push_back(cell);
        if (cells.size() != 7)
            continue;
        WatchRow row{std::stoi(cells[1]), {}};
        for (std::size_t c = 2; c < 6; ++c)
            row.values.push_back(std::lround(std::stod(cells[c]) * 100));
        row.values.push_back(std::stol(cells[6]));
        rows.push_back(row);
    }
    return rows;
}

std::vector<long> decodedValues(const json& frame) {
    const json& d = frame.at("decoded");
    return {hundredthsOf(d.at("temperature_c")), hundredthsOf(d.at("humidity_rh")),
            hundredthsOf(d.at("temperature_offset_c")), hundredthsOf(d.at("humidity_offset_rh")),
            d.at("baud").get<long>()};
}

std::size_t kindCount(const std::vector<json>& frames, const std::string& kind) {
    return static_cast<std::size_t>(
        std::ranges::count_if(frames, [&](const json& f) { return f.at("kind") == kind; }));
}

// Waits until the monitor has printed `n` frames holding `text`; false at the bound.
bool waitForFrames(ChildProcess& monitor, const std::string& text, std::size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (countOf(monitor.out(), text) < n) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        monitor.waitForOutput("\n\x01", 20ms); // collects what came meanwhile
    }
    return true;
}

TEST(Monitor, HearsEveryExchangeOfAWatchPairedWithTheReadingsTheWatchPrinted) {
    BusWithTap bus;
    // Not --steady: the readings drift, so each reply's values are its own.
    ASSERT_EQ(bus.start({"--address", "1", "--address", "2", "--address", "3"}), "");
    const auto monitor = startMonitor(bus.tap, {"-n", "600"}, HT2207K_CLI_PATH, {"-f", "json"});
    ASSERT_TRUE(monitor);
    const Finished watch = runProgram(HT2207K_CLI_PATH, {"-p", bus.link, "-a", "1-3", "watch", "-n",
                                                         "100", "-i", "0", "-f", "csv"});
    ASSERT_EQ(watch.status, 0) << watch.err;
    ASSERT_EQ(monitor->waitExit(kRunWait), 0) << monitor->err();

    const std::vector<WatchRow> rows = watchRows(watch.out);
    ASSERT_EQ(rows.size(), 300u);
    const std::vector<json> frames = jsonFrames(monitor->out());
    ASSERT_EQ(frames.size(), 600u) << monitor->out();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const json& request = frames[2 * i];
        const json& reply = frames[2 * i + 1];
        SCOPED_TRACE("exchange " + std::to_string(i) + ": " + request.dump() + " " + reply.dump());
        EXPECT_EQ(request.at("kind"), "request");
        EXPECT_EQ(request.at("address"), rows[i].address);
        EXPECT_EQ(request.at("function"), 3);
        EXPECT_EQ(request.at("start"), 0);
        EXPECT_EQ(request.at("count"), 5);
        EXPECT_TRUE(request.at("decoded").is_null());
        EXPECT_EQ(request.at("crc_ok"), true);
        EXPECT_EQ(reply.at("kind"), "reply");
        EXPECT_EQ(reply.at("address"), rows[i].address);
        EXPECT_EQ(reply.at("start"), 0);
        EXPECT_EQ(reply.at("count"), 5);
        EXPECT_EQ(reply.at("values").size(), 5u);
        EXPECT_EQ(reply.at("crc_ok"), true);
        ASSERT_TRUE(reply.at("decoded").is_object());
        EXPECT_EQ(decodedValues(reply), rows[i].values);
        for (const char* key : {"gap_ms", "response_ms"})
            EXPECT_TRUE(reply.at(key).is_null() || reply.at(key).is_number()) << key;
    }
    for (int address = 1; address <= 3; ++address)
        EXPECT_NE(monitor->err().find("address " + std::to_string(address) +
                                      ": 100 requests, 100 replies, 0 lost"),
                  std::string::npos)
            << monitor->err();
}

// Under strace: the tap is opened read-only, and nothing is written to it nor made exclusive.
TEST(Monitor, NeverWritesToThePortNorMakesItExclusive) {
    const Finished found =
        runProgram("/bin/sh", {"-c", "command -v strace && strace -o /dev/null true"});
    if (found.status != 0 || linesOf(found.out).empty())
        GTEST_SKIP() << "no strace, or it may not trace here";
    const std::string strace = linesOf(found.out).front();
    BusWithTap bus;
    ASSERT_EQ(bus.start({"--address", "1"}), "");
    const std::string log = (bus.folder.path() / "strace.log").string();
    // In the sanitizer build the leak check stops the threads with ptrace at exit, which a
    // traced program may not: it is left to the untraced tests.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string noLeakCheck = std::string("ASAN_OPTIONS=") +
                                    (asan && *asan ? std::string(asan) + ":" : "") +
                                    "detect_leaks=0";
    const auto monitor =
        startMonitor(bus.tap, {"-n", "20"}, strace,
                     {"-f", "-qq", "-e", "trace=openat,write,ioctl", "-o", log, HT2207K_CLI_PATH},
                     {noLeakCheck});
    ASSERT_TRUE(monitor);
    const Finished watch =
        runProgram(HT2207K_CLI_PATH, {"-p", bus.link, "watch", "-n", "10", "-i", "0"});
    ASSERT_EQ(watch.status, 0) << watch.err;
    ASSERT_EQ(monitor->waitExit(kRunWait), 0) << monitor->err();
    EXPECT_EQ(linesOf(monitor->out()).size(), 20u);

    std::ifstream in(log);
    const std::regex opened(R"re(openat\(AT_FDCWD, "([^"]*)", ([A-Z_|]+)[^)]*\) = (\d+))re");
    std::string tapFd;
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, opened) && m[1] == bus.tap) {
            tapFd = m[3];
            EXPECT_NE(m[2].str().find("O_RDONLY"), std::string::npos) << line;
            EXPECT_EQ(m[2].str().find("O_RDWR"), std::string::npos) << line;
            EXPECT_EQ(m[2].str().find("O_WRONLY"), std::string::npos) << line;
            continue;
        }
        if (!tapFd.empty())
            calls.push_back(line);
    }
    ASSERT_FALSE(tapFd.empty()) << "no open of " << bus.tap << " in the trace";
    for (const std::string& call : calls) {
        EXPECT_EQ(call.find("write(" + tapFd + ","), std::string::npos) << call;
        EXPECT_FALSE(call.find("ioctl(" + tapFd + ",") != std::string::npos &&
                     call.find("TIOCEXCL") != std::string::npos)
            << call;
    }
}

struct NoiseCase {
    const char* name;
    std::vector<std::string> fault;
};

class MonitorNoise : public ::testing::TestWithParam<NoiseCase> {};

// A flood and a cut reply come out as garbage; every request after them is still found, and
// every reading the watch printed is among the replies decoded, in order.
TEST_P(MonitorNoise, ComesOutAsGarbageAndTheFramesAfterItAreFound) {
    BusWithTap bus;
    std::vector<std::string> args{"--address", "1", "--seed", "7"};
    args.insert(args.end(), GetParam().fault.begin(), GetParam().fault.end());
    ASSERT_EQ(bus.start(args), "");
    const auto monitor = startMonitor(bus.tap, {}, HT2207K_CLI_PATH, {"-f", "json"});
    ASSERT_TRUE(monitor);
    const Finished watch = runProgram(HT2207K_CLI_PATH, {"-p", bus.link, "watch", "-n", "40", "-i",
                                                         "0", "-t", "100", "-r", "0", "-f", "csv"});
    ASSERT_TRUE(watch.status == 0 || watch.status == 4) << watch.err;
    // Every request the watch sent (one a cycle's ask with -r 0, its summary says how many),
    // each exactly these bytes: no burst of noise makes them by chance.
    std::smatch counted;
    ASSERT_TRUE(std::regex_search(watch.err, counted, std::regex("watch: (\\d+) requests")))
        << watch.err;
    const std::size_t sent = std::stoul(counted[1]);
    ASSERT_GT(sent, 0u);
    const std::string request = R"("bytes":"01 03 00 00 00 05 85 C9")";
    EXPECT_TRUE(waitForFrames(*monitor, request, sent)) << monitor->out();
    monitor->signal(SIGTERM);
    ASSERT_EQ(monitor->waitExit(kRunWait), 0) << monitor->err();

    const std::vector<json> frames = jsonFrames(monitor->out());
    EXPECT_EQ(countOf(monitor->out(), request), sent);
    EXPECT_GE(kindCount(frames, "garbage"), 1u) << monitor->out();
    for (const json& f : frames)
        if (f.at("kind") == "garbage") {
            EXPECT_TRUE(f.at("address").is_null());
            EXPECT_EQ(f.at("crc_ok"), false);
        }
    std::size_t at = 0;
    for (const WatchRow& row : watchRows(watch.out)) {
        while (at < frames.size() &&
               !(frames[at].at("decoded").is_object() && decodedValues(frames[at]) == row.values))
            ++at;
        ASSERT_LT(at, frames.size()) << "a reading the watch printed was not heard";
        ++at;
    }
    EXPECT_NE(monitor->err().find("address 1: " + std::to_string(sent) + " requests"),
              std::string::npos)
        << monitor->err();
}

INSTANTIATE_TEST_SUITE_P(Faults, MonitorNoise,
                         ::testing::Values(NoiseCase{"Flood", {"--flood", "15"}},
                                           NoiseCase{"CutReplies", {"--truncate", "0.3"}}),
                         [](const ::testing::TestParamInfo<NoiseCase>& info) {
                             return info.param.name;
                         });

// A cut reply is the last thing on the bus: it comes out as garbage while the bus is quiet,
// not only when more bytes come.
TEST(Monitor, TheLastBytesBeforeAQuietBusComeOutWithoutWaitingForMore) {
    BusWithTap bus;
    ASSERT_EQ(bus.start({"--address", "1", "--steady", "--truncate", "1"}), "");
    const auto monitor = startMonitor(bus.tap, {"-n", "2"}, HT2207K_CLI_PATH, {"-f", "json"});
    ASSERT_TRUE(monitor);
    const Finished watch =
        runProgram(HT2207K_CLI_PATH, {"-p", bus.link, "-t", "100", "-r", "0", "watch", "-n", "1"});
    ASSERT_EQ(watch.status, 4) << watch.err;
    ASSERT_EQ(monitor->waitExit(10s), 0) << monitor->out() << monitor->err();
    const std::vector<json> frames = jsonFrames(monitor->out());
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].at("kind"), "request");
    EXPECT_EQ(frames[1].at("kind"), "garbage");
    EXPECT_NE(monitor->err().find("address 1: 1 request, 0 replies, 1 lost"), std::string::npos)
        << monitor->err();
}

TEST(Monitor, APortThatGoesAwayEndsItWithThePortsStatus) {
    BusWithTap bus;
    ASSERT_EQ(bus.start({"--address", "1"}), "");
    const auto monitor = startMonitor(bus.tap, {});
    ASSERT_TRUE(monitor);
    bus.sim.reset(); // the tap's other end closes, as a pulled adapter's device goes
    ASSERT_EQ(monitor->waitExit(kRunWait), 3) << monitor->err();
    EXPECT_NE(monitor->err().find("is gone"), std::string::npos) << monitor->err();
}

// -o appends the same rows standard output gets, CSV's header once across runs.
TEST(Monitor, OutputFileTakesTheRowsAndKeepsOneHeader) {
    BusWithTap bus;
    ASSERT_EQ(bus.start({"--address", "1", "--steady"}), "");
    const std::string file = (bus.folder.path() / "bus.csv").string();
    for (int run = 0; run < 2; ++run) {
        const auto monitor = startMonitor(bus.tap, {"-n", "4", "-o", file});
        ASSERT_TRUE(monitor);
        ASSERT_EQ(
            runProgram(HT2207K_CLI_PATH, {"-p", bus.link, "watch", "-n", "2", "-i", "0"}).status,
            0);
        ASSERT_EQ(monitor->waitExit(kRunWait), 0) << monitor->err();
        EXPECT_EQ(linesOf(monitor->out()).size(), 5u) << monitor->out();
    }
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 9u) << text;
    EXPECT_EQ(countOf(text, "time,kind,address"), 1u) << text;
    EXPECT_EQ(lines[0].rfind("time,kind,address,function,start,count,values,temperature_c", 0), 0u);
    EXPECT_EQ(countOf(text, ",reply,1,3,0,5,2500 6000 0 0 9600,25.00,60.00,0.00,0.00,9600,true,"),
              4u)
        << text;
}

// monitor's -o file, csv and json, of a watch that the simulator drops replies to: diag
// --from-log counts the reads and the replies as the simulator says it served them.
TEST(Monitor, DiagFromItsFileCountsTheReadsAndTheDroppedReplies) {
    for (const char* format : {"csv", "json"}) {
        BusWithTap bus;
        ASSERT_EQ(bus.start({"--address", "1", "--steady", "--drop", "0.3"}), "");
        const std::string file = (bus.folder.path() / (std::string("bus.") + format)).string();
        const auto monitor = startMonitor(bus.tap, {"-o", file}, HT2207K_CLI_PATH, {"-f", format});
        ASSERT_TRUE(monitor);
        runProgram(HT2207K_CLI_PATH,
                   {"-p", bus.link, "-t", "100", "-r", "0", "watch", "-n", "40", "-i", "0"});
        bus.sim->signal(SIGTERM);
        ASSERT_EQ(bus.sim->waitExit(kRunWait), 0) << bus.sim->err();
        // The tap's other end closed: the monitor has written every frame.
        monitor->waitExit(kRunWait);
        std::smatch m;
        const std::string said = bus.sim->err();
        ASSERT_TRUE(
            std::regex_search(said, m, std::regex(R"(dropped (\d+) replies of (\d+) requests)")))
            << said;
        const long dropped = std::stol(m[1]);
        const long requests = std::stol(m[2]);
        EXPECT_GT(requests, dropped);
        const Finished run =
            runProgram(HT2207K_CLI_PATH, {"-t", "100", "-f", "json", "diag", "--from-log", file},
                       {}, kRunWait);
        ASSERT_TRUE(run.status.has_value()) << run.err;
        EXPECT_EQ(*run.status, dropped > 0 ? 6 : 0) << format << ": " << run.err;
        const nlohmann::json report = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_TRUE(report.is_object()) << run.out;
        EXPECT_EQ(report.value("requests", -1L), requests) << format << ": " << run.out;
        EXPECT_EQ(report["outcomes"].value("ok", -1L), requests - dropped)
            << format << ": " << run.out;
        EXPECT_EQ(report["outcomes"].value("timeout", -1L), dropped) << format << ": " << run.out;
    }
}

} // namespace
