// ht2207k-cli run as a program against ht2207k-sim on a pseudo-terminal (and, for what the
// simulator cannot play, against a sensor scripted by the test). Every wait is bounded; each
// test stops exactly the processes it started.

#include "childprocess.h"
#include "json_reading.h"
#include "output_text.h"
#include "scripted_sensor.h"
#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr auto kStartWait = 10s;
constexpr auto kRunWait = 60s;

const std::regex kTextLine(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d address (\d+): )"
                           R"(temperature (-?\d+\.\d\d) °C, humidity (\d+\.\d\d) %RH, offsets )"
                           R"((-?\d+\.\d\d) °C / (-?\d+\.\d\d) %RH, baud (\d+)$)");

// The fields of a text reading: address, temperature, humidity, offsets, baud.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::smatch m;
    if (!std::regex_match(line, m, kTextLine))
        return {};
    return {m[1], m[2], m[3], m[4], m[5], m[6]};
}

std::string findExecutable(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (const fs::path candidate = fs::path(dir) / name; access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    return {};
}

class CliOnPty : public SimFixture {
protected:
    // ht2207k-cli on the link, to its end.
    Finished cli(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
        args.insert(args.begin(), {"-p", m_link});
        return runProgram(HT2207K_CLI_PATH, args, env, kRunWait);
    }
    Finished cliOn(const std::string& port, std::vector<std::string> args) {
        args.insert(args.begin(), {"-p", port});
        return runProgram(HT2207K_CLI_PATH, args, {}, kRunWait);
    }
    // `-f csv calibrate ARGS`, which must end well with a row for the temperature and one for
    // the humidity ending as given; its lines.
    std::vector<std::string> calibrateCsv(std::vector<std::string> args,
                                          const std::string& temperatureRow,
                                          const std::string& humidityRow) {
        args.insert(args.begin(), {"-f", "csv", "calibrate"});
        const Finished calibrate = cli(args);
        EXPECT_EQ(calibrate.status, 0) << calibrate.err;
        const std::vector<std::string> lines = linesOf(calibrate.out);
        EXPECT_EQ(lines.size(), 3u) << calibrate.out;
        if (lines.size() == 3) {
            EXPECT_TRUE(lines[1].ends_with(temperatureRow)) << lines[1];
            EXPECT_TRUE(lines[2].ends_with(humidityRow)) << lines[2];
        }
        return lines;
    }
    // The fields of what `read` prints.
    std::vector<std::string> readFields() { return fieldsOf(linesOf(cli({"read"}).out).at(0)); }
};

TEST_F(CliOnPty, ReadPrintsOneReadingInEachFormat) {
    ASSERT_TRUE(startSim({"--temperature", "-12.34", "--humidity", "45.67"}));
    const Finished text = cli({"read"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(fieldsOf(text.out.substr(0, text.out.size() - 1)),
              (std::vector<std::string>{"1", "-12.34", "45.67", "0.00", "0.00", "9600"}))
        << text.out;

    const Finished csv = cli({"-f", "csv", "read"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> rows = linesOf(csv.out);
    ASSERT_EQ(rows.size(), 2u) << csv.out;
    EXPECT_EQ(rows[0], "time,address,temperature_c,humidity_rh,temperature_offset_c,"
                       "humidity_offset_rh,baud");
    EXPECT_TRUE(rows[1].ends_with(",1,-12.34,45.67,0.00,0.00,9600")) << rows[1];

    const Finished json = cli({"--format", "json", "read"});
    EXPECT_EQ(json.status, 0) << json.err;
    ASSERT_EQ(linesOf(json.out).size(), 1u) << json.out;
    EXPECT_TRUE(isJsonReading(linesOf(json.out)[0], 1, -12.34, 45.67, 0, 0, 9600)) << json.out;
}

TEST_F(CliOnPty, StationsAbove247AreReachedThroughRawRequests) {
    ASSERT_TRUE(startSim({"--address", "248"}));
    const Finished read = cli({"-a", "248", "-v", "read"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(fieldsOf(linesOf(read.out).at(0)).at(0), "248") << read.out;
    EXPECT_NE(read.err.find("-> F8 03 00 00 00 05"), std::string::npos) << read.err;
    EXPECT_NE(read.err.find("<- F8 03 0A"), std::string::npos) << read.err;
}

TEST_F(CliOnPty, BadValuesSendNothing) {
    ASSERT_TRUE(startSim());
    const std::vector<std::vector<std::string>> invocations{
        {"-b", "1200", "read"},
        {"-a", "251", "-v", "read"},
        {"-t", "5", "watch", "-n", "2"},
        {"set", "temperature-offset", "12"},
        {"set", "baud", "300"},
        {"find", "--from", "300"},
        {"calibrate", "--humidity", "101"},
        {"watch", "-o", (m_dir / "no" / "such" / "dir.csv").string()},
    };
    for (const std::vector<std::string>& args : invocations) {
        const Finished bad = cli(args);
        EXPECT_EQ(bad.status, 2) << args.at(1) << ": " << bad.err;
        EXPECT_NE(bad.err.find("ht2207k-cli: "), std::string::npos);
        EXPECT_EQ(countOf(bad.err, "->"), 0u) << bad.err;
    }
    // The simulator's log shows the one good read after them, and nothing before it.
    EXPECT_EQ(cli({"read"}).status, 0);
    EXPECT_TRUE(m_sim->waitForError("ht2207k-sim: <- 01 03", kStartWait));
    EXPECT_EQ(requestsSeen(), 1u) << m_sim->err();
}

TEST_F(CliOnPty, PortThatCannotBeOpenedExitsThree) {
    const Finished missing = cliOn((m_dir / "nothing").string(), {"read"});
    EXPECT_EQ(missing.status, 3);
    EXPECT_NE(missing.err.find((m_dir / "nothing").string()), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("No such file"), std::string::npos) << missing.err;

    // COMn with no device behind it says how to give one.
    const Finished com = runProgram(HT2207K_CLI_PATH, {"-p", "COM25", "read"},
                                    {"HT2207K_COM25=" + (m_dir / "absent").string()});
    EXPECT_EQ(com.status, 3);
    EXPECT_NE(com.err.find("COM25"), std::string::npos) << com.err;
}

TEST_F(CliOnPty, ComNumbersResolveAsTheWindowResolvesThem) {
    ASSERT_TRUE(startSim());
    const std::vector<std::string> env{"HT2207K_COM3=" + m_link,
                                       "HT2207K_COM4=" + (m_dir / "gone").string()};
    const Finished read = runProgram(HT2207K_CLI_PATH, {"-p", "COM3", "read"}, env);
    EXPECT_EQ(read.status, 0) << read.err;
    const Finished ports = runProgram(HT2207K_CLI_PATH, {"ports"}, env);
    EXPECT_EQ(ports.status, 0) << ports.err;
    const std::vector<std::string> lines = linesOf(ports.out);
    ASSERT_EQ(lines.size(), 25u) << ports.out;
    EXPECT_EQ(lines[2], "COM3\t" + m_link);
    EXPECT_EQ(lines[3], "COM4\t" + (m_dir / "gone").string() + ": missing");
}

TEST_F(CliOnPty, SilenceCrcErrorsAndRetries) {
    ASSERT_TRUE(startSim({"--drop", "1"}));
    const Finished silent = cli({"-t", "50", "-r", "2", "-v", "read"});
    EXPECT_EQ(silent.status, 4);
    EXPECT_EQ(countOf(silent.err, "-> 01 03"), 3u) << silent.err; // one try and two more
    for (const char* hint : {"timeout", "A/B wiring", "baud rate", "address", "ht2207k-cli find"})
        EXPECT_NE(silent.err.find(hint), std::string::npos) << hint << ": " << silent.err;
    EXPECT_EQ(silent.out, "");

    ASSERT_TRUE(startSim({"--corrupt-crc", "1"}));
    const Finished garbled = cli({"-t", "50", "-r", "1", "read"});
    EXPECT_EQ(garbled.status, 4);
    EXPECT_NE(garbled.err.find("CRC error, 2 tries"), std::string::npos) << garbled.err;

    // Half the replies lost: the retries carry every read through.
    ASSERT_TRUE(startSim({"--drop", "0.5", "--seed", "7"}));
    const Finished watch =
        cli({"-t", "50", "-r", "10", "-f", "csv", "watch", "-n", "5", "-i", "50"});
    EXPECT_EQ(watch.status, 0) << watch.err;
    EXPECT_EQ(linesOf(watch.out).size(), 6u) << watch.out;
    EXPECT_GT(requestsSeen(), 5u);
}

TEST_F(CliOnPty, AnExceptionIsTheSensorsAnswerAndNotRetried) {
    ScriptedSensor refusing([](const Bytes& request) -> std::optional<Bytes> {
        return Bytes{request[0], static_cast<std::uint8_t>(request[1] | 0x80), 0x02};
    });
    ASSERT_TRUE(refusing.isValid());
    const Finished read = cliOn(refusing.path(), {"-r", "5", "read"});
    EXPECT_EQ(read.status, 4);
    EXPECT_NE(read.err.find("exception 02 (illegal data address"), std::string::npos) << read.err;
    EXPECT_EQ(refusing.requests().size(), 1u);
}

TEST_F(CliOnPty, WatchCountsItsRequestsAndSaysHowTheyWent) {
    ASSERT_TRUE(startSim());
    const Finished all = cli({"watch", "-n", "3", "-i", "50"});
    EXPECT_EQ(all.status, 0) << all.err;
    const std::vector<std::string> lines = linesOf(all.out);
    ASSERT_EQ(lines.size(), 3u) << all.out;
    for (const std::string& line : lines)
        EXPECT_EQ(fieldsOf(line).size(), 6u) << line;
    EXPECT_NE(all.err.find("watch: 3 requests, 3 answered, 0 timeouts, 0 bad replies"),
              std::string::npos)
        << all.err;

    ASSERT_TRUE(startSim({"--drop", "1"}));
    const Finished none = cli({"-t", "30", "-r", "0", "watch", "-n", "2", "-i", "50"});
    EXPECT_EQ(none.status, 4);
    EXPECT_EQ(countOf(none.err, ": no valid reply from address 1"), 2u) << none.err;
    EXPECT_NE(none.err.find("watch: 2 requests, 0 answered, 2 timeouts, 0 bad replies"),
              std::string::npos)
        << none.err;
}

// SIGHUP is a closed terminal or ssh session: the same normal end.
TEST_F(CliOnPty, WatchEndsNormallyOnCtrlCAndSigtermAndSighup) {
    ASSERT_TRUE(startSim());
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string file = (m_dir / ("watch" + std::to_string(sig) + ".txt")).string();
        ChildProcess watch(HT2207K_CLI_PATH, {"-p", m_link, "watch", "-i", "50", "-o", file});
        // Each reading is flushed as it is printed, so it is here while the watch runs, on
        // standard output and in the file.
        ASSERT_TRUE(watch.waitForOutput(" baud 9600\n", kStartWait)) << watch.err();
        std::ifstream in(file);
        std::string first;
        EXPECT_TRUE(std::getline(in, first) && first.ends_with(" baud 9600")) << first;
        watch.signal(sig);
        EXPECT_EQ(watch.waitExit(kStartWait), 0) << sig << ": " << watch.err();
        EXPECT_NE(watch.err().find("watch: "), std::string::npos) << watch.err();
        EXPECT_NE(watch.err().find(" answered, 0 timeouts, 0 bad replies"), std::string::npos)
            << watch.err();
    }
}

TEST_F(CliOnPty, WatchAppendsToACsvFileWithOneHeader) {
    ASSERT_TRUE(startSim());
    const std::string file = (m_dir / "drift.csv").string();
    for (int run = 0; run < 2; ++run) {
        const Finished watch = cli({"-f", "csv", "watch", "-n", "2", "-i", "50", "-o", file});
        EXPECT_EQ(watch.status, 0) << watch.err;
        EXPECT_EQ(linesOf(watch.out).size(), 3u) << watch.out; // stdout has its own header
    }
    std::ifstream in(file);
    const std::string content((std::istreambuf_iterator<char>(in)), {});
    const std::vector<std::string> lines = linesOf(content);
    ASSERT_EQ(lines.size(), 5u) << content;
    EXPECT_EQ(countOf(content, "time,address,"), 1u) << content;
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].ends_with(",1,25.00,60.00,0.00,0.00,9600")) << lines[i];

    const std::string json = (m_dir / "drift.jsonl").string();
    EXPECT_EQ(cli({"-f", "json", "watch", "-n", "1", "-o", json}).status, 0);
    std::ifstream jsonIn(json);
    const std::string jsonContent((std::istreambuf_iterator<char>(jsonIn)), {});
    ASSERT_EQ(linesOf(jsonContent).size(), 1u) << jsonContent;
    EXPECT_TRUE(isJsonReading(linesOf(jsonContent)[0], 1, 25, 60, 0, 0, 9600)) << jsonContent;

    // A device is no file of readings: refused before anything is sent (a full disk is in
    // disk_full_test.sh).
    const std::size_t sent = requestsSeen();
    const Finished full = cli({"watch", "-n", "2", "-i", "50", "-o", "/dev/full"});
    EXPECT_EQ(full.status, 2) << full.err;
    EXPECT_NE(full.err.find("/dev/full: it is a character device"), std::string::npos) << full.err;
    EXPECT_EQ(requestsSeen(), sent);
}

TEST_F(CliOnPty, SetWritesAndReadsBack) {
    ASSERT_TRUE(startSim());
    const Finished t = cli({"set", "temperature-offset", "-1.5"});
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(fieldsOf(linesOf(t.out).at(0)),
              (std::vector<std::string>{"1", "23.50", "60.00", "-1.50", "0.00", "9600"}));
    const Finished h = cli({"set", "humidity-offset", "2.25"});
    EXPECT_EQ(h.status, 0) << h.err;
    EXPECT_EQ(fieldsOf(linesOf(h.out).at(0)),
              (std::vector<std::string>{"1", "23.50", "62.25", "-1.50", "2.25", "9600"}));

    const Finished baud = cli({"set", "baud", "19200"});
    EXPECT_EQ(baud.status, 0) << baud.err;
    EXPECT_EQ(fieldsOf(linesOf(baud.out).at(0)).at(5), "19200");
    EXPECT_EQ(cli({"-t", "50", "-r", "0", "read"}).status, 4); // no longer at 9600
    EXPECT_EQ(cli({"-b", "19200", "read"}).status, 0);
}

TEST_F(CliOnPty, SetBaudWithoutAReplyAtTheNewRateSaysTheOldMayStillHold) {
    // Answers the write, then never again: as a sensor that did not take the new rate.
    std::atomic<bool> written{false};
    ScriptedSensor sensor([&written](const Bytes& request) -> std::optional<Bytes> {
        if (written)
            return std::nullopt;
        written = request[1] == 0x06;
        return Bytes(request.begin(), request.end() - 2); // the echo
    });
    ASSERT_TRUE(sensor.isValid());
    const Finished set = cliOn(sensor.path(), {"-t", "50", "-r", "1", "set", "baud", "4800"});
    EXPECT_EQ(set.status, 5) << set.err;
    EXPECT_NE(set.err.find("no valid reply at the new rate 4800 baud"), std::string::npos)
        << set.err;
    EXPECT_NE(set.err.find("may still be at 9600 baud"), std::string::npos) << set.err;
}

// One sensor on the bus at each rate: the quick station-250 read finds it, in find's order,
// and find stops there.
TEST_F(CliOnPty, FindsOneSensorAtEachBaudRate) {
    std::size_t rates = 0;
    for (const char* baud : {"9600", "19200", "4800", "2400"}) {
        ++rates;
        ASSERT_TRUE(startSim({"--address", "17", "--baud", baud}));
        const Finished find = cli({"-t", "60", "-r", "0", "-v", "find"});
        EXPECT_EQ(find.status, 0) << baud << ": " << find.err;
        const std::vector<std::string> lines = linesOf(find.out);
        ASSERT_EQ(lines.size(), 1u) << find.out;
        const std::vector<std::string> fields = fieldsOf(lines[0]);
        ASSERT_EQ(fields.size(), 6u) << lines[0];
        EXPECT_EQ(fields[0], "17");
        EXPECT_EQ(fields[5], baud);
        // No scan: a station-250 read at each rate up to its own, and the full read.
        EXPECT_EQ(countOf(find.err, "-> FA 03 00 00 00 01"), rates) << find.err;
        EXPECT_EQ(countOf(find.err, "-> 11 03 00 00 00 05"), 1u) << find.err;
        // Standard error is a pipe here: no progress line.
        EXPECT_EQ(find.err.find("left"), std::string::npos) << find.err;
    }
}

TEST_F(CliOnPty, FindAllGoesOnToTheOtherRatesAfterASensor) {
    ASSERT_TRUE(startSim({"--address", "3", "--baud", "9600", "--address", "9", "--baud", "2400"}));
    const Finished first = cli({"-t", "60", "-r", "0", "-f", "csv", "find"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(linesOf(first.out).size(), 2u) << first.out; // stops at the first found
    const Finished find = cli({"-t", "60", "-r", "0", "-f", "csv", "find", "--all"});
    EXPECT_EQ(find.status, 0) << find.err;
    const std::vector<std::string> lines = linesOf(find.out);
    ASSERT_EQ(lines.size(), 3u) << find.out; // the header and one row each
    EXPECT_TRUE(lines[1].ends_with(",3,25.00,60.00,0.00,0.00,9600")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with(",9,25.00,60.00,0.00,0.00,2400")) << lines[2];
}

// The quick pass and the thorough one: two address reads per rate, none retried (nothing
// came back at all), and no scan.
TEST_F(CliOnPty, FindWithNoSensorExitsFourWithoutScanning) {
    ASSERT_TRUE(startSim({"--drop", "1"}));
    const Finished find = cli({"-t", "40", "-r", "3", "-v", "find"});
    EXPECT_EQ(find.status, 4);
    EXPECT_EQ(find.out, "");
    EXPECT_EQ(countOf(find.err, "->"), 8u) << find.err;
    EXPECT_EQ(countOf(find.err, "-> FA 03 00 00 00 01"), 8u) << find.err;
    EXPECT_NE(find.err.find("no sensor answered"), std::string::npos) << find.err;
}

TEST_F(CliOnPty, FindScansTheRangeGiven) {
    ASSERT_TRUE(startSim({"--address", "5", "--baud", "4800"}));
    const Finished find = cli({"-t", "100", "-r", "0", "-f", "csv", "find", "--bauds", "4800,9600",
                               "--from", "3", "--to", "8"});
    EXPECT_EQ(find.status, 0) << find.err;
    const std::vector<std::string> lines = linesOf(find.out);
    ASSERT_EQ(lines.size(), 2u) << find.out;
    EXPECT_TRUE(lines[1].ends_with(",5,25.00,60.00,0.00,0.00,4800")) << lines[1];
    // Addresses 3 to 8 at both rates; 5's answer is its reading.
    EXPECT_EQ(requestsSeen(), 2u * 6) << m_sim->err();
}

TEST_F(CliOnPty, FindsTwoSensorsWhoseAnswersCollide) {
    m_sim = std::make_unique<ChildProcess>(
        HT2207K_SIM_PATH, std::vector<std::string>{"--link", m_link, "--steady", "--verbose",
                                                   "--address", "1", "--address", "7"});
    ASSERT_TRUE(m_sim->waitForOutput(" baud)", kStartWait)) << m_sim->out() << m_sim->err();
    // A timeout with room for a busy machine: the scan's own per-address timeout stays the
    // wire time and its margin.
    const Finished find =
        cli({"-t", "500", "-r", "0", "-v", "find", "--bauds", "9600", "--from", "1", "--to", "10"});
    EXPECT_EQ(find.status, 0) << find.err;
    const std::vector<std::string> lines = linesOf(find.out);
    ASSERT_EQ(lines.size(), 2u) << find.out;
    EXPECT_EQ(fieldsOf(lines[0]).at(0), "1");
    EXPECT_EQ(fieldsOf(lines[1]).at(0), "7");
    // The garbled station-250 answer led to the scan of the range, to its end.
    EXPECT_EQ(countOf(find.err, "-> 0A 03 00 00 00 05"), 1u) << find.err;
}

TEST_F(CliOnPty, CalibrateMovesTheOffsetsToTheReferences) {
    ASSERT_TRUE(startSim({"--temperature", "25", "--humidity", "60"}));
    ASSERT_EQ(cli({"set", "temperature-offset", "0.2"}).status, 0);
    const std::vector<std::string> lines =
        calibrateCsv({"--temperature", "24.5", "--humidity", "61", "--samples", "2"},
                     ",1,temperature,24.50,25.20,0.20,-0.50,24.50,0.00,0.00,-0.70,0.05,moved",
                     ",1,humidity,61.00,60.00,0.00,1.00,61.00,0.00,0.00,1.00,0.05,moved");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "time,address,quantity,reference,average_before,offset_before,"
                        "offset_after,average_after,sd_before,sd_after,change,tolerance,result");
    EXPECT_EQ(readFields(),
              (std::vector<std::string>{"1", "24.50", "61.00", "-0.50", "1.00", "9600"}));
}

// Hundredths whose hundredfold double falls just below them (0.29 * 100 is 28.999...): a
// reading, a reference or an average taken through a double and cut to an integer anywhere
// between the register and the text would print one hundredth less.
TEST_F(CliOnPty, HundredthsNoDoubleHoldsExactlyReachTheTextAsTheSensorHoldsThem) {
    ASSERT_TRUE(startSim({"--temperature", "0.86", "--humidity", "0.84"}));
    calibrateCsv({"--temperature", "0.29", "--humidity", "1.13", "--samples", "1"},
                 ",1,temperature,0.29,0.86,0.00,-0.57,0.29,0.00,0.00,-0.57,0.05,moved",
                 ",1,humidity,1.13,0.84,0.00,0.29,1.13,0.00,0.00,0.29,0.05,moved");
    EXPECT_EQ(readFields(),
              (std::vector<std::string>{"1", "0.29", "1.13", "-0.57", "0.29", "9600"}));

    // set prints the reading it read back.
    const Finished set = cli({"set", "temperature-offset", "-0.29"});
    EXPECT_EQ(set.status, 0) << set.err;
    ASSERT_FALSE(linesOf(set.out).empty()) << set.err;
    EXPECT_EQ(fieldsOf(linesOf(set.out).at(0)),
              (std::vector<std::string>{"1", "0.57", "1.13", "-0.29", "0.29", "9600"}));
}

TEST_F(CliOnPty, CalibrateRefusesAnOffsetBeyondTenAndWritesNothing) {
    ASSERT_TRUE(startSim({"--temperature", "25"}));
    const Finished calibrate = cli({"calibrate", "--temperature", "40", "--samples", "1"});
    EXPECT_EQ(calibrate.status, 2);
    EXPECT_NE(calibrate.err.find("15.00 °C, outside -10.00 to 10.00; nothing was written"),
              std::string::npos)
        << calibrate.err;
    EXPECT_EQ(countOf(m_sim->err(), "ht2207k-sim: <- 01 06"), 0u) << m_sim->err();
}

TEST_F(CliOnPty, CalibrateWritesTheOldOffsetBackWhenTheReadingDoesNotMove) {
    // A sensor that stores its offsets but reports the bare measurement.
    std::mutex mutex;
    std::uint16_t offset = 30; // 0.30 °C
    ScriptedSensor sensor([&](const Bytes& request) -> std::optional<Bytes> {
        std::lock_guard lock(mutex);
        if (request[1] == 0x06) {
            if (request[2] == 0x0A && request[3] == 0x00)
                offset = static_cast<std::uint16_t>((request[4] << 8) | request[5]);
            return Bytes(request.begin(), request.end() - 2);
        }
        return Bytes{request[0],
                     0x03,
                     0x0A,
                     0x09,
                     0xC4,
                     0x17,
                     0x70,
                     static_cast<std::uint8_t>(offset >> 8),
                     static_cast<std::uint8_t>(offset),
                     0x00,
                     0x00,
                     0x25,
                     0x80};
    });
    ASSERT_TRUE(sensor.isValid());
    const Finished calibrate =
        cliOn(sensor.path(), {"calibrate", "--temperature", "24.5", "--samples", "1"});
    EXPECT_EQ(calibrate.status, 5) << calibrate.err;
    // The evidence, on standard output as for a calibration that worked.
    EXPECT_NE(calibrate.out.find("moved 0.00 °C for a step of -0.50 °C (tolerance 0.05 °C"),
              std::string::npos)
        << calibrate.out;
    EXPECT_NE(calibrate.out.find("not the step, the old offset was written back"),
              std::string::npos)
        << calibrate.out;
    EXPECT_NE(calibrate.err.find("does not seem to add its offset"), std::string::npos)
        << calibrate.err;
    EXPECT_NE(calibrate.err.find("wrote the old offsets back and read them back: temperature "
                                 "0.30 °C"),
              std::string::npos)
        << calibrate.err;
    // The new offset -0.20 went out, then the old 0.30 again.
    std::vector<std::uint16_t> writes;
    for (const Bytes& r : sensor.requests())
        if (r[1] == 0x06)
            writes.push_back(static_cast<std::uint16_t>((r[4] << 8) | r[5]));
    EXPECT_EQ(writes, (std::vector<std::uint16_t>{static_cast<std::uint16_t>(-20), 30}));
    std::lock_guard lock(mutex);
    EXPECT_EQ(offset, 30);
}

// A sensor that keeps its two offsets and adds them to 25.00 °C and 60.00 %RH, and refuses
// (exception 04) the requests the case names: what calibrate leaves on it when a step fails.
struct CalibrationFailure {
    const char* name;
    // Refuses the request given the offset writes answered before it.
    std::function<bool(const Bytes& request, int writesAnswered)> refuses;
    std::vector<std::uint16_t> writes; // every offset write received, in order
    std::vector<std::string> said;     // on stderr
};

void PrintTo(const CalibrationFailure& c, std::ostream* os) {
    *os << c.name;
}

class CalibrateRestores : public CliOnPty,
                          public ::testing::WithParamInterface<CalibrationFailure> {};

TEST_P(CalibrateRestores, TheOffsetsItHadWritten) {
    const CalibrationFailure& c = GetParam();
    std::mutex mutex;
    std::uint16_t offsets[2] = {30, static_cast<std::uint16_t>(-50)}; // 0.30 °C, -0.50 %RH
    int writesAnswered = 0;
    ScriptedSensor sensor([&](const Bytes& request) -> std::optional<Bytes> {
        std::lock_guard lock(mutex);
        if (c.refuses(request, writesAnswered))
            return Bytes{request[0], static_cast<std::uint8_t>(request[1] | 0x80), 0x04};
        if (request[1] == 0x06) {
            offsets[request[3] == 0x00 ? 0 : 1] =
                static_cast<std::uint16_t>((request[4] << 8) | request[5]);
            ++writesAnswered;
            return Bytes(request.begin(), request.end() - 2);
        }
        const auto word = [](int v) {
            return std::pair{static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
        };
        const auto [t1, t0] = word(2500 + static_cast<std::int16_t>(offsets[0]));
        const auto [h1, h0] = word(6000 + static_cast<std::int16_t>(offsets[1]));
        const auto [o1, o0] = word(offsets[0]);
        const auto [p1, p0] = word(offsets[1]);
        return Bytes{request[0], 0x03, 0x0A, t1, t0, h1, h0, o1, o0, p1, p0, 0x25, 0x80};
    });
    ASSERT_TRUE(sensor.isValid());
    // Temperature 25.30 to 24.50: offset -0.50; humidity 59.50 to 61.00: offset 1.00.
    const Finished calibrate = cliOn(sensor.path(), {"calibrate", "--temperature", "24.5",
                                                     "--humidity", "61", "--samples", "1"});
    EXPECT_EQ(calibrate.status, 4) << calibrate.err;
    EXPECT_EQ(calibrate.out, "");
    for (const std::string& words : c.said)
        EXPECT_NE(calibrate.err.find(words), std::string::npos) << words << "\n" << calibrate.err;

    std::vector<std::uint16_t> writes;
    for (const Bytes& r : sensor.requests())
        if (r[1] == 0x06)
            writes.push_back(static_cast<std::uint16_t>((r[4] << 8) | r[5]));
    EXPECT_EQ(writes, c.writes);
    std::lock_guard lock(mutex);
    EXPECT_EQ(offsets[0], 30);
    EXPECT_EQ(offsets[1], static_cast<std::uint16_t>(-50));
}

INSTANTIATE_TEST_SUITE_P(
    AfterAFailedStep, CalibrateRestores,
    ::testing::Values(
        // The temperature offset is on the sensor when the humidity's write is refused.
        // The refused write may have been taken all the same: both go back.
        CalibrationFailure{
            "SecondWrite",
            [](const Bytes& r, int writes) { return r[1] == 0x06 && r[3] == 0x02 && writes == 1; },
            {static_cast<std::uint16_t>(-50), 100, 30, static_cast<std::uint16_t>(-50)},
            {"writing the humidity offset 1.00 %RH failed"}},
        // Both offsets are on the sensor when the reading after them is refused.
        CalibrationFailure{
            "Resample",
            [](const Bytes& r, int writes) { return r[1] == 0x03 && writes == 2; },
            {static_cast<std::uint16_t>(-50), 100, 30, static_cast<std::uint16_t>(-50)},
            {"wrote the old offsets back and read them back: temperature 0.30 °C, humidity "
             "-0.50 %RH"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliOnPty, Rs485OnALineWithoutItIsANoteNotAFailure) {
    ASSERT_TRUE(startSim());
    const Finished read = cli({"--rs485", "read"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_NE(read.err.find("cannot drive RTS"), std::string::npos) << read.err;
    EXPECT_EQ(linesOf(read.out).size(), 1u);
}

// A second master on the same sensor: mbpoll (libmodbus too, but its own framing and
// decoding) reads the registers the CLI prints.
TEST_F(CliOnPty, ReadAgreesWithMbpoll) {
    const std::string mbpoll = findExecutable("mbpoll");
    if (mbpoll.empty())
        GTEST_SKIP() << "mbpoll is not installed (./scripts/setup-deps.sh installs it)";
    ASSERT_TRUE(startSim({"--temperature", "-12.34", "--humidity", "45.67"}));
    ASSERT_EQ(cli({"set", "temperature-offset", "-1.5"}).status, 0);
    const Finished poll = runProgram(mbpoll,
                                     {"-m", "rtu", "-b", "9600", "-P", "none", "-a", "1", "-0",
                                      "-1", "-o", "2", "-t", "4", "-r", "0", "-c", "5", m_link},
                                     {}, kRunWait);
    ASSERT_EQ(poll.status, 0) << poll.out << poll.err;
    std::vector<std::string> registers;
    const std::regex line(R"(\[(\d)\]:\s+(-?\d+))");
    for (std::sregex_iterator m(poll.out.begin(), poll.out.end(), line), end; m != end; ++m)
        registers.push_back((*m)[2]);
    ASSERT_EQ(registers.size(), 5u) << poll.out;
    const auto hundredths = [](const std::string& r) {
        const int v = std::stoi(r);
        const int s = v > 32767 ? v - 65536 : v; // mbpoll may print them unsigned
        char text[16];
        std::snprintf(text, sizeof text, "%s%d.%02d", s < 0 ? "-" : "", std::abs(s) / 100,
                      std::abs(s) % 100);
        return std::string(text);
    };
    const Finished read = cli({"read"});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(fieldsOf(linesOf(read.out).at(0)),
              (std::vector<std::string>{"1", hundredths(registers[0]), hundredths(registers[1]),
                                        hundredths(registers[2]), hundredths(registers[3]),
                                        registers[4]}))
        << poll.out;
}

TEST_F(CliOnPty, OutputThatCannotBeWrittenExitsOneInEveryCommand) {
    ASSERT_TRUE(startSim());
    const std::vector<std::vector<std::string>> invocations{
        {"--help"},
        {"--version"},
        {"ports"},
        {"read"},
        {"-f", "csv", "read"},
        {"watch", "-n", "3", "-i", "50"},
        {"set", "temperature-offset", "0.5"},
        {"-t", "60", "-r", "0", "find", "--from", "1", "--to", "2"},
        {"calibrate", "--temperature", "25", "--samples", "1"},
    };
    for (const std::vector<std::string>& args : invocations) {
        // The shell only points standard output at the full device and becomes the program.
        std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" > /dev/full", HT2207K_CLI_PATH,
                                       "-p", m_link};
        shell.insert(shell.end(), args.begin(), args.end());
        const Finished full = runProgram("/bin/sh", shell, {}, kRunWait);
        EXPECT_EQ(full.status, 1) << args.front() << ": " << full.err;
        EXPECT_EQ(countOf(full.err, "cannot write to standard output: No space left on device"), 1u)
            << args.front() << ": " << full.err;
        // The watch ends at its first reading instead of polling on for nobody.
        if (args.front() == "watch") {
            EXPECT_NE(full.err.find("watch: 1 request, 1 answered"), std::string::npos) << full.err;
        }
    }
}

} // namespace
