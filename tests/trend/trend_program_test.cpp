// ht2207k-trend run as a program on the offscreen platform: the export, the report and its
// limits on logs whose truth is known; and following the file of a real ht2207k-cli watch
// against the simulator on a pseudo-terminal. Every wait is bounded; each test stops exactly
// the processes it started.

#include "childprocess.h"
#include "german_locale.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kRunWait = 60s;
const std::vector<std::string> kOffscreen{"QT_QPA_PLATFORM=offscreen"};

// The first address's colour, of both its curves (the humidity dashed).
const QColor kFirstAddressColor(0xd6, 0x27, 0x28);

std::string stamp(int minute, int second = 0) {
    // From 2026-12-30T18:00 +01:00, a minute a row.
    const int day = 30 + (18 * 60 + minute) / (24 * 60);
    const int inDay = (18 * 60 + minute) % (24 * 60);
    char text[64];
    std::snprintf(text, sizeof text, "2026-12-%02dT%02d:%02d:%02d.000+01:00", day, inDay / 60,
                  inDay % 60, second);
    return text;
}

const char kHeader[] =
    "time,address,temperature_c,humidity_rh,temperature_offset_c,humidity_offset_rh,baud\n";

class TrendProgram : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "ht2207k-trend-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        // A drift run: 24 h at one row a minute, +0.20 °C and -1.0 %RH per 24 h, noise
        // σ = 0.05, and a last row cut off.
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0, 0.05);
        std::ofstream drift(m_dir / "drift.csv");
        drift << kHeader;
        std::ofstream reference(m_dir / "reference.csv");
        reference << kHeader;
        for (int i = 0; i < 24 * 60; ++i) {
            const double days = i / 1440.0;
            char row[160];
            std::snprintf(row, sizeof row, "%s,1,%.2f,%.2f,0.00,0.00,9600\n", stamp(i).c_str(),
                          25.0 + 0.20 * days + noise(random), 50.0 - 1.0 * days + noise(random));
            drift << row;
            // The reference 20 s later, steady at 24.9 °C and 50.5 %RH, with minutes 100
            // and 101 missing.
            if (i == 100 || i == 101)
                continue;
            std::snprintf(row, sizeof row, "%s,9,24.90,50.50,0.00,0.00,9600\n",
                          stamp(i, 20).c_str());
            reference << row;
        }
        drift << stamp(24 * 60) << ",1,25.2";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::string path(const char* name) const { return (m_dir / name).string(); }

    // On the offscreen platform, with the runtime folder a desktop session has (without one Qt
    // says it made its own).
    std::vector<std::string> offscreen() const {
        return {kOffscreen[0], "XDG_RUNTIME_DIR=" + m_dir.string()};
    }
    Finished trend(const std::vector<std::string>& args) { return trend(args, offscreen()); }
    Finished trend(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        return runProgram(HT2207K_TREND_PATH, args, env, kRunWait);
    }

    QJsonObject report(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"--report", "json", path("drift.csv")};
        args.insert(args.end(), extra.begin(), extra.end());
        const Finished run = trend(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        QJsonParseError error;
        const QJsonDocument json =
            QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out;
        return json.object();
    }

    fs::path m_dir;
};

int pixelsOf(const QImage& image, const QColor& color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).rgb() == color.rgb();
    return n;
}

TEST_F(TrendProgram, ThePngHasTheAskedSizeAndBothCurves) {
    for (const auto& [size, width, height] :
         {std::tuple{std::string(), 1600, 900}, std::tuple{std::string("800x500"), 800, 500}}) {
        const std::string png = path("chart.png");
        std::vector<std::string> args{"--export", png, path("drift.csv")};
        if (!size.empty())
            args.insert(args.end(), {"--size", size});
        const Finished run = trend(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "") << "Qt's warnings, or the program's";
        const QImage image(QString::fromStdString(png));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), width);
        EXPECT_EQ(image.height(), height);
        EXPECT_GT(pixelsOf(image, kFirstAddressColor), 1000) << size;
    }
}

TEST_F(TrendProgram, TheSvgIsValidXml) {
    const std::string svg = path("chart.svg");
    const Finished run = trend({"--export", svg, "--size", "1200x700", path("drift.csv")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    QFile file(QString::fromStdString(svg));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.name(), QLatin1String("svg"));
    EXPECT_EQ(xml.attributes().value(QLatin1String("viewBox")), QLatin1String("0 0 1200 700"));
    int paths = 0;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("path"))
            ++paths;
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GT(paths, 0);
}

TEST_F(TrendProgram, TheJsonReportGivesTheDriftAndTheRows) {
    const QJsonObject json = report();
    const QJsonArray files = json["files"].toArray();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0]["path"].toString().toStdString(), path("drift.csv"));
    EXPECT_EQ(files[0]["rows"].toInt(), 1440);
    EXPECT_EQ(files[0]["skipped"].toInt(), 1); // the cut-off last line
    const QJsonArray series = json["series"].toArray();
    ASSERT_EQ(series.size(), 1);
    EXPECT_EQ(series[0]["address"].toInt(), 1);
    const QJsonObject t = series[0]["temperature_c"].toObject();
    EXPECT_EQ(t["count"].toInt(), 1440);
    EXPECT_NEAR(t["drift_per_24h"].toDouble(), 0.20, 0.01);
    EXPECT_NEAR(t["mean"].toDouble(), 25.0 + 0.20 * 719.5 / 1440, 0.005);
    for (const char* key : {"min", "max", "std", "settling_s"})
        EXPECT_TRUE(t[key].isDouble() || t[key].isNull()) << key;
    EXPECT_LT(t["min"].toDouble(), t["mean"].toDouble());
    EXPECT_NEAR(t["std"].toDouble(), std::sqrt(0.05 * 0.05 + 0.2 * 0.2 / 12), 0.005);
    EXPECT_NEAR(series[0]["humidity_rh"]["drift_per_24h"].toDouble(), -1.0, 0.01);
    EXPECT_FALSE(series[0].toObject().contains("reference"));
}

TEST_F(TrendProgram, AReferenceFileIsJoinedWithinThirtySeconds) {
    const QJsonObject json = report({"--reference", path("reference.csv")});
    const QJsonArray series = json["series"].toArray();
    ASSERT_EQ(series.size(), 2); // the sensor and the reference
    const QJsonObject sensor = series[0].toObject();
    EXPECT_EQ(sensor["file"].toString().toStdString(), path("drift.csv"));
    const QJsonObject ref = sensor["reference"].toObject();
    EXPECT_EQ(ref["joined"].toInt(), 1438);
    EXPECT_EQ(ref["gaps"].toInt(), 2);
    // The reading minus the reference: 25.1 - 24.9 on the average, growing 0.2 a day.
    EXPECT_NEAR(ref["temperature_c"]["mean_error"].toDouble(), 0.10 + 0.20 * 719.5 / 1440, 0.005);
    EXPECT_NEAR(ref["temperature_c"]["error_drift_per_24h"].toDouble(), 0.20, 0.01);
    EXPECT_GT(ref["temperature_c"]["max_abs_error"].toDouble(), 0.25);
    EXPECT_NEAR(ref["humidity_rh"]["mean_error"].toDouble(), -0.5 - 719.5 / 1440, 0.005);
    EXPECT_TRUE(series[1]["is_reference"].toBool());
    EXPECT_FALSE(series[1].toObject().contains("reference"));
}

TEST_F(TrendProgram, OffsetAndBaudChangesAreEvents) {
    std::ofstream(m_dir / "events.csv") << kHeader << stamp(0) << ",3,25.00,50.00,0.00,0.00,9600\n"
                                        << stamp(1) << ",3,25.50,50.00,0.50,0.00,9600\n"
                                        << stamp(2) << ",3,25.50,48.00,0.50,-2.00,19200\n";
    const Finished run = trend({"--report", "json", path("events.csv")});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonArray events = QJsonDocument::fromJson(QByteArray::fromStdString(run.out))
                                  .object()["series"][0]["events"]
                                  .toArray();
    ASSERT_EQ(events.size(), 3) << run.out;
    EXPECT_EQ(events[0]["what"].toString(), QLatin1String("temperature_offset_c"));
    EXPECT_EQ(events[0]["time"].toString(), QLatin1String("2026-12-30T17:01:00.000Z"));
    EXPECT_DOUBLE_EQ(events[0]["old"].toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(events[0]["new"].toDouble(), 0.5);
    EXPECT_EQ(events[1]["what"].toString(), QLatin1String("humidity_offset_rh"));
    EXPECT_EQ(events[2]["what"].toString(), QLatin1String("baud"));
    EXPECT_DOUBLE_EQ(events[2]["new"].toDouble(), 19200);
}

TEST_F(TrendProgram, LimitsGiveExitSixWhenASeriesBreaksOne) {
    struct Case {
        std::vector<std::string> limits;
        int status;
    };
    const std::string ref = path("reference.csv");
    const Case cases[] = {
        {{"--max-drift", "0.3C,1.5RH"}, 0},
        {{"--max-drift", "0.1C"}, 6},
        {{"--max-drift", "0.5RH"}, 6},
        {{"--max-error", "0.5C,2RH", "--reference", ref}, 0},
        {{"--max-error", "0.2C", "--reference", ref}, 6},
        {{"--max-drift", "0.3C", "--max-error", "0.1RH", "--reference", ref}, 6},
        // The reference's address in the same files is a reference too.
        {{"--max-error", "0.5C", "--reference-address", "9", path("reference.csv")}, 0},
        {{"--max-error", "0.5C", "--reference-address", "7"}, 6}, // no such address: no judging
    };
    for (const Case& c : cases) {
        for (const char* format : {"json", "text", ""}) {
            std::vector<std::string> args{path("drift.csv")};
            if (*format)
                args.insert(args.end(), {"--report", format});
            args.insert(args.end(), c.limits.begin(), c.limits.end());
            const Finished run = trend(args);
            EXPECT_EQ(run.status, c.status)
                << c.limits[0] << " " << c.limits[1] << " " << format << ": " << run.out << run.err;
            // Each report says per series what was judged; what broke the test is said as a
            // violation, in each format its own way.
            const bool told =
                run.err.find("ht2207k-trend: beyond the limit: ") != std::string::npos ||
                run.out.find("超出限值: ") != std::string::npos ||
                (std::string_view(format) == "json" &&
                 !QJsonDocument::fromJson(QByteArray::fromStdString(run.out))["violations"]
                      .toArray()
                      .isEmpty());
            EXPECT_EQ(told, c.status == 6) << run.out << run.err;
            if (*format) {
                EXPECT_EQ(run.err, "") << "a report says it all on standard output";
            }
        }
    }
}

TEST_F(TrendProgram, BadUsageAndUnreadableFiles) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"--report", "json"}, 2},
        {{"--report", "xml", path("drift.csv")}, 2},
        {{"--export", path("x.jpg"), path("drift.csv")}, 2},
        {{"--export", path("x.png"), "--size", "10x10", path("drift.csv")}, 2},
        {{"--max-drift", "0.2", path("drift.csv")}, 2},
        {{"--max-error", "0.5C", path("drift.csv")}, 2},
        {{"--no-such-option", path("drift.csv")}, 2},
        {{"--report", "json", path("missing.csv")}, 1},
        {{"--export", (m_dir / "no" / "dir.png").string(), path("drift.csv")}, 1},
    };
    std::ofstream(m_dir / "other.csv") << "a,b\n1,2\n";
    for (const Case& c : cases) {
        const Finished run = trend(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << ": " << run.err;
        EXPECT_FALSE(run.err.empty()) << c.args[0];
    }
    const Finished other = trend({"--report", "json", path("other.csv")});
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err.find("not a CSV of ht2207k-cli watch"), std::string::npos) << other.err;
}

// A FIFO would block the open, a device or a directory never gives a log: each is named and
// refused at once, as a file to show and as the reference, with a window or without.
TEST_F(TrendProgram, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
    const std::string fifo = path("readings.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = path("folder.csv");
    fs::create_directory(folder);
    for (const std::string& input : {fifo, std::string("/dev/zero"), folder}) {
        for (const bool asReference : {false, true}) {
            for (const char* mode : {"--report", "--status"}) {
                std::vector<std::string> args{mode};
                if (std::string_view(mode) == "--report")
                    args.push_back("json");
                if (asReference)
                    args.insert(args.end(), {path("drift.csv"), "--reference", input});
                else
                    args.push_back(input);
                const Finished run = runProgram(HT2207K_TREND_PATH, args, offscreen(), 1s);
                const std::string what = input + (asReference ? " as the reference " : " ") + mode;
                EXPECT_EQ(run.status, 2)
                    << what << ": " << run.err << (run.status ? "" : "still running after 1 s");
                EXPECT_NE(run.err.find("ht2207k-trend: " + input + ": "), std::string::npos)
                    << what << ": " << run.err;
                EXPECT_EQ(run.out, "") << what;
            }
        }
    }
}

// A line of 10 MiB between good rows is skipped and counted, and the program holds no more
// of it than of a short line.
TEST_F(TrendProgram, AGiantLineIsSkippedAndCountedWithoutBeingHeld) {
    const std::string good = std::string(kHeader) + stamp(0) + ",1,25.00,50.00,0.00,0.00,9600\n" +
                             stamp(1) + ",1,25.10,50.00,0.00,0.00,9600\n";
    const std::string more =
        stamp(2) + ",1,25.20,50.00,0.00,0.00,9600\n" + stamp(3) + ",1,25.30,50.00,0.00,0.00,9600\n";
    std::ofstream(m_dir / "short.csv") << good << stamp(9) << ",1,oops\n" << more;
    {
        std::ofstream giant(m_dir / "giant.csv");
        giant << good << stamp(9) << ",1,";
        const std::string mebibyte(1 << 20, '7');
        for (int i = 0; i < 10; ++i)
            giant << mebibyte;
        giant << "\n" << more;
    }
    for (const char* name : {"short.csv", "giant.csv"}) {
        const Finished run = trend({"--report", "json", path(name)});
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        const QJsonObject file =
            QJsonDocument::fromJson(QByteArray::fromStdString(run.out))["files"][0].toObject();
        EXPECT_EQ(file["rows"].toInt(), 4) << name << ": " << run.out;
        EXPECT_EQ(file["skipped"].toInt(), 1) << name << ": " << run.out;
    }
    // The window, following it, says the same.
    ChildProcess window(HT2207K_TREND_PATH, {"--status", path("giant.csv")}, offscreen());
    EXPECT_TRUE(window.waitForOutput("giant.csv：已读 4 行，跳过 1 行\n", 10s))
        << window.out() << window.err();
    window.signal(SIGTERM);
    EXPECT_TRUE(window.waitExit(10s).has_value());

    const long shortPeak = trend({"--report", "json", path("short.csv")}).peakMemoryKiB;
    const long giantPeak = trend({"--report", "json", path("giant.csv")}).peakMemoryKiB;
    ASSERT_GT(shortPeak, 0);
    ASSERT_GT(giantPeak, 0);
    EXPECT_LT(giantPeak - shortPeak, 4 * 1024)
        << "KiB more for the file with a 10 MiB line: " << shortPeak << " and " << giantPeak;
}

// Started by its full path, as here, it still calls itself by its name.
TEST_F(TrendProgram, TheHelpAndTheVersionNameTheProgram) {
    for (const char* option : {"--help", "-h", "--help-all", "--version"}) {
        const Finished run = trend({option});
        ASSERT_EQ(run.status, 0) << option << ": " << run.err;
        EXPECT_EQ(run.err, "") << option;
        const std::string first = run.out.substr(0, run.out.find('\n'));
        const std::string expected = std::string_view(option) == "--version"
                                         ? "ht2207k-trend " + first.substr(14)
                                         : "Usage: ht2207k-trend [options] FILE...";
        EXPECT_EQ(first, expected) << option;
        EXPECT_EQ(run.out.find(HT2207K_TREND_PATH), std::string::npos) << option << run.out;
    }
}

TEST_F(TrendProgram, ACommaDecimalDesktopGetsTheSameReport) {
    const std::string dir = germanLocaleDir();
    if (dir.empty())
        GTEST_SKIP() << "localedef cannot build " << kGermanLocale << " (the locales package)";
    const Finished plain = trend({"--report", "json", path("drift.csv")});
    const Finished plainText = trend({"--report", "text", path("drift.csv")});
    std::vector<std::string> german = offscreen();
    german.insert(german.end(), {"LOCPATH=" + dir, std::string("LC_ALL=") + kGermanLocale});
    const Finished json = trend({"--report", "json", path("drift.csv")}, german);
    const Finished text = trend({"--report", "text", path("drift.csv")}, german);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, plain.out);
    EXPECT_EQ(text.out, plainText.out);
    EXPECT_NE(text.out.find("平均 25.1"), std::string::npos) << text.out;
}

} // namespace

namespace {

// Complete data lines in a watch's CSV file as it is now.
std::size_t rowsIn(const fs::path& file) {
    std::ifstream in(file);
    std::size_t rows = 0;
    std::string line;
    while (std::getline(in, line))
        rows += !in.eof() && !line.starts_with("time,");
    return rows;
}

// The rows the trend's latest status line says it read, or -1 before the first.
long latestRows(const std::string& out) {
    const std::string mark = "已读 ";
    const std::size_t at = out.rfind(mark);
    return at == std::string::npos ? -1 : std::atol(out.c_str() + at + mark.size());
}

class TrendFollowsWatch : public TrendProgram {};

TEST_F(TrendFollowsWatch, TheRowsOfARunningWatchAreInTheTrendWithinASecond) {
    const std::string link = path("ttyHT");
    ChildProcess sim(HT2207K_SIM_PATH, {"--link", link, "--steady"});
    ASSERT_TRUE(sim.waitForOutput(" baud)\n", 10s)) << sim.out() << sim.err();
    const fs::path csv = m_dir / "f.csv";
    ChildProcess watch(HT2207K_CLI_PATH,
                       {"-p", link, "-f", "csv", "watch", "-i", "100", "-o", csv.string()});
    const auto until = [](auto condition, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    };
    ASSERT_TRUE(until([&] { return rowsIn(csv) >= 3; }, 10s)) << watch.err();

    ChildProcess trend(HT2207K_TREND_PATH, {"--status", csv.string()}, offscreen());
    ASSERT_TRUE(trend.waitForOutput("已读 ", 10s)) << trend.err();
    for (std::size_t check = 0, written = rowsIn(csv); check < 5; ++check) {
        // A few rows more each time, as the watch writes them.
        ASSERT_TRUE(until([&] { return rowsIn(csv) >= written + 2; }, 10s)) << watch.err();
        written = rowsIn(csv);
        EXPECT_TRUE(
            until([&] { return latestRows(trend.out()) >= static_cast<long>(written); }, 1s))
            << "the file holds " << written << " rows, the trend " << latestRows(trend.out());
    }

    watch.signal(SIGINT);
    ASSERT_EQ(watch.waitExit(10s), 0) << watch.err();
    const std::size_t all = rowsIn(csv);
    const std::string final = "已读 " + std::to_string(all) + " 行，跳过 0 行\n";
    EXPECT_TRUE(until([&] { return trend.out().find(final) != std::string::npos; }, 1s))
        << "the file holds " << all << " rows; the trend said:\n"
        << trend.out();
    EXPECT_GE(all, 8u);
    trend.signal(SIGTERM);
    EXPECT_TRUE(trend.waitExit(10s).has_value());
    EXPECT_EQ(trend.err(), "") << "the window on the offscreen platform";
}

} // namespace

namespace {

// A row of address 1 at minute `minute`.
std::string rowAt(int minute) {
    return stamp(minute) + ",1,25.00,50.00,0.00,0.00,9600\n";
}

void append(const fs::path& file, int from, int to) {
    std::ofstream out(file, std::ios::app);
    for (int minute = from; minute < to; ++minute)
        out << rowAt(minute);
}

// The counts in every status line the trend printed for `name`.
std::vector<std::pair<long, long>> countsSaid(const std::string& out, const std::string& name) {
    std::vector<std::pair<long, long>> counts;
    const std::regex status(name + "：已读 (\\d+) 行，跳过 (\\d+) 行\n");
    for (std::sregex_iterator m(out.begin(), out.end(), status), end; m != end; ++m)
        counts.emplace_back(std::stol((*m)[1]), std::stol((*m)[2]));
    return counts;
}

class TrendFollowsRotation : public TrendProgram {};

// logrotate's two ways, done while the trend is stopped, so that it finds each all at once
// on its next look: `create` renames the log (its writer adds to it until it moves over) and
// a new one begins at the path; `copytruncate` copies it and cuts it back to nothing, and
// the writer goes on at its start, with no header. (What was written between the trend's
// last look and the cut is only in the copy, as it is for tail -F.)
TEST_F(TrendFollowsRotation, EveryRowIsReadOnceAcrossARenameAndACutBack) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& log, const fs::path& old)> rotate;
        long rows; // after the rotation, from 3 rows before it
    };
    const Case cases[] = {
        {"create",
         [](const fs::path& log, const fs::path& old) {
             append(log, 3, 5);
             fs::rename(log, old);
             append(old, 5, 7);
             std::ofstream(log) << kHeader << rowAt(7) << rowAt(8);
         },
         9},
        {"copytruncate",
         [](const fs::path& log, const fs::path& old) {
             fs::copy_file(log, old);
             fs::resize_file(log, 0);
             append(log, 3, 5);
         },
         5},
        // Longer after its cut than where the trend had read to.
        {"copytruncate, written past the last read",
         [](const fs::path& log, const fs::path& old) {
             fs::copy_file(log, old);
             fs::resize_file(log, 0);
             append(log, 3, 9);
         },
         9},
    };
    for (const Case& c : cases) {
        const fs::path log = m_dir / "line.csv";
        const fs::path old = m_dir / "line.csv.1";
        fs::remove(log);
        fs::remove(old);
        std::ofstream(log) << kHeader << rowAt(0) << rowAt(1) << rowAt(2);
        ChildProcess trend(HT2207K_TREND_PATH, {"--status", log.string()}, offscreen());
        ASSERT_TRUE(trend.waitForOutput("line.csv：已读 3 行，跳过 0 行\n", 10s))
            << c.name << ": " << trend.out() << trend.err();

        trend.signal(SIGSTOP);
        c.rotate(log, old);
        trend.signal(SIGCONT);
        const std::string rotated = "line.csv：已读 " + std::to_string(c.rows) + " 行，跳过 0 行\n";
        EXPECT_TRUE(trend.waitForOutput(rotated, 10s)) << c.name << ": " << trend.out();
        // And on in the file at the path.
        append(log, 20, 22);
        const std::string after =
            "line.csv：已读 " + std::to_string(c.rows + 2) + " 行，跳过 0 行\n";
        EXPECT_TRUE(trend.waitForOutput(after, 10s)) << c.name << ": " << trend.out();

        // Never more, never a line skipped on the way.
        for (const auto& [rows, skipped] : countsSaid(trend.out(), "line.csv")) {
            EXPECT_LE(rows, c.rows + 2) << c.name << ": " << trend.out();
            EXPECT_EQ(skipped, 0) << c.name << ": " << trend.out();
        }
        trend.signal(SIGTERM);
        EXPECT_TRUE(trend.waitExit(10s).has_value()) << c.name;
        EXPECT_EQ(trend.err(), "") << c.name << ": the window on the offscreen platform";
    }
}

} // namespace
