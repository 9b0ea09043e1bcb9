// ht2207k-cli watch as the line's gateway, run as a program against ht2207k-sim on a
// pseudo-terminal, feeding the real servers: mosquitto, node_exporter (and promtool) and
// InfluxDB 1.x, each started here on 127.0.0.1 on a free port with its data in the test's
// folder and ended by its pid. A server that is not installed skips the test (status 77);
// one that is installed but does not start fails it with its own words.

#include "childprocess.h"
#include "json_reading.h"
#include "loopback_server.h"
#include "process_checks.h"
#include "prometheus_sample.h"
#include "scripted_sensor.h"
#include "serial/port_lock.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kStartWait = 10s;
constexpr auto kRunWait = 60s;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The CSV readings: the fields of each row after the header.
std::vector<std::vector<std::string>> csvRows(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : linesOf(out)) {
        if (line.starts_with("time,"))
            continue;
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, ',');)
            fields.push_back(f);
        rows.push_back(fields);
    }
    return rows;
}

// Of lines "FLAGS TOPIC PAYLOAD" (mosquitto_sub -F "%r %t %p"), the payloads by topic, each
// read as JSON; the first word keeps with the topic ("0 ht2207k/...").
std::multimap<std::string, nlohmann::ordered_json> jsonPayloads(const std::string& lines) {
    std::multimap<std::string, nlohmann::ordered_json> payloads;
    for (const std::string& line : linesOf(lines)) {
        const std::size_t space = line.find(' ', line.find(' ') + 1);
        if (space != std::string::npos)
            payloads.emplace(line.substr(0, space), parsedJson(line.substr(space + 1)));
    }
    return payloads;
}

// A listener on 127.0.0.1 that takes every connection and never says a word: a broker that
// does not answer MQTT's CONNECT, which no real broker does on request.
class SilentListener {
public:
    SilentListener() {
        m_fd = listenOnLoopback(16, m_port);
        if (m_fd < 0)
            return;
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd p{m_fd, POLLIN, 0};
                if (poll(&p, 1, 20) == 1) {
                    const int taken = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (taken >= 0) {
                        m_taken.push_back(taken);
                        ++m_accepted;
                    }
                }
            }
        });
    }
    ~SilentListener() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const int fd : m_taken)
            close(fd);
        if (m_fd >= 0)
            close(m_fd);
    }
    int port() const { return m_port; }
    int accepted() const { return m_accepted; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::vector<int> m_taken; // the listener thread's own
    std::thread m_thread;
};

// The program run in mount and UTS namespaces of its own, with `hosts` bound over /etc/hosts
// and the host name set, where given: root does it, else sudo without a password; nothing
// when neither may (the test then skips).
std::optional<std::vector<std::string>>
inNamespaces(const fs::path& hosts, const std::string& hostName, std::vector<std::string> command) {
    // Tried, not assumed: root in a chroot, say, may not make a mount namespace.
    static const bool mayUnshare =
        geteuid() == 0
            ? runProgram(requireTool("unshare"), {"-m", "-u", "true"}).status == 0
            : runProgram("/usr/bin/sudo", {"-n", requireTool("unshare"), "-m", "-u", "true"})
                      .status == 0;
    if (!mayUnshare)
        return std::nullopt;
    std::vector<std::string> args{"-m",
                                  "-u",
                                  "/bin/sh",
                                  "-c",
                                  "mount --make-rprivate / && "
                                  "{ [ -z \"$0\" ] || mount --bind \"$0\" /etc/hosts; } && "
                                  "{ [ -z \"$1\" ] || hostname \"$1\"; } && shift && "
                                  "exec \"$@\"",
                                  hosts.string(),
                                  hostName};
    args.insert(args.end(), command.begin(), command.end());
    if (geteuid() != 0)
        args.insert(args.begin(), {"-n", requireTool("unshare")});
    return args;
}

// This host's name as the gateway's topics carry it.
std::string hostNameHere() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    std::string level = name;
    for (char& c : level)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            c = '_';
    return level;
}

class GatewayOnPty : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.made()); }
    // The processes go before their folder.
    void TearDown() override {
        m_subscribers.clear();
        m_sim.reset();
        for (LoopbackServer* server : {&m_broker, &m_exporter, &m_influx})
            server->stop();
    }

    // The simulator, steady, serving the given sensors behind the link.
    bool startSim(std::vector<std::string> extra = {}) {
        m_sim = simAt(m_link, extra);
        return m_sim != nullptr;
    }
    std::unique_ptr<ChildProcess> simAt(const std::string& link, std::vector<std::string> extra) {
        std::vector<std::string> args{"--link", link,         "--steady", "--temperature",
                                      "-12.34", "--humidity", "45.67"};
        args.insert(args.end(), extra.begin(), extra.end());
        auto sim = std::make_unique<ChildProcess>(HT2207K_SIM_PATH, args);
        if (!sim->waitForOutput(" baud)\n", kStartWait)) {
            ADD_FAILURE() << "the simulator did not serve: " << sim->out() << sim->err();
            return nullptr;
        }
        return sim;
    }
    void stopSim() {
        m_sim->signal(SIGTERM);
        EXPECT_TRUE(m_sim->waitExit(kStartWait).has_value());
    }

    std::vector<std::string> onLink(std::vector<std::string> args) {
        args.insert(args.begin(), {"-p", m_link});
        return args;
    }
    Finished cli(const std::vector<std::string>& args) {
        return runProgram(HT2207K_CLI_PATH, onLink(args), {}, kRunWait);
    }

    // The broker on a free port; the test fails when it does not come up.
    bool startBroker() {
        const int port = m_broker.port() ? m_broker.port() : freeLoopbackPort();
        const std::string failure = startMosquitto(m_broker, m_dir, port);
        EXPECT_EQ(failure, "");
        return failure.empty();
    }
    std::string mqttUrl() const { return "mqtt://127.0.0.1:" + std::to_string(m_broker.port()); }

    // What a new subscriber to `topics` gets at once: the retained messages, topic to payload.
    std::map<std::string, std::string> retainedOn(const std::vector<std::string>& topics) {
        std::vector<std::string> args{"-h", "127.0.0.1", "-p", std::to_string(m_broker.port()),
                                      "-F", "%t %p",     "-W", "2"};
        for (const std::string& t : topics)
            args.insert(args.end(), {"-t", t});
        const Finished sub = runProgram(requireTool("mosquitto_sub"), args);
        std::map<std::string, std::string> retained;
        for (const std::string& line : linesOf(sub.out)) {
            const std::size_t space = line.find(' ');
            retained[line.substr(0, space)] =
                space == std::string::npos ? "" : line.substr(space + 1);
        }
        return retained;
    }

    // The CLI in namespaces of its own (inNamespaces); nothing when it may not.
    static std::unique_ptr<ChildProcess> cliInNamespaces(const fs::path& hosts,
                                                         const std::string& hostName,
                                                         std::vector<std::string> args) {
        args.insert(args.begin(), HT2207K_CLI_PATH);
        const auto command = inNamespaces(hosts, hostName, args);
        if (!command)
            return nullptr;
        return std::make_unique<ChildProcess>(
            geteuid() == 0 ? requireTool("unshare") : "/usr/bin/sudo", *command);
    }

    // mosquitto_sub on `topic`, each message as "RETAIN TOPIC PAYLOAD"; returned once it is
    // subscribed, which it shows by receiving the retained marker published first.
    ChildProcess* subscribe(const std::string& topic, std::vector<std::string> extra = {}) {
        const std::string marker = "test/ready/" + std::to_string(m_subscribers.size());
        const Finished pub = runProgram(requireTool("mosquitto_pub"),
                                        {"-h", "127.0.0.1", "-p", std::to_string(m_broker.port()),
                                         "-r", "-q", "1", "-t", marker, "-m", "ready"});
        EXPECT_EQ(pub.status, 0) << pub.err;
        std::vector<std::string> args{"-h", "127.0.0.1", "-p", std::to_string(m_broker.port()),
                                      "-q", "1",         "-t", topic,
                                      "-t", marker,      "-F", "%r %t %p"};
        args.insert(args.end(), extra.begin(), extra.end());
        m_subscribers.push_back(std::make_unique<ChildProcess>(requireTool("mosquitto_sub"), args));
        ChildProcess* sub = m_subscribers.back().get();
        if (!sub->waitForOutput(marker + " ready\n", kStartWait)) {
            ADD_FAILURE() << "mosquitto_sub did not subscribe: " << sub->err();
            return nullptr;
        }
        return sub;
    }

    TestFolder m_folder{"ht2207k-gateway"};
    const std::string m_host = hostNameHere();
    const fs::path m_dir = m_folder.path();
    const std::string m_link = (m_dir / "ttyHT").string();
    std::unique_ptr<ChildProcess> m_sim;
    LoopbackServer m_broker, m_exporter, m_influx;
    std::vector<std::unique_ptr<ChildProcess>> m_subscribers;
};

TEST_F(GatewayOnPty, SeveralSensorsAreCountedPerAddressAndASilentOneIsAskedLess) {
    // 9 waits at another baud rate, so every request to it goes unanswered.
    ASSERT_TRUE(startSim({"--address", "1", "--address", "7", "--address", "9", "--baud", "9600",
                          "--baud", "9600", "--baud", "19200", "--verbose"}));
    const Finished watch = cli({"-a", "1,7", "-a", "9", "-t", "30", "-r", "0", "-f", "csv", "watch",
                                "-n", "14", "-i", "0"});
    EXPECT_EQ(watch.status, 4) << watch.err;
    std::map<std::string, int> perAddress;
    for (const auto& row : csvRows(watch.out))
        ++perAddress[row.at(1)];
    EXPECT_EQ(perAddress, (std::map<std::string, int>{{"1", 14}, {"7", 14}})) << watch.out;
    // Asked in cycles 0, 1 and 2, then only every 10th: 12.
    EXPECT_EQ(countOf(m_sim->err(), "ht2207k-sim: <- 09 03"), 4u) << m_sim->err();
    EXPECT_EQ(countOf(watch.err, "address 9 did not answer in 3 cycles; it is asked every 10th "
                                 "cycle until it answers"),
              1u)
        << watch.err;
    for (const char* summary :
         {"watch: 32 requests, 28 answered, 4 timeouts, 0 bad replies\n",
          "watch: address 1: 14 requests, 14 answered, 0 timeouts, 0 bad replies\n",
          "watch: address 7: 14 requests, 14 answered, 0 timeouts, 0 bad replies\n",
          "watch: address 9: 4 requests, 0 answered, 4 timeouts, 0 bad replies (asked every "
          "10th cycle)\n"})
        EXPECT_NE(watch.err.find(summary), std::string::npos) << summary << watch.err;

    // Cycles that take longer than the period start at once and are counted late.
    const Finished late = cli({"-a", "9", "-t", "80", "-r", "0", "watch", "-n", "3", "-i", "50"});
    EXPECT_NE(late.err.find(", 3 of 3 cycles late"), std::string::npos) << late.err;

    // read asks each address once.
    const Finished read = cli({"-a", "7,1", "-f", "csv", "read"});
    EXPECT_EQ(read.status, 0) << read.err;
    const auto rows = csvRows(read.out);
    ASSERT_EQ(rows.size(), 2u) << read.out;
    EXPECT_EQ(rows[0].at(1), "7");
    EXPECT_EQ(rows[1].at(1), "1");
}

TEST_F(GatewayOnPty, BackToBackRequestsLeaveTheLineQuietForThreeAndAHalfCharacters) {
    // Two sensors answering at once, each request's arrival noted.
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    ScriptedSensor bus(
        [&](const ScriptedSensor::Bytes& request) -> std::optional<ScriptedSensor::Bytes> {
            std::lock_guard lock(mutex);
            arrivals.push_back(std::chrono::steady_clock::now());
            return ScriptedSensor::Bytes{request[0], 0x03, 0x0A, 0x09, 0xC4, 0x17, 0x70,
                                         0x00,       0x00, 0x00, 0x00, 0x09, 0x60};
        });
    ASSERT_TRUE(bus.isValid());
    const Finished watch = runProgram(
        HT2207K_CLI_PATH,
        {"-p", bus.path(), "-b", "2400", "-a", "1,2", "watch", "-n", "3", "-i", "0"}, {}, kRunWait);
    EXPECT_EQ(watch.status, 0) << watch.err;
    std::lock_guard lock(mutex);
    ASSERT_EQ(arrivals.size(), 6u);
    // 3.5 characters at 2400 baud are 14.6 ms: no request comes sooner after a reply.
    for (std::size_t i = 1; i < arrivals.size(); ++i)
        EXPECT_GE(arrivals[i] - arrivals[i - 1], 14500us) << "request " << i;
}

// What promtool says of a textfile; empty when it accepts it.
std::string promtoolProblems(const fs::path& file) {
    const Finished check = runProgram("/bin/sh", {"-c", "exec \"$0\" check metrics < \"$1\"",
                                                  requireTool("promtool"), file.string()});
    return check.status == 0 ? "" : check.out + check.err;
}

// A port that hangs up (a pulled adapter) while the watch waits between cycles is let go at
// once: its lock does not hold the device's name until the next cycle, a minute away here,
// against the program that opens the device that takes the name next.
TEST_F(GatewayOnPty, APortThatHangsUpBetweenCyclesIsLetGoAtOnce) {
    ASSERT_TRUE(startSim());
    const std::string lock = ht2207k::serial::portLockPath(ht2207k::serial::resolvedDevice(m_link));
    ChildProcess watch(HT2207K_CLI_PATH, onLink({"-f", "csv", "watch", "-i", "60000"}));
    ASSERT_TRUE(waitUntil([&] { return csvRows(watch.out()).size() >= 1; }, kStartWait))
        << watch.err();
    ASSERT_TRUE(fs::exists(lock)) << lock;

    stopSim();
    EXPECT_TRUE(waitUntil([&] { return !fs::exists(lock); }, kStartWait))
        << lock << " is still there: " << watch.err();
    EXPECT_FALSE(watch.waitExit(0ms).has_value()) << watch.err(); // still watching
    watch.signal(SIGTERM);
    EXPECT_TRUE(watch.waitExit(kStartWait).has_value());
}

TEST_F(GatewayOnPty, PrometheusTextfileServedByNodeExporterAndAcceptedByPromtool) {
    requireTool("promtool");
    const fs::path textfiles = m_dir / "textfiles";
    fs::create_directory(textfiles);
    const fs::path prom = textfiles / "ht2207k.prom";
    ASSERT_EQ(startNodeExporter(m_exporter, textfiles, freeLoopbackPort()), "");
    ASSERT_TRUE(startSim({"--address", "1", "--address", "7"}));
    ChildProcess watch(HT2207K_CLI_PATH,
                       onLink({"-a", "1,7,9", "-t", "30", "-r", "0", "-f", "csv", "watch", "-i",
                               "100", "--prometheus", prom.string()}));
    ASSERT_TRUE(waitUntil([&] { return csvRows(watch.out()).size() >= 4; }, kStartWait))
        << watch.err();
    EXPECT_EQ(promtoolProblems(prom), "");

    std::string error;
    const auto metrics = httpRequest(m_exporter.port(), "/metrics", "", error);
    ASSERT_TRUE(metrics) << error;
    const auto last = csvRows(watch.out()).back();
    const std::string labels = "{address=\"" + last[1] + "\",port=\"ttyHT\"}";
    for (const auto& [gauge, value] : std::vector<std::pair<std::string, std::string>>{
             {"ht2207k_temperature_celsius", last[2]},
             {"ht2207k_relative_humidity_percent", last[3]},
             {"ht2207k_temperature_offset_celsius", last[4]},
             {"ht2207k_up", "1"}}) {
        // The exporter prints the shortest form: -12.34, 45.67, 0.
        const std::string sample = gauge + labels + " " + std::to_string(std::stod(value));
        const std::regex line(
            "\n" + std::regex_replace(gauge + labels, std::regex(R"([{}.+])"), R"(\$&)") +
            " (-?[0-9.e+-]+)\n");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(*metrics, m, line)) << gauge << "\n" << *metrics;
        EXPECT_NEAR(std::stod(m[1]), std::stod(value), 0.001) << sample;
    }
    EXPECT_NE(metrics->find("ht2207k_up{address=\"9\",port=\"ttyHT\"} 0\n"), std::string::npos);
    EXPECT_EQ(metrics->find("ht2207k_temperature_celsius{address=\"9\""), std::string::npos);
    EXPECT_NE(metrics->find("node_textfile_scrape_error 0\n"), std::string::npos) << *metrics;

    // Stopped like a service: the file stays whole and says every sensor is down.
    watch.signal(SIGTERM);
    EXPECT_EQ(watch.waitExit(kStartWait), 4) << watch.err();
    const std::string final = contentOf(prom);
    for (const char* address : {"1", "7", "9"})
        EXPECT_NE(
            final.find("ht2207k_up{port=\"ttyHT\",address=\"" + std::string(address) + "\"} 0\n"),
            std::string::npos)
            << final;
    EXPECT_EQ(final.find("ht2207k_temperature_celsius{"), std::string::npos) << final;
    EXPECT_EQ(promtoolProblems(prom), "");
}

TEST_F(GatewayOnPty, AReaderNeverSeesHalfATextfileOverTenThousandRewrites) {
    ASSERT_TRUE(startSim({"--baud", "19200"}));
    const fs::path prom = m_dir / "line.prom";
    ChildProcess watch(HT2207K_CLI_PATH, onLink({"-b", "19200", "-f", "csv", "watch", "-n", "10000",
                                                 "-i", "0", "--prometheus", prom.string()}));
    long reads = 0, whole = 0;
    std::set<std::string> seen;
    while (!watch.waitExit(0ms)) {
        watch.out(); // keeps standard output flowing
        const std::string text = contentOf(prom);
        if (text.empty())
            continue;
        ++reads;
        const auto lines = linesOf(text);
        const bool complete = text.ends_with("\n") && countOf(text, "# TYPE ") == 8 &&
                              lines.back().starts_with("ht2207k_response_seconds_count{");
        whole += complete;
        EXPECT_TRUE(complete) << text;
        if (!complete)
            break;
        if (seen.size() < 100)
            seen.insert(text);
    }
    EXPECT_EQ(watch.waitExit(kRunWait), 0) << watch.err();
    EXPECT_NE(watch.err().find("watch: 10000 requests, 10000 answered"), std::string::npos)
        << watch.err();
    EXPECT_EQ(whole, reads);
    EXPECT_GT(seen.size(), 10u) << "the reader saw too few rewrites to tell";
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2)
        << "the link and line.prom only";
}

// All of a file read through a descriptor, from its start.
std::string contentOf(int fd) {
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

TEST_F(GatewayOnPty, ATextfileOnceInPlaceIsNeverWrittenAgainButReplaced) {
    ASSERT_TRUE(startSim());
    const fs::path prom = m_dir / "line.prom";
    ChildProcess watch(HT2207K_CLI_PATH,
                       onLink({"-f", "csv", "watch", "-i", "100", "--prometheus", prom.string()}));
    // The file a collector would open now: held open while the watch goes on.
    ASSERT_TRUE(waitUntil([&] { return csvRows(watch.out()).size() >= 1; }, kStartWait))
        << watch.err();
    const int held = open(prom.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const std::string first = contentOf(held);
    ASSERT_TRUE(first.ends_with("\n")) << first;
    ASSERT_TRUE(
        waitUntil([&] { return contentOf(prom) != first && !contentOf(prom).empty(); }, kStartWait))
        << watch.err();
    // What the collector holds stays as it was, and the name now gives another file, one the
    // collector (another user, maybe) may read.
    EXPECT_EQ(contentOf(held), first);
    struct stat heldNode {
    }, atPath{};
    ASSERT_EQ(fstat(held, &heldNode), 0);
    ASSERT_EQ(stat(prom.c_str(), &atPath), 0);
    EXPECT_NE(heldNode.st_ino, atPath.st_ino);
    EXPECT_EQ(heldNode.st_nlink, 0u) << "the old file is unlinked by the rename over it";
    EXPECT_EQ(atPath.st_mode & 0777, 0644u);
    close(held);
    watch.signal(SIGTERM);
    EXPECT_EQ(watch.waitExit(kStartWait), 0) << watch.err();
}

TEST_F(GatewayOnPty, InfluxPointsPostedToInfluxDbCountAndMatchTheCsvRun) {
    ASSERT_EQ(startInfluxd(m_influx, m_dir, freeLoopbackPort()), "");
    std::string error;
    ASSERT_TRUE(httpRequest(m_influx.port(), "/query?q=CREATE+DATABASE+site", "", error, "POST"))
        << error;
    ASSERT_TRUE(startSim({"--address", "1", "--address", "7"}));
    const Finished csv = cli({"-a", "1,7", "-f", "csv", "watch", "-n", "10", "-i", "0"});
    const Finished influx = cli({"-a", "1,7", "-f", "influx", "watch", "-n", "10", "-i", "0"});
    ASSERT_EQ(influx.status, 0) << influx.err;
    const auto rows = csvRows(csv.out);
    ASSERT_EQ(rows.size(), 20u);
    ASSERT_EQ(linesOf(influx.out).size(), 20u) << influx.out;
    ASSERT_TRUE(httpRequest(m_influx.port(), "/write?db=site&precision=ns", influx.out, error))
        << error;

    const auto count = httpRequest(
        m_influx.port(), "/query?db=site&q=SELECT+count(temperature_c)+FROM+ht2207k", "", error);
    ASSERT_TRUE(count) << error;
    EXPECT_EQ(parsedJson(*count).value("/results/0/series/0/values"_json_pointer,
                                       nlohmann::ordered_json()),
              nlohmann::ordered_json::parse(R"([["1970-01-01T00:00:00Z",20]])"))
        << *count;

    // Each point as InfluxDB keeps it: address, then the four values and the rate.
    const auto points = httpRequest(m_influx.port(),
                                    "/query?db=site&q=SELECT+address,temperature_c,humidity_rh,"
                                    "temperature_offset_c,humidity_offset_rh,baud+FROM+ht2207k",
                                    "", error);
    ASSERT_TRUE(points) << error;
    const nlohmann::ordered_json values = parsedJson(*points).value(
        "/results/0/series/0/values"_json_pointer, nlohmann::ordered_json());
    ASSERT_TRUE(values.is_array()) << *points;
    std::size_t n = 0;
    for (const nlohmann::ordered_json& point : values) {
        ASSERT_LT(n, rows.size());
        ASSERT_EQ(point.size(), 7u) << point;
        // Both runs read the same steady sensors in the same order.
        const auto& row = rows[n++];
        EXPECT_EQ(point[1], row[1]) << point; // a tag: a string
        for (std::size_t field = 2; field <= 5; ++field)
            EXPECT_NEAR(point[field].get<double>(), std::stod(row[field]), 0.01) << point;
        EXPECT_EQ(point[6], std::stoi(row[6])) << point;
    }
    EXPECT_EQ(n, 20u) << *points;
}

TEST_F(GatewayOnPty, MqttStatesMatchTheCsvRowsAndTheConfigsAreRetained) {
    ASSERT_TRUE(startBroker());
    ChildProcess* states = subscribe("ht2207k/+/+/+/state");
    ASSERT_TRUE(states);
    ASSERT_TRUE(startSim({"--address", "1", "--address", "7"}));
    const Finished watch =
        cli({"-a", "1,7", "-f", "csv", "watch", "-n", "5", "-i", "50", "--mqtt", mqttUrl()});
    EXPECT_EQ(watch.status, 0) << watch.err;
    const auto rows = csvRows(watch.out);
    ASSERT_EQ(rows.size(), 10u);
    // Each state read as JSON: the reading of a CSV row, on its address's topic.
    EXPECT_TRUE(waitUntil([&] { return countOf(states->out(), "/state ") >= 10; }, kStartWait))
        << states->out();
    std::multiset<std::string> expected, received;
    for (const auto& row : rows)
        expected.insert("0 ht2207k/" + m_host + "/ttyHT/" + row[1] + "/state " +
                        readingJson(row).dump());
    for (const auto& [topic, payload] : jsonPayloads(states->out()))
        if (topic.ends_with("/state"))
            received.insert(topic + " " + payload.dump());
    EXPECT_EQ(received, expected) << states->out();

    // After the run: the retained configs and availability, as a new subscriber gets them.
    const std::string port = std::to_string(m_broker.port());
    const Finished retained = runProgram(requireTool("mosquitto_sub"),
                                         {"-h", "127.0.0.1", "-p", port, "-t", "homeassistant/#",
                                          "-t", "ht2207k/#", "-F", "%r %t %p", "-W", "3"});
    const std::string id = "ht2207k_ht2207k_" + m_host + "_ttyHT_";
    const std::string topics = "ht2207k/" + m_host + "/ttyHT";
    const auto payloads = jsonPayloads(retained.out);
    const auto config = [&](const std::string& sensor) {
        const auto found = payloads.find("1 homeassistant/sensor/" + id + sensor + "/config");
        return found == payloads.end() ? nlohmann::ordered_json() : found->second;
    };
    for (const char* sensor : {"1_temperature", "1_humidity", "7_temperature", "7_humidity"})
        EXPECT_TRUE(config(sensor).is_object()) << sensor << "\n" << retained.out;
    const nlohmann::ordered_json temperature = config("7_temperature");
    EXPECT_EQ(temperature.value("state_topic", ""), topics + "/7/state") << temperature;
    EXPECT_EQ(temperature.value("device_class", ""), "temperature") << temperature;
    EXPECT_EQ(temperature.value("state_class", ""), "measurement") << temperature;
    EXPECT_EQ(temperature.value("unit_of_measurement", ""), "°C") << temperature;
    EXPECT_EQ(temperature.value("expire_after", 0), 60) << temperature;
    EXPECT_EQ(temperature.value("/device/model"_json_pointer, ""), "HT2207K") << temperature;
    EXPECT_EQ(config("7_humidity").value("value_template", ""), "{{ value_json.humidity_rh }}");
    for (const std::string& line :
         {"1 " + topics + "/availability offline\n", "1 " + topics + "/1/availability offline\n",
          "1 " + topics + "/7/availability offline\n"})
        EXPECT_NE(retained.out.find(line), std::string::npos) << line << "\n" << retained.out;

    // --no-discovery: no configs; Home Assistant saying online brings them back otherwise.
    const Finished none = runProgram(requireTool("mosquitto_pub"),
                                     {"-h", "127.0.0.1", "-p", port, "-r", "-n", "-t",
                                      "homeassistant/sensor/" + id + "1_temperature/config"});
    EXPECT_EQ(none.status, 0);
    ChildProcess* configs = subscribe("homeassistant/#");
    ASSERT_TRUE(configs);
    ChildProcess gateway(HT2207K_CLI_PATH,
                         onLink({"-a", "1", "watch", "-i", "200", "--mqtt", mqttUrl()}));
    ASSERT_TRUE(configs->waitForOutput(id + "1_temperature/config {", kStartWait));
    const std::size_t before = countOf(configs->out(), id + "1_temperature/config {");
    runProgram(requireTool("mosquitto_pub"),
               {"-h", "127.0.0.1", "-p", port, "-t", "homeassistant/status", "-m", "online"});
    EXPECT_TRUE(
        waitUntil([&] { return countOf(configs->out(), id + "1_temperature/config {") > before; },
                  kStartWait))
        << configs->out();
    gateway.signal(SIGTERM);
    EXPECT_EQ(gateway.waitExit(kStartWait), 0) << gateway.err();
    const std::size_t withDiscovery = countOf(configs->out(), "/config {");
    const Finished quiet =
        cli({"-a", "1", "watch", "-n", "2", "-i", "50", "--mqtt", mqttUrl(), "--no-discovery"});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(countOf(configs->out(), "/config {"), withDiscovery) << configs->out();
}

TEST_F(GatewayOnPty, TheBrokerSaysOfflineWithinOneAndAHalfKeepalivesOfAKilledGateway) {
    ASSERT_TRUE(startBroker());
    ChildProcess* availability = subscribe("ht2207k/" + m_host + "/ttyHT/availability");
    ASSERT_TRUE(availability);
    ASSERT_TRUE(startSim());
    ChildProcess gateway(HT2207K_CLI_PATH, onLink({"watch", "-i", "200", "--mqtt", mqttUrl(),
                                                   "--mqtt-keepalive", "5"}));
    ASSERT_TRUE(availability->waitForOutput("ht2207k/" + m_host + "/ttyHT/availability online\n",
                                            kStartWait))
        << gateway.err();
    // Longer than a keepalive: the link keeps itself alive without readings to send.
    std::this_thread::sleep_for(6s);
    EXPECT_EQ(availability->out().find("availability offline"), std::string::npos);
    gateway.signal(SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        availability->waitForOutput("ht2207k/" + m_host + "/ttyHT/availability offline\n", 15s))
        << availability->out();
    const auto took = std::chrono::steady_clock::now() - killed;
    EXPECT_LE(took, 7500ms) << std::chrono::duration<double>(took).count() << " s";
    EXPECT_EQ(gateway.err().find("mqtt: 127.0.0.1"), std::string::npos) << gateway.err();
}

TEST_F(GatewayOnPty, ReadingsWhileTheBrokerIsAwayAreDeliveredOrCountedAsDropped) {
    ASSERT_TRUE(startBroker());
    // A subscriber whose session the broker keeps across its restart.
    ChildProcess* states = subscribe("ht2207k/+/+/+/state", {"-c", "-i", "gateway-test"});
    ASSERT_TRUE(states);
    ASSERT_TRUE(startSim());
    ChildProcess gateway(HT2207K_CLI_PATH, onLink({"-f", "csv", "watch", "-i", "100", "--mqtt",
                                                   mqttUrl(), "--mqtt-queue", "5"}));
    ASSERT_TRUE(waitUntil([&] { return countOf(states->out(), "/state ") >= 3; }, kStartWait));
    ASSERT_TRUE(m_broker.stop());
    const std::size_t rowsAtStop = csvRows(gateway.out()).size();
    ASSERT_TRUE(gateway.waitForError("trying again, after 1 s up to every 60 s", kStartWait))
        << gateway.err();
    // Twice the queue's room while the broker is away.
    ASSERT_TRUE(
        waitUntil([&] { return csvRows(gateway.out()).size() >= rowsAtStop + 10; }, kStartWait));
    ASSERT_TRUE(startBroker());
    ASSERT_TRUE(waitUntil([&] { return countOf(gateway.err(), "mqtt: connected to ") == 2; }, 20s))
        << gateway.err();
    const std::size_t rowsAtReturn = csvRows(gateway.out()).size();
    // The readings after the return arrive.
    ASSERT_TRUE(
        waitUntil([&] { return csvRows(gateway.out()).size() >= rowsAtReturn + 3; }, kStartWait));
    gateway.signal(SIGTERM);
    ASSERT_EQ(gateway.waitExit(kStartWait), 0) << gateway.err();
    const auto rows = csvRows(gateway.out());
    std::smatch dropped;
    ASSERT_TRUE(std::regex_search(gateway.err(), dropped,
                                  std::regex(R"(, (\d+) readings dropped from the MQTT queue)")))
        << gateway.err();
    const std::size_t lost = std::stoul(dropped[1]);
    EXPECT_GE(lost, 5u);

    // Every reading arrived (QoS 1: maybe twice) or was counted as dropped, never both.
    std::set<std::string> times;
    const std::regex state(R"re(/state \{"time":"([^"]+)")re");
    waitUntil(
        [&] {
            const std::string out = states->out();
            times.clear();
            for (std::sregex_iterator m(out.begin(), out.end(), state), end; m != end; ++m)
                times.insert((*m)[1]);
            return times.size() + lost >= rows.size();
        },
        kStartWait);
    std::set<std::string> written;
    for (const auto& row : rows)
        written.insert(row[0]);
    for (const std::string& t : times)
        EXPECT_TRUE(written.count(t)) << t;
    EXPECT_EQ(times.size() + lost, rows.size()) << states->out() << gateway.err();
    EXPECT_TRUE(times.count(rows.back()[0])) << "the last reading arrives";
}

// A simulator killed leaves its link to a pseudo-terminal number that the next program to
// ask for a terminal gets: the watch does not follow that link to it again, and takes the
// line once a simulator has made the link anew.
TEST_F(GatewayOnPty, AKilledSimulatorsLinkIsNotFollowedToItsNumberAgain) {
    ASSERT_TRUE(startSim());
    const std::string pty = fs::canonical(m_link).string();
    ChildProcess watch(HT2207K_CLI_PATH,
                       {"-p", m_link, "-t", "50", "-r", "0", "watch", "-i", "100"});
    ASSERT_TRUE(watch.waitForOutput(" baud 9600\n", kStartWait)) << watch.err();
    m_sim->signal(SIGKILL);
    ASSERT_TRUE(m_sim->waitExit(kStartWait).has_value());
    ASSERT_TRUE(fs::is_symlink(m_link)); // left behind, pointing at the number
    ASSERT_TRUE(watch.waitForError(m_link + " leads to " + pty + " again", kStartWait))
        << watch.err();
    EXPECT_EQ(countOf(watch.err(), "cannot open " + m_link), 0u) << watch.err();
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(watch.waitForError("the port is back: " + m_link, kStartWait)) << watch.err();
    ASSERT_TRUE(watch.waitForOutput(" baud 9600\n", kStartWait)) << watch.err();
    watch.signal(SIGTERM);
    EXPECT_TRUE(watch.waitExit(kStartWait).has_value());
}

TEST_F(GatewayOnPty, APulledAdapterLeavesTheWatchRunningDownAndItsReadingsComeBack) {
    ASSERT_TRUE(startBroker());
    ChildProcess* availability = subscribe("ht2207k/#");
    ASSERT_TRUE(availability);
    ASSERT_TRUE(startSim());
    const fs::path prom = m_dir / "line.prom";
    // COM1 is resolved anew at each reopen, as the adapter may come back as another node.
    ChildProcess watch(HT2207K_CLI_PATH,
                       {"-p", "COM1", "-t", "50", "-r", "0", "-f", "csv", "watch", "-i", "200",
                        "--prometheus", prom.string(), "--mqtt", mqttUrl()},
                       {"HT2207K_COM1=" + m_link});
    ASSERT_TRUE(availability->waitForOutput("ht2207k/" + m_host + "/COM1/1/availability online\n",
                                            kStartWait))
        << watch.err();
    ASSERT_TRUE(waitUntil([&] { return csvRows(watch.out()).size() >= 2; }, kStartWait));

    stopSim();
    const auto down = [&] {
        return contentOf(prom).find("ht2207k_up{port=\"COM1\",address=\"1\"} 0\n") !=
               std::string::npos;
    };
    ASSERT_TRUE(waitUntil(down, kStartWait)) << contentOf(prom);
    EXPECT_EQ(contentOf(prom).find("ht2207k_temperature_celsius{"), std::string::npos);
    EXPECT_TRUE(availability->waitForOutput("ht2207k/" + m_host + "/COM1/1/availability offline\n",
                                            kStartWait));

    // Back, behind the same name; at most two cycles go by without a reading.
    const std::regex portErrors(R"(outcome="port_error"\} (\d+)\n)");
    const auto failedRequests = [&] {
        std::smatch m;
        const std::string text = contentOf(prom);
        return std::regex_search(text, m, portErrors) ? std::stol(m[1]) : -1L;
    };
    ASSERT_TRUE(startSim());
    const long failedAtReturn = failedRequests();
    const std::size_t rowsAtReturn = csvRows(watch.out()).size();
    ASSERT_TRUE(waitUntil([&] { return csvRows(watch.out()).size() > rowsAtReturn; }, kStartWait))
        << watch.err();
    EXPECT_LE(failedRequests() - failedAtReturn, 2) << contentOf(prom);
    EXPECT_TRUE(availability->waitForOutput("ht2207k/" + m_host + "/COM1/1/availability online\n",
                                            kStartWait));
    EXPECT_NE(watch.err().find("the port is back: " + m_link), std::string::npos) << watch.err();

    watch.signal(SIGTERM);
    EXPECT_EQ(watch.waitExit(kStartWait), 4) << watch.err();
    EXPECT_NE(watch.err().find(" port error"), std::string::npos) << watch.err();
    EXPECT_TRUE(availability->waitForOutput("ht2207k/" + m_host + "/COM1/availability offline\n",
                                            kStartWait))
        << availability->out();
    EXPECT_NE(contentOf(prom).find("ht2207k_up{port=\"COM1\",address=\"1\"} 0\n"),
              std::string::npos);
}

TEST_F(GatewayOnPty, MqttsVerifiesTheBrokersCertificateAndName) {
    const int tlsPort = freeLoopbackPort();
    ASSERT_EQ(startMosquittoWithTls(m_broker, m_dir, freeLoopbackPort(), tlsPort), "");
    ChildProcess* states = subscribe("ht2207k/+/+/+/state");
    ASSERT_TRUE(states);
    ASSERT_TRUE(startSim());
    const std::string ca = (m_dir / "ca.pem").string();
    const auto gateway = [&](const std::string& host, std::vector<std::string> extra) {
        std::vector<std::string> args{"watch", "-i", "100", "--mqtt",
                                      "mqtts://" + host + ":" + std::to_string(tlsPort)};
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<ChildProcess>(HT2207K_CLI_PATH, onLink(args));
    };

    // Signed by the CA given and issued for the name asked: connected, readings arrive.
    auto trusted = gateway("localhost", {"--mqtt-cafile", ca});
    EXPECT_TRUE(trusted->waitForError("mqtt: connected to mqtts://localhost:", kStartWait))
        << trusted->err();
    EXPECT_TRUE(states->waitForOutput("0 ht2207k/" + m_host + "/ttyHT/1/state ", kStartWait));
    trusted->signal(SIGTERM);
    EXPECT_EQ(trusted->waitExit(kStartWait), 0) << trusted->err();

    // The system's CAs do not know the test's CA; 127.0.0.1 is not the certificate's name.
    for (const auto& [host, extra] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"localhost", {}}, {"127.0.0.1", {"--mqtt-cafile", ca}}}) {
        const auto refused = gateway(host, extra);
        EXPECT_TRUE(refused->waitForError("trying again, after 1 s up to every 60 s", kStartWait))
            << refused->err();
        EXPECT_EQ(refused->err().find("mqtt: connected"), std::string::npos) << refused->err();
        refused->signal(SIGTERM);
        EXPECT_EQ(refused->waitExit(kStartWait), 0) << refused->err();
    }
}

// Link names a port may be given from outside: each character a format gives a meaning, a
// newline that would begin a point of the name's choosing, and a byte that is not UTF-8.
const std::vector<std::string> kNamesFromOutside{"x\nevil,port=a v=1",
                                                 "a,b",
                                                 "a b",
                                                 "a=b",
                                                 "a\"b",
                                                 "a\\b",
                                                 "a\xFF"
                                                 "b"};

// What a Python program prints, NUL after each result, for the text given as its argument:
// Python's json and strict UTF-8 decoding parse what the test checks.
std::optional<std::vector<std::string>> pythonResults(const std::string& program,
                                                      const std::string& text) {
    const Finished run =
        runProgram(requireTool("python3"),
                   {"-c",
                    "import json, sys\n"
                    "text = sys.argv[1].encode('utf-8', 'surrogateescape').decode('utf-8')\n"
                    "def out(v): sys.stdout.buffer.write(v.encode('utf-8') + b'\\0')\n" +
                        program,
                    text});
    if (run.status != 0) {
        ADD_FAILURE() << run.err << text;
        return std::nullopt;
    }
    std::vector<std::string> results;
    std::istringstream in(run.out);
    for (std::string r; std::getline(in, r, '\0');)
        results.push_back(r);
    return results;
}

TEST_F(GatewayOnPty, NamesFromOutsideAreEscapedForInfluxPrometheusAndMqtt) {
    requireTool("promtool");
    ASSERT_EQ(startInfluxd(m_influx, m_dir, freeLoopbackPort()), "");
    std::string error;
    ASSERT_TRUE(httpRequest(m_influx.port(), "/query?q=CREATE+DATABASE+site", "", error, "POST"))
        << error;
    ASSERT_TRUE(startBroker());
    ChildProcess* messages = subscribe("#");
    ASSERT_TRUE(messages);
    ASSERT_TRUE(startSim());
    const fs::path names = m_dir / "names";
    fs::create_directory(names);
    const fs::path prom = m_dir / "line.prom";
    const std::string fffd = "\xEF\xBF\xBD";
    std::set<std::string> tags;
    for (const std::string& name : kNamesFromOutside) {
        SCOPED_TRACE(name);
        const fs::path link = names / name;
        fs::create_symlink(m_link, link);
        const Finished watch =
            runProgram(HT2207K_CLI_PATH,
                       {"-p", link.string(), "-f", "influx", "watch", "-n", "2", "-i", "0",
                        "--prometheus", prom.string(), "--mqtt", mqttUrl()},
                       {}, kRunWait);
        EXPECT_EQ(watch.status, 0) << watch.err;
        EXPECT_EQ(linesOf(watch.out).size(), 2u) << watch.out;
        EXPECT_EQ(promtoolProblems(prom), "");
        // InfluxDB takes every line or none (a partial write is an HTTP error).
        EXPECT_TRUE(httpRequest(m_influx.port(), "/write?db=site&precision=ns", watch.out, error))
            << error << watch.out;
        // Said once, and only for what the tag cannot carry.
        const bool replaced = name.find_first_of("\n\xFF") != std::string::npos;
        EXPECT_EQ(countOf(watch.err, "which no influx tag carries"), replaced ? 1u : 0u)
            << watch.err;
        tags.insert(std::regex_replace(name, std::regex("[\n\xFF]"), fffd));
    }

    // Back from InfluxDB: one measurement, one series for each name, its tag as written.
    const auto query = [&](const std::string& q) {
        const auto reply = httpRequest(m_influx.port(), "/query?db=site&q=" + q, "", error);
        EXPECT_TRUE(reply) << error;
        return reply.value_or("{}");
    };
    const auto values = "for r in json.loads(text)['results']:\n"
                        " for s in r.get('series', []):\n"
                        "  for v in s['values']: out(v[-1])\n";
    EXPECT_EQ(pythonResults(values, query("SHOW+MEASUREMENTS")),
              std::vector<std::string>{"ht2207k"});
    EXPECT_EQ(
        pythonResults(values, query("SHOW+SERIES")).value_or(std::vector<std::string>{}).size(),
        kNamesFromOutside.size());
    const auto stored = pythonResults(values, query("SHOW+TAG+VALUES+WITH+KEY+%3D+%22port%22"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::set<std::string>(stored->begin(), stored->end()), tags);

    // Every topic UTF-8 without + # NUL, every state and config JSON, as the broker passed them.
    ASSERT_TRUE(waitUntil([&] { return countOf(messages->out(), "/state {") >= 14; }, kStartWait))
        << messages->out();
    const auto problems =
        pythonResults("for line in text.splitlines():\n"
                      " retain, topic, payload = line.split(' ', 2)\n"
                      " if any(c in topic for c in '+#\\0'): out('topic ' + topic)\n"
                      " if topic.endswith(('/state', '/config')): json.loads(payload)\n",
                      messages->out());
    EXPECT_EQ(problems, std::vector<std::string>{});
}

TEST_F(GatewayOnPty, EveryAddressOfTheBrokersNameIsTriedAndEachRefusalSaid) {
    const int tlsPort = freeLoopbackPort();
    ASSERT_EQ(startMosquittoWithTls(m_broker, m_dir, freeLoopbackPort(), tlsPort), "");
    ChildProcess* states = subscribe("ht2207k/#");
    ASSERT_TRUE(states);
    ASSERT_TRUE(startSim());
    // Each name first as ::1, where no broker listens, then as 127.0.0.1, where one does.
    const fs::path hosts = m_dir / "hosts";
    std::ofstream(hosts) << "::1\tbroker.test localhost\n127.0.0.1\tbroker.test localhost\n";
    const std::string ca = (m_dir / "ca.pem").string();
    for (const auto& [url, extra] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"mqtt://broker.test:" + std::to_string(m_broker.port()), {}},
             {"mqtts://localhost:" + std::to_string(tlsPort), {"--mqtt-cafile", ca}}}) {
        SCOPED_TRACE(url);
        std::vector<std::string> args{"watch", "-i", "100", "--mqtt", url};
        args.insert(args.end(), extra.begin(), extra.end());
        const std::size_t before = countOf(states->out(), "/state ");
        const auto gateway = cliInNamespaces(hosts, "", onLink(args));
        if (!gateway)
            GTEST_SKIP() << "neither root nor sudo -n may make a mount namespace";
        EXPECT_TRUE(gateway->waitForError("mqtt: connected to " + url, kStartWait))
            << gateway->err();
        // The refusal of ::1 is said, with its address and cause.
        EXPECT_TRUE(std::regex_search(
            gateway->err(),
            std::regex("mqtt: " + std::regex_replace(url, std::regex("[.]"), "[.]") +
                       ": ::1: [A-Z][^\n]+\n")))
            << gateway->err();
        EXPECT_TRUE(
            waitUntil([&] { return countOf(states->out(), "/state ") > before + 1; }, kStartWait))
            << states->out();
        gateway->signal(SIGTERM);
        EXPECT_EQ(gateway->waitExit(kStartWait), 0) << gateway->err();
    }
}

TEST_F(GatewayOnPty, TheBrokersNameIsResolvedAgainAtEveryTry) {
    ASSERT_TRUE(startBroker());
    ChildProcess* states = subscribe("ht2207k/#");
    ASSERT_TRUE(states);
    ASSERT_TRUE(startSim());
    // First where no broker listens; then, in the same file (the bind keeps its inode), where
    // one does.
    const fs::path hosts = m_dir / "hosts";
    std::ofstream(hosts) << "::1\tbroker.test\n";
    const std::string url = "mqtt://broker.test:" + std::to_string(m_broker.port());
    const auto gateway = cliInNamespaces(hosts, "", onLink({"watch", "-i", "100", "--mqtt", url}));
    if (!gateway)
        GTEST_SKIP() << "neither root nor sudo -n may make a mount namespace";
    ASSERT_TRUE(gateway->waitForError("trying again, after 1 s up to every 60 s", kStartWait))
        << gateway->err();
    std::ofstream(hosts, std::ios::trunc) << "127.0.0.1\tbroker.test\n";
    EXPECT_TRUE(gateway->waitForError("mqtt: connected to " + url, kStartWait)) << gateway->err();
    EXPECT_TRUE(states->waitForOutput("/ttyHT/1/state {", kStartWait));
    gateway->signal(SIGTERM);
    EXPECT_EQ(gateway->waitExit(kStartWait), 0) << gateway->err();
}

TEST_F(GatewayOnPty, ABrokerThatNeverAnswersTheConnectionIsNamedAndTriedAgain) {
    SilentListener silent;
    ASSERT_GT(silent.port(), 0);
    ASSERT_TRUE(startSim());
    const std::string url = "mqtt://127.0.0.1:" + std::to_string(silent.port());
    ChildProcess gateway(HT2207K_CLI_PATH,
                         onLink({"watch", "-i", "100", "--mqtt", url, "--mqtt-keepalive", "5"}));
    ASSERT_TRUE(gateway.waitForError(
        "mqtt: " + url +
            ": accepted the connection but did not answer it within 4 s; trying again, after 1 s "
            "up to every 60 s\n",
        15s))
        << gateway.err();
    // The next try comes with the back-off: a probe and libmosquitto's connection each time.
    const int firstTry = silent.accepted();
    EXPECT_TRUE(waitUntil([&] { return silent.accepted() >= firstTry + 2; }, 10s))
        << silent.accepted();
    // A stop while the broker is being waited for ends the watch at once.
    gateway.signal(SIGTERM);
    EXPECT_EQ(gateway.waitExit(2s), 0) << gateway.err();
    EXPECT_EQ(gateway.err().find("Unknown error"), std::string::npos) << gateway.err();
}

// Connections to 127.0.0.1:port whose SYN is unanswered just now, as /proc/net/tcp shows them.
int connectsUnderWay(int port) {
    std::ifstream in("/proc/net/tcp");
    char remote[16];
    std::snprintf(remote, sizeof remote, "0100007F:%04X", port);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string slot, local, rem, state;
        fields >> slot >> local >> rem >> state;
        n += rem == remote && state == "02"; // SYN_SENT
    }
    return n;
}

TEST_F(GatewayOnPty, AStopWhileTheBrokersAddressIsTriedEndsTheWatchAtOnce) {
    // A listener that never accepts, its queue filled: a further connect() stays under way.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), size), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size), 0);
    const int port = ntohs(a.sin_port);
    std::vector<int> fillers;
    for (bool full = false; !full && fillers.size() < 16;) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        fillers.push_back(fd);
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        pollfd p{fd, POLLOUT, 0};
        full = poll(&p, 1, 300) == 0;
    }
    ASSERT_EQ(connectsUnderWay(port), 1) << "the listener's queue did not fill";
    ASSERT_TRUE(startSim());
    ChildProcess gateway(HT2207K_CLI_PATH, onLink({"watch", "-i", "100", "--mqtt",
                                                   "mqtt://127.0.0.1:" + std::to_string(port)}));
    ASSERT_TRUE(waitUntil([&] { return connectsUnderWay(port) == 2; }, kStartWait))
        << gateway.err();
    gateway.signal(SIGTERM);
    EXPECT_EQ(gateway.waitExit(2s), 0) << gateway.err();
    for (const int fd : fillers)
        close(fd);
    close(listener);
}

TEST_F(GatewayOnPty, APrefixMqttCannotCarryIsRefusedBeforeThePortOpens) {
    // No port and no broker behind these: the prefix is refused before either is tried.
    const std::string absent = (m_dir / "no-such-port").string();
    const struct {
        std::string prefix;
        const char* says;
    } cases[] = {
        {"caf\xe9", "--mqtt-prefix takes UTF-8 text without NUL"},
        {"site/+/a", "--mqtt-prefix takes a topic without + and #"},
        {"site/#", "--mqtt-prefix takes a topic without + and #"},
        {"", "--mqtt-prefix takes a topic, not an empty one"},
        {std::string(65500, 'p'), "--mqtt-prefix is too long: with it a topic would be "},
    };
    for (const auto& c : cases) {
        const Finished watch =
            runProgram(HT2207K_CLI_PATH, {"-p", absent, "watch", "-n", "1", "--mqtt",
                                          "mqtt://127.0.0.1:1", "--mqtt-prefix", c.prefix});
        EXPECT_EQ(watch.status, 2) << c.says << watch.err;
        EXPECT_TRUE(watch.err.starts_with(std::string("ht2207k-cli: ") + c.says)) << watch.err;
        EXPECT_EQ(watch.err.find("no-such-port"), std::string::npos) << watch.err;
    }
}

// A discovery config as JSON; an empty object when it is not one.
QJsonObject jsonObject(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

TEST_F(GatewayOnPty, TwoHostsOrTwoPrefixesKeepTheirOwnConfigsAndStateTopics) {
    ASSERT_TRUE(startBroker());
    ChildProcess* everything = subscribe("#");
    ASSERT_TRUE(everything);
    // Two lines whose devices have one base name, as two hosts' ttyUSB0 would.
    fs::create_directory(m_dir / "second");
    const std::string otherLink = (m_dir / "second" / "ttyHT").string();
    ASSERT_TRUE(startSim());
    const auto otherSim = simAt(otherLink, {});
    ASSERT_TRUE(otherSim);
    struct Gateway {
        std::string host; // empty: this one
        std::string prefix;
    };
    const std::vector<std::pair<Gateway, Gateway>> cases{
        {{"gw-a", "ht2207k"}, {"gw-b", "ht2207k"}},
        {{"", "site-a"}, {"", "site-b"}},
    };
    for (const auto& [first, second] : cases) {
        SCOPED_TRACE(first.host + " " + first.prefix + ", " + second.host + " " + second.prefix);
        std::vector<std::unique_ptr<ChildProcess>> gateways;
        for (const auto& [g, link] : {std::pair{first, m_link}, std::pair{second, otherLink}}) {
            std::vector<std::string> args{"-p",    link,  "watch",  "-n",      "5",
                                          "-i",    "100", "--mqtt", mqttUrl(), "--mqtt-prefix",
                                          g.prefix};
            gateways.push_back(g.host.empty()
                                   ? std::make_unique<ChildProcess>(HT2207K_CLI_PATH, args)
                                   : cliInNamespaces("", g.host, args));
            if (!gateways.back())
                GTEST_SKIP() << "neither root nor sudo -n may make a UTS namespace";
        }
        // 4 when a busy machine let one of the cycles' requests time out: what each line read
        // is what it printed, and that is what must reach its own topic.
        std::vector<std::size_t> readings;
        for (const auto& gateway : gateways) {
            const std::optional<int> status = gateway->waitExit(kRunWait);
            EXPECT_TRUE(status == 0 || status == 4)
                << status.value_or(-1) << ": " << gateway->err();
            readings.push_back(linesOf(gateway->out()).size());
            EXPECT_GE(readings.back(), 1u) << gateway->err();
        }

        std::set<std::string> uniqueIds, stateTopics;
        std::size_t configs = 0;
        for (const auto& [topic, payload] : retainedOn({"homeassistant/#"})) {
            const QJsonObject config = jsonObject(payload);
            const std::string state = config["state_topic"].toString().toStdString();
            if (!state.starts_with(first.prefix + "/") && !state.starts_with(second.prefix + "/"))
                continue; // an earlier case's
            ++configs;
            uniqueIds.insert(config["unique_id"].toString().toStdString());
            stateTopics.insert(state);
            EXPECT_EQ(topic, "homeassistant/sensor/" +
                                 config["unique_id"].toString().toStdString() + "/config");
        }
        EXPECT_EQ(configs, 4u) << everything->out();
        EXPECT_EQ(uniqueIds.size(), 4u) << everything->out();
        const auto stateOf = [&](const Gateway& g) {
            return g.prefix + "/" + (g.host.empty() ? m_host : g.host) + "/ttyHT/1/state";
        };
        EXPECT_EQ(stateTopics, (std::set<std::string>{stateOf(first), stateOf(second)}));
        // Each line's readings on its own topic: every one, none lost to the other.
        for (std::size_t i = 0; i < 2; ++i) {
            const std::string topic = "0 " + stateOf(i == 0 ? first : second) + " {";
            EXPECT_TRUE(waitUntil([&] { return countOf(everything->out(), topic) >= readings[i]; },
                                  kStartWait))
                << everything->out();
            EXPECT_EQ(countOf(everything->out(), topic), readings[i]) << everything->out();
        }
    }
}

TEST_F(GatewayOnPty, TheLinesNameShowsInTopicsTheTextfileAndTheInfluxTag) {
    ASSERT_TRUE(startBroker());
    ChildProcess* states = subscribe("ht2207k/#");
    ASSERT_TRUE(states);
    ASSERT_TRUE(startSim());
    const fs::path prom = m_dir / "line.prom";
    const Finished watch = cli({"--name", "line1", "-f", "influx", "watch", "-n", "3", "-i", "50",
                                "--prometheus", prom.string(), "--mqtt", mqttUrl()});
    ASSERT_EQ(watch.status, 0) << watch.err;
    EXPECT_TRUE(states->waitForOutput("0 ht2207k/" + m_host + "/line1/1/state {", kStartWait))
        << states->out();
    const auto retained = retainedOn({"homeassistant/#", "ht2207k/#"});
    EXPECT_EQ(retained.count("ht2207k/" + m_host + "/line1/availability"), 1u);
    const QJsonObject config = jsonObject(retained.at("homeassistant/sensor/ht2207k_ht2207k_" +
                                                      m_host + "_line1_1_temperature/config"));
    EXPECT_EQ(config["device"].toObject()["name"].toString().toStdString(),
              "HT2207K line1 address 1 on " + m_host);
    for (const auto& [topic, payload] : retained)
        EXPECT_EQ(topic.find("ttyHT"), std::string::npos) << topic;

    // The textfile: accepted by promtool, every sample's port label the name.
    EXPECT_EQ(promtoolProblems(prom), "");
    std::size_t samples = 0;
    for (const std::string& line : linesOf(contentOf(prom))) {
        if (line.empty() || line.starts_with("#"))
            continue;
        ++samples;
        EXPECT_EQ(sampleLabels(line)["port"], "line1") << line;
    }
    EXPECT_GT(samples, 10u);
    // The influx points: measurement,tags fields time; the port tag is the name.
    const auto points = linesOf(watch.out);
    ASSERT_EQ(points.size(), 3u);
    for (const std::string& point : points) {
        const std::string tags = point.substr(0, point.find(' '));
        std::map<std::string, std::string> tagged;
        std::istringstream in(tags);
        std::string part;
        std::getline(in, part, ','); // the measurement
        EXPECT_EQ(part, "ht2207k");
        while (std::getline(in, part, ','))
            tagged[part.substr(0, part.find('='))] = part.substr(part.find('=') + 1);
        EXPECT_EQ(tagged, (std::map<std::string, std::string>{{"port", "line1"}, {"address", "1"}}))
            << point;
    }

    // A name that topics, labels or tags cannot carry as it is, refused before the port opens.
    for (const char* bad : {"", "line 1", "a/b", "a+b", "line,1", "zeile-ü"}) {
        const Finished refused =
            runProgram(HT2207K_CLI_PATH, {"--name", bad, "-p", "/nonexistent", "read"});
        EXPECT_EQ(refused.status, 2) << bad << refused.err;
        EXPECT_TRUE(refused.err.starts_with("ht2207k-cli: --name takes 1 to 64 letters"))
            << refused.err;
    }
}

TEST_F(GatewayOnPty, UnpublishClearsTheLinesRetainedTopicsAndNoOtherLines) {
    ASSERT_TRUE(startBroker());
    ASSERT_TRUE(startSim({"--address", "1", "--address", "7"}));
    for (const char* name : {"line1", "line2"}) {
        const Finished watch =
            cli({"--name", name, "-a", "1,7", "watch", "-n", "2", "-i", "50", "--mqtt", mqttUrl()});
        ASSERT_EQ(watch.status, 0) << watch.err;
    }
    const auto ofLine = [&](const std::string& name) {
        std::set<std::string> topics;
        for (const auto& [topic, payload] : retainedOn({"#"}))
            if (topic.find("/" + name + "/") != std::string::npos ||
                topic.find("_" + name + "_") != std::string::npos)
                topics.insert(topic);
        return topics;
    };
    // Two configs and an availability per sensor, and the gateway's.
    ASSERT_EQ(ofLine("line1").size(), 7u);
    ASSERT_EQ(ofLine("line2").size(), 7u);

    // No port: a line out of service may have none.
    const Finished unpublish =
        runProgram(HT2207K_CLI_PATH, {"-p", "/nonexistent", "-a", "1,7", "--name", "line1",
                                      "--mqtt", mqttUrl(), "unpublish"});
    EXPECT_EQ(unpublish.status, 0) << unpublish.err;
    EXPECT_EQ(linesOf(unpublish.out).size(), 7u) << unpublish.out;
    EXPECT_EQ(ofLine("line1"), std::set<std::string>{});
    EXPECT_EQ(ofLine("line2").size(), 7u);

    // From a config file's top level, which the gateway's watch reads too; no broker at all
    // is said so.
    const fs::path config = m_dir / "line2.conf";
    std::ofstream(config) << "name = \"line2\"\naddress = [\"1,7\"]\nmqtt = \"" << mqttUrl()
                          << "\"\n[watch]\ninterval = 50\n";
    const Finished without = runProgram(HT2207K_CLI_PATH, {"unpublish"});
    EXPECT_EQ(without.status, 2);
    EXPECT_NE(without.err.find("unpublish needs --mqtt URL"), std::string::npos) << without.err;
    const Finished fromFile =
        runProgram(HT2207K_CLI_PATH, {"--config", config.string(), "unpublish"});
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;

    // A broker that is not there holds up no stop.
    ChildProcess unreachable(
        HT2207K_CLI_PATH,
        {"--mqtt", "mqtt://127.0.0.1:" + std::to_string(freeLoopbackPort()), "unpublish"});
    ASSERT_TRUE(unreachable.waitForError("trying again", kStartWait)) << unreachable.err();
    unreachable.signal(SIGTERM);
    EXPECT_EQ(unreachable.waitExit(2s), 143) << unreachable.err();
    EXPECT_NE(unreachable.err().find("stopped by SIGTERM: the line's retained topics may be "
                                     "cleared in part only"),
              std::string::npos)
        << unreachable.err();
    EXPECT_EQ(ofLine("line2"), std::set<std::string>{});
}

} // namespace
