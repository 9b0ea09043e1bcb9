// The gateway's pure parts: each sensor's schedule and counts, the Prometheus text, the MQTT
// topics and discovery configs, and options from a config file.

#include "cli/command_line.h"
#include "cli/error_text.h"
#include "cli/line_text.h"
#include "line/address_state.h"
#include "outputs/mqtt_messages.h"
#include "outputs/mqtt_options.h"
#include "outputs/prometheus_text.h"
#include "outputs/reading_format.h"
#include "outputs/utf8_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

using namespace ht2207k::modbus;
using namespace ht2207k::cli;
using namespace ht2207k::line;
using namespace ht2207k::outputs;

namespace {

using namespace std::chrono_literals;

// Hundredths, in the order temperature, humidity, temperature offset, humidity offset, then the
// baud rate: they print as 23.41, 51.2, 0.1 and -0.1. As the offsets differ in sign, mixing them
// up shows.
const SensorReading kReading{2341, 5120, 10, -10, 9600};
// Milliseconds since the epoch, a quarter of a second past noon UTC. The 250 ms show that the
// exported timestamp keeps its fraction: 1798718400.25.
const auto kNoon = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798718400250));

// Runs `cycles` cycles of one sensor that answers when `answers(cycle)` says so; the cycles in
// which it was asked.
std::vector<long> askedIn(long cycles, const std::function<bool(long)>& answers,
                          AddressState& state) {
    std::vector<long> asked;
    for (long c = 0; c < cycles; ++c) {
        // A skipped cycle leaves the state alone, so failures in a row are counted over requests,
        // not over cycles.
        if (!isDue(state, c))
            continue;
        asked.push_back(c);
        if (answers(c))
            recordAnswer(state, c, kReading, 20ms, kNoon);
        else
            recordFailure(state, c, ReplyError::Timeout);
    }
    return asked;
}

// The third failure in a row, in cycle 2, slows the sensor, and the next requests are counted from
// there: 12, 22 and 32, with 42 beyond the 35 cycles run. That makes six requests and six
// timeouts.
TEST(SensorSchedule, ASilentSensorIsAskedEveryTenthCycleAfterThreeAndEveryCycleOnceItAnswers) {
    AddressState silent;
    EXPECT_EQ(askedIn(
                  35, [](long) { return false; }, silent),
              (std::vector<long>{0, 1, 2, 12, 22, 32}));
    EXPECT_TRUE(silent.slowed);
    EXPECT_EQ(silent.count(RequestOutcome::Timeout), 6);

    // Cycle 12 is still asked on the slow schedule; its answer lifts that at once, so 13 is due
    // next and not 22.
    AddressState back;
    EXPECT_EQ(askedIn(
                  17, [](long c) { return c >= 12; }, back),
              (std::vector<long>{0, 1, 2, 12, 13, 14, 15, 16}));
    EXPECT_FALSE(back.slowed);
    EXPECT_TRUE(back.up);

    // Two silent cycles and an answer: never slowed.
    AddressState flaky;
    // Cycles 2 and 5 answer. Four requests fail in all, but the answer in cycle 2 starts the count
    // again, so no run gets past two.
    EXPECT_EQ(askedIn(
                  6, [](long c) { return c % 3 == 2; }, flaky)
                  .size(),
              6u);
}

// A change is returned only by the request that brings it about, not while the state lasts. A bad
// CRC counts in the same run as the timeouts around it. The cycles are given by hand; 12 and 22
// are those the slow schedule would ask.
TEST(SensorSchedule, TheChangesAreReportedOnceAndAPortFailureIsNoSignOfTheSensor) {
    AddressState a;
    EXPECT_EQ(recordFailure(a, 0, ReplyError::Timeout), ScheduleChange::None);
    EXPECT_EQ(recordFailure(a, 1, ReplyError::BadCrc), ScheduleChange::None);
    EXPECT_EQ(recordFailure(a, 2, ReplyError::Timeout), ScheduleChange::Slowed);
    EXPECT_EQ(recordFailure(a, 12, ReplyError::Timeout), ScheduleChange::None);
    EXPECT_EQ(recordAnswer(a, 22, kReading, 10ms, kNoon), ScheduleChange::Back);
    EXPECT_EQ(recordAnswer(a, 23, kReading, 10ms, kNoon), ScheduleChange::None);

    // Ten port errors in a row, where three timeouts would slow the sensor, leave the schedule
    // alone: cycle 10 is due right after 9. They are still counted, under PortError.
    AddressState pulled;
    for (long c = 0; c < 10; ++c)
        EXPECT_EQ(recordFailure(pulled, c, ReplyError::LineError), ScheduleChange::None);
    EXPECT_FALSE(pulled.slowed);
    EXPECT_TRUE(isDue(pulled, 10));
    EXPECT_EQ(pulled.count(RequestOutcome::PortError), 10);
}

TEST(SensorSchedule, EachReplyErrorCountsUnderItsOutcome) {
    // Not one to one: BadLength and BadFunction both count as bad_reply. The labels appear in the
    // Prometheus text, as in outcome="crc", where another spelling would start a new series.
    const struct {
        ReplyError error;
        const char* label;
    } cases[] = {
        {ReplyError::None, "ok"},
        {ReplyError::Timeout, "timeout"},
        {ReplyError::BadCrc, "crc"},
        {ReplyError::BadAddress, "wrong_address"},
        {ReplyError::Exception, "exception"},
        {ReplyError::BadLength, "bad_reply"},
        {ReplyError::BadFunction, "bad_reply"},
        {ReplyError::LineError, "port_error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcomeLabel(outcomeOf(c.error)), c.label);
}

TEST(Summary, TheLineThenEachAddress) {
    LineStatus line = lineOf("ttyUSB0", {1, 9});
    recordAnswer(line.addresses[0], 0, kReading, 10ms, kNoon);
    recordAnswer(line.addresses[0], 1, kReading, 10ms, kNoon);
    for (long c = 0; c < 3; ++c)
        recordFailure(line.addresses[1], c, ReplyError::Timeout);
    // The cycle counts are set directly, while the requests come from the records: 2 answers and 3
    // timeouts make 5. Dropped readings are summed over the addresses, 1 + 1 = 2.
    line.cycles = 4;
    line.lateCycles = 1;
    line.addresses[0].mqttDropped = 1;
    line.addresses[1].mqttDropped = 1;
    EXPECT_EQ(summaryLines(line),
              (std::vector<std::string>{
                  "watch: 5 requests, 2 answered, 3 timeouts, 0 bad replies, 1 of 4 cycles late, "
                  "2 readings dropped from the MQTT queue",
                  "watch: address 1: 2 requests, 2 answered, 0 timeouts, 0 bad replies",
                  "watch: address 9: 3 requests, 0 answered, 3 timeouts, 0 bad replies (asked "
                  "every 10th cycle)"}));
    // With a single address the first line already says everything, so no line per address
    // follows. At zero the parts on late cycles and dropped readings are left out.
    EXPECT_EQ(
        summaryLines(lineOf("ttyUSB0", {1})),
        (std::vector<std::string>{"watch: 0 requests, 0 answered, 0 timeouts, 0 bad replies"}));
}

// The samples of the text: "name{labels}" to value.
std::map<std::string, std::string> samplesOf(const std::string& text) {
    std::map<std::string, std::string> samples;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with('#'))
            continue;
        // The last space is the one before the value, as a label may hold spaces itself. This
        // relies on samples having no timestamp, which would be taken for the value. For a line
        // without a space, npos + 1 wraps to 0 and the line maps to itself.
        const std::size_t space = line.rfind(' ');
        samples[line.substr(0, space)] = line.substr(space + 1);
    }
    return samples;
}

// Address 1 shows the full set; address 7 answers once and then fails once. That one failure takes
// up to 0 and removes the readings, well before the three that slow the schedule, so an old
// temperature is not shown as a current one.
TEST(PrometheusText, ASilentSensorKeepsItsCountersAndUpZeroButLosesItsReadings) {
    LineStatus line = lineOf("ttyUSB0", {1, 7});
    recordAnswer(line.addresses[0], 0, kReading, 15ms, kNoon);
    recordAnswer(line.addresses[1], 0, kReading, 60ms, kNoon);
    recordFailure(line.addresses[1], 1, ReplyError::BadCrc);
    const auto s = samplesOf(prometheusText(line, false));

    const std::string one = "{port=\"ttyUSB0\",address=\"1\"}";
    const std::string seven = "{port=\"ttyUSB0\",address=\"7\"}";
    EXPECT_EQ(s.at("ht2207k_temperature_celsius" + one), "23.41");
    EXPECT_EQ(s.at("ht2207k_relative_humidity_percent" + one), "51.2");
    EXPECT_EQ(s.at("ht2207k_temperature_offset_celsius" + one), "0.1");
    EXPECT_EQ(s.at("ht2207k_relative_humidity_offset_percent" + one), "-0.1");
    EXPECT_EQ(s.at("ht2207k_up" + one), "1");
    EXPECT_EQ(s.at("ht2207k_last_success_timestamp_seconds" + one), "1798718400.25");
    for (const char* gauge : {"ht2207k_temperature_celsius", "ht2207k_relative_humidity_percent",
                              "ht2207k_temperature_offset_celsius"})
        EXPECT_EQ(s.count(gauge + seven), 0u) << gauge;
    EXPECT_EQ(s.at("ht2207k_up" + seven), "0");
    // Kept from the answer in cycle 0, so the age of the last good reading can still be worked
    // out.
    EXPECT_EQ(s.at("ht2207k_last_success_timestamp_seconds" + seven), "1798718400.25");
    EXPECT_EQ(s.at("ht2207k_requests_total{port=\"ttyUSB0\",address=\"7\",outcome=\"ok\"}"), "1");
    EXPECT_EQ(s.at("ht2207k_requests_total{port=\"ttyUSB0\",address=\"7\",outcome=\"crc\"}"), "1");
    // Cumulative buckets: 60 ms is above 0.05 and within 0.1.
    const std::string bucket = "ht2207k_response_seconds_bucket{port=\"ttyUSB0\",address=\"7\",le=";
    EXPECT_EQ(s.at(bucket + "\"0.05\"}"), "0");
    EXPECT_EQ(s.at(bucket + "\"0.1\"}"), "1");
    EXPECT_EQ(s.at(bucket + "\"+Inf\"}"), "1");
    // Two requests but one response: the failed one adds nothing to the histogram, whose count
    // equals its +Inf bucket.
    EXPECT_EQ(s.at("ht2207k_response_seconds_count" + seven), "1");
    EXPECT_EQ(s.count("ht2207k_mqtt_dropped_total" + seven), 0u);

    // Address 1 was up and goes down here without a failed request of its own.
    markAllDown(line);
    const auto down = samplesOf(prometheusText(line, true));
    EXPECT_EQ(down.at("ht2207k_up" + one), "0");
    EXPECT_EQ(down.count("ht2207k_temperature_celsius" + one), 0u);
    EXPECT_EQ(down.at("ht2207k_mqtt_dropped_total" + one), "0");
}

TEST(PrometheusText, EveryFamilyHasHelpAndTypeOnceAndNoSampleHasATimestamp) {
    LineStatus line = lineOf("ttyUSB0", {1, 2});
    recordAnswer(line.addresses[0], 0, kReading, 15ms, kNoon);
    const std::string text = prometheusText(line, true);
    std::istringstream in(text);
    std::map<std::string, int> types;
    // Allows one label block, one space and one number: a timestamp would add a second space and
    // fail the match.
    const std::regex sample(R"(^([a-z0-9_]+)\{[^}]*\} [-+0-9.eInf]+$)");
    for (std::string l; std::getline(in, l);) {
        if (l.starts_with("# TYPE ")) {
            // The name starts after the 7 characters of "# TYPE " and ends at the next space: in
            // "# TYPE ht2207k_up gauge" that space is at 17, which leaves 10 characters.
            ++types[l.substr(7, l.find(' ', 7) - 7)];
        } else if (!l.starts_with("# HELP ")) {
            EXPECT_TRUE(std::regex_match(l, sample)) << l;
        }
    }
    // The histogram's several series share one TYPE line and count once. The family of dropped
    // MQTT messages is among the nine because prometheusText was given true.
    EXPECT_EQ(types.size(), 9u);
    for (const auto& [family, n] : types)
        EXPECT_EQ(n, 1) << family;
    EXPECT_EQ(prometheusLabel("a\"b\\c\nd"), "a\\\"b\\\\c\\nd");
}

// A port's name as each format must carry it: the bytes of a link's name, whatever they are.
TEST(NamesFromOutside, EachFormatEscapesOrReplacesWhatItCannotCarry) {
    const std::string fffd(kReplacementCharacter);
    const struct {
        const char* what;
        std::string name, influx, prometheus, json;
    } cases[] = {
        {"a newline", "x\nevil,m=1", "x" + fffd + "evil\\,m\\=1", "x\\nevil,m=1",
         "\"x\\u000aevil,m=1\""},
        {"a tab and DEL", "a\tb\x7F", "a" + fffd + "b" + fffd, "a\tb\x7F", "\"a\\u0009b\x7F\""},
        {"a comma, space and equals sign", "a,b c=d", "a\\,b\\ c\\=d", "a,b c=d", "\"a,b c=d\""},
        {"a quote", "a\"b", "a\"b", "a\\\"b", "\"a\\\"b\""},
        {"a backslash", "a\\b", "a\\b", "a\\\\b", "\"a\\\\b\""},
        {"backslashes before a comma", "a\\\\,b", "a\\\\\\\\\\,b", "a\\\\\\\\,b",
         "\"a\\\\\\\\,b\""},
        {"a backslash at the end", "a\\", "a\\\\", "a\\\\", "\"a\\\\\""},
        {"a stray byte",
         "a\xFF"
         "b",
         "a" + fffd + "b", "a" + fffd + "b", "\"a" + fffd + "b\""},
        {"an overlong slash",
         "a\xC0\xAF"
         "b",
         "a" + fffd + fffd + "b", "a" + fffd + fffd + "b", "\"a" + fffd + fffd + "b\""},
        {"a surrogate", "a\xED\xA0\x80", "a" + fffd + fffd + fffd, "a" + fffd + fffd + fffd,
         "\"a" + fffd + fffd + fffd + "\""},
        {"a cut sequence", "a\xE2\x82", "a" + fffd + fffd, "a" + fffd + fffd,
         "\"a" + fffd + fffd + "\""},
        {"UTF-8 kept", "Kühlraum-°C", "Kühlraum-°C", "Kühlraum-°C", "\"Kühlraum-°C\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(influxTag(c.name), c.influx);
        EXPECT_EQ(prometheusLabel(c.name), c.prometheus);
        // In JSON, as the discovery configs name the device by the line and the host.
        const std::string shown = nlohmann::json::parse(c.json);
        // One name serves as host, line and version, so a single config shows all three places.
        // The parse throws on text that is not valid JSON or UTF-8, so a name left unescaped ends
        // the test here.
        const nlohmann::json config = nlohmann::json::parse(
            discoveryConfigs({"ht2207k", c.name, c.name}, 1, 60, c.name)[0].payload);
        EXPECT_EQ(config["device"]["name"], "HT2207K " + shown + " address 1 on " + shown);
        EXPECT_EQ(config["device"]["sw_version"], shown);
        EXPECT_TRUE(isValidUtf8(influxTag(c.name)));
        // Escaping alone is no replacement: "a,b c=d" changes as a tag but gives false here.
        EXPECT_EQ(influxTagReplaces(c.name), c.influx.find(fffd) != std::string::npos);
        // Topic levels (as host and name): UTF-8, and none of the characters MQTT gives a
        // meaning.
        const std::string topic = mqttStateTopic({"ht2207k", c.name, c.name}, 1);
        EXPECT_TRUE(isValidUtf8(topic)) << topic;
        // The length 3 puts the NUL into the set; made from the bare literal, the string would end
        // at the #.
        EXPECT_EQ(topic.find_first_of(std::string("+#\0", 3)), std::string::npos) << topic;
    }
}

TEST(MqttMessages, TopicsAndTheHomeAssistantConfigs) {
    const MqttLine line{"ht2207k", "gw1", "ttyUSB0"};
    EXPECT_EQ(mqttStateTopic(line, 7), "ht2207k/gw1/ttyUSB0/7/state");
    // The prefix keeps its slashes and may span several levels, while host and name are one level
    // each: their dots and the + become _.
    EXPECT_EQ(mqttAvailabilityTopic({"site/a", "gw.1", "tty.usb+0"}, 7),
              "site/a/gw_1/tty_usb_0/7/availability");
    EXPECT_EQ(mqttGatewayTopic({"ht2207k", "gw1", "COM3"}), "ht2207k/gw1/COM3/availability");

    const std::vector<MqttMessage> configs = discoveryConfigs(line, 7, 90, "1.2.3");
    ASSERT_EQ(configs.size(), 2u);
    EXPECT_EQ(configs[0].topic,
              "homeassistant/sensor/ht2207k_ht2207k_gw1_ttyUSB0_7_temperature/config");
    EXPECT_EQ(configs[1].topic,
              "homeassistant/sensor/ht2207k_ht2207k_gw1_ttyUSB0_7_humidity/config");
    // Each config parsed whole: a payload that is no JSON object is none to Home Assistant.
    const auto parsed = [](const std::string& payload) {
        // A payload that does not parse gives an empty object, so the checks below fail on empty
        // texts instead of breaking off.
        QJsonParseError error{};
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromStdString(payload), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError)
            << error.errorString().toStdString() << " at " << error.offset << ": " << payload;
        EXPECT_TRUE(doc.isObject()) << payload;
        return doc.object();
    };
    const QJsonObject temperature = parsed(configs[0].payload);
    const QJsonObject humidity = parsed(configs[1].payload);
    const auto text = [](const QJsonValue& v) { return v.toString().toStdString(); };
    EXPECT_EQ(text(temperature["device_class"]), "temperature");
    EXPECT_EQ(text(temperature["unit_of_measurement"]), "°C");
    EXPECT_EQ(text(temperature["state_class"]), "measurement");
    EXPECT_EQ(text(temperature["value_template"]), "{{ value_json.temperature_c }}");
    EXPECT_EQ(text(temperature["unique_id"]), "ht2207k_ht2207k_gw1_ttyUSB0_7_temperature");
    EXPECT_EQ(temperature["expire_after"].toInt(), 90);
    EXPECT_EQ(text(temperature["state_topic"]), "ht2207k/gw1/ttyUSB0/7/state");
    const QJsonArray availability = temperature["availability"].toArray();
    ASSERT_EQ(availability.size(), 2);
    EXPECT_EQ(text(availability[0].toObject()["topic"]), "ht2207k/gw1/ttyUSB0/availability");
    EXPECT_EQ(text(availability[1].toObject()["topic"]), "ht2207k/gw1/ttyUSB0/7/availability");
    // With "all", both topics have to report available, so the entity goes unavailable when either
    // the gateway or the sensor is down.
    EXPECT_EQ(text(temperature["availability_mode"]), "all");
    const QJsonObject device = temperature["device"].toObject();
    EXPECT_EQ(text(device["name"]), "HT2207K ttyUSB0 address 7 on gw1");
    EXPECT_EQ(text(device["model"]), "HT2207K");
    EXPECT_EQ(text(device["sw_version"]), "1.2.3");
    EXPECT_EQ(device, humidity["device"].toObject()) << "one device for both";
    EXPECT_EQ(text(humidity["value_template"]), "{{ value_json.humidity_rh }}");
    EXPECT_EQ(text(humidity["unit_of_measurement"]), "%");
}

TEST(MqttMessages, LinesThatDifferInPrefixHostOrNameNeverShareAnId) {
    // Pairs that topicSafe alone would make one.
    const MqttLine lines[] = {
        {"ht2207k", "gw1", "line1"}, {"ht2207k", "gw2", "line1"}, {"site/a", "gw1", "line1"},
        {"site_a", "gw1", "line1"},  {"p_gw", "x", "line1"},      {"p", "gw_x", "line1"},
        {"p", "gw.x", "line1"},      {"ht2207k", "gw1", "a.b"},   {"ht2207k", "gw1", "a_b"},
    };
    // A set drops equal entries, so its size reaches the number of lines only if no two ids are
    // the same. Joined with _ alone, p_gw with x and p with gw_x would both give p_gw_x_line1.
    std::set<std::string> ids, clients, states;
    for (const MqttLine& line : lines) {
        ids.insert(mqttLineId(line));
        clients.insert(mqttClientId(line));
        states.insert(mqttStateTopic(line, 1));
    }
    EXPECT_EQ(ids.size(), std::size(lines));
    // A broker closes the older connection when a second client comes with the same id, so two
    // gateways sharing one would keep throwing each other out.
    EXPECT_EQ(clients.size(), std::size(lines));
    // The topics keep the prefix as given: only the two hosts' forms of one name may meet.
    EXPECT_EQ(mqttLineId(lines[0]), "ht2207k_ht2207k_gw1_line1") << "plain parts, no hash";
    EXPECT_TRUE(
        std::regex_match(mqttLineId(lines[2]), std::regex("ht2207k_site_a_gw1_line1_[0-9a-f]{8}")))
        << mqttLineId(lines[2]);
}

// An MQTT string holds at most 65535 bytes, as its length is sent in two. The prefix goes between
// the two underscores of ht2207k__gw1; 250 is the wider of the two addresses, and temperature is
// longer than humidity. So longest fills the limit exactly, and one more p goes over it.
TEST(MqttMessages, APrefixMqttCannotCarryIsNamed) {
    // The longest topic a prefix goes into is the discovery config's, which holds it too.
    const std::string longest(
        65535 -
            std::string("homeassistant/sensor/ht2207k__gw1_ttyUSB0_250_temperature/config").size(),
        'p');
    const struct {
        std::string prefix;
        const char* says; // empty: accepted
    } cases[] = {
        {"ht2207k", ""},
        {"site/hall 1/ü", ""},
        {longest, ""},
        {longest + "p", "--mqtt-prefix is too long: with it a topic would be 65536 bytes"},
        {"", "--mqtt-prefix takes a topic, not an empty one"},
        {"a/+/b", "--mqtt-prefix takes a topic without + and #"},
        {"a/#", "--mqtt-prefix takes a topic without + and #"},
        {std::string("a\0b", 3), "--mqtt-prefix takes UTF-8 text without NUL"},
        {"caf\xe9", "--mqtt-prefix takes UTF-8 text"},
        {"\xc0\xaf", "--mqtt-prefix takes UTF-8 text"},     // an overlong '/'
        {"\xed\xa0\x80", "--mqtt-prefix takes UTF-8 text"}, // a surrogate
        {"\xe2\x82", "--mqtt-prefix takes UTF-8 text"},     // cut short
    };
    for (const auto& c : cases) {
        // The words are the command line's (cli/error_text.cpp), of the problem's value.
        const std::string problem =
            mqttPrefixText(mqttPrefixProblem({c.prefix, "gw1", "ttyUSB0"}, {1, 250}));
        // An accepted prefix needs its own comparison, because every text starts with the empty
        // string. The failure prints the prefix's size, as the text itself can be some 65 kB.
        if (*c.says == '\0')
            EXPECT_EQ(problem, "") << c.prefix.size();
        else
            EXPECT_TRUE(problem.starts_with(c.says)) << problem;
    }
}

TEST(ConfigFile, EveryOptionByItsLongNameTheCommandLineWinning) {
    const std::filesystem::path file =
        std::filesystem::path(::testing::TempDir()) / "ht2207k-gateway-test.conf";
    // The stream is a temporary, flushed and closed at the end of this statement, so the parser
    // finds the whole file. The options of watch stand under its own table, the global ones above
    // it.
    std::ofstream(file) << "# a line of three sensors\n"
                           "port = \"/dev/ttyUSB1\"\n"
                           "baud = 19200\n"
                           "address = [\"1-3\", \"9\"]\n"
                           "format = \"influx\"\n"
                           "[watch]\n"
                           "interval = 5000\n"
                           "prometheus = \"/var/lib/ht2207k/line.prom\"\n"
                           "mqtt = \"mqtt://gw@broker\"\n"
                           "mqtt-queue = 500\n"
                           "no-discovery = true\n";
    const ParsedCommandLine parsed =
        parseCommandLine({"--config", file.string(), "-b", "9600", "watch"});
    // Comes before the assertion, which would leave the test on failure with the file still there.
    std::filesystem::remove(file);
    ASSERT_TRUE(parsed.invocation) << parsed.err;
    const Invocation& inv = *parsed.invocation;
    EXPECT_EQ(inv.global.port, "/dev/ttyUSB1");
    EXPECT_EQ(inv.global.baud, 9600);
    // "1-3" is a range that includes both ends; the single 9 follows in the order given.
    EXPECT_EQ(inv.global.addresses, (std::vector<int>{1, 2, 3, 9}));
    EXPECT_EQ(inv.global.format, Format::Influx);
    EXPECT_EQ(inv.watch.intervalMs, 5000);
    EXPECT_EQ(inv.watch.prometheusFile, "/var/lib/ht2207k/line.prom");
    EXPECT_EQ(inv.watch.mqtt.broker.user, "gw");
    EXPECT_EQ(inv.watch.mqtt.queue, 500u);
    EXPECT_FALSE(inv.watch.mqtt.discovery);

    // A config file that is named but absent is an error, with status 2 and its path in the
    // message, and not a silent return to the defaults.
    const ParsedCommandLine missing = parseCommandLine({"--config", "/nonexistent.conf", "read"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("/nonexistent.conf"), std::string::npos) << missing.err;
}

} // namespace
