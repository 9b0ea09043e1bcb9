// ht2207k-trend's headless runs as a script on a test bench meets them: the report and its
// gates without a display, output that cannot be written, and logs whose clock lied.
// The JSON report is read as JSON.

#include "childprocess.h"
#include "chinese_text.h"
#include "german_locale.h"
#include "manual_options.h"
#include "test_folder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/time.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr auto kRunWait = 60s;

const char kHeader[] =
    "time,address,temperature_c,humidity_rh,temperature_offset_c,humidity_offset_rh,baud\n";

// 2026-12-20T00:00:00Z: the logs' times are from here on.
constexpr long kStart = 1'797'724'800;

// kStart plus `seconds`, as ht2207k-cli writes it.
std::string stamp(long seconds) {
    const std::time_t at = kStart + seconds;
    std::tm tm{};
    gmtime_r(&at, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    return text;
}

std::string row(const std::string& time, int address, double temperature, double humidity = 50.0) {
    char text[160];
    std::snprintf(text, sizeof text, "%s,%d,%.2f,%.2f,0.00,0.00,9600\n", time.c_str(), address,
                  temperature, humidity);
    return text;
}

class TrendGates : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.made());
        // Two hours at a row a minute, +1 °C per 24 h.
        std::ofstream steady(m_dir / "steady.csv");
        steady << kHeader;
        for (int i = 0; i < 120; ++i)
            steady << row(stamp(i * 60L), 1, 25.0 + i / 1440.0);
    }
    std::string path(const char* name) const { return (m_dir / name).string(); }

    // A log of these rows, last written at kStart + `written` seconds.
    std::string log(const char* name, const std::vector<std::string>& rows, long written) {
        const std::string file = path(name);
        {
            std::ofstream out(file);
            out << kHeader;
            for (const std::string& r : rows)
                out << r;
        }
        const timeval times[2] = {{kStart + written, 0}, {kStart + written, 0}};
        EXPECT_EQ(::utimes(file.c_str(), times), 0);
        return file;
    }

    // No display at all, and a platform that would need one: a run that made a window, or a
    // widgets' application, could not start.
    std::vector<std::string> noDisplay() const {
        return {"QT_QPA_PLATFORM=xcb",
                "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=" + m_dir.string()};
    }
    std::vector<std::string> offscreen() const {
        return {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + m_dir.string()};
    }
    Finished trend(const std::vector<std::string>& args) {
        return runProgram(HT2207K_TREND_PATH, args, noDisplay(), kRunWait);
    }
    // Through the shell, standard output pointed by `redirect`; on the offscreen platform, so
    // that only the output is at stake.
    Finished trendInto(const std::string& redirect, const std::vector<std::string>& args) {
        std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" " + redirect, HT2207K_TREND_PATH};
        shell.insert(shell.end(), args.begin(), args.end());
        return runProgram("/bin/sh", shell, offscreen(), kRunWait);
    }
    Json report(const std::vector<std::string>& args, int status) {
        std::vector<std::string> all{"--report", "json"};
        all.insert(all.end(), args.begin(), args.end());
        const Finished run = trend(all);
        EXPECT_EQ(run.status, status) << run.err << run.out;
        const Json json = Json::parse(run.out, nullptr, false);
        EXPECT_FALSE(json.is_discarded()) << run.out;
        return json;
    }

    TestFolder m_folder{"ht2207k-gates"};
    const fs::path& m_dir = m_folder.path();
};

TEST_F(TrendGates, TheReportAndTheGatesNeedNoDisplay) {
    const Json json = report({path("steady.csv")}, 0);
    EXPECT_EQ(json["files"][0]["rows"], 120) << json.dump();
    const Finished gate = trend({"--max-drift", "5C", path("steady.csv")});
    EXPECT_EQ(gate.status, 0) << gate.err;
    EXPECT_EQ(gate.err, "");
    const Finished text = trend({"--report", "text", path("steady.csv")});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
}

// The options are listed once, in the parser, which writes --help; the manual page follows.
TEST_F(TrendGates, TheManualPageDescribesExactlyTheOptionsTheHelpLists) {
    std::ifstream file(HT2207K_TREND_MANUAL);
    ASSERT_TRUE(file) << HT2207K_TREND_MANUAL;
    std::stringstream manual;
    manual << file.rdbuf();
    const Finished help = trend({"--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    const std::set<std::string> options = helpOptions(help.out);
    EXPECT_EQ(options.count("--min-coverage"), 1u) << help.out;
    EXPECT_EQ(manualOptions(manual.str()), options);
}

TEST_F(TrendGates, OutputThatCannotBeWrittenExitsOne) {
    const std::vector<std::vector<std::string>> invocations{
        {"--report", "json", path("steady.csv")},
        {"--report", "text", path("steady.csv")},
        {"--help"},
        {"--version"},
    };
    for (const auto& [redirect, cause] :
         {std::pair{std::string(">/dev/full"), std::string("No space left on device")},
          std::pair{std::string(">&-"), std::string("Bad file descriptor")}}) {
        for (const std::vector<std::string>& args : invocations) {
            const Finished run = trendInto(redirect, args);
            EXPECT_EQ(run.status, 1) << redirect << " " << args.front() << ": " << run.err;
            EXPECT_EQ(run.err, "ht2207k-trend: cannot write to standard output: " + cause + "\n")
                << redirect << " " << args.front();
        }
    }
}

// A row a minute for `hours`, +`perDay` °C per 24 h from 25 °C and a little noise that
// repeats, from `from` seconds on.
std::vector<std::string> driftRows(int hours, double perDay, long from = 0) {
    std::vector<std::string> rows;
    for (int i = 0; i < hours * 60; ++i)
        rows.push_back(row(stamp(from + i * 60L), 1,
                           25.0 + perDay * i / 1440.0 + 0.03 * std::sin(i * 1.7),
                           50.0 + 0.03 * std::cos(i * 1.3)));
    return rows;
}

// A clock at boot before NTP, one far ahead, one on no calendar of use, and one a year off
// that no bound on the year can tell: each left out, and named by its line and its time as
// written. The drift of the 48 hours around them is the drift of the 48 hours.
TEST_F(TrendGates, RowsOfAWrongClockAreLeftOutAndNamed) {
    std::vector<std::string> rows = driftRows(48, 1.0);
    // Lines count the header: row i is on line i + 2.
    const struct {
        std::size_t at;
        std::string time;
        const char* why;
    } wrong[] = {
        {0, "1970-01-01T00:00:07.000Z", "before 2000"},
        {700, "2036-02-07T06:28:16.000+01:00", "more than a day after the file was last written"},
        {1500, "9999-12-31T23:59:59Z", "more than a day after the file was last written"},
        {2200, "2025-12-20T10:00:00.000Z", "far in time from the rows around it"},
    };
    std::size_t inserted = 0;
    for (const auto& w : wrong) {
        rows.insert(rows.begin() + static_cast<long>(w.at + inserted), row(w.time, 1, 99.0));
        ++inserted;
    }
    const std::string file = log("clocks.csv", rows, 48 * 3600);

    const Finished run = trend({"--report", "json", "--max-drift", "0.5C", file});
    EXPECT_EQ(run.status, 6) << run.err;
    const Json json = Json::parse(run.out, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << run.out;
    const Json& t = json["series"][0]["temperature_c"];
    EXPECT_EQ(t["count"], 48 * 60);
    EXPECT_NEAR(t["drift_per_24h"].get<double>(), 1.00, 0.01) << t.dump();
    EXPECT_LT(t["max"].get<double>(), 30.0) << "a row left out is in no statistic";
    ASSERT_TRUE(t["settling_s"].is_number()) << t.dump();
    EXPECT_GE(t["settling_s"].get<double>(), 0.0);
    EXPECT_LE(t["settling_s"].get<double>(), 48 * 3600.0);
    const Json& leftOut = json["files"][0]["left_out"];
    ASSERT_EQ(leftOut.size(), std::size(wrong)) << leftOut.dump();
    for (std::size_t i = 0; i < std::size(wrong); ++i) {
        EXPECT_EQ(leftOut[i]["line"], wrong[i].at + i + 2) << leftOut[i].dump();
        EXPECT_EQ(leftOut[i]["time"], wrong[i].time) << leftOut[i].dump();
        EXPECT_EQ(leftOut[i]["why"], wrong[i].why) << leftOut[i].dump();
        EXPECT_EQ(leftOut[i]["address"], 1);
    }
    EXPECT_EQ(json["files"][0]["rows"], 48 * 60);
    ASSERT_EQ(json["violations"].size(), 1u) << json["violations"].dump();
    EXPECT_TRUE(std::regex_search(json["violations"][0].get<std::string>(),
                                  std::regex(R"(drift per 24 h: 1\.0\d\d °C, beyond 0\.5 °C$)")))
        << json["violations"][0];

    // The text report names them too.
    const Finished text = trend({"--report", "text", file});
    EXPECT_EQ(text.status, 0) << text.err;
    for (const auto& w : wrong)
        EXPECT_NE(text.out.find(" 时间 " + w.time + " 不计: " + w.why), std::string::npos)
            << w.time << "\n"
            << text.out;
}

// Two runs of a log appended days apart are both the log's, short as one may be; and a clock
// that stepped back (a board without RTC, started again) has its rows sorted into place.
TEST_F(TrendGates, RunsAppendedDaysApartStayAndRowsAreSortedByTime) {
    std::vector<std::string> rows = driftRows(2, 0.0, 86400);
    for (int i = 0; i < 5; ++i)
        rows.push_back(row(stamp(5 * 86400 + i * 60L), 1, 25.0));
    const std::string apart = log("apart.csv", rows, 6 * 86400);
    const Json runs = report({apart}, 0);
    EXPECT_EQ(runs["files"][0]["rows"], 125) << runs["files"].dump();
    EXPECT_EQ(runs["files"][0]["left_out"], Json::array());
    EXPECT_EQ(runs["files"][0]["out_of_order"], 0);

    // The second hour logged first, then the first: 30 °C for its first half hour, then
    // 25 °C as in the second hour. In time order it settled 1800 s after its first reading.
    std::vector<std::string> stepped;
    for (int i = 60; i < 120; ++i)
        stepped.push_back(row(stamp(i * 60L), 1, 25.0));
    for (int i = 0; i < 60; ++i)
        stepped.push_back(row(stamp(i * 60L), 1, i < 30 ? 30.0 : 25.0));
    const std::string back = log("stepped.csv", stepped, 7200);
    const Json sorted = report({back}, 0);
    EXPECT_EQ(sorted["files"][0]["out_of_order"], 60) << sorted["files"].dump();
    EXPECT_EQ(sorted["files"][0]["left_out"], Json::array());
    EXPECT_EQ(sorted["series"][0]["temperature_c"]["settling_s"], 1800.0)
        << sorted["series"][0].dump();

    // The window's status line says so.
    ChildProcess window(HT2207K_TREND_PATH, {"--status", back}, offscreen());
    EXPECT_TRUE(window.waitForOutput("stepped.csv：已读 120 行，跳过 0 行，乱序 60 行\n", 10s))
        << window.out() << window.err();
    window.signal(SIGTERM);
    EXPECT_TRUE(window.waitExit(10s).has_value());
}

// A drift per 24 h from five minutes is noise scaled up 288 times: none, and why; from a day
// it is the drift, with its standard error.
TEST_F(TrendGates, ADriftNeedsAnHourOfReadingsAndComesWithItsStandardError) {
    std::vector<std::string> rows;
    for (int i = 0; i <= 30; ++i)
        rows.push_back(row(stamp(i * 10L), 1, 25.0 + (i % 3) * 0.01));
    const std::string minutes = log("five-minutes.csv", rows, 300);
    const Json json = report({minutes}, 0);
    const Json& t = json["series"][0]["temperature_c"];
    EXPECT_TRUE(t["drift_per_24h"].is_null()) << t.dump();
    EXPECT_TRUE(t["drift_se_per_24h"].is_null()) << t.dump();
    EXPECT_EQ(t["drift_reason"], "the readings span 300 s; a drift per 24 h needs 3600 s or more");
    EXPECT_TRUE(json["series"][0]["humidity_rh"]["drift_per_24h"].is_null());

    // A gate on it fails safe, and says why.
    const Json gated = report({"--max-drift", "0.2C", minutes}, 6);
    const Json& gate = gated["series"][0]["gates"][0];
    EXPECT_EQ(gate["limit"], "max_drift");
    EXPECT_EQ(gate["judged"], false);
    EXPECT_EQ(gate["text"], "not judged: its readings span 300 s, and a drift per 24 h needs "
                            "3600 s or more");
    ASSERT_EQ(gated["violations"].size(), 1u);

    const std::string day = log("day.csv", driftRows(24, 0.5), 86400);
    const Json known = report({"--max-drift", "0.6C", day}, 0);
    const Json& q = known["series"][0]["temperature_c"];
    EXPECT_NEAR(q["drift_per_24h"].get<double>(), 0.5, 0.01) << q.dump();
    EXPECT_GT(q["drift_se_per_24h"].get<double>(), 0.0);
    EXPECT_LT(q["drift_se_per_24h"].get<double>(), 0.005) << q.dump();
    EXPECT_TRUE(q["drift_reason"].is_null());
    EXPECT_EQ(known["series"][0]["gates"][0]["within"], true);
}

// A gate that judged no series, or not all it should, is no pass.
TEST_F(TrendGates, AGateExitsSixWhenASeriesItShouldJudgeWasNot) {
    // The file's one series is the reference: nothing is judged.
    const Json alone =
        report({"--max-drift", "0.2C", "--reference-address", "1", path("steady.csv")}, 6);
    const Json& gate = alone["series"][0]["gates"][0];
    EXPECT_EQ(gate["judged"], false);
    EXPECT_EQ(gate["text"], "not judged: it is the reference");
    ASSERT_EQ(alone["violations"].size(), 1u);
    EXPECT_NE(alone["violations"][0].get<std::string>().find("no series but the reference"),
              std::string::npos)
        << alone["violations"];

    // 24 hours; the reference logged nothing from 08:00 to 18:00, while the device read
    // 10 °C off. The rows it has agree.
    std::vector<std::string> device, reference;
    for (int i = 0; i < 24 * 60; ++i) {
        const bool gap = i >= 8 * 60 && i < 18 * 60;
        device.push_back(row(stamp(i * 60L), 1, gap ? 35.0 : 25.0));
        if (!gap)
            reference.push_back(row(stamp(i * 60L + 5), 9, 25.0));
    }
    const std::string dev = log("device.csv", device, 86400);
    const std::string ref = log("reference.csv", reference, 86400);
    const Json gapped = report({"--max-error", "0.5C", "--reference", ref, dev}, 6);
    const Json& joined = gapped["series"][0]["reference"];
    EXPECT_EQ(joined["gaps"], 600);
    EXPECT_NEAR(joined["coverage_pct"].get<double>(), 100.0 * 14 / 24, 0.2) << joined.dump();
    const Json& error = gapped["series"][0]["gates"][0];
    EXPECT_EQ(error["limit"], "max_error");
    EXPECT_EQ(error["judged"], false);
    EXPECT_TRUE(std::regex_search(error["text"].get<std::string>(),
                                  std::regex(R"(^not judged: the reference covers 58\.\d % of its )"
                                             R"(time, under the 90 % asked \(--min-coverage\)$)")))
        << error["text"];
    // Asked for less, it is judged on what the reference covers.
    const Json lenient =
        report({"--max-error", "0.5C", "--min-coverage", "50", "--reference", ref, dev}, 0);
    EXPECT_EQ(lenient["series"][0]["gates"][0]["judged"], true);
    // Without a report, the reason is on standard error.
    const Finished bare = trend({"--max-error", "0.5C", "--reference", ref, dev});
    EXPECT_EQ(bare.status, 6);
    EXPECT_NE(bare.err.find("temperature error: not judged: the reference covers 58."),
              std::string::npos)
        << bare.err;
    for (const char* percent : {"-1", "101", "ninety"}) {
        const Finished refused =
            trend({"--max-error", "0.5C", "--min-coverage", percent, "--reference", ref, dev});
        EXPECT_EQ(refused.status, 2) << percent;
        EXPECT_NE(refused.err.find("--min-coverage takes a percentage, 0 to 100"),
                  std::string::npos)
            << refused.err;
    }
}

// On a comma-decimal desktop every number of every report has its point.
TEST_F(TrendGates, ACommaDecimalDesktopGetsPointsInEverySentence) {
    const std::string dir = germanLocaleDir();
    if (dir.empty())
        GTEST_SKIP() << "localedef cannot build " << kGermanLocale << " (the locales package)";
    const std::string day = log("day.csv", driftRows(24, 1.44), 86400);
    std::vector<std::string> minutes;
    for (int i = 0; i <= 30; ++i)
        minutes.push_back(row(stamp(i * 10L), 2, 25.0));
    const std::string shortLog = log("short.csv", minutes, 300);
    std::vector<std::string> german = offscreen();
    german.insert(german.end(), {"LOCPATH=" + dir, std::string("LC_ALL=") + kGermanLocale});
    // With an export too, which makes the widgets' application, and with it the desktop's
    // locale.
    for (const auto& [format, picture] : {std::pair{"json", false}, std::pair{"text", false},
                                          std::pair{"json", true}, std::pair{"text", true}}) {
        std::vector<std::string> args{"--report", format, "--max-drift", "0.2C", day, shortLog};
        if (picture)
            args.insert(args.end(), {"--export", path("chart.png")});
        const Finished plain = runProgram(HT2207K_TREND_PATH, args, offscreen(), kRunWait);
        const Finished comma = runProgram(HT2207K_TREND_PATH, args, german, kRunWait);
        EXPECT_EQ(comma.status, 6) << comma.err;
        EXPECT_EQ(comma.out, plain.out) << format;
        const std::string out = comma.out;
        EXPECT_TRUE(std::regex_search(out, std::regex(R"(: 1\.4\d\d °C, beyond 0\.2 °C)"))) << out;
        EXPECT_NE(out.find("span 300 s"), std::string::npos) << out;
    }
    const Json json =
        Json::parse(runProgram(HT2207K_TREND_PATH, {"--report", "json", "--max-drift", "0.2C", day},
                               german, kRunWait)
                        .out,
                    nullptr, false);
    ASSERT_FALSE(json.is_discarded());
    EXPECT_NEAR(json["series"][0]["temperature_c"]["drift_per_24h"].get<double>(), 1.44, 0.01);
}

// Two sensors, the second the reference: a drift, an offset written, a row out of order and
// one from a clock before 2000; every kind of line the text report has.
std::vector<std::string> benchRows() {
    std::vector<std::string> rows{"1999-01-01T00:00:00.000Z,1,25.00,50.00,0.00,0.00,9600\n"};
    for (int i = 0; i < 120; ++i) {
        char first[160];
        std::snprintf(first, sizeof first, "%s,1,%.2f,50.00,%s,0.00,9600\n", stamp(i * 60L).c_str(),
                      25.0 + i / 60.0, i < 60 ? "0.00" : "0.30");
        rows.push_back(first);
        rows.push_back(row(stamp(i * 60L + 1), 2, 25.0, 48.0));
    }
    rows.push_back(row(stamp(30 * 60L + 30), 2, 25.0, 48.0));
    return rows;
}

// The text report as it has always been: Chinese words, the judgements' English sentences;
// DIR is the test's folder.
const char kChineseBenchReport[] =
    R"(DIR/bench.csv: 已读 241 行，跳过 0 行，乱序 1 行，时间不可信 1 行
  第 2 行 地址 1 时间 1999-01-01T00:00:00.000Z 不计: before 2000
DIR/brief.csv: 已读 11 行，跳过 0 行
DIR/bench.csv 地址 1
  温度 (°C): 计数 120，平均 25.99，最小 25.00，最大 26.98，标准差 0.580，漂移/24h 23.999 ± 0.0104，稳定时间 未稳定
  湿度 (%RH): 计数 120，平均 50.00，最小 50.00，最大 50.00，标准差 0.000，漂移/24h 0.000 ± 0.0000，稳定时间 0 s
  参考: 已对齐 120，缺口 0，覆盖 100.0 %
    温度 (°C): 平均误差 0.99，最大|误差| 1.98，误差漂移/24h 23.999
    湿度 (%RH): 平均误差 2.00，最大|误差| 2.00，误差漂移/24h 0.000
  事件 2026-12-20T01:00:00.000Z temperature_offset_c 0.00 → 0.30
  限值 --max-drift temperature_c: 23.999 °C, beyond 0.1 °C
DIR/bench.csv 地址 2（参考）
  温度 (°C): 计数 121，平均 25.00，最小 25.00，最大 25.00，标准差 0.000，漂移/24h 0.000 ± 0.0000，稳定时间 0 s
  湿度 (%RH): 计数 121，平均 48.00，最小 48.00，最大 48.00，标准差 0.000，漂移/24h 0.000 ± 0.0000，稳定时间 0 s
  限值 --max-drift temperature_c: not judged: it is the reference
DIR/brief.csv 地址 3
  温度 (°C): 计数 11，平均 25.00，最小 25.00，最大 25.00，标准差 0.000，漂移/24h —（the readings span 600 s; a drift per 24 h needs 3600 s or more），稳定时间 0 s
  湿度 (%RH): 计数 11，平均 50.00，最小 50.00，最大 50.00，标准差 0.000，漂移/24h —（the readings span 600 s; a drift per 24 h needs 3600 s or more），稳定时间 0 s
  参考: 已对齐 11，缺口 0，覆盖 100.0 %
    温度 (°C): 平均误差 0.00，最大|误差| 0.00，误差漂移/24h —
    湿度 (%RH): 平均误差 2.00，最大|误差| 2.00，误差漂移/24h —
  限值 --max-drift temperature_c: not judged: its readings span 600 s, and a drift per 24 h needs 3600 s or more
超出限值: DIR/bench.csv address 1 temperature drift per 24 h: 23.999 °C, beyond 0.1 °C
超出限值: DIR/brief.csv address 3 temperature drift per 24 h: not judged: its readings span 600 s, and a drift per 24 h needs 3600 s or more
)";

// The text report in Chinese unless English is asked for (--lang en, HT2207K_LANG=en), on a
// desktop in English too; the JSON the same in every language; an unknown language refused.
TEST_F(TrendGates, TheTextReportIsInEnglishOnlyWhenAskedAndTheJsonInNoLanguage) {
    const std::string bench = log("bench.csv", benchRows(), 2 * 3600);
    // And ten minutes of a third: too short for a drift.
    std::vector<std::string> minutes;
    for (int i = 0; i <= 10; ++i)
        minutes.push_back(row(stamp(i * 60L), 3, 25.0));
    const std::string brief = log("brief.csv", minutes, 600);
    const std::vector<std::string> args{
        "--reference-address", "2", "--max-drift", "0.1C", bench, brief};
    const auto run = [&](const std::vector<std::string>& options, const std::string& format,
                         const std::vector<std::string>& environment) {
        std::vector<std::string> all = options;
        all.insert(all.end(), {"--report", format});
        all.insert(all.end(), args.begin(), args.end());
        std::vector<std::string> env = noDisplay();
        env.insert(env.end(), environment.begin(), environment.end());
        return runProgram(HT2207K_TREND_PATH, all, env, kRunWait);
    };
    std::string chinese = kChineseBenchReport;
    for (std::size_t at; (at = chinese.find("DIR/")) != std::string::npos;)
        chinese.replace(at, 4, m_dir.string() + "/");
    const std::vector<std::string> english{"LANG=en_US.UTF-8", "LC_ALL=en_US.UTF-8"};
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> environment;
        bool inEnglish;
    };
    const Case cases[] = {
        {"as it is", {}, {}, false},
        {"desktop in English", {}, english, false},
        {"--lang zh", {"--lang", "zh"}, {"HT2207K_LANG=en"}, false},
        {"--lang en", {"--lang", "en"}, {}, true},
        {"HT2207K_LANG=en", {}, {"HT2207K_LANG=en"}, true},
        {"--lang en over a bad HT2207K_LANG", {"--lang", "en"}, {"HT2207K_LANG=fr"}, true},
    };
    const std::string json = run({}, "json", {}).out;
    ASSERT_FALSE(Json::parse(json, nullptr, false).is_discarded()) << json;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished text = run(c.options, "text", c.environment);
        EXPECT_EQ(text.status, 6) << text.err;
        EXPECT_EQ(text.err, "");
        if (c.inEnglish) {
            EXPECT_FALSE(hasChinese(text.out)) << text.out;
            EXPECT_NE(text.out.find(bench + ": read 241 rows, skipped 0, 1 out of order, 1 with "
                                            "a time not to trust\n"),
                      std::string::npos)
                << text.out;
            EXPECT_NE(text.out.find("beyond the limit: " + bench +
                                    " address 1 temperature "
                                    "drift per 24 h: 23.999 °C, beyond 0.1 °C\n"),
                      std::string::npos)
                << text.out;
        } else {
            EXPECT_EQ(text.out, chinese);
        }
        const Finished same = run(c.options, "json", c.environment);
        EXPECT_EQ(same.out, json);
    }
    for (const auto& [options, environment, named] :
         {std::tuple<std::vector<std::string>, std::string, std::string>{
              {"--lang", "fr"}, "", "'fr' in --lang"},
          {{}, "HT2207K_LANG=de", "'de' in HT2207K_LANG"}}) {
        const Finished refused = run(options, "text",
                                     environment.empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{environment});
        EXPECT_EQ(refused.status, 2) << named;
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find("ht2207k-trend: unknown language " + named + ": use en or zh\n"),
                  std::string::npos)
            << refused.err;
    }
}

} // namespace
