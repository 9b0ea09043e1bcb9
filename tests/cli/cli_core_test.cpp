// ht2207k-cli's pure parts: the values it accepts, what it prints, the CSV append, the offset
// arithmetic, the reply checks and the command line, without a port.

#include "cli/calibration.h"
#include "cli/calibration_text.h"
#include "cli/command_line.h"
#include "cli/config_check.h"
#include "cli/line_text.h"
#include "cli/unknown_command.h"
#include "line/find_plan.h"
#include "line/reply_check.h"
#include "modbus/crc16.h"
#include "modbus/frame.h"
#include "modbus/hundredths_text.h"
#include "output_text.h"
#include "outputs/calibration_report.h"
#include "outputs/json_text.h"
#include "outputs/reading_format.h"
#include "outputs/readings_file.h"
#include "outputs/secret_text.h"
#include "serial/com_numbers.h"
#include "serial/row_file.h"
#include "test_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <locale>
#include <regex>
#include <sstream>
#include <vector>

using namespace ht2207k::modbus;
using namespace ht2207k::cli;
using namespace ht2207k::line;
using namespace ht2207k::outputs;
namespace serial = ht2207k::serial;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes withCrc(Bytes b) {
    const std::uint16_t crc = crc16Modbus(b);
    b.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    b.push_back(static_cast<std::uint8_t>(crc >> 8));
    return b;
}

// 2026-12-31 09:15:02.125 UTC.
const auto kMorning =
    std::chrono::system_clock::time_point(std::chrono::milliseconds(1798708502125));

// Central European time, without DST rules so the offset is fixed: +01:00.
class InCentralEurope : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ"))
            m_saved = tz;
        setenv("TZ", "CET-1", 1);
        tzset();
    }
    void TearDown() override {
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::optional<std::string> m_saved;
};

const SensorReading kReading{2500, 6000, 10, -10, 9600};

TEST_F(InCentralEurope, ReadingsInTheThreeFormats) {
    const StampedReading r{kMorning, 1, kReading, "ttyUSB0"};
    EXPECT_EQ(formatReading(r, Format::Text),
              "2026-12-31T10:15:02.125+01:00 address 1: temperature 25.00 °C, humidity 60.00 "
              "%RH, offsets 0.10 °C / -0.10 %RH, baud 9600");
    EXPECT_EQ(csvHeader(), "time,address,temperature_c,humidity_rh,temperature_offset_c,"
                           "humidity_offset_rh,baud");
    EXPECT_EQ(formatReading(r, Format::Csv),
              "2026-12-31T10:15:02.125+01:00,1,25.00,60.00,0.10,-0.10,9600");
    // JSON: the keys in this order with these values, and the numbers with two decimals.
    const std::string json = formatReading(r, Format::Json);
    const nlohmann::ordered_json expected = {{"time", "2026-12-31T10:15:02.125+01:00"},
                                             {"address", 1},
                                             {"temperature_c", 25.0},
                                             {"humidity_rh", 60.0},
                                             {"temperature_offset_c", 0.1},
                                             {"humidity_offset_rh", -0.1},
                                             {"baud", 9600}};
    EXPECT_EQ(nlohmann::ordered_json::parse(json), expected) << json;
    EXPECT_EQ(json,
              "{\"time\":\"2026-12-31T10:15:02.125+01:00\",\"address\":1,\"temperature_c\":25.00,"
              "\"humidity_rh\":60.00,\"temperature_offset_c\":0.10,\"humidity_offset_rh\":-0.10,"
              "\"baud\":9600}");
    // Line protocol: the time in nanoseconds since the epoch, whatever the time zone.
    EXPECT_EQ(formatReading(r, Format::Influx),
              "ht2207k,port=ttyUSB0,address=1 temperature_c=25.00,humidity_rh=60.00,"
              "temperature_offset_c=0.10,humidity_offset_rh=-0.10,baud=9600i "
              "1798708502125000000");
    EXPECT_TRUE(formatReading({kMorning, 1, kReading, "my line,A=1"}, Format::Influx)
                    .starts_with("ht2207k,port=my\\ line\\,A\\=1,address=1 "));
}

TEST_F(InCentralEurope, TimeKeepsMillisecondsAndTheOffsetWestOfUtcToo) {
    EXPECT_EQ(isoLocalTime(kMorning + std::chrono::milliseconds(7)),
              "2026-12-31T10:15:02.132+01:00");
    setenv("TZ", "NST+3:30", 1); // Newfoundland: a negative offset with minutes
    tzset();
    EXPECT_EQ(isoLocalTime(kMorning), "2026-12-31T05:45:02.125-03:30");
}

TEST(ReadingFormat, NumbersKeepAPointUnderACommaLocale) {
    // The C++ global locale with a decimal comma, and the C locale too where one is installed.
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new Comma));
    const std::string cNumeric = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
        if (std::setlocale(LC_NUMERIC, name))
            break;
    EXPECT_EQ(hundredthsText(-1235), "-12.35");
    EXPECT_EQ(hundredthsText(10), "0.10");
    EXPECT_EQ(hundredthsText(0), "0.00");
    EXPECT_EQ(formatReading({kMorning, 3, kReading, "ttyUSB0"}, Format::Csv).substr(29),
              ",3,25.00,60.00,0.10,-0.10,9600");
    std::setlocale(LC_NUMERIC, cNumeric.c_str());
    std::locale::global(saved);
}

TEST(JsonText, ReadsBackAsWhatWentInWithNumbersInTwoDecimals) {
    const nlohmann::ordered_json value = {
        {"quoted", "a\"b\\c\n\x01"},
        {"numbers", {1, -12.345, 0.1, 25.0, -0.001}},
        {"nested", {{"none", nullptr}, {"yes", true}, {"empty", nlohmann::ordered_json::array()}}},
        {"z first", 0},
        {"a last", "°C"}};
    const std::string text = jsonText(value);
    const nlohmann::ordered_json back = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [key, item] : back.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"quoted", "numbers", "nested", "z first", "a last"}))
        << text;
    EXPECT_EQ(back["quoted"], value["quoted"]);
    EXPECT_EQ(back["nested"], value["nested"]);
    EXPECT_EQ(back["a last"], value["a last"]);
    EXPECT_EQ(back["numbers"], nlohmann::ordered_json({1, -12.35, 0.1, 25.0, 0.0})) << text;
    EXPECT_NE(text.find("[1,-12.35,0.10,25.00,0.00]"), std::string::npos) << text;
    EXPECT_EQ(nlohmann::json::parse(jsonText(std::nan(""))), nullptr);
    // Bytes that are not UTF-8 as U+FFFD, never an exception.
    EXPECT_EQ(nlohmann::json::parse(jsonText(std::string("a\xFF"))), "a\xEF\xBF\xBD");
}

TEST(ReadingsFile, OnlyAFileOfReadingsInTheSameFormatIsAppendedTo) {
    const std::string csv = "2026-12-31T10:15:02.125+01:00,1,25.00,60.00,0.00,0.00,9600";
    const std::string json = "{\"time\":\"2026-12-31T10:15:02.125+01:00\",\"address\":1,"
                             "\"temperature_c\":25.00,\"humidity_rh\":60.00,"
                             "\"temperature_offset_c\":-0.10,\"humidity_offset_rh\":0.00,"
                             "\"baud\":9600}";
    const std::string text = "2026-12-31T10:15:02.125+01:00 address 1: temperature -12.34 °C, "
                             "humidity 45.67 %RH, offsets 0.00 °C / 0.00 %RH, baud 9600";
    const std::string influx = "ht2207k,port=tty\\ USB0,address=1 temperature_c=-12.34,"
                               "humidity_rh=45.67,temperature_offset_c=0.00,"
                               "humidity_offset_rh=0.00,baud=9600i 1798708502125000000";
    struct Case {
        Format format;
        std::string firstLine, lastLine;
        bool ours;
    } cases[] = {
        {Format::Csv, csvHeader(), csv, true},
        {Format::Csv, csvHeader(), "", true},              // the header alone
        {Format::Csv, "temperature;humidity", csv, false}, // someone else's
        {Format::Csv, csv, csv, false},                    // rows without their header
        {Format::Csv, json, json, false},                  // JSON Lines
        {Format::Json, json, json, true},
        {Format::Json, "{\"x\":1}", "{\"x\":1}", false}, // JSON, but no reading
        {Format::Json, csvHeader(), csv, false},
        {Format::Json, json, json.substr(0, 60), false}, // ends in a cut row
        // The same reading as another tool writes it (Python's json.dumps, jq): ours.
        {Format::Json, "",
         "{\"time\": \"2026-12-31T10:15:02.125+01:00\", \"address\": 1, \"temperature_c\": 25.0, "
         "\"humidity_rh\": 60.0, \"temperature_offset_c\": -0.1, \"humidity_offset_rh\": 0, "
         "\"baud\": 9600}",
         true},
        {Format::Json, "",
         "{\"baud\":9600,\"address\":1,\"time\":\"2026-12-31T10:15:02.125+01:00\","
         "\"humidity_offset_rh\":0.00,\"temperature_offset_c\":0.00,\"humidity_rh\":60.00,"
         "\"temperature_c\":25.00}",
         true},
        // Not a reading: a key more, a time that is none, an address that is no number.
        {Format::Json, "", json.substr(0, json.size() - 1) + ",\"port\":\"ttyUSB0\"}", false},
        {Format::Json, "",
         "{\"time\":\"yesterday\",\"address\":1,\"temperature_c\":25.00,\"humidity_rh\":60.00,"
         "\"temperature_offset_c\":0.00,\"humidity_offset_rh\":0.00,\"baud\":9600}",
         false},
        {Format::Json, "",
         "{\"time\":\"2026-12-31T10:15:02.125+01:00\",\"address\":\"1\",\"temperature_c\":25.00,"
         "\"humidity_rh\":60.00,\"temperature_offset_c\":0.00,\"humidity_offset_rh\":0.00,"
         "\"baud\":9600}",
         false},
        {Format::Json, "", "[" + json + "]", false},
        {Format::Text, text, text, true},
        {Format::Text, "root:x:0:0:root:/root:/bin/bash", "daemon:x:1:1", false},
        {Format::Text, json, json, false},
        {Format::Influx, influx, influx, true},
        {Format::Influx, json, json, false},
        {Format::Influx, influx, influx.substr(0, 80), false}, // ends in a cut row
        {Format::Influx, "cpu,host=a usage=1", "cpu,host=a usage=1 1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isReadingsFile({false, c.firstLine, c.lastLine, true}, c.format), c.ours)
            << c.firstLine << " / " << c.lastLine;
}

TEST(ReadingsFile, AFileOfOtherReadingsIsRefusedAsForeignAndLeftAsItIs) {
    TestFolder folder("readings-file");
    ASSERT_TRUE(folder.made());
    const std::string path = (folder.path() / "readings.csv").string();
    const std::string csv = csvHeader() + "\n";
    std::ofstream(path, std::ios::binary) << csv;
    const auto readingsIn = [](Format format) {
        return [format](const serial::FileEnds& ends) { return isReadingsFile(ends, format); };
    };
    for (const Format other : {Format::Text, Format::Json, Format::Influx}) {
        serial::RowFile file;
        EXPECT_EQ(file.open(path, readingsIn(other)),
                  (serial::FileError{serial::FileError::Foreign, serial::FileError::Other, 0}));
        EXPECT_FALSE(file.isOpen());
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), csv);
    serial::RowFile ours;
    EXPECT_EQ(ours.open(path, readingsIn(Format::Csv)), serial::FileError{});
}

TEST(ReplyCheck, AReadingNoHt2207kCanHoldIsABadReply) {
    struct Case {
        SensorReading reading;
        std::string problem; // the start of it; empty: plausible
    } cases[] = {
        {{2500, 6000, 0, 0, 9600}, ""},
        {{-5000, -1000, -1000, -1000, 2400}, ""}, // the edges, offsets included
        {{13500, 11000, 1000, 1000, 19200}, ""},
        {{0, 0, 9600, 0, 0}, "the temperature offset 96.00 °C is outside"},
        {{2500, 6000, 0, -1001, 9600}, "the humidity offset -10.01 %RH is outside"},
        {{2500, 6000, 0, 0, 0}, "the baud register 0 is not"},
        {{2500, 6000, 0, 0, 115200}, "the baud register 115200 is not"},
        {{-5001, 6000, 0, 0, 9600}, "the temperature -50.01 °C is outside"},
        {{2500, 11001, 0, 0, 9600}, "the humidity 110.01 %RH is outside"},
    };
    for (const Case& c : cases) {
        const std::string problem = readingProblemText(readingProblem(c.reading));
        EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem) << problem;
        EXPECT_EQ(problem.empty(), c.problem.empty()) << problem;
    }
    EXPECT_TRUE(worthRetrying(ReplyError::Implausible));
}

TEST(Calibration, TheOffsetMovesByTheReferenceMinusTheAverage) {
    const std::vector<int> samples{2501, 2503, 2499};
    EXPECT_EQ(averageHundredths(samples), 2501);
    EXPECT_EQ(calibratedOffset(10, 2450, 2501), -41);
    EXPECT_EQ(calibratedOffset(-950, 2400, 2460), std::nullopt); // -10.10
    EXPECT_EQ(calibratedOffset(950, 2550, 2500), 1000);          // 10.00, the edge
}

// Summed in integers: a mean of 0.29 taken through doubles (0.29 * 100 = 28.999...) and cut
// would be 0.28.
TEST(Calibration, TheMeanIsTheSensorsHundredthsToTheNearestHalvesAwayFromZero) {
    const struct {
        std::vector<int> samples;
        int mean;
    } cases[] = {
        {{29}, 29},        {{113, 113}, 113}, {{-7}, -7},
        {{1, 2}, 2},       {{-1, -2}, -2},    {{1, 1, 2}, 1},
        {{-57, -57}, -57}, {{}, 0},           {{32767, 32767}, 32767},
    };
    for (const auto& c : cases)
        EXPECT_EQ(averageHundredths(c.samples), c.mean) << testing::PrintToString(c.samples);
}

// The noise allowance: max(0.05, 4 standard errors of the difference of the means).
TEST(Calibration, TheToleranceFollowsTheSamplesNoise) {
    const std::vector<int> steady{2500, 2500, 2500, 2500, 2500};
    const std::vector<int> noisy{2480, 2520, 2490, 2510, 2500};
    EXPECT_DOUBLE_EQ(deviationHundredths(steady), 0);
    EXPECT_NEAR(deviationHundredths(noisy), 15.811, 0.001); // sqrt(0.1 / 4)
    EXPECT_EQ(deviationHundredths(std::vector<int>{2500}), 0);
    EXPECT_EQ(noiseTolerance(0, 0, 5), 5);
    EXPECT_EQ(noiseTolerance(1, 1, 5), 5);            // 4 * 0.63 hundredths: the floor
    EXPECT_EQ(noiseTolerance(15.811, 15.811, 5), 40); // 4 * 10.0
    EXPECT_EQ(noiseTolerance(15.811, 0, 5), 29);      // 4 * 7.07, rounded up
    EXPECT_EQ(noiseTolerance(15.811, 15.811, 20), 20);
}

TEST(Calibration, AStepIsKeptUnlessTheChangeIsClearlyNotIt) {
    struct Case {
        int before, after, oldOffset, newOffset, tolerance;
        StepVerdict verdict;
    } cases[] = {
        {2501, 2450, 10, -41, 5, StepVerdict::Moved},
        {2501, 2455, 10, -41, 5, StepVerdict::Moved},      // 0.05 off: on the edge
        {2501, 2444, 10, -41, 5, StepVerdict::NotMoved},   // 0.06 off
        {2501, 2501, 10, -41, 5, StepVerdict::NotMoved},   // did not move at all
        {2500, 2590, 0, 100, 40, StepVerdict::Moved},      // 0.10 off in noise of 0.40
        {2500, 2500, 0, 100, 40, StepVerdict::NotMoved},   // ignores its offset
        {2500, 2502, 0, 30, 40, StepVerdict::WithinNoise}, // a step of 0.30 cannot be seen
        {2500, 2500, 0, 0, 5, StepVerdict::WithinNoise},   // already calibrated
        {2500, 2700, 0, 30, 40, StepVerdict::NotMoved},    // small step, large jump
    };
    for (const Case& c : cases)
        EXPECT_EQ(judgeStep(c.before, c.after, c.oldOffset, c.newOffset, c.tolerance), c.verdict)
            << c.before << " -> " << c.after << ", step " << c.newOffset - c.oldOffset;
}

TEST_F(InCentralEurope, CalibrationResultsInTheThreeFormats) {
    const CalibrationResult r{
        kMorning, 7, {true, 6100, 6000, 0, 100, 6096, 12.4, 17.6, 14}, CalibrationResult::Moved};
    EXPECT_EQ(calibrationCsvHeader(),
              "time,address,quantity,reference,average_before,offset_before,offset_after,"
              "average_after,sd_before,sd_after,change,tolerance,result");
    EXPECT_EQ(formatCalibration(r, Format::Csv),
              "2026-12-31T10:15:02.125+01:00,7,humidity,61.00,60.00,0.00,1.00,60.96,0.12,0.18,"
              "0.96,0.14,moved");
    const std::string json = formatCalibration(r, Format::Json);
    const nlohmann::ordered_json expected = {{"time", "2026-12-31T10:15:02.125+01:00"},
                                             {"address", 7},
                                             {"quantity", "humidity"},
                                             {"reference", 61.0},
                                             {"average_before", 60.0},
                                             {"offset_before", 0.0},
                                             {"offset_after", 1.0},
                                             {"average_after", 60.96},
                                             {"sd_before", 0.12},
                                             {"sd_after", 0.18},
                                             {"change", 0.96},
                                             {"tolerance", 0.14},
                                             {"result", "moved"}};
    EXPECT_EQ(nlohmann::ordered_json::parse(json), expected) << json;
    EXPECT_EQ(json,
              "{\"time\":\"2026-12-31T10:15:02.125+01:00\",\"address\":7,\"quantity\":"
              "\"humidity\",\"reference\":61.00,\"average_before\":60.00,\"offset_before\":0.00,"
              "\"offset_after\":1.00,\"average_after\":60.96,\"sd_before\":0.12,\"sd_after\":"
              "0.18,\"change\":0.96,\"tolerance\":0.14,\"result\":\"moved\"}");
    // The line for people is the command line's words (cli/calibration_text.cpp).
    const std::string text = calibrationText(r);
    EXPECT_NE(text.find("offset 0.00 %RH -> 1.00 %RH"), std::string::npos) << text;
    EXPECT_NE(text.find("moved 0.96 %RH for a step of 1.00 %RH (tolerance 0.14 %RH, standard "
                        "deviations 0.12 before, 0.18 after): calibrated"),
              std::string::npos)
        << text;
    CalibrationResult noise = r;
    noise.verdict = CalibrationResult::WithinNoise;
    EXPECT_TRUE(formatCalibration(noise, Format::Csv).ends_with(",within_noise"));
    EXPECT_NE(calibrationText(noise).find("within the noise"), std::string::npos);
    noise.verdict = CalibrationResult::Restored;
    EXPECT_EQ(nlohmann::json::parse(formatCalibration(noise, Format::Json))["result"], "restored");
}

TEST(FindPlan, ScanTimeoutsFollowTheWireTimeAndNeverExceedTheTimeout) {
    EXPECT_EQ(defaultFindBauds(), (std::vector<int>{9600, 19200, 4800, 2400}));
    EXPECT_EQ(scanTimeoutMs(9600, 500), 74);  // 23 bytes of 10 bits: 24 ms, plus 50
    EXPECT_EQ(scanTimeoutMs(2400, 500), 146); // 96 ms plus 50
    EXPECT_EQ(scanTimeoutMs(2400, 30), 30);
    EXPECT_EQ(scanSecondsLeft(100, 9600, {2400}, 249, 500), (100 * 74 + 249 * 146 + 999) / 1000);
}

TEST(FindPlan, TheQuickPassWaitsTheWireTimeAndAHundredMilliseconds) {
    EXPECT_EQ(quickWaitMs(9600), 116); // 15 bytes of 10 bits: 16 ms, plus 100
    EXPECT_EQ(quickWaitMs(19200), 108);
    EXPECT_EQ(quickWaitMs(4800), 132);
    EXPECT_EQ(quickWaitMs(2400), 163);
    const std::vector<int> bauds = defaultFindBauds();
    // Nothing on the line: the quick pass, then one full wait per rate.
    EXPECT_EQ(findMsLeft(bauds, 0, true, 500), 116 + 108 + 132 + 163 + 4 * 500);
    EXPECT_EQ(findMsLeft(bauds, 3, true, 500), 163 + 4 * 500);
    EXPECT_EQ(findMsLeft(bauds, 1, false, 500), 3 * 500);
    EXPECT_EQ(scanSecondsLeft(10, 9600, {2400}, 249, 500, false), (10 * 74 + 500 + 999) / 1000);
}

// --help and the manual give the same wait per address, and the one find uses.
TEST(FindPlan, HelpAndManualGiveTheScanWaitPerAddress) {
    std::ifstream file(HT2207K_CLI_MANUAL);
    std::stringstream manual;
    manual << file.rdbuf();
    std::string page = manual.str();
    std::replace(page.begin(), page.end(), '\n', ' '); // as it wraps
    const ParsedCommandLine help = parseCommandLine({"--help"});
    EXPECT_NE(help.out.find(scanWaitsText(defaultFindBauds(), 500)), std::string::npos) << help.out;
    for (const int baud : defaultFindBauds()) {
        const std::string scan =
            std::to_string(scanTimeoutMs(baud, 500)) + " ms at " + std::to_string(baud);
        EXPECT_NE(page.find(scan), std::string::npos) << scan;
        const std::string quick = std::to_string(quickWaitMs(baud));
        EXPECT_TRUE(page.find(quick + ", ") != std::string::npos ||
                    page.find(quick + " and ") != std::string::npos ||
                    page.find(quick + " ms") != std::string::npos)
            << quick;
    }
}

std::string fileText(const char* path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    std::string flat = text.str();
    std::replace(flat.begin(), flat.end(), '\n', ' '); // as it wraps
    return flat;
}

// --help, the manual and the README tell a script the same exit statuses.
TEST(CommandLine, TheExitStatusesAgreeInHelpManualAndReadme) {
    const std::string help = parseCommandLine({"--help"}).out;
    std::string helpFlat = help;
    std::replace(helpFlat.begin(), helpFlat.end(), '\n', ' ');
    const struct {
        const char* name;
        std::string text;
    } docs[] = {{"--help", helpFlat},
                {"manual", fileText(HT2207K_CLI_MANUAL)},
                {"README", fileText(HT2207K_README)}};
    for (const auto& doc : docs) {
        for (const char* says :
             {"nothing written", "refused", "reading back does not show", "130", "143", "SIGHUP"})
            EXPECT_NE(doc.text.find(says), std::string::npos) << doc.name << ": " << says;
        EXPECT_EQ(doc.text.find("nothing sent"), std::string::npos) << doc.name;
        EXPECT_EQ(doc.text.find("a write not taken"), std::string::npos) << doc.name;
    }
}

TEST(CommandLine, AnUnknownCommandGetsTheNearestOne) {
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"raed"},
         "unknown command 'raed' (the commands are ports, read, watch, set, find, "
         "calibrate, diag, unpublish, mark-down, monitor); did you mean 'read'?"},
        {{"-p", "/dev/ttyUSB0", "-t", "100", "wacth"}, "did you mean 'watch'?"},
        {{"--port=/dev/x", "calibrat"}, "did you mean 'calibrate'?"},
        {{"-v", "fnd"}, "did you mean 'find'?"},
        {{"monitr"}, "did you mean 'monitor'?"},
        {{"xyzzy"},
         "unknown command 'xyzzy' (the commands are ports, read, watch, set, find, "
         "calibrate, diag, unpublish, mark-down, monitor); see"},
        // Every global option that takes a value is passed over with it, and every verb known.
        {{"--name", "line1", "raed"}, "unknown command 'raed'"},
        {{"--mqtt", "mqtt://b", "--mqtt-prefix", "p", "unpublsh"}, "did you mean 'unpublish'?"},
    };
    for (const auto& c : cases) {
        const ParsedCommandLine parsed = parseCommandLine(c.args);
        EXPECT_EQ(parsed.status, 2);
        EXPECT_FALSE(parsed.invocation);
        EXPECT_NE(parsed.err.find(c.says), std::string::npos) << parsed.err;
    }
    // The command's own faults keep CLI11's words.
    EXPECT_EQ(parseCommandLine({"read", "--bogus"}).err.find("unknown command"), std::string::npos);
    const CommandWords words{{"ports", "read", "watch"}, {}};
    EXPECT_EQ(nearestCommand("reed", words), "read");
    EXPECT_EQ(nearestCommand("zzzzzzzz", words), std::nullopt);
}

TEST(ReplyCheck, EachFaultOfAReplyIsNamed) {
    const Frame readReq = buildFrame(1, 0x03, 0, 1);
    const Frame writeReq = buildFrame(1, 0x06, 0x0A00, 0xFF6A);
    const Bytes good = withCrc({0x01, 0x03, 0x02, 0x00, 0x09});
    Bytes badCrc = good;
    badCrc.back() ^= 0xFF;
    struct Case {
        const char* what;
        Frame request;
        Bytes reply;
        bool anyAddress;
        ReplyError error;
    } cases[] = {
        {"valid", readReq, good, false, ReplyError::None},
        {"nothing", readReq, {}, false, ReplyError::Timeout},
        {"cut short", readReq, Bytes(good.begin(), good.end() - 1), false, ReplyError::Timeout},
        {"bad CRC", readReq, badCrc, false, ReplyError::BadCrc},
        {"other station", readReq, withCrc({0x07, 0x03, 0x02, 0x00, 0x09}), false,
         ReplyError::BadAddress},
        {"station-250 read", buildFrame(250, 0x03, 0, 1), withCrc({0x07, 0x03, 0x02, 0x00, 0x09}),
         true, ReplyError::None},
        {"wrong function", readReq, withCrc({0x01, 0x04, 0x02, 0x00, 0x09}), false,
         ReplyError::BadLength}, // 04 is no 03: five bytes, and these are seven
        {"wrong function, five bytes", readReq, withCrc({0x01, 0x04, 0x02}), false,
         ReplyError::BadFunction},
        {"wrong count", readReq, withCrc({0x01, 0x03, 0x04, 0, 0, 0, 0}), false,
         ReplyError::BadLength},
        {"exception", readReq, withCrc({0x01, 0x83, 0x02}), false, ReplyError::Exception},
        {"echo", writeReq, Bytes(writeReq.begin(), writeReq.end()), false, ReplyError::None},
        {"echo of another value", writeReq, withCrc({0x01, 0x06, 0x0A, 0x00, 0x00, 0x00}), false,
         ReplyError::BadLength},
    };
    for (const Case& c : cases) {
        std::uint8_t code = 0;
        EXPECT_EQ(checkReply(c.request, c.reply, c.anyAddress, code), c.error) << c.what;
    }
    std::uint8_t code = 0;
    checkReply(readReq, withCrc({0x01, 0x83, 0x02}), false, code);
    EXPECT_EQ(describeReplyError(ReplyError::Exception, code),
              "exception 02 (illegal data address: the sensor has no such register)");
    // The standard codes by their Modbus names.
    const struct {
        std::uint8_t code;
        const char* name;
    } names[] = {{0x04, "slave device failure"},
                 {0x05, "acknowledge"},
                 {0x06, "slave device busy"},
                 {0x08, "memory parity error"},
                 {0x0A, "gateway path unavailable"},
                 {0x0B, "gateway target device failed to respond"},
                 {0x07, "not a standard exception code"}};
    for (const auto& n : names)
        EXPECT_NE(describeReplyError(ReplyError::Exception, n.code).find(n.name), std::string::npos)
            << int{n.code};
    EXPECT_FALSE(worthRetrying(ReplyError::Exception));
    EXPECT_TRUE(worthRetrying(ReplyError::BadCrc));
    EXPECT_TRUE(worthRetrying(ReplyError::Timeout));
}

ParsedCommandLine parse(std::vector<std::string> args) {
    return parseCommandLine(args);
}

TEST(CommandLine, DefaultsAndValuesAsTyped) {
    const ParsedCommandLine read = parse({"read"});
    ASSERT_TRUE(read.invocation);
    EXPECT_EQ(read.invocation->global.port, "COM1");
    EXPECT_EQ(read.invocation->global.baud, 9600);
    EXPECT_EQ(read.invocation->global.address, 1);
    EXPECT_EQ(read.invocation->global.timeoutMs, 500);
    EXPECT_EQ(read.invocation->global.retries, 2);
    EXPECT_EQ(read.invocation->global.format, Format::Text);

    const ParsedCommandLine set =
        parse({"-p", "/dev/ttyUSB0", "-a", "250", "set", "temperature-offset", "-1.5"});
    ASSERT_TRUE(set.invocation) << set.err;
    EXPECT_EQ(set.invocation->verb, Invocation::Set);
    EXPECT_EQ(set.invocation->global.address, 250);
    EXPECT_EQ(set.invocation->set.target, SetOptions::TemperatureOffset);
    EXPECT_EQ(set.invocation->set.value, -150);

    const ParsedCommandLine find = parse({"find", "--bauds", "2400,19200", "--to", "20"});
    ASSERT_TRUE(find.invocation) << find.err;
    EXPECT_EQ(find.invocation->find.bauds, (std::vector<int>{2400, 19200}));
    EXPECT_TRUE(find.invocation->find.rangeGiven);
    EXPECT_EQ(find.invocation->find.range.from, 1);
    EXPECT_EQ(find.invocation->find.range.to, 20);
    EXPECT_FALSE(parse({"find"}).invocation->find.rangeGiven);

    const ParsedCommandLine calibrate = parse({"calibrate", "--humidity", "+51.5"});
    ASSERT_TRUE(calibrate.invocation) << calibrate.err;
    EXPECT_EQ(calibrate.invocation->calibrate.humidity, 5150);
    EXPECT_FALSE(calibrate.invocation->calibrate.temperature);
    EXPECT_EQ(calibrate.invocation->calibrate.samples, 5);

    // Several addresses for read and watch, in the order given, ranges and repeats merged.
    const ParsedCommandLine several = parse({"-a", "7,1-3", "-a", "9", "watch", "-i", "0"});
    ASSERT_TRUE(several.invocation) << several.err;
    EXPECT_EQ(several.invocation->global.addresses, (std::vector<int>{7, 1, 2, 3, 9}));
    EXPECT_EQ(several.invocation->global.address, 7);
    EXPECT_EQ(several.invocation->watch.intervalMs, 0);

    const ParsedCommandLine mqtt =
        parse({"watch", "--mqtt", "mqtts://gw@[::1]", "--mqtt-queue", "5", "--no-discovery"});
    ASSERT_TRUE(mqtt.invocation) << mqtt.err;
    const MqttOptions& m = mqtt.invocation->watch.mqtt;
    EXPECT_TRUE(m.broker.tls);
    EXPECT_EQ(m.broker.host, "::1");
    EXPECT_EQ(m.broker.port, 8883);
    EXPECT_EQ(m.broker.user, "gw");
    EXPECT_EQ(m.queue, 5u);
    EXPECT_FALSE(m.discovery);
    EXPECT_EQ(m.prefix, "ht2207k");
    EXPECT_EQ(parse({"watch", "--mqtt", "mqtt://broker:1884"}).invocation->watch.mqtt.broker.port,
              1884);

    EXPECT_EQ(parse({"--version"}).out, "ht2207k-cli " HT2207K_VERSION "\n");
    EXPECT_NE(parse({"--help"}).out.find("Examples:"), std::string::npos);
}

TEST(CommandLine, BadValuesNameTheOptionAndItsRange) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"-b", "1200", "read"}, "--baud takes 2400, 4800, 9600 or 19200, not \"1200\""},
        {{"-a", "0", "read"}, "--address takes addresses from 1 to 250"},
        {{"-a", "251", "read"}, "--address takes addresses from 1 to 250"},
        {{"-a", "1x", "read"}, "--address"},
        {{"-t", "9", "read"}, "--timeout takes milliseconds from 10 to 10000"},
        {{"-r", "11", "read"}, "--retries takes a count from 0 to 10"},
        {{"-f", "xml", "read"}, "--format takes text, csv, json or influx"},
        {{"-a", "1,1", "read"}, "(1 is there twice)"},
        {{"-a", "5-3", "read"}, "--address takes addresses from 1 to 250 as N, N,M or N-M"},
        {{"-a", "249-251", "read"}, "--address takes addresses"},
        {{"-a", "1,", "read"}, "--address takes addresses"},
        {{"-a", "1-3", "-a", "2", "read"}, "--address 2 is given twice"},
        {{"-a", "1,2", "set", "baud", "9600"}, "only read and watch take several addresses"},
        {{"-a", "1,2", "calibrate", "--humidity", "50"}, "only read and watch take several"},
        {{"-f", "influx", "calibrate", "--humidity", "50"}, "not influx points"},
        {{"watch", "--mqtt", "tcp://broker"}, "--mqtt takes mqtt://[user@]host[:port]"},
        {{"watch", "--mqtt", "mqtt://me:secret@broker"}, "--mqtt-password-file"},
        {{"watch", "--mqtt", "mqtt://broker:0"}, "a port from 1 to 65535"},
        {{"watch", "--mqtt", "mqtt://broker", "--mqtt-queue", "0"}, "--mqtt-queue takes a count"},
        {{"watch", "--mqtt", "mqtt://broker", "--mqtt-keepalive", "4"}, "--mqtt-keepalive takes"},
        {{"watch", "--mqtt", "mqtt://b", "--mqtt-prefix", "a/#"}, "--mqtt-prefix takes a topic"},
        {{"watch", "--mqtt", "mqtt://b", "--mqtt-prefix", "site/\xFF"},
         "--mqtt-prefix takes UTF-8 text"},
        {{"-p", "", "read"}, "--port"},
        {{"watch", "-i", "3600001"}, "--interval takes milliseconds from 0 to 3600000"},
        {{"watch", "-i", "-1"}, "--interval takes milliseconds from 0 to 3600000"},
        {{"watch", "-n", "0"}, "--count takes a count from 1"},
        {{"set", "temperature-offset", "10.01"},
         "set temperature-offset takes a value from "
         "-10.00 to 10.00"},
        {{"set", "humidity-offset", "nan"}, "set humidity-offset"},
        {{"set", "humidity-offset", "1,5"}, "set humidity-offset"},
        {{"set", "temperature-offset", "+-5"}, "set temperature-offset takes a value from"},
        {{"set", "temperature-offset", "++5"}, "set temperature-offset takes a value from"},
        {{"set", "baud", "115200"}, "set baud takes 2400, 4800, 9600 or 19200"},
        {{"set", "baud"}, "set baud takes 2400, 4800, 9600 or 19200, not \"\""},
        {{"find", "--bauds", "9600,9600"}, "--bauds"},
        {{"find", "--bauds", "9600,"}, "--bauds"},
        {{"find", "--from", "250"}, "--from takes an address from 1 to 249"},
        {{"find", "--from", "9", "--to", "3"}, "--from 9 is above --to 3"},
        {{"calibrate"}, "calibrate needs --temperature REF, --humidity REF or both"},
        {{"calibrate", "--temperature", "200"}, "--temperature takes a reading from -40 to 125"},
        {{"calibrate", "--humidity", "50", "--samples", "0"}, "--samples takes a count from 1"},
        {{"fetch"}, "ht2207k-cli: "},
        {{}, "ht2207k-cli: "},
        {{"set"}, "ht2207k-cli: "},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine parsed = parse(c.args);
        EXPECT_FALSE(parsed.invocation) << c.says;
        EXPECT_EQ(parsed.status, 2) << c.says;
        EXPECT_NE(parsed.err.find(c.says), std::string::npos) << parsed.err;
    }
}

// set and find name what is missing: set its three parameters, find what an option takes.
TEST(CommandLine, SetAndFindSayWhatIsMissing) {
    const char* const setChoices = "set takes what to write and the value: temperature-offset, "
                                   "humidity-offset or baud, as in set baud 19200";
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"set"}, setChoices},
        {{"set", "bogus"}, setChoices},
        {{"-a", "7", "set"}, setChoices},
        {{"find", "--bauds"},
         "find --bauds takes LIST (comma-separated rates; default 9600,19200,4800,2400)"},
        {{"find", "--from"}, "find --from takes N (first address of the scan; default 1)"},
        {{"find", "--all", "--to"}, "find --to takes M (last address of the scan; default 249)"},
    };
    for (const auto& c : cases) {
        const ParsedCommandLine parsed = parse(c.args);
        EXPECT_EQ(parsed.status, 2) << c.says;
        EXPECT_EQ(parsed.err, "ht2207k-cli: " + c.says + "; see ht2207k-cli --help\n");
    }
    // Elsewhere CLI11's words stay.
    EXPECT_EQ(parse({"-p"}).err,
              "ht2207k-cli: --port: 1 required PORT missing; see ht2207k-cli --help\n");
    EXPECT_EQ(parse({}).err, "ht2207k-cli: A subcommand is required; see ht2207k-cli --help\n");
}

// The exit statuses and the examples once, in the top-level help; each command's help has
// its own options, and the global ones it takes too.
TEST(CommandLine, TheExitStatusesAreInTheTopLevelHelpOnly) {
    EXPECT_EQ(countOf(parse({"--help"}).out, "Exit status:"), 1u);
    for (const char* verb : {"ports", "read", "watch", "set", "find", "calibrate"}) {
        const std::string help = parse({verb, "--help"}).out;
        EXPECT_NE(help.find(std::string("Usage: ht2207k-cli ") + verb), std::string::npos) << help;
        EXPECT_EQ(help.find("Exit status:"), std::string::npos) << verb;
        EXPECT_EQ(help.find("Examples:"), std::string::npos) << verb;
    }
}

TEST(CommandLine, GlobalOptionsAfterTheCommandMeanTheSame) {
    const std::vector<std::vector<std::string>> pairs[] = {
        {{"-a", "1-3", "-p", "/dev/x", "watch", "-i", "0"},
         {"watch", "-a", "1-3", "-i", "0", "--port=/dev/x"}},
        {{"-f", "json", "-t", "100", "read"}, {"read", "-t", "100", "-f", "json"}},
        {{"-a", "7", "set", "temperature-offset", "-0.25"},
         {"set", "temperature-offset", "-0.25", "-a", "7"}},
        {{"-b", "19200", "find", "--to", "3"}, {"find", "-b", "19200", "--to", "3"}},
    };
    for (const auto& pair : pairs) {
        const ParsedCommandLine before = parse(pair[0]), after = parse(pair[1]);
        ASSERT_TRUE(before.invocation) << before.err;
        ASSERT_TRUE(after.invocation) << after.err;
        const Invocation &b = *before.invocation, &a = *after.invocation;
        EXPECT_EQ(a.verb, b.verb);
        EXPECT_EQ(a.global.port, b.global.port);
        EXPECT_EQ(a.global.addresses, b.global.addresses);
        EXPECT_EQ(a.global.baud, b.global.baud);
        EXPECT_EQ(a.global.timeoutMs, b.global.timeoutMs);
        EXPECT_EQ(a.global.format, b.global.format);
        EXPECT_EQ(a.set.value, b.set.value);
        EXPECT_EQ(a.find.range.to, b.find.range.to);
    }
}

TEST(SecretText, APasswordInAUrlIsShownAsStars) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"mqtt://me:secret@broker", "mqtt://me:***@broker"},
        {"mqtts://me:p@ss/w:rd@broker:8883", "mqtts://me:***@broker:8883"},
        {"not \"mqtt://me:secret@b\"; and mqtt://you:other@c", "not \"mqtt://me:***@b\"; and "
                                                               "mqtt://you:***@c"},
        {"mqtt://gateway@broker:1883", "mqtt://gateway@broker:1883"},
        {"mqtt://broker:1883", "mqtt://broker:1883"},
        {"--mqtt takes mqtt://[user@]host[:port] or mqtts://…",
         "--mqtt takes mqtt://[user@]host[:port] or mqtts://…"},
        {"no URL: a:b@c", "no URL: a:b@c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withoutSecrets(c.text), c.shown) << c.text;
    EXPECT_EQ(urlWithoutPassword("mqtt://me:a \"b@broker"), "mqtt://me:***@broker");
}

// What CLI11 takes from a TOML or INI file passes the check as it is.
TEST(ConfigCheck, ArraysCommentsAndDottedKeysPass) {
    const ConfigKeys keys{{{"", {"port", "address", "p"}}, {"watch", {"interval", "no-discovery"}}},
                          {"config", "help"}};
    const char* const good[] = {
        "# comment\n; another\nport = \"/dev/x\" # trailing\naddress = [\"1\",\n  \"2\",\n  "
        "\"3\"]\n"
        "[watch]\ninterval = 50\nno-discovery\n",
        "watch.interval = 50\n[default]\nport = 'x'\n",
        "p = 1\r\n[[watch]]\r\ninterval = 5\r\n",
        "",
    };
    for (const char* text : good)
        EXPECT_EQ(checkConfigText(text, keys), std::nullopt) << text;
    const struct {
        std::string text;
        int line;
        std::string says;
    } bad[] = {
        {"address = [\"1\",\n\"2\"]\nbogus = 1\n", 3, "unknown key 'bogus'"},
        // CLI11 takes no array whose first line is only its bracket.
        {"address = [\n\"1\"]\n", 2, "unknown key '\"1\"]'"},
        {"[watch]\ninterval = 5\n[watch]\ninterval = 6\n", 4, "'interval' is given twice"},
        {"help = true\n", 1, "help: This option is not allowed"},
        {"port = 1\n\tx\x01y\n", 2, "a control character"},
        {"[find]\n", 1, "unknown section [find]"},
    };
    for (const auto& c : bad) {
        const std::optional<ConfigFault> fault = checkConfigText(c.text, keys);
        ASSERT_TRUE(fault) << c.text;
        EXPECT_EQ(fault->line, c.line) << c.text;
        EXPECT_NE(fault->message.find(c.says), std::string::npos) << fault->message;
    }
}

TEST(CommandLine, TheManualPageHasEveryOptionTheHelpLists) {
    std::ifstream in(HT2207K_CLI_MANUAL);
    const std::string page((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(page.empty()) << HT2207K_CLI_MANUAL;
    const std::regex option(R"((?:^|[ ,])(--[a-z0-9-]+))");
    int seen = 0;
    for (const std::vector<std::string>& help : std::vector<std::vector<std::string>>{
             {"--help"}, {"watch", "--help"}, {"find", "--help"}, {"calibrate", "--help"}}) {
        const std::string text = parse(help).out;
        for (std::sregex_iterator m(text.begin(), text.end(), option), end; m != end; ++m) {
            // roff spells each '-' of an option as "\-".
            const std::string name = std::regex_replace((*m)[1].str(), std::regex("-"), "\\-");
            EXPECT_NE(page.find(name), std::string::npos) << (*m)[1] << " from " << help[0];
            ++seen;
        }
    }
    EXPECT_GE(seen, 15);
}

TEST(CommandLine, ComNumbers) {
    EXPECT_EQ(ht2207k::serial::comNumber("COM1"), 1);
    EXPECT_EQ(ht2207k::serial::comNumber("com12"), 12);
    EXPECT_EQ(ht2207k::serial::comNumber("COM0"), std::nullopt);
    EXPECT_EQ(ht2207k::serial::comNumber("COM01"), std::nullopt);
    EXPECT_EQ(ht2207k::serial::comNumber("COM"), std::nullopt);
    EXPECT_EQ(ht2207k::serial::comNumber("/dev/ttyUSB0"), std::nullopt);
    EXPECT_EQ(ht2207k::serial::comNumber("COM3x"), std::nullopt);
}

} // namespace
