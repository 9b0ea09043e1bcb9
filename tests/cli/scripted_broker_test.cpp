// ht2207k-cli watch --mqtt against a broker that does what no real broker does on request:
// refuses the connection, never acknowledges a reading, or goes silent without closing
// (tests/support/scripted_broker.py, which records every CONNECT, PUBLISH and PINGREQ it
// reads). The
// programs run as child processes against ht2207k-sim on a pseudo-terminal; every wait is
// bounded.

#include "loopback_server.h"
#include "process_checks.h"
#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kWait = 10s;

// The times of the CSV readings, in order.
std::vector<std::string> rowTimes(const std::string& out) {
    std::vector<std::string> times;
    for (const std::string& line : linesOf(out))
        if (!line.starts_with("time,"))
            times.push_back(line.substr(0, line.find(',')));
    return times;
}

// The count the summary gives of readings dropped from the MQTT queue; 0 when it names none.
long droppedInSummary(const std::string& err) {
    std::smatch m;
    return std::regex_search(err, m, std::regex(R"(, (\d+) readings? dropped from the MQTT queue)"))
               ? std::stol(m[1])
               : 0;
}

class ScriptedBroker : public SimFixture {
protected:
    void TearDown() override {
        if (HasFailure())
            std::cerr << "what the broker read:\n" << recordText();
        m_broker.reset();
        SimFixture::TearDown();
    }

    // The script in `mode` on a free port of its own; false when it did not listen.
    bool startBroker(const std::string& mode) {
        m_record = m_dir / "broker.jsonl";
        m_broker = std::make_unique<ChildProcess>(
            requireTool("python3"),
            std::vector<std::string>{HT2207K_SCRIPTED_BROKER, mode, m_record.string()});
        if (!m_broker->waitForOutput("\n", kWait)) {
            ADD_FAILURE() << "the scripted broker did not listen: " << m_broker->err();
            return false;
        }
        m_port = std::stoi(m_broker->out().substr(m_broker->out().find(' ') + 1));
        return true;
    }
    std::string url(const std::string& user = "") const {
        return "mqtt://" + (user.empty() ? "" : user + "@") + "127.0.0.1:" + std::to_string(m_port);
    }
    std::string recordText() const {
        std::ifstream in(m_record);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // What the broker read of `kind` ("connect" or "publish"), each a JSON object.
    std::vector<QJsonObject> recorded(const char* kind) const {
        std::vector<QJsonObject> events;
        for (const std::string& line : linesOf(recordText())) {
            const QJsonObject event =
                QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            EXPECT_FALSE(event.isEmpty()) << line;
            if (event.contains(kind))
                events.push_back(event[kind].toObject());
        }
        return events;
    }
    // The times of the readings the broker read, each as often as it read it.
    std::multiset<std::string> statesRead() const {
        std::multiset<std::string> times;
        for (const QJsonObject& p : recorded("publish"))
            if (p["topic"].toString().endsWith("/state"))
                times.insert(QJsonDocument::fromJson(p["payload"].toString().toUtf8())
                                 .object()["time"]
                                 .toString()
                                 .toStdString());
        return times;
    }
    std::unique_ptr<ChildProcess> watch(std::vector<std::string> args,
                                        const std::vector<std::string>& env = {}) {
        args.insert(args.begin(), {"watch", "-i", "100"});
        return onLink(args, env);
    }
    // ht2207k-cli on the simulator's line, writing CSV.
    std::unique_ptr<ChildProcess> onLink(std::vector<std::string> args,
                                         const std::vector<std::string>& env = {}) {
        args.insert(args.begin(), {"-p", m_link, "-f", "csv"});
        return std::make_unique<ChildProcess>(HT2207K_CLI_PATH, args, env);
    }

    std::unique_ptr<ChildProcess> m_broker;
    fs::path m_record;
    int m_port = 0;
};

TEST_F(ScriptedBroker, ARefusedConnectionIsSaidWithTheBrokersReasonAndTriedAgain) {
    const struct {
        const char* mode;
        const char* reason;
    } cases[] = {{"refuse:5", "Connection Refused: not authorised."},
                 {"refuse:4", "Connection Refused: bad user name or password."}};
    ASSERT_TRUE(startSim());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(startBroker(c.mode));
        const auto gateway = watch({"--mqtt", url()});
        EXPECT_TRUE(gateway->waitForError(
            "mqtt: " + url() + " refuses the connection: " + c.reason + "\n", kWait))
            << gateway->err();
        // Tried again after the back-off of 1 s and then 2 s, the readings going on meanwhile.
        EXPECT_TRUE(waitUntil([&] { return recorded("connect").size() >= 3; }, kWait))
            << gateway->err();
        EXPECT_GE(rowTimes(gateway->out()).size(), 10u);
        EXPECT_EQ(gateway->err().find("mqtt: connected"), std::string::npos) << gateway->err();
        gateway->signal(SIGTERM);
        EXPECT_EQ(gateway->waitExit(kWait), 0) << gateway->err();
        EXPECT_TRUE(std::regex_search(
            gateway->err(), std::regex(R"(\nht2207k-cli: watch: \d+ requests, \d+ answered)")))
            << gateway->err();
        m_broker.reset();
        fs::remove(m_record);
    }
}

// The samples of one family in a textfile promtool accepts: the address label to the value.
std::map<std::string, double> samplesOf(const fs::path& prom, const std::string& family) {
    const Finished check = runProgram("/bin/sh", {"-c", "exec \"$0\" check metrics < \"$1\"",
                                                  requireTool("promtool"), prom.string()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    std::ifstream in(prom);
    const std::regex sample(family + R"(\{([^}]*)\} (\S+))");
    const std::regex address(R"re(address="(\d+)")re");
    std::map<std::string, double> values;
    std::smatch m, a;
    for (std::string line; std::getline(in, line);)
        if (std::regex_match(line, m, sample)) {
            const std::string labels = m[1];
            EXPECT_TRUE(std::regex_search(labels, a, address)) << line;
            values[a[1]] = std::stod(m[2]);
        }
    return values;
}

TEST_F(ScriptedBroker, ReadingsTheBrokerNeverAcknowledgesAreCountedAsDroppedAtTheEnd) {
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(startBroker("withhold-puback"));
    const fs::path prom = m_dir / "line.prom";
    const auto gateway = watch({"--mqtt", url(), "--prometheus", prom.string()});
    ASSERT_TRUE(waitUntil([&] { return statesRead().size() >= 5; }, kWait)) << gateway->err();
    gateway->signal(SIGTERM);
    ASSERT_EQ(gateway->waitExit(kWait), 0) << gateway->err();
    // Every reading went out and none came back acknowledged: each one is dropped, once.
    const std::size_t readings = rowTimes(gateway->out()).size();
    EXPECT_EQ(droppedInSummary(gateway->err()), static_cast<long>(readings)) << gateway->err();
    EXPECT_EQ(samplesOf(prom, "ht2207k_mqtt_dropped_total"),
              (std::map<std::string, double>{{"1", static_cast<double>(readings)}}));
}

// A watch that is done before its broker has answered waits for the answer at its end and
// hands its readings over, rather than dropping what it was run for.
TEST_F(ScriptedBroker, AShortWatchWaitsAtItsEndForABrokerStillAnswering) {
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(startBroker("slow-connack:700"));
    const auto gateway = onLink({"watch", "-n", "1", "-i", "0", "--mqtt", url()});
    ASSERT_EQ(gateway->waitExit(kWait), 0) << gateway->err();
    const std::vector<std::string> rows = rowTimes(gateway->out());
    ASSERT_EQ(rows.size(), 1u) << gateway->out();
    EXPECT_EQ(statesRead(), std::multiset<std::string>(rows.begin(), rows.end())) << gateway->err();
    EXPECT_EQ(droppedInSummary(gateway->err()), 0) << gateway->err();
}

TEST_F(ScriptedBroker, ABrokerGoneSilentIsFoundByTheKeepaliveAndNoReadingIsLost) {
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(startBroker("half-open"));
    const auto gateway = watch({"--mqtt", url(), "--mqtt-keepalive", "5"});
    ASSERT_TRUE(gateway->waitForError("mqtt: connected to " + url() + "\n", kWait))
        << gateway->err();
    const auto connected = std::chrono::steady_clock::now();
    // The first connection is answered and then never read again, nor closed.
    const std::string lost = "mqtt: " + url() +
                             ": sent nothing for 7.5 s, 1.5 keepalives; the connection is taken "
                             "as lost; trying again, after 1 s up to every 60 s\n";
    ASSERT_TRUE(gateway->waitForError(lost, 15s)) << gateway->err();
    // libmosquitto alone would wait two keepalives.
    EXPECT_LT(std::chrono::steady_clock::now() - connected, 10s);
    ASSERT_TRUE(
        waitUntil([&] { return countOf(gateway->err(), "mqtt: connected to ") == 2; }, kWait))
        << gateway->err();
    const std::size_t atReturn = rowTimes(gateway->out()).size();
    ASSERT_TRUE(waitUntil([&] { return rowTimes(gateway->out()).size() >= atReturn + 5; }, kWait));
    gateway->signal(SIGTERM);
    ASSERT_EQ(gateway->waitExit(kWait), 0) << gateway->err();
    // Every reading reached the broker's second connection once, none counted as dropped.
    const std::vector<std::string> rows = rowTimes(gateway->out());
    const std::multiset<std::string> read = statesRead();
    EXPECT_EQ(read, std::multiset<std::string>(rows.begin(), rows.end())) << gateway->err();
    EXPECT_EQ(droppedInSummary(gateway->err()), 0) << gateway->err();
    EXPECT_EQ(recorded("connect").size(), 2u);
}

TEST_F(ScriptedBroker, AWatchWaitingSeveralKeepalivesBetweenCyclesKeepsItsConnection) {
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(startBroker("accept"));
    const auto gateway = onLink({"watch", "-i", "60000", "--mqtt", url(), "--mqtt-keepalive", "5"});
    // Nothing to send after the first cycle: every keepalive is a ping, sent from the wait.
    ASSERT_TRUE(waitUntil([&] { return recorded("pingreq").size() >= 3; }, 25s)) << gateway->err();
    gateway->signal(SIGTERM);
    ASSERT_EQ(gateway->waitExit(kWait), 0) << gateway->err();
    EXPECT_EQ(recorded("connect").size(), 1u);
    EXPECT_EQ(gateway->err().find("trying again"), std::string::npos) << gateway->err();
    const std::vector<std::string> rows = rowTimes(gateway->out());
    EXPECT_EQ(statesRead(), std::multiset<std::string>(rows.begin(), rows.end()));
}

TEST_F(ScriptedBroker, ACycleLongerThanTheKeepaliveIsPingedBetweenItsRequests) {
    // Address 1 answers, the eight after it never: a cycle of some 8 s of timeouts with
    // nothing to publish, longer than the keepalive.
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(startBroker("accept"));
    const auto gateway = onLink({"-a", "1-9", "-t", "1000", "-r", "0", "watch", "-i", "0", "-n",
                                 "1", "--mqtt", url(), "--mqtt-keepalive", "5"});
    ASSERT_EQ(gateway->waitExit(30s), 4) << gateway->err();
    EXPECT_GE(recorded("pingreq").size(), 1u) << gateway->err();
    EXPECT_EQ(recorded("connect").size(), 1u);
    EXPECT_EQ(gateway->err().find("trying again"), std::string::npos) << gateway->err();
    const std::vector<std::string> rows = rowTimes(gateway->out());
    EXPECT_EQ(statesRead(), std::multiset<std::string>(rows.begin(), rows.end()));
}

TEST_F(ScriptedBroker, EveryReadingOfLongBackToBackCyclesArrives) {
    // 48 sensors at 2400 baud in the line's own time: a cycle of some 6 s, and two cycles'
    // readings more than the queue of 60 holds unacknowledged.
    std::vector<std::string> sensors{"--line-time", "--baud", "2400"};
    for (int a = 1; a <= 48; ++a)
        sensors.insert(sensors.end(), {"--address", std::to_string(a)});
    ASSERT_TRUE(startSim(sensors));
    ASSERT_TRUE(startBroker("accept"));
    const auto gateway = onLink({"-b", "2400", "-a", "1-48", "watch", "-i", "0", "-n", "2",
                                 "--mqtt", url(), "--mqtt-keepalive", "5", "--mqtt-queue", "60"});
    // A request that times out on a busy machine says so in the status, not in the broker.
    ASSERT_TRUE(gateway->waitExit(60s).has_value()) << gateway->err();
    const std::vector<std::string> rows = rowTimes(gateway->out());
    EXPECT_GT(rows.size(), 48u);
    EXPECT_EQ(statesRead(), std::multiset<std::string>(rows.begin(), rows.end())) << gateway->err();
    EXPECT_EQ(droppedInSummary(gateway->err()), 0) << gateway->err();
    EXPECT_EQ(recorded("connect").size(), 1u);
    EXPECT_EQ(gateway->err().find("trying again"), std::string::npos) << gateway->err();
}

TEST_F(ScriptedBroker, ThePasswordFromAFileOrTheEnvironmentReachesTheBrokerAndNoOutput) {
    const std::string secret = "c0rrect-h0rse-battery";
    const fs::path file = m_dir / "password";
    std::ofstream(file) << secret << "\n";
    const struct {
        const char* source;
        std::vector<std::string> args, env;
    } cases[] = {{"--mqtt-password-file", {"--mqtt-password-file", file.string()}, {}},
                 {"HT2207K_MQTT_PASSWORD", {}, {"HT2207K_MQTT_PASSWORD=" + secret}}};
    ASSERT_TRUE(startSim());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_TRUE(startBroker("accept"));
        std::vector<std::string> args{"-n", "3", "--mqtt", url("gateway-user")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto gateway = watch(args, c.env);
        EXPECT_EQ(gateway->waitExit(kWait), 0) << gateway->err();
        const std::vector<QJsonObject> connects = recorded("connect");
        ASSERT_EQ(connects.size(), 1u);
        EXPECT_EQ(connects[0]["username"].toString().toStdString(), "gateway-user");
        EXPECT_EQ(connects[0]["password"].toString().toStdString(), secret);
        EXPECT_EQ(gateway->out().find(secret), std::string::npos);
        EXPECT_EQ(gateway->err().find(secret), std::string::npos);
        EXPECT_EQ(statesRead().size(), 3u);
        m_broker.reset();
        fs::remove(m_record);
    }
}

} // namespace
