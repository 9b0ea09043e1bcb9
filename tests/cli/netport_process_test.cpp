// ht2207k-cli on lines behind an Ethernet serial server: Debian's own ser2net, started here
// on 127.0.0.1 on free ports with a config of the test's own, each port on an ht2207k-sim
// pseudo-terminal of the test's: tcp:// carries the bytes raw at the server's 9600 8N1,
// rfc2217:// sets the line to -b through Telnet. ser2net missing skips the test (status 77).

#include "childprocess.h"
#include "json_reading.h"
#include "loopback_server.h"
#include "output_text.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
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

TEST_F(NetworkLine, ARefusedServerIsAPortThatDoesNotOpen) {
    const int nobody = freeLoopbackPort();
    for (const char* scheme : {"tcp", "rfc2217"}) {
        const std::string url = std::string(scheme) + "://127.0.0.1:" + std::to_string(nobody);
        const Finished read = cli({"-p", url, "read"});
        EXPECT_EQ(read.status, 3) << read.err;
        EXPECT_EQ(read.err, "ht2207k-cli: cannot open " + url + ": Connection refused\n");
    }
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

} // namespace
