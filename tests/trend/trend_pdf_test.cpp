// ht2207k-trend's A4 records, read back with poppler's tools as a reader of the file would:
// the drift test's report (--export FILE.pdf) and the certificate of one calibration run
// (--certificate). The words come back as written: the ideographs that the CJK font draws
// with a Kangxi radical's glyph (最小, 最大, 日期) too.

#include "childprocess.h"
#include "chinese_text.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kRunWait = 60s;

const char kHeader[] =
    "time,address,temperature_c,humidity_rh,temperature_offset_c,humidity_offset_rh,baud\n";

// Minute 0 is 18:00 on the 30th. Minute 360 makes 1080 + 360 = 1440, a full day, so it is 00:00 on
// the 31st, and minute 1439 is 17:59. From minute 1800 on the day would be 32, so callers have to
// stay below that.
std::string stamp(int minute) {
    // From 2026-12-30T18:00 +01:00, a minute a row.
    const int day = 30 + (18 * 60 + minute) / (24 * 60);
    const int inDay = (18 * 60 + minute) % (24 * 60);
    char text[64];
    std::snprintf(text, sizeof text, "2026-12-%02dT%02d:%02d:00.000+01:00", day, inDay / 60,
                  inDay % 60);
    return text;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Splits at white space and keeps repeats, so a test can ask how often a word is on the page.
// Whole words matter: 合格 is also the end of 不合格, and a plain search would find a pass in every
// fail.
std::multiset<std::string> wordsOf(const std::string& text) {
    std::istringstream words(text);
    std::multiset<std::string> out;
    for (std::string w; words >> w;)
        out.insert(w);
    return out;
}

// Gives each test a directory of its own with two logs, a drifting sensor at address 1 and a
// steady reference at address 9, and has the helpers that run ht2207k-trend on them and poppler's
// tools on the PDF.
class TrendPdf : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"/usr/bin/pdftotext", "/usr/bin/pdfinfo", "/usr/bin/pdfimages"})
            if (!fs::exists(tool))
                GTEST_SKIP() << tool << " is missing (poppler-utils)";
        std::string pattern = (fs::path(::testing::TempDir()) / "ht2207k-pdf-XXXXXX").string();
        // mkdtemp writes the final name over the X's in the string itself, so m_dir can be taken
        // from it only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        // 24 h at a row a minute: +0.20 °C and -1.0 %RH per 24 h; the reference steady at
        // 24.90 °C and 50.50 %RH, 20 s later each minute.
        std::ofstream drift(m_dir / "drift.csv");
        std::ofstream reference(m_dir / "reference.csv");
        drift << kHeader;
        reference << kHeader;
        for (int i = 0; i < 24 * 60; ++i) {
            char row[160];
            // Row 720, half-way, reads 25.10 °C and 49.50 %RH. Two decimals turn the slope into
            // steps of 0.01, so the statistics need not match the formula to the last digit.
            std::snprintf(row, sizeof row, "%s,1,%.2f,%.2f,0.00,0.00,9600\n", stamp(i).c_str(),
                          25.0 + 0.20 * i / 1440, 50.0 - 1.0 * i / 1440);
            drift << row;
            std::string at = stamp(i);
            // Characters 17 and 18 are the seconds in 2026-12-30T18:00:00. A change to the layout
            // in stamp() would shift them.
            at.replace(17, 2, "20");
            reference << at << ",9,24.90,50.50,0.00,0.00,9600\n";
        }
    }
    void TearDown() override {
        // TearDown runs after a skipped or failed SetUp too, when m_dir may still be empty. With
        // the error code, a file that can't be deleted doesn't throw.
        std::error_code ignored;
        if (!m_dir.empty())
            fs::remove_all(m_dir, ignored);
    }

    std::string path(const char* name) const { return (m_dir / name).string(); }

    Finished trend(const std::vector<std::string>& args, const std::string& language = "") {
        // The offscreen platform lets Qt draw without a display. HT2207K_LANG is set only when a
        // language is given; the tests that give none expect Chinese.
        std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen",
                                             "XDG_RUNTIME_DIR=" + m_dir.string()};
        if (!language.empty())
            environment.push_back("HT2207K_LANG=" + language);
        return runProgram(HT2207K_TREND_PATH, args, environment, kRunWait);
    }
    // The PDF's text.
    std::string text(const std::string& pdf) {
        // The dash sends the text to standard output. A failed run is noted, but its output is
        // returned all the same, so the caller's checks may fail after it.
        const Finished run = runProgram("/usr/bin/pdftotext", {pdf, "-"}, {}, kRunWait);
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }
    // pdfinfo's "Key: value" lines.
    std::map<std::string, std::string> info(const std::string& pdf) {
        const Finished run = runProgram("/usr/bin/pdfinfo", {pdf}, {}, kRunWait);
        EXPECT_EQ(run.status, 0) << run.err;
        std::map<std::string, std::string> out;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            // Only the first colon separates, so a value such as a time keeps its own. A key
            // without a value stays in the map with an empty one.
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            const std::size_t value = line.find_first_not_of(' ', colon + 1);
            out[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
        }
        return out;
    }
    // The images in the PDF: pdfimages -list's lines below its two of header.
    int images(const std::string& pdf) {
        const Finished run = runProgram("/usr/bin/pdfimages", {"-list", pdf}, {}, kRunWait);
        EXPECT_EQ(run.status, 0) << run.err;
        int lines = 0;
        std::istringstream in(run.out);
        for (std::string line; std::getline(in, line);)
            lines += !line.empty();
        // A document without images lists just the two header lines, which gives 0. No output at
        // all gives -2, so a failed run can't pass for a page without images.
        return lines - 2;
    }

    fs::path m_dir;
};

// A4 is 595.28 by 841.89 points, 595 x 842 in whole ones. The first 15 characters end with the
// opening bracket, so what stands inside it doesn't matter. The ASSERT leaves only this function;
// the calling test goes on.
void expectA4(const std::map<std::string, std::string>& info) {
    ASSERT_TRUE(info.count("Page size"));
    EXPECT_EQ(info.at("Page size").substr(0, 15), "595 x 842 pts (") << info.at("Page size");
}

QString figure(const QJsonValue& v, int decimals) {
    // A null, or a key that isn't there, becomes the dash that the page prints for an unknown
    // figure. QString::number writes a decimal point in any locale.
    return v.isDouble() ? QString::number(v.toDouble(), 'f', decimals) : QStringLiteral("—");
}

TEST_F(TrendPdf, TheReportHasTheTitleTheDatesTheTableTheLimitsAndTheVerdicts) {
    // Kept apart from the output options because the PDF and the JSON report below must come from
    // the same files and limits for their figures to agree.
    const std::vector<std::string> inputs{
        path("drift.csv"), "--reference", path("reference.csv"), "--max-drift", "0.3C,0.5RH",
        "--max-error",     "0.5C"};
    const std::string pdf = path("report.pdf");
    std::vector<std::string> args{"--export", pdf, "--title", "漂移测试 A 线 7 号"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    // The clock is read on both sides of the run, so the report's time has to lie between the two
    // however long the run takes.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const Finished run = trend(args);
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(run.status);
    // The temperature drifts 0.20 °C against 0.3 and is at most about 0.30 °C off the reference
    // against 0.5, so it passes. The humidity drifts 1.0 %RH, and one failed limit is enough for
    // exit 6.
    EXPECT_EQ(*run.status, 6) << "the humidity drifts beyond 0.5 %RH: " << run.err;
    const std::string t = text(pdf);
    EXPECT_TRUE(contains(t, "漂移测试 A 线 7 号")) << t;
    // Once: the chart under the report's heading carries no title of its own.
    EXPECT_EQ(t.find("漂移测试 A 线 7 号", t.find("漂移测试 A 线 7 号") + 1), std::string::npos)
        << t;
    // Both logs start at 18:00 +01:00, which is 17:00 UTC. The end is the reference's last row,
    // 17:59:20 +01:00, not the sensor's at 17:59:00.
    EXPECT_TRUE(contains(t, "2026-12-30 17:00:00 UTC – 2026-12-31 16:59:20 UTC"))
        << "the reference runs 20 s on: " << t;
    const QRegularExpressionMatch made =
        QRegularExpression(
            QStringLiteral("报告时间：(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) UTC"))
            .match(QString::fromStdString(t));
    ASSERT_TRUE(made.hasMatch()) << t;
    QDateTime utc = QDateTime::fromString(made.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // fromString gives a local time. Setting the spec keeps the digits and declares them UTC;
    // without it the comparison would be off by the machine's own offset.
    utc.setTimeSpec(Qt::UTC);
    EXPECT_GE(utc.toSecsSinceEpoch(), before);
    EXPECT_LE(utc.toSecsSinceEpoch(), after);

    // Every figure of the statistics, as the JSON report gives it.
    std::vector<std::string> reportArgs{"--report", "json"};
    reportArgs.insert(reportArgs.end(), inputs.begin(), inputs.end());
    const Finished json = trend(reportArgs);
    const QJsonArray series =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object()["series"].toArray();
    ASSERT_EQ(series.size(), 2) << json.out;
    const std::multiset<std::string> tokens = wordsOf(t);
    // The decimals here have to be the page's own, because a figure must match as a whole word:
    // 25.1 would not be found in 25.10. The check is only that the figure is on the page, not in
    // which row or column.
    for (const QJsonValue& s : series) {
        for (const char* quantity : {"temperature_c", "humidity_rh"}) {
            const QJsonObject q = s[quantity].toObject();
            QStringList figures{QString::number(q["count"].toInt()),
                                figure(q["mean"], 2),
                                figure(q["min"], 2),
                                figure(q["max"], 2),
                                figure(q["std"], 3),
                                figure(q["drift_per_24h"], 3)};
            // The reference is not compared with itself, so it has no errors to look for.
            if (!s["is_reference"].toBool())
                figures << figure(s["reference"][quantity]["mean_error"], 2)
                        << figure(s["reference"][quantity]["max_abs_error"], 2);
            for (const QString& f : figures)
                EXPECT_TRUE(tokens.count(f.toStdString())) << quantity << " " << f.toStdString();
        }
    }
    // The limits, and per quantity of the sensor its verdict.
    EXPECT_TRUE(contains(t, "0.30 °C")) << t;
    EXPECT_TRUE(contains(t, "0.50 %RH")) << t;
    EXPECT_TRUE(contains(t, "0.50 °C")) << t;
    // The temperature has a drift limit and an error limit but one verdict for both. The reference
    // gets none, or there would be more than these two.
    EXPECT_EQ(tokens.count("合格"), 1u) << "the temperature: " << t;
    EXPECT_EQ(tokens.count("不合格"), 1u) << "the humidity: " << t;

    expectA4(info(pdf));
    EXPECT_EQ(images(pdf), 0) << "the chart is drawn as vectors";
    EXPECT_TRUE(contains(t, "地址 1 温度")) << "the chart's legend: " << t;
    EXPECT_TRUE(tokens.count("最小") && tokens.count("最大")) << "not as radicals: " << t;
}

TEST_F(TrendPdf, AVerdictIsPassFailOrCannotJudge) {
    struct Case {
        std::vector<std::string> limits;
        int status;
        // How often each verdict is on the page. One sensor has two quantities, so the four
        // numbers add up to 2 in each case.
        int pass, fail, cannot, none;
    };
    // The log drifts by +0.20 °C and -1.0 %RH. 0.3C,1.5RH covers both; 0.1C fails the temperature
    // and leaves the humidity without a limit. A limit that can't be judged exits with 6 just as a
    // failed one does, while no limit at all gives 0.
    const Case cases[] = {
        {{"--max-drift", "0.3C,1.5RH"}, 0, 2, 0, 0, 0},
        {{"--max-drift", "0.1C"}, 6, 0, 1, 0, 1},
        // No address 7 to compare with: the error cannot be judged.
        {{"--max-error", "0.5C,3RH", "--reference-address", "7"}, 6, 0, 0, 2, 0},
        {{}, 0, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        const std::string pdf = path("verdict.pdf");
        std::vector<std::string> args{"--export", pdf, path("drift.csv")};
        args.insert(args.end(), c.limits.begin(), c.limits.end());
        const Finished run = trend(args);
        ASSERT_TRUE(run.status);
        EXPECT_EQ(*run.status, c.status) << run.err;
        const std::multiset<std::string> tokens = wordsOf(text(pdf));
        const std::string name = c.limits.empty() ? "no limit" : c.limits[1];
        EXPECT_EQ(tokens.count("合格"), static_cast<std::size_t>(c.pass)) << name;
        EXPECT_EQ(tokens.count("不合格"), static_cast<std::size_t>(c.fail)) << name;
        EXPECT_EQ(tokens.count("无法判定"), static_cast<std::size_t>(c.cannot)) << name;
        EXPECT_EQ(tokens.count("未设限值"), static_cast<std::size_t>(c.none)) << name;
        // Without --title, the files' names.
        EXPECT_NE(text(pdf).find("drift.csv\n"), std::string::npos) << name;
    }
}

// A limit that met nothing but the reference judged nothing: no pass, and the page says so.
TEST_F(TrendPdf, ALimitThatMetOnlyTheReferenceIsNoPass) {
    const std::string pdf = path("reference-only.pdf");
    // drift.csv holds address 1 only, so naming that the reference leaves no sensor for the 0.5C
    // to judge. Exit 6 keeps a script from taking this for a pass.
    const Finished run = trend(
        {"--export", pdf, "--max-error", "0.5C", "--reference-address", "1", path("drift.csv")});
    ASSERT_TRUE(run.status);
    EXPECT_EQ(*run.status, 6) << run.err;
    const std::string t = text(pdf);
    EXPECT_TRUE(contains(t, "温度的误差限值只遇到参考")) << t;
    EXPECT_EQ(wordsOf(t).count("合格"), 0u) << t;
}

TEST_F(TrendPdf, ATableGoesOnOnTheNextPageUnderItsHeader) {
    // Forty sensors on one line, two hours: eighty rows of statistics.
    std::ofstream many(m_dir / "line.csv");
    many << kHeader;
    for (int i = 0; i < 120; ++i)
        for (int address = 1; address <= 40; ++address)
            many << stamp(i) << "," << address << ",25.00,50.00,0.00,0.00,9600\n";
    // Closed by hand, because the stream is still in scope when the program reads the file, and
    // rows left in its buffer would be lacking.
    many.close();
    const std::string pdf = path("line.pdf");
    const Finished run = trend({"--export", pdf, path("line.csv")});
    ASSERT_EQ(run.status, 0) << run.err;
    const int pages = std::stoi(info(pdf).at("Pages"));
    // With a single page the loop below would check nothing and the test would still pass.
    ASSERT_GE(pages, 2);
    for (int page = 2; page <= pages; ++page) {
        // The same number for -f and -l gives the text of that page alone, so the heads on page 1
        // can't stand in for those of a later page.
        const Finished text = runProgram(
            "/usr/bin/pdftotext",
            {"-f", std::to_string(page), "-l", std::to_string(page), pdf, "-"}, {}, kRunWait);
        const std::multiset<std::string> words = wordsOf(text.out);
        EXPECT_TRUE(words.count("曲线") && words.count("量"))
            << "page " << page << ": " << text.out;
    }
}

TEST_F(TrendPdf, AReportThatCannotBeWrittenSaysSo) {
    // The directory no is never made, so the file can't be opened. That is exit 1, apart from the
    // 2 for a bad record or option and the 6 for limits.
    const Finished run =
        trend({"--export", (m_dir / "no" / "report.pdf").string(), path("drift.csv")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write the PDF file"), std::string::npos) << run.err;
}

// Two runs of ht2207k-cli calibrate --record on one sensor.
const char kRecord[] =
    R"({"time":"2026-12-31T09:12:05.250+01:00","port":"/dev/ttyUSB0","address":7,)"
    R"("operator":"张伟","reference":"Vaisala HM70 #K2231","reference_temperature_c":23.40,)"
    R"("reference_humidity_rh":51.00,"samples":5,)"
    R"("temperature":{"before":{"offset":0.00,"reading":23.87},"after":{"offset":-0.47,)"
    R"("reading":23.41},"change":-0.46,"tolerance":0.05,"result":"moved"},)"
    R"("humidity":{"before":{"offset":1.00,"reading":49.62},"after":{"offset":2.38,)"
    R"("reading":50.97},"change":1.35,"tolerance":0.21,"result":"moved"}})"
    "\n"
    R"({"time":"2026-12-31T10:40:00.000+01:00","port":"COM3","address":12,)"
    R"("operator":"Li Na","reference":"Rotronic HP32","reference_temperature_c":24.00,)"
    R"("samples":10,)"
    R"("temperature":{"before":{"offset":-0.47,"reading":23.98},"after":{"offset":-0.45,)"
    R"("reading":23.99},"change":0.01,"tolerance":0.06,"result":"within_noise"}})"
    "\n";

TEST_F(TrendPdf, TheCertificateHasTheSensorTheOperatorTheReferenceAndEveryFigure) {
    // The unnamed stream is destroyed at the end of the statement, so the file is complete before
    // the program reads it.
    std::ofstream(m_dir / "record.jsonl") << kRecord;
    const std::string pdf = path("certificate.pdf");
    const Finished run = trend({"--certificate", path("record.jsonl"), "--run", "1", "-o", pdf});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string t = text(pdf);
    for (const char* part :
         {"校准证书", "串口：/dev/ttyUSB0", "设备地址：7",
          "校准时间：2026-12-31T09:12:05.250+01:00", "操作员：张伟",
          "参考仪器：Vaisala HM70 #K2231", "温度误差校准 (°C)", "湿度误差校准 (%RH)", "日期："})
        EXPECT_TRUE(contains(t, part)) << part << "\n" << t;
    // The errors are not in the record; they are the reading less the reference: 23.87 - 23.40 =
    // +0.47 before and 23.41 - 23.40 = +0.01 after, then 49.62 - 51.00 = -1.38 and 50.97 - 51.00 =
    // -0.03 for the humidity. Errors and changes carry a plus sign, offsets don't.
    const std::multiset<std::string> tokens = wordsOf(t);
    // Reference, offset before, reading before, its error, offset after, reading after, its
    // error, the change, the tolerance.
    for (const char* f :
         {"23.40", "0.00", "23.87", "+0.47", "-0.47", "23.41", "+0.01", "-0.46", "0.05", "51.00",
          "1.00", "49.62", "-1.38", "2.38", "50.97", "-0.03", "+1.35", "0.21"})
        EXPECT_TRUE(tokens.count(f)) << f << "\n" << t;
    EXPECT_EQ(tokens.count("合格（已校准）"), 2u) << t;
    EXPECT_FALSE(contains(t, "Li Na")) << "the second run is not the first";
    const std::map<std::string, std::string> i = info(pdf);
    expectA4(i);
    EXPECT_EQ(i.at("Pages"), "1");

    // The last run by default, with a quantity it did not calibrate left out.
    const Finished last = trend({"--certificate", path("record.jsonl"), "-o", pdf});
    // This certificate replaces the first at the same path, so a failed run has to stop the test,
    // or the old text might be read below.
    ASSERT_EQ(last.status, 0) << last.err;
    const std::string l = text(pdf);
    EXPECT_TRUE(contains(l, "操作员：Li Na")) << l;
    EXPECT_TRUE(contains(l, "串口：COM3")) << l;
    EXPECT_TRUE(contains(l, "合格（在噪声内）")) << l;
    EXPECT_FALSE(contains(l, "湿度误差校准")) << l;

    // A sensor that could not be read back after the old offset went back: its figures are
    // not known, and say so.
    std::string unread = kRecord;
    // Keeps the first line alone, which makes it the last run too, so it is taken without --run.
    unread = unread.substr(0, unread.find('\n') + 1);
    // find stops at the first match, the temperature's, and the humidity stays as it was. The
    // number is the length of the text replaced, 40 characters here, and has to follow any change
    // to that text, or the JSON breaks.
    unread.replace(unread.find(R"("after":{"offset":-0.47,"reading":23.41})"), 40,
                   R"("after":{"offset":null,"reading":null})");
    unread.replace(unread.find(R"("change":-0.46)"), 14, R"("change":null)");
    unread.replace(unread.find(R"("result":"moved")"), 16, R"("result":"restored")");
    unread.replace(unread.find(R"("samples":5,)"), 12,
                   R"("samples":5,"after_read_back":false,"stopped_by":"SIGINT",)");
    std::ofstream(m_dir / "unread.jsonl") << unread;
    const Finished restored = trend({"--certificate", path("unread.jsonl"), "-o", pdf});
    ASSERT_EQ(restored.status, 0) << restored.err;
    const std::multiset<std::string> unreadTokens = wordsOf(text(pdf));
    // The error is worked out from the reading, so it has to be a dash as well, not a number made
    // from a null.
    EXPECT_EQ(unreadTokens.count("—"), 4u) << "after's offset, reading and error, the change";
    EXPECT_EQ(unreadTokens.count("不合格（已恢复原值）"), 1u);
    const std::string notes = text(pdf);
    EXPECT_TRUE(contains(notes, "未能读回传感器")) << notes;
    EXPECT_TRUE(contains(notes, "SIGINT")) << notes;

    // A run stopped before it calibrated anything.
    std::string nothing = unread;
    // Cuts from the temperature's key up to the comma before the humidity, and the humidity then
    // up to the last closing brace. That comma and that brace stay, so the line is still valid
    // JSON.
    nothing.replace(nothing.find(R"("temperature":{)"),
                    nothing.find(R"(,"humidity":{)") - nothing.find(R"("temperature":{)"),
                    R"("temperature":null)");
    nothing.replace(nothing.find(R"("humidity":{)"),
                    nothing.rfind('}') - nothing.find(R"("humidity":{)"), R"("humidity":null)");
    std::ofstream(m_dir / "nothing.jsonl") << nothing;
    const Finished none = trend({"--certificate", path("nothing.jsonl"), "-o", pdf});
    ASSERT_EQ(none.status, 0) << none.err << nothing;
    EXPECT_TRUE(contains(text(pdf), "本次未校准任何量")) << nothing;
}

// The certificate of a real run: ht2207k-cli calibrate --record against the simulator, a
// watch of the time after it, and the certificate of both, every figure of the record on it.
// With --lang en or HT2207K_LANG=en the report's and the certificate's words are English:
// no Chinese character is left in their text but what the record holds.
TEST_F(TrendPdf, InEnglishTheReportAndTheCertificateHoldNoChinese) {
    std::ofstream(m_dir / "record.jsonl") << kRecord;
    // Each round asks for English in one way only: the option without the variable, then the
    // variable without the option.
    for (const auto& [option, language] :
         {std::pair<std::vector<std::string>, std::string>{{"--lang", "en"}, ""},
          std::pair<std::vector<std::string>, std::string>{{}, "en"}}) {
        SCOPED_TRACE(language.empty() ? "--lang en" : "HT2207K_LANG=en");
        const std::string pdf = path("report.pdf");
        std::vector<std::string> args{
            "--export",    pdf,          path("drift.csv"), "--reference", path("reference.csv"),
            "--max-drift", "0.3C,0.5RH", "--max-error",     "0.5C"};
        args.insert(args.end(), option.begin(), option.end());
        const Finished run = trend(args, language);
        // The same files and limits as in the Chinese report: the language must not change the
        // judgement.
        ASSERT_EQ(run.status, 6) << run.err;
        const std::string t = text(pdf);
        EXPECT_FALSE(hasChinese(t)) << t;
        for (const char* part :
             {"Time span: 2026-12-30 17:00:00 UTC – 2026-12-31 16:59:20 UTC",
              "Report made: ", "Statistics", "Verdict", "drift.csv address 1", "Address 1 °C"})
            EXPECT_TRUE(contains(t, part)) << part << "\n" << t;
        const std::multiset<std::string> tokens = wordsOf(t);
        EXPECT_EQ(tokens.count("Pass"), 1u) << "the temperature: " << t;
        EXPECT_EQ(tokens.count("Fail"), 1u) << "the humidity: " << t;

        const std::string certificate = path("certificate.pdf");
        // Without --run this is the second run, Li Na's. The first has the operator 张伟, whose name
        // is printed as recorded and would be found by hasChinese.
        std::vector<std::string> certify{"--certificate", path("record.jsonl"), "-o", certificate};
        certify.insert(certify.end(), option.begin(), option.end());
        const Finished made = trend(certify, language);
        ASSERT_EQ(made.status, 0) << made.err;
        const std::string c = text(certificate);
        EXPECT_FALSE(hasChinese(c)) << c;
        for (const char* part : {"Calibration Certificate", "Port: COM3", "Address: 12",
                                 "Operator: Li Na", "Reference instrument: Rotronic HP32",
                                 "Temperature (°C)", "Pass (within noise)", "Date:"})
            EXPECT_TRUE(contains(c, part)) << part << "\n" << c;
    }
}

TEST_F(TrendPdf, TheCertificateOfACalibrationOnTheSimulator) {
    const std::string link = path("ttyHT");
    // The sensor is held at 25 °C and 60 %RH. The references given to calibrate, 24.50 and 61.00,
    // differ from both, so both offsets have to move.
    ChildProcess sim(HT2207K_SIM_PATH,
                     {"--link", link, "--steady", "--temperature", "25", "--humidity", "60"});
    // The simulator has to report itself ready before the tool opens the link, or calibrate could
    // come too early.
    ASSERT_TRUE(sim.waitForOutput(" baud)\n", kRunWait)) << sim.err();
    const std::string record = path("calibrations.jsonl");
    const Finished calibrate = runProgram(
        HT2207K_CLI_PATH,
        {"-p", link, "--operator", "王芳", "calibrate", "--temperature", "24.50", "--humidity",
         "61.00", "--samples", "2", "--reference-name", "Vaisala HM70 #K2231", "--record", record},
        {}, kRunWait);
    ASSERT_EQ(calibrate.status, 0) << calibrate.err;
    // Started only after calibrate has ended, so its rows are later than the run the certificate
    // is about.
    const Finished watch = runProgram(
        HT2207K_CLI_PATH,
        {"-p", link, "-f", "csv", "watch", "-i", "100", "-n", "5", "-o", path("after.csv")}, {},
        kRunWait);
    ASSERT_EQ(watch.status, 0) << watch.err;

    const std::string pdf = path("certificate.pdf");
    const Finished run = trend({"--certificate", record, "--log", path("after.csv"), "-o", pdf});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string t = text(pdf);
    for (const std::string& part :
         {std::string("操作员：王芳"), "串口：" + link, std::string("设备地址：1"),
          std::string("参考仪器：Vaisala HM70 #K2231")})
        EXPECT_TRUE(contains(t, part)) << part << "\n" << t;
    std::ifstream file(record);
    std::string line;
    ASSERT_TRUE(std::getline(file, line));
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    EXPECT_TRUE(contains(t, "校准时间：" + json["time"].toString().toStdString())) << t;
    const std::multiset<std::string> words = wordsOf(t);
    for (const char* quantity : {"temperature", "humidity"}) {
        const QJsonObject q = json[quantity].toObject();
        // The expected figures come from the record, since the readings and the tolerance are the
        // run's own and not fixed by the test.
        for (const QJsonValue& v : {q["before"]["offset"], q["before"]["reading"],
                                    q["after"]["offset"], q["after"]["reading"], q["tolerance"]})
            EXPECT_TRUE(words.count(figure(v, 2).toStdString()))
                << quantity << " " << figure(v, 2).toStdString() << "\n"
                << t;
        const double change = q["change"].toDouble();
        // A plus only if the change still shows after rounding: 0.004 is printed as 0.00, not
        // +0.00, and from 0.005 on it is 0.01. A negative change brings its own minus.
        const std::string signedChange =
            (change >= 0.005 ? "+" : "") + figure(q["change"], 2).toStdString();
        EXPECT_TRUE(words.count(signedChange)) << quantity << " " << signedChange << "\n" << t;
        EXPECT_EQ(q["result"].toString(), QLatin1String("moved"));
    }
    EXPECT_EQ(words.count("合格（已校准）"), 2u) << t;
    EXPECT_EQ(info(pdf).at("Pages"), "1");
    EXPECT_EQ(images(pdf), 0);
    // Stopped and waited for here, so that the simulator has ended before TearDown removes the
    // directory its link is in.
    sim.signal(SIGTERM);
    EXPECT_TRUE(sim.waitExit(kRunWait).has_value());
}

TEST_F(TrendPdf, TheCertificateChartsTheLogFromTheRunOn) {
    // The run at 09:12:05 +01:00 is 08:12:05 UTC, and the log has a row on each full minute, so
    // 08:13 UTC is the first one kept. The record is of address 7 and the log of address 1, which
    // is charted all the same.
    std::ofstream(m_dir / "record.jsonl") << kRecord;
    const std::string pdf = path("certificate.pdf");
    // The run at 09:12 +01:00: the log's first 3 h 12 min are before it.
    const Finished run = trend({"--certificate", path("record.jsonl"), "--run", "1", "--log",
                                path("drift.csv"), "-o", pdf});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string t = text(pdf);
    EXPECT_TRUE(contains(t, "校准后的漂移")) << t;
    EXPECT_TRUE(contains(t, "地址 1 湿度")) << "the chart's legend: " << t;
    EXPECT_FALSE(contains(t, "12-30 17:00")) << "the hours before the run are left out: " << t;
    EXPECT_TRUE(contains(t, "12-31 08:13"))
        << "the first row after the run, 08:12:05 UTC, starts the axis: " << t;
    EXPECT_EQ(images(pdf), 0);
    EXPECT_EQ(info(pdf).at("Pages"), "1");
}

TEST_F(TrendPdf, ABadRecordIsAClearMessageAndExitTwo) {
    std::ofstream(m_dir / "record.jsonl") << kRecord;
    std::ofstream(m_dir / "garbage.jsonl") << "{\"time\": 12, oops\n";
    std::ofstream(m_dir / "empty.jsonl") << "\n\n";
    std::string noOperator = kRecord;
    // The length is taken from the text itself, since the two Chinese characters are three bytes
    // each in UTF-8.
    noOperator.erase(noOperator.find("\"operator\":\"张伟\","),
                     std::string("\"operator\":\"张伟\",").size());
    std::ofstream(m_dir / "nooperator.jsonl") << noOperator;
    std::string noReading = kRecord;
    // Misspells the key and leaves the JSON valid, so the refusal has to come from the missing
    // field. 23.41 picks the reading after the change; the one before is 23.87.
    noReading.replace(noReading.find("\"reading\":23.41"), 15, "\"readin\":23.41");
    std::ofstream(m_dir / "noreading.jsonl") << noReading;
    std::string textAddress = kRecord;
    textAddress.replace(textAddress.find("\"address\":7"), 11, "\"address\":\"7\"");
    std::ofstream(m_dir / "textaddress.jsonl") << textAddress;
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    const std::string pdf = path("c.pdf");
    // The record holds two runs, so 3 is past the end and 0 before the start. missing.jsonl is
    // never made, and m_dir is a directory given as a file.
    const Case cases[] = {
        {{"--certificate", path("missing.jsonl"), "-o", pdf}, "No such file or directory"},
        {{"--certificate", path("garbage.jsonl"), "-o", pdf}, "line 1 is not a JSON object"},
        {{"--certificate", path("empty.jsonl"), "-o", pdf}, "holds no run"},
        {{"--certificate", path("nooperator.jsonl"), "--run", "1", "-o", pdf},
         "line 1 has no \"operator\""},
        {{"--certificate", path("noreading.jsonl"), "--run", "1", "-o", pdf},
         "line 1 has no \"temperature.after.reading\""},
        {{"--certificate", path("textaddress.jsonl"), "--run", "1", "-o", pdf},
         "\"address\" is not what calibrate --record writes"},
        {{"--certificate", path("record.jsonl"), "--run", "3", "-o", pdf}, "holds 2 run(s)"},
        {{"--certificate", path("record.jsonl"), "--run", "0", "-o", pdf}, "--run takes"},
        {{"--certificate", path("record.jsonl")}, "give it with -o"},
        {{"--certificate", m_dir.string(), "-o", pdf}, "not a record file"},
        {{"--run", "1", path("drift.csv")}, "--run goes with --certificate"},
    };
    for (const Case& c : cases) {
        const Finished run = trend(c.args);
        EXPECT_EQ(run.status, 2) << c.said << ": " << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        // The cases name the same PDF or none, so this also sees a file left by an earlier one. A
        // refused call must not leave an empty or half-written certificate behind.
        EXPECT_FALSE(fs::exists(pdf)) << c.said;
    }
}

} // namespace
