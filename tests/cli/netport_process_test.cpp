// ht2207k-cli on lines behind an Ethernet serial server: Debian's own ser2net, started here
// on 127.0.0.1 on free ports with a config of the test's own, each port on an ht2207k-sim
// pseudo-terminal of the test's: tcp:// carries the bytes raw at the server's 9600 8N1,
// rfc2217:// sets the line to -b through Telnet. ser2net missing skips the test (status 77).

#include "childprocess.h"
#include "json_reading.h"
#include "loopback_server.h"
#include "monitor_bus.h"
#include "output_text.h"
#include "process_checks.h"
#include "test_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kStartWait = 10s;
constexpr auto kRunWait = 60s;

// The simulator's values: -0.01 °C is 0xFFFF on the wire, a Telnet IAC twice in each reply.
constexpr double kTemperature = -0.01;
constexpr double kHumidity = 45.67;

struct Served {
    std::unique_ptr<ChildProcess> sim;
    std::string pty; // the terminal the link names, which ser2net opens
};

class NetworkLine : public ::testing::Test {
protected:
    void SetUp() override {
        m_ser2net = requireTool("ser2net");
        ASSERT_TRUE(m_dir.made());
        // The raw port's sensor at the server's own 9600; the RFC 2217 port's at 19200, which
        // only a line set by the client reaches.
        ASSERT_TRUE(serve(m_raw, "raw", 9600));
        ASSERT_TRUE(serve(m_telnet, "telnet", 19200));
        m_rawPort = freeLoopbackPort();
        m_telnetPort = freeLoopbackPort();
        std::ofstream(m_dir.path() / "ser2net.yaml")
            << "connection: &raw\n"
            << "  accepter: tcp,127.0.0.1," << m_rawPort << "\n"
            << "  connector: serialdev," << m_raw.pty << ",9600n81,local\n"
            << "connection: &telnet\n"
            << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << m_telnetPort << "\n"
            << "  connector: serialdev," << m_telnet.pty << ",9600n81,local\n";
        ASSERT_TRUE(startServer());
    }

    bool serve(Served& served, const std::string& name, int baud) {
        const std::string link = (m_dir.path() / name).string();
        served.sim = std::make_unique<ChildProcess>(
            HT2207K_SIM_PATH,
            std::vector<std::string>{"--link", link, "--steady", "--baud", std::to_string(baud),
                                     "--temperature", "-0.01", "--humidity", "45.67"});
        if (!served.sim->waitForOutput(" baud)\n", kStartWait)) {
            ADD_FAILURE() << "the simulator did not serve: " << served.sim->out()
                          << served.sim->err();
            return false;
        }
        served.pty = fs::canonical(link).string();
        return true;
    }

    // In the foreground (-n), no UUCP locks in the system's lock folder (-u), its pid file in
    // the test's folder.
    bool startServer() {
        const std::string failure =
            m_server.start(m_ser2net,
                           {"-n", "-u", "-P", (m_dir.path() / "ser2net.pid").string(), "-c",
                            (m_dir.path() / "ser2net.yaml").string()},
                           m_rawPort);
        EXPECT_EQ(failure, "");
        EXPECT_TRUE(failure.empty() && acceptsConnections(m_telnetPort, kStartWait));
        return failure.empty();
    }

    std::string rawUrl() const { return "tcp://127.0.0.1:" + std::to_string(m_rawPort); }
    std::string telnetUrl() const { return "rfc2217://127.0.0.1:" + std::to_string(m_telnetPort); }

    static Finished cli(const std::vector<std::string>& args) {
        return runProgram(HT2207K_CLI_PATH, args, {}, kRunWait);
    }

    TestFolder m_dir{"ht2207k-netport"};
    std::string m_ser2net;
    Served m_raw;
    Served m_telnet;
    int m_rawPort = 0;
    int m_telnetPort = 0;
    LoopbackServer m_server;
};

struct LineCase {
    const char* name;
    bool telnet;
    const char* baud;
};

const LineCase kLines[] = {{"raw tcp", false, "9600"}, {"rfc2217 at 19200", true, "19200"}};

TEST_F(NetworkLine, ReadAndWatchGiveTheSensorsValuesOverBothKinds) {
    for (const LineCase& c : kLines) {
        const std::string url = c.telnet ? telnetUrl() : rawUrl();
        const int baud = std::stoi(c.baud);
        const Finished read = cli({"-p", url, "-b", c.baud, "-f", "json", "read"});
        ASSERT_EQ(read.status, 0) << c.name << ": " << read.err;
        EXPECT_TRUE(isJsonReading(read.out, 1, kTemperature, kHumidity, 0, 0, baud))
            << c.name << ": " << read.out;
        const Finished watch =
            cli({"-p", url, "-b", c.baud, "-f", "json", "watch", "-n", "3", "-i", "100"});
        ASSERT_EQ(watch.status, 0) << c.name << ": " << watch.err;
        const std::vector<std::string> rows = linesOf(watch.out);
        ASSERT_EQ(rows.size(), 3u) << c.name << ": " << watch.out << watch.err;
        for (const std::string& row : rows)
            EXPECT_TRUE(isJsonReading(row, 1, kTemperature, kHumidity, 0, 0, baud))
                << c.name << ": " << row;
    }
}

TEST_F(NetworkLine, TheLineIsLabelledHostAndPortInTheCharactersALabelCarries) {
    const Finished read = cli({"-p", rawUrl(), "-f", "influx", "read"});
    ASSERT_EQ(read.status, 0) << read.err;
    // measurement,tag=value,... fields time: the tags before the first space.
    std::istringstream tags(read.out.substr(0, read.out.find(' ')));
    std::vector<std::string> fields;
    for (std::string f; std::getline(tags, f, ',');)
        fields.push_back(f);
    EXPECT_NE(
        std::find(fields.begin(), fields.end(), "port=127-0-0-1-" + std::to_string(m_rawPort)),
        fields.end())
        << read.out;
}

TEST_F(NetworkLine, Rfc2217SetsTheServersLineToTheRateAndRawTcpLeavesItsOwn) {
    // tcp:// leaves the server's 9600 on the line: -b 19200 is only the timing there, and the
    // sensor at 9600 answers. rfc2217:// sets the line: the sensor at 19200 hears -b 19200 only.
    const Finished raw = cli({"-p", rawUrl(), "-b", "19200", "-t", "200", "-r", "0", "read"});
    EXPECT_EQ(raw.status, 0) << raw.err;
    const Finished slow = cli({"-p", telnetUrl(), "-b", "9600", "-t", "200", "-r", "0", "read"});
    EXPECT_EQ(slow.status, 4) << slow.out << slow.err;
    const Finished fast = cli({"-p", telnetUrl(), "-b", "19200", "-f", "json", "read"});
    ASSERT_EQ(fast.status, 0) << fast.err;
    EXPECT_TRUE(isJsonReading(fast.out, 1, kTemperature, kHumidity, 0, 0, 19200)) << fast.out;
}

TEST_F(NetworkLine, Rfc2217CarriesIacBothWaysAndTracesOnlyTheData) {
    // -0.01 as an offset is FF FF in the write's request and its echo.
    const Finished set =
        cli({"-p", telnetUrl(), "-b", "19200", "-v", "set", "temperature-offset", "-0.01"});
    ASSERT_EQ(set.status, 0) << set.out << set.err;
    const Finished read = cli({"-p", telnetUrl(), "-b", "19200", "-v", "-f", "json", "read"});
    ASSERT_EQ(read.status, 0) << read.err;
    const nlohmann::ordered_json json = parsedJson(read.out);
    ASSERT_TRUE(json.is_object()) << read.out;
    EXPECT_EQ(json["temperature_offset_c"], -0.01) << read.out;
    // The reply as the sensor sent it: 15 bytes, the offset's 0xFF once each, no Telnet
    // command.
    std::vector<std::string> received;
    for (const std::string& line : linesOf(read.err))
        if (line.starts_with("<- "))
            received.push_back(line);
    ASSERT_EQ(received.size(), 1u) << read.err;
    std::istringstream hex(received[0].substr(3));
    std::vector<int> bytes;
    for (std::string b; hex >> b;)
        bytes.push_back(std::stoi(b, nullptr, 16));
    ASSERT_EQ(bytes.size(), 15u) << received[0];
    EXPECT_EQ(bytes[7], 0xFF) << received[0];
    EXPECT_EQ(bytes[8], 0xFF) << received[0];
}

// diag over both kinds: every read answered, a healthy line, and no word of a USB adapter's
// latency timer, a lock or a device's permissions, which a server's port has none of.
TEST_F(NetworkLine, DiagCountsTheReadsWithoutThePortsOwnFindings) {
    for (const LineCase& c : kLines) {
        const std::string url = c.telnet ? telnetUrl() : rawUrl();
        // A sysfs tree with a slow adapter of the URL's last part: no device of the server's.
        const fs::path sys = m_dir.path() / "sys";
        const fs::path device = sys / "class" / "tty" / url.substr(url.rfind('/') + 1) / "device";
        fs::create_directories(device);
        std::ofstream(device / "latency_timer") << "16\n";
        const Finished run =
            runProgram(HT2207K_CLI_PATH,
                       {"-p", url, "-b", c.baud, "-t", "300", "-f", "json", "diag", "-n", "20"},
                       {"HT2207K_TEST_SYSFS_ROOT=" + sys.string()}, kRunWait);
        ASSERT_TRUE(run.status.has_value()) << c.name;
        EXPECT_EQ(*run.status, 0) << c.name << ": " << run.out << run.err;
        EXPECT_EQ(run.err, "") << c.name;
        const nlohmann::json report = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_TRUE(report.is_object()) << c.name << ": " << run.out;
        EXPECT_EQ(report["outcomes"].value("ok", -1L), 20) << c.name << ": " << run.out;
        EXPECT_EQ(report.value("baud", 0), std::stoi(c.baud)) << c.name;
        EXPECT_EQ(report.value("late_replies", -1L), 0) << c.name;
        EXPECT_EQ(report.value("findings", nlohmann::json()), nlohmann::json::array())
            << c.name << ": " << run.out;
    }
}

TEST_F(NetworkLine, ARefusedServerIsAPortThatDoesNotOpen) {
    const int nobody = freeLoopbackPort();
    for (const char* scheme : {"tcp", "rfc2217"}) {
        const std::string url = std::string(scheme) + "://127.0.0.1:" + std::to_string(nobody);
        const Finished read = cli({"-p", url, "read"});
        EXPECT_EQ(read.status, 3) << read.err;
        EXPECT_EQ(read.err, "ht2207k-cli: cannot open " + url + ": Connection refused\n");
    }
}

// A server whose listen queue is full: its connects hang, which no real server does on request.
class FullListener {
public:
    FullListener() {
        int port = 0;
        m_fd = listenOnLoopback(0, port);
        if (m_fd < 0)
            return;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Connections never accepted fill the queue; a connect beyond it waits.
        for (int i = 0; i < 2; ++i) {
            const int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            m_fillers.push_back(c);
        }
        m_port = port;
    }
    ~FullListener() {
        for (const int fd : m_fillers)
            close(fd);
        if (m_fd >= 0)
            close(m_fd);
    }
    int port() const { return m_port; }
    // The queue's own connections, each by its local port.
    std::set<int> fillerPorts() const {
        std::set<int> ports;
        for (const int fd : m_fillers) {
            sockaddr_in a{};
            socklen_t size = sizeof a;
            if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
                ports.insert(ntohs(a.sin_port));
        }
        return ports;
    }

private:
    int m_fd = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

// Whether a socket on this machine other than `others` (by local port) is in SYN-SENT to
// 127.0.0.1:port (/proc/net/tcp).
bool connecting(int port, const std::set<int>& others) {
    char remote[32];
    std::snprintf(remote, sizeof remote, "0100007F:%04X", port);
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line); // the header
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, local, rem, state;
        fields >> slot >> local >> rem >> state;
        const int localPort = std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
        if (rem == remote && state == "02" && !others.contains(localPort))
            return true;
    }
    return false;
}

TEST(NetworkConnect, CtrlCDuringAConnectStopsIt) {
    FullListener full;
    ASSERT_NE(full.port(), 0);
    const std::string url = "tcp://127.0.0.1:" + std::to_string(full.port());
    ChildProcess read(HT2207K_CLI_PATH, {"-p", url, "-t", "10000", "read"});
    // The connect is under way once a socket to the port waits for its SYN's answer.
    const auto until = std::chrono::steady_clock::now() + kRunWait;
    const std::set<int> fillers = full.fillerPorts();
    while (!connecting(full.port(), fillers) && std::chrono::steady_clock::now() < until)
        ASSERT_FALSE(read.waitExit(20ms).has_value()) << read.err();
    ASSERT_TRUE(connecting(full.port(), fillers));
    read.signal(SIGINT);
    const std::optional<int> status = read.waitExit(5s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 130) << read.err();
    EXPECT_EQ(read.err(), "ht2207k-cli: stopped by SIGINT\n");
}

TEST_F(NetworkLine, AWatchPicksUpAgainWhenTheServerIsBack) {
    for (const LineCase& c : kLines) {
        const std::string url = c.telnet ? telnetUrl() : rawUrl();
        // No retry: the first request after the server went must find the connection gone,
        // not wait its timeout out.
        ChildProcess watch(HT2207K_CLI_PATH, {"-p", url, "-b", c.baud, "-r", "0", "-f", "json",
                                              "watch", "-i", "100"});
        ASSERT_TRUE(watch.waitForOutput("\n", kRunWait)) << c.name << ": " << watch.err();
        ASSERT_TRUE(m_server.stop());
        ASSERT_TRUE(watch.waitForError("ht2207k-cli: cannot open " + url +
                                           ": Connection refused; trying again every cycle",
                                       kRunWait))
            << c.name << ": " << watch.err();
        EXPECT_NE(watch.err().find("the connection to " + url + " was lost"), std::string::npos)
            << c.name << ": " << watch.err();
        EXPECT_EQ(watch.err().find("no valid reply"), std::string::npos)
            << c.name << ": " << watch.err();
        const std::size_t before = linesOf(watch.out()).size();
        ASSERT_TRUE(startServer());
        ASSERT_TRUE(watch.waitForError("ht2207k-cli: the port is back: " + url, kRunWait))
            << c.name << ": " << watch.err();
        // A reading after the server came back.
        const auto until = std::chrono::steady_clock::now() + kRunWait;
        while (linesOf(watch.out()).size() <= before && std::chrono::steady_clock::now() < until)
            watch.waitForOutput("\x01", 100ms);
        const std::vector<std::string> rows = linesOf(watch.out());
        ASSERT_GT(rows.size(), before) << c.name << ": " << watch.err();
        EXPECT_TRUE(isJsonReading(rows.back(), 1, kTemperature, kHumidity, 0, 0, std::stoi(c.baud)))
            << c.name << ": " << rows.back();
        watch.signal(SIGINT);
        EXPECT_TRUE(watch.waitExit(kRunWait).has_value());
    }
}

// monitor on a server's port: the simulator's tap behind ser2net, raw and over RFC 2217, as a
// listening adapter in a cabinet's serial server would be. The replies' 0xFF bytes cross
// Telnet's escaping on the way.
TEST(NetworkMonitor, HearsTheBusBehindTheServerOverBothKinds) {
    const std::string ser2net = requireTool("ser2net");
    BusWithTap bus;
    ASSERT_EQ(bus.start({"--steady", "--temperature", "-0.01", "--humidity", "45.67"}), "");
    const std::string tap = fs::canonical(bus.tap).string();
    const int rawPort = freeLoopbackPort();
    const int telnetPort = freeLoopbackPort();
    const fs::path config = bus.folder.path() / "ser2net.yaml";
    std::ofstream(config) << "connection: &raw\n"
                          << "  accepter: tcp,127.0.0.1," << rawPort << "\n"
                          << "  connector: serialdev," << tap << ",9600n81,local\n"
                          << "connection: &telnet\n"
                          << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << telnetPort << "\n"
                          << "  connector: serialdev," << tap << ",9600n81,local\n";
    LoopbackServer server;
    ASSERT_EQ(server.start(ser2net,
                           {"-n", "-u", "-P", (bus.folder.path() / "ser2net.pid").string(), "-c",
                            config.string()},
                           rawPort),
              "");
    ASSERT_TRUE(acceptsConnections(telnetPort, kStartWait));

    for (const std::string& url : {"tcp://127.0.0.1:" + std::to_string(rawPort),
                                   "rfc2217://127.0.0.1:" + std::to_string(telnetPort)}) {
        SCOPED_TRACE(url);
        const auto monitor = startMonitor(url, {"-n", "20"}, HT2207K_CLI_PATH, {"-f", "json"});
        ASSERT_TRUE(monitor);
        // The server opens the tap for its client: the watch starts once it holds it.
        ASSERT_TRUE(waitUntil([&] { return holdsOpen(server.process()->pid(), tap); }, kStartWait));
        const Finished watch = runProgram(
            HT2207K_CLI_PATH, {"-p", bus.link, "-f", "json", "watch", "-n", "10", "-i", "0"});
        ASSERT_EQ(watch.status, 0) << watch.err;
        ASSERT_EQ(monitor->waitExit(kRunWait), 0) << monitor->err();
        const std::vector<nlohmann::json> frames = jsonFrames(monitor->out());
        ASSERT_EQ(frames.size(), 20u) << monitor->out();
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(frames[i].dump());
            EXPECT_EQ(frames[i].at("kind"), i % 2 == 0 ? "request" : "reply");
            EXPECT_EQ(frames[i].at("crc_ok"), true);
            if (i % 2 == 1) {
                EXPECT_EQ(hundredthsOf(frames[i].at("decoded").at("temperature_c")), -1);
                EXPECT_EQ(hundredthsOf(frames[i].at("decoded").at("humidity_rh")), 4567);
            }
        }
        // The next client finds the tap free again.
        ASSERT_TRUE(
            waitUntil([&] { return !holdsOpen(server.process()->pid(), tap); }, kStartWait));
    }
}

} // namespace
