// ht2207k-cli's --config file, -o's format from the file's name, the global options after the
// command, --wait-for-port and the password kept out of every message, through the program
// against ht2207k-sim on a pseudo-terminal. Every wait is bounded; each test stops exactly
// the processes it started.

#include "json_reading.h"
#include "process_checks.h"
#include "prometheus_sample.h"
#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kStartWait = 10s;
constexpr auto kRunWait = 60s;
// A config file that is no regular file is refused at once: never waited on, never read.
constexpr auto kRefusalWait = 1s;

const std::regex kTextLine(R"(^\d{4}-\d\d-\d\dT\S+ address 1: temperature 25\.00 °C, humidity )"
                           R"(60\.00 %RH, offsets 0\.00 °C / 0\.00 %RH, baud 9600$)");
const std::regex kCsvRow(R"(^\d{4}-\d\d-\d\dT[^,]+,1,25\.00,60\.00,0\.00,0\.00,9600$)");
const std::regex kInfluxLine(R"(^ht2207k,port=ttyHT,address=1 temperature_c=25\.00,)"
                             R"(humidity_rh=60\.00,temperature_offset_c=0\.00,)"
                             R"(humidity_offset_rh=0\.00,baud=9600i \d+$)");
// A line of each format with the simulator's reading at address 1.
using LineCheck = bool (*)(const std::string&);
bool isTextLine(const std::string& line) {
    return std::regex_match(line, kTextLine);
}
bool isCsvRow(const std::string& line) {
    return std::regex_match(line, kCsvRow);
}
bool isJsonLine(const std::string& line) {
    return isJsonReading(line, 1, 25, 60, 0, 0, 9600);
}
bool isInfluxLine(const std::string& line) {
    return std::regex_match(line, kInfluxLine);
}

const char* const kCsvHeader = "time,address,temperature_c,humidity_rh,temperature_offset_c,"
                               "humidity_offset_rh,baud";

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CliConfig : public SimFixture {
protected:
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    Finished cli(std::vector<std::string> args, std::chrono::milliseconds limit = kRunWait,
                 const std::vector<std::string>& env = {}) {
        return runProgram(HT2207K_CLI_PATH, args, env, limit);
    }
};

TEST_F(CliConfig, AConfigFileThatIsNotFitIsRefusedWithItsLineBeforeThePortOpens) {
    ASSERT_TRUE(startSim());
    const std::string port = "port = \"" + m_link + "\"\n";
    const fs::path folder = m_dir / "folder.conf";
    fs::create_directory(folder);
    const fs::path fifo = m_dir / "fifo.conf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path binary = write("binary.conf", std::string("\x7f"
                                                             "ELF\x02\x01\x01\0\0\0",
                                                             10) +
                                                     "port = 1\n");
    const fs::path large = write("large.conf", port + std::string(1024 * 1024, '#') + "\n");
    const struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> says;
    } cases[] = {
        {"missing",
         {"--config", (m_dir / "missing.conf").string(), "watch"},
         {(m_dir / "missing.conf").string() + ": no such file"}},
        {"missing, --config=",
         {"--config=" + (m_dir / "missing.conf").string(), "watch"},
         {(m_dir / "missing.conf").string() + ": no such file"}},
        {"a directory",
         {"--config", folder.string(), "watch"},
         {folder.string() + ": a directory"}},
        {"a FIFO", {"--config", fifo.string(), "watch"}, {fifo.string() + ": a FIFO"}},
        {"/dev/zero", {"--config", "/dev/zero", "watch"}, {"/dev/zero: a character device"}},
        {"too large", {"--config", large.string(), "watch"}, {"larger than 1 MiB"}},
        {"binary",
         {"--config", binary.string(), "watch"},
         {binary.string() + ", line 1: a control character"}},
        {"a key given twice",
         {"--config", write("twice.conf", port + "baud = 9600\n" + port).string(), "watch"},
         {"twice.conf, line 3: 'port' is given twice", "first on line 1"}},
        {"a misspelt key",
         {"--config", write("misspelt.conf", port + "[watch]\nprometeus = \"x.prom\"\n").string(),
          "watch"},
         {"misspelt.conf, line 3: unknown key 'prometeus' in [watch]",
          "did you mean 'prometheus'?"}},
        {"a watch key above [watch]",
         {"--config", write("top.conf", port + "interval = 3000\n").string(), "watch"},
         {"top.conf, line 2: unknown key 'interval' at the top of the file",
          "did you mean it in [watch]?"}},
        {"a global key in [watch]",
         {"--config", write("below.conf", "[watch]\n" + port).string(), "watch"},
         {"below.conf, line 2: unknown key 'port' in [watch]", "at the top of the file"}},
        {"a misspelt section",
         {"--config", write("section.conf", port + "[wacth]\ninterval = 50\n").string(), "watch"},
         {"section.conf, line 2: unknown section [wacth]; did you mean [watch]?"}},
        {"config =",
         {"--config", write("config.conf", port + "config = \"other.conf\"\n").string(), "watch"},
         {"config.conf, line 2: config: This option is not allowed in a configuration file"}},
        {"a value out of range",
         {"--config", write("value.conf", port + "[watch]\ninterval = 99999999\n").string(),
          "watch"},
         {"value.conf, line 3: --interval takes milliseconds from 0 to 3600000"}},
        {"a flag that is no boolean",
         {"--config", write("flag.conf", port + "[watch]\nno-discovery = maybe\n").string(),
          "watch"},
         {"flag.conf, line 3: Could not convert: --no-discovery = maybe"}},
        {"after the command",
         {"watch", "--config", write("late.conf", port + "prometeus = 1\n").string()},
         {"late.conf, line 2: unknown key 'prometeus'"}},
    };
    for (const Case& c : cases) {
        const Finished run = cli(c.args, kRefusalWait);
        ASSERT_TRUE(run.status) << c.what << ": still running after " << kRefusalWait.count()
                                << " s; " << run.err;
        EXPECT_EQ(run.status, 2) << c.what << ": " << run.err;
        for (const std::string& says : c.says)
            EXPECT_NE(run.err.find(says), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.what;
    }
    // A bad value given on the command line is the command line's, not the file's.
    const Finished mine = cli({"--config", (m_dir / "value.conf").string(), "watch", "-i", "-1"});
    EXPECT_EQ(mine.status, 2) << mine.err;
    EXPECT_EQ(mine.err, "ht2207k-cli: --interval takes milliseconds from 0 to 3600000, not "
                        "\"-1\"; nothing was sent\n");
    // Not one of them reached the sensor: the good run after them is its first request.
    EXPECT_EQ(cli({"-p", m_link, "read"}).status, 0);
    ASSERT_TRUE(m_sim->waitForError("ht2207k-sim: <- 01 03", kStartWait));
    EXPECT_EQ(requestsSeen(), 1u) << m_sim->err();
}

TEST_F(CliConfig, WatchKeysInTheirSectionStillWork) {
    ASSERT_TRUE(startSim());
    const fs::path log = m_dir / "line.csv";
    const fs::path config =
        write("line.conf", "# one sensor\nport = \"" + m_link +
                               "\"\naddress = [\"1\"]\n\n[watch]\ninterval = 50\ncount = 2\n"
                               "output = \"" +
                               log.string() + "\"\nwait-for-port = true\n");
    const Finished run = cli({"--config", config.string(), "watch"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> rows = linesOf(fileText(log));
    ASSERT_EQ(rows.size(), 3u) << fileText(log);
    EXPECT_EQ(rows[0], kCsvHeader);
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_TRUE(std::regex_match(rows[i], kCsvRow)) << rows[i];
}

// The adapter plugged in after the watch started: with --wait-for-port, the watch waits for
// it as for one pulled during the watch; without, nothing changes: exit 3 at once.
TEST_F(CliConfig, WaitForPortWaitsForADeviceThatAppearsLate) {
    const Finished without = cli({"-p", m_link, "watch", "-i", "50"}, kStartWait);
    EXPECT_EQ(without.status, 3) << without.err;

    // The textfile tells when a cycle has found the port missing: the simulator comes after.
    const fs::path textfile = m_dir / "line.prom";
    ChildProcess watch(HT2207K_CLI_PATH, {"-p", m_link, "watch", "-i", "50", "--wait-for-port",
                                          "--prometheus", textfile.string()});
    ASSERT_TRUE(watch.waitForError("; waiting for it", kStartWait)) << watch.err();
    ASSERT_TRUE(waitUntil(
        [&] {
            std::ifstream in(textfile);
            const std::string text{std::istreambuf_iterator<char>(in), {}};
            return sampleValue(text, "ht2207k_requests_total", {{"outcome", "port_error"}})
                       .value_or(0) >= 1;
        },
        kStartWait));
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(watch.waitForOutput(" baud 9600\n", kStartWait)) << watch.err();
    watch.signal(SIGTERM);
    const std::optional<int> status = watch.waitExit(kStartWait);
    // The cycles before the port came count as port errors, as after a pull: status 4.
    EXPECT_EQ(status, 4) << watch.err();
    EXPECT_EQ(countOf(watch.err(), m_link + ": No such file or directory"), 1u) << watch.err();
    EXPECT_NE(watch.err().find("the port is back: " + m_link), std::string::npos) << watch.err();
    for (const std::string& line : linesOf(watch.out()))
        EXPECT_TRUE(std::regex_match(line, kTextLine)) << line;
}

// -o FILE without -f: the format its extension names; -f against the extension is refused.
TEST_F(CliConfig, TheOutputFilesExtensionChoosesItsFormat) {
    ASSERT_TRUE(startSim());
    const struct Case {
        std::string file;
        std::vector<std::string> format; // -f, if any
        LineCheck row;                   // each line but a CSV header
        bool header;
    } cases[] = {
        {"a.csv", {}, isCsvRow, true},
        {"b.CSV", {}, isCsvRow, true},
        {"c.json", {}, isJsonLine, false},
        {"d.jsonl", {}, isJsonLine, false},
        {"e.lp", {}, isInfluxLine, false},
        {"f.influx", {}, isInfluxLine, false},
        {"g.txt", {}, isTextLine, false},
        {"h", {}, isTextLine, false},
        {"i.csv", {"-f", "csv"}, isCsvRow, true},
        {"j.txt", {"-f", "json"}, isJsonLine, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"-p", m_link};
        args.insert(args.end(), c.format.begin(), c.format.end());
        args.insert(args.end(), {"watch", "-n", "1", "-o", (m_dir / c.file).string()});
        const Finished run = cli(args);
        EXPECT_EQ(run.status, 0) << c.file << ": " << run.err;
        // Standard output in the same format as the file.
        for (const std::string& text : {fileText(m_dir / c.file), run.out}) {
            std::vector<std::string> lines = linesOf(text);
            ASSERT_EQ(lines.size(), c.header ? 2u : 1u) << c.file << ": " << text;
            if (c.header)
                EXPECT_EQ(lines.front(), kCsvHeader) << c.file;
            EXPECT_TRUE(c.row(lines.back())) << c.file << ": " << lines.back();
        }
    }
    const std::size_t sent = requestsSeen();
    const struct {
        std::string format, file;
    } contradictions[] = {{"json", "k.csv"}, {"text", "l.lp"}, {"csv", "m.jsonl"}};
    for (const auto& c : contradictions) {
        const Finished run = cli(
            {"-p", m_link, "-f", c.format, "watch", "-n", "1", "-o", (m_dir / c.file).string()});
        EXPECT_EQ(run.status, 2) << c.file << ": " << run.err;
        EXPECT_NE(run.err.find("but --format is " + c.format), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(m_dir / c.file)) << c.file;
    }
    EXPECT_EQ(requestsSeen(), sent);
}

// The global options after the command mean what they mean before it.
TEST_F(CliConfig, GlobalOptionsAfterTheCommand) {
    ASSERT_TRUE(startSim());
    const struct Case {
        std::vector<std::string> args;
        LineCheck line;
    } cases[] = {
        {{"read", "-p", m_link}, isTextLine},
        {{"read", "--port=" + m_link, "-f", "json"}, isJsonLine},
        {{"-p", m_link, "watch", "-n", "1", "-a", "1", "--format", "influx"}, isInfluxLine},
        {{"watch", "-n", "2", "-i", "50", "-a", "1-1", "-p", m_link, "-t", "200"}, isTextLine},
    };
    for (const Case& c : cases) {
        const Finished run = cli(c.args);
        EXPECT_EQ(run.status, 0) << c.args.front() << ": " << run.err;
        const std::vector<std::string> lines = linesOf(run.out);
        ASSERT_FALSE(lines.empty()) << run.err;
        for (const std::string& line : lines)
            EXPECT_TRUE(c.line(line)) << line;
    }
    const Finished set = cli({"set", "temperature-offset", "-1.25", "-p", m_link, "-a", "1"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.find("offsets -1.25 °C / 0.00 %RH"), std::string::npos) << set.out;
}

// A password never shows in a message: in a URL it is ***, wherever the URL came from.
TEST_F(CliConfig, NoMessageShowsThePassword) {
    const std::string secret = "s3cr3t";
    const fs::path config = write("mqtt.conf", "port = \"/nonexistent/tty\"\n[watch]\nmqtt = "
                                               "\"mqtt://gw:" +
                                                   secret + "@broker.local\"\n");
    const struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* shown;
    } cases[] = {
        {"--mqtt", {"watch", "--mqtt", "mqtt://gw:" + secret + "@broker"}, "mqtt://gw:***@broker"},
        {"mqtts with @ and / in it",
         {"watch", "--mqtt", "mqtts://gw:" + secret + "@a/b@broker:8883"},
         "mqtts://gw:***@broker:8883"},
        {"--mqtt=", {"watch", "--mqtt=mqtt://gw:" + secret + "@broker"}, "mqtt://gw:***@broker"},
        {"the config file", {"--config", config.string(), "watch"}, "mqtt://gw:***@broker.local"},
        {"a stray word", {"watch", "mqtt://gw:" + secret + "@broker"}, "mqtt://gw:***@broker"},
    };
    for (const Case& c : cases) {
        const Finished run = cli(c.args, kStartWait);
        EXPECT_EQ(run.status, 2) << c.what << ": " << run.err;
        EXPECT_EQ(run.err.find(secret), std::string::npos) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.shown), std::string::npos) << c.what << ": " << run.err;
    }
}

// The password and CA files are read only when they are regular files of a sane size.
TEST_F(CliConfig, MqttFilesThatAreNotFitAreRefused) {
    const fs::path folder = m_dir / "folder";
    fs::create_directory(folder);
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path longPassword = write("long-password", std::string(5000, 'x') + "\n");
    const struct Case {
        std::string option, file, says;
    } cases[] = {
        {"--mqtt-password-file", folder.string(), ": a directory, not a regular file"},
        {"--mqtt-password-file", fifo.string(), ": a FIFO, not a regular file"},
        {"--mqtt-password-file", "/dev/zero", ": a character device"},
        {"--mqtt-password-file", longPassword.string(), ": larger than 4 KiB"},
        {"--mqtt-password-file", (m_dir / "none").string(), ": no such file"},
        {"--mqtt-cafile", fifo.string(), ": a FIFO, not a regular file"},
        {"--mqtt-cafile", folder.string(), ": a directory, not a regular file"},
        {"--mqtt-cafile", "/dev/zero", ": a character device"},
    };
    for (const Case& c : cases) {
        const Finished run = cli({"-p", m_link, "watch", "-n", "1", "--mqtt",
                                  "mqtts://gw@127.0.0.1:1", c.option, c.file},
                                 kStartWait);
        ASSERT_TRUE(run.status) << c.option << " " << c.file << ": still running";
        EXPECT_EQ(run.status, 2) << c.option << " " << c.file << ": " << run.err;
        EXPECT_NE(run.err.find(c.option + " " + c.file + c.says), std::string::npos) << run.err;
    }
}

} // namespace
