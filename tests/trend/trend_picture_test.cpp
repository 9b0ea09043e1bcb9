// The pictures ht2207k-trend --export draws, read back: the PNG's pixels, and the SVG as XML
// with each text's box measured in its font. The logs are made here, in UTC, and the program
// runs in UTC, so that every time on the picture is known.

#include "childprocess.h"
#include "chinese_text.h"
#include "test_folder.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QTransform>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The columns stand in the order in which row() prints its fields, so a change to one needs the
// same change to the other.
const char kHeader[] =
    "time,address,temperature_c,humidity_rh,temperature_offset_c,humidity_offset_rh,baud\n";

// Seconds after 2026-12-31T20:00:00Z as the logs write a time.
std::string stamp(int seconds) {
    const int day = 31 + (20 * 3600 + seconds) / 86400;
    const int inDay = (20 * 3600 + seconds) % 86400;
    char text[64];
    if (day > 31)
        std::snprintf(text, sizeof text, "2027-01-%02dT%02d:%02d:%02d.000Z", day - 31, inDay / 3600,
                      inDay / 60 % 60, inDay % 60);
    else
        std::snprintf(text, sizeof text, "2026-12-%02dT%02d:%02d:%02d.000Z", day, inDay / 3600,
                      inDay / 60 % 60, inDay % 60);
    return text;
}

// The readings follow from the address and stay the same at every time: address 2 gives 22.00 and
// 42.00. The curves are therefore level lines, which the tests rely on when they look for long
// horizontal ink. The humidity offset and the baud are fixed.
std::string row(int seconds, int address, double temperatureOffset = 0) {
    char text[160];
    std::snprintf(text, sizeof text, "%s,%d,%.2f,%.2f,%.2f,0.00,9600\n", stamp(seconds).c_str(),
                  address, 20.0 + address, 40.0 + address, temperatureOffset);
    return text;
}

// A text of the SVG: what it says, and its box in the picture.
struct SvgText {
    QString text;
    QRectF box;
    // The y of the text element before the transform is applied, unlike the box, which is in
    // picture coordinates. It can be compared between two texts only when their transforms are
    // equal.
    qreal baseline = 0;
    QString transform;
};

// A stroke of the SVG: its colour, whether dashed, and how far across it reaches.
struct SvgStroke {
    QString color;
    bool dashed = false;
    qreal left = 0;
    qreal right = 0;
    // The smallest y of the stroke, which is its highest point, as y grows downwards.
    qreal top = 0;
};

struct Svg {
    QSize size;
    std::vector<SvgText> texts;
    std::vector<SvgStroke> strokes;

    // The texts on one line of one item, in order: the runs Qt writes a line in (a run a
    // font) joined again.
    std::vector<SvgText> lines() const {
        std::map<std::pair<QString, long>, std::vector<SvgText>> byLine;
        for (const SvgText& t : texts)
            byLine[{t.transform, std::lround(t.baseline * 2)}].push_back(t);
        std::vector<SvgText> out;
        for (auto& [key, runs] : byLine) {
            std::sort(runs.begin(), runs.end(), [](const SvgText& a, const SvgText& b) {
                return a.box.left() < b.box.left();
            });
            // The first run lends the line its baseline and transform, which the others in the
            // group share; only the text and the box grow.
            SvgText line = runs.front();
            for (std::size_t i = 1; i < runs.size(); ++i) {
                line.text += runs[i].text;
                line.box = line.box.united(runs[i].box);
            }
            out.push_back(line);
        }
        // The map's order is that of its keys, so the lines are sorted again from the top of the
        // picture down. Tests that take lines[0] as the title and lines[1] as the date line depend
        // on this.
        std::sort(out.begin(), out.end(),
                  [](const SvgText& a, const SvgText& b) { return a.box.top() < b.box.top(); });
        return out;
    }
};

// The six numbers of an SVG matrix are in the order QTransform's constructor takes them. Text
// without a matrix, the empty string included, gives the identity, so a shape outside any
// transformed group keeps its own coordinates.
QTransform parseTransform(QStringView text) {
    static const QRegularExpression matrix(QStringLiteral("matrix\\(([^)]*)\\)"));
    const QRegularExpressionMatch m = matrix.match(text);
    if (!m.hasMatch())
        return {};
    const QStringList n = m.captured(1).split(QLatin1Char(','));
    if (n.size() != 6)
        return {};
    return QTransform(n[0].toDouble(), n[1].toDouble(), n[2].toDouble(), n[3].toDouble(),
                      n[4].toDouble(), n[5].toDouble());
}

// Every point of a polyline's points or a path's d.
std::vector<QPointF> pointsOf(const QString& coordinates, const QTransform& transform) {
    std::vector<QPointF> points;
    // Only number pairs joined by a comma are taken, so the command letters of a path are passed
    // over: "M10,20 L30,40" gives (10,20) and (30,40). For a curved path the control points are
    // among the results.
    static const QRegularExpression pair(QStringLiteral("(-?[\\d.]+),(-?[\\d.]+)"));
    for (const QRegularExpressionMatch& m : pair.globalMatch(coordinates))
        points.push_back(
            transform.map(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble())));
    return points;
}

// Parsed as XML; the attributes of the enclosing groups (QSvgGenerator puts the pen and the
// transform there) apply to what they hold.
Svg readSvg(const std::string& path) {
    Svg svg;
    QFile file(QString::fromStdString(path));
    // This is an EXPECT because gtest's ASSERT macros return without a value and so can't be used
    // in a function that returns an Svg.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    QXmlStreamReader xml(&file);
    std::vector<QXmlStreamAttributes> groups;
    // Searches from the innermost open group outwards, and the first one that has the attribute
    // wins. For a transform this means that the nearest matrix is used alone, not multiplied with
    // those further out. The result is empty when no group has the attribute.
    auto inherited = [&](const char* name) {
        for (auto g = groups.rbegin(); g != groups.rend(); ++g)
            if (g->hasAttribute(QLatin1String(name)))
                return g->value(QLatin1String(name)).toString();
        return QString();
    };
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // Each start of a g pushes its attributes and each end pops them, so the stack holds
        // exactly the groups open at the current element. The reader reports an end only for an
        // element that was started, so the stack can't be empty here.
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("g")) {
            groups.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("svg")) {
            // A viewBox of "0 0 1200 700" gives 1200 by 700. With anything but four parts the size
            // keeps its default.
            const QStringList box = a.value(QLatin1String("viewBox")).toString().split(' ');
            if (box.size() == 4)
                svg.size = QSize(box[2].toInt(), box[3].toInt());
        } else if (xml.name() == QLatin1String("g")) {
            groups.push_back(a);
        } else if (xml.name() == QLatin1String("text")) {
            QFont font(a.value(QLatin1String("font-family")).toString());
            // A pixel size must be above zero, and a missing or unreadable font-size converts to
            // 0, hence the lower bound of 1.
            font.setPixelSize(std::max(1, a.value(QLatin1String("font-size")).toInt()));
            font.setWeight(
                static_cast<QFont::Weight>(a.value(QLatin1String("font-weight")).toInt()));
            const QFontMetricsF metrics(font);
            SvgText t;
            t.transform = inherited("transform");
            const qreal x = a.value(QLatin1String("x")).toDouble();
            const qreal y = a.value(QLatin1String("y")).toDouble();
            // Reads on past the closing tag of the text element, so the main loop doesn't see that
            // end. The attributes were copied before this, since the reader's current element
            // changes here.
            t.text = xml.readElementText();
            const QTransform transform = parseTransform(t.transform);
            // In SVG, y is the baseline, so the box begins one ascent above it: with y at 100, an
            // ascent of 12 and a height of 15 it runs from 88 to 103. For turned text mapRect
            // gives the upright rectangle around the turned box.
            t.box = transform.mapRect(QRectF(x, y - metrics.ascent(),
                                             metrics.horizontalAdvance(t.text), metrics.height()));
            t.baseline = y;
            svg.texts.push_back(t);
        } else if (xml.name() == QLatin1String("polyline") || xml.name() == QLatin1String("path")) {
            const QString stroke = inherited("stroke");
            // Shapes that are filled but not outlined have no pen and are not counted as strokes.
            if (stroke.isEmpty() || stroke == QLatin1String("none"))
                continue;
            const std::vector<QPointF> points = pointsOf(
                a.value(QLatin1String(xml.name() == QLatin1String("path") ? "d" : "points"))
                    .toString(),
                parseTransform(inherited("transform")));
            if (points.empty())
                continue;
            // The extents start at the first point and are widened by the loop below, which is why
            // an empty list has to be skipped first.
            SvgStroke s{stroke, !inherited("stroke-dasharray").isEmpty(), points[0].x(),
                        points[0].x(), points[0].y()};
            for (const QPointF& p : points) {
                s.left = std::min(s.left, p.x());
                s.right = std::max(s.right, p.x());
                s.top = std::min(s.top, p.y());
            }
            svg.strokes.push_back(s);
        }
    }
    // Malformed XML also ends the loop, because atEnd() is true after an error, so the two ways of
    // stopping are told apart here.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return svg;
}

class TrendPicture : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test's body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE(m_dir.made()); }

    std::string path(const std::string& name) const { return (m_dir.path() / name).string(); }

    std::string write(const std::string& name, const std::string& rows) {
        // The stream is a temporary, closed at the end of this statement, so the log is complete
        // on disk before its path is handed to the program.
        std::ofstream(path(name)) << kHeader << rows;
        return path(name);
    }

    // Runs the program and waits for it to end, requiring status 0 and nothing at all on its error
    // output, so even a warning fails the test. A failed ASSERT leaves this helper but not its
    // caller, which goes on to read the picture.
    void draw(const std::vector<std::string>& args, const std::string& language = "") {
        std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen", "TZ=UTC",
                                             "XDG_RUNTIME_DIR=" + m_dir.path().string()};
        // An empty language leaves HT2207K_LANG out of the list, which is different from setting
        // it to an empty value.
        if (!language.empty())
            environment.push_back("HT2207K_LANG=" + language);
        const Finished run = runProgram(HT2207K_TREND_PATH, args, environment, 60s);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }

    // The legend of three files' curves, each named whole and inside the image at three sizes.
    void legendWhollyInTheImage(const std::vector<std::string>& option,
                                const std::string& environment, const char* address,
                                const char* const (&quantities)[2]);

    // gtest builds a new fixture for each test, so each one has its own TestFolder for its logs
    // and pictures.
    TestFolder m_dir{"ht2207k-trend-picture"};
};

// Red enough to be the first address's curve (d62728), antialiased edges included.
bool firstAddressInk(QColor c) {
    return c.red() > c.green() + 60 && c.red() > c.blue() + 60;
}

TEST_F(TrendPicture, NoCurveCrossesATenMinuteGap) {
    // A row every 10 s for 30 minutes, none for 10, and 30 minutes more.
    std::string rows;
    for (int s = 0; s <= 70 * 60; s += 10)
        if (s <= 30 * 60 || s >= 40 * 60)
            rows += row(s, 1);
    const std::string log = write("gap.csv", rows);
    const std::string png = path("gap.png");
    draw({"--export", png, "--size", "1200x700", log});
    const QImage image(QString::fromStdString(png));
    ASSERT_EQ(image.size(), QSize(1200, 700));

    // The plot's band: the rows the curves are drawn in, each holding a line of the curve's
    // colour most of the way across (the legend's sample is short).
    std::vector<int> band;
    // The level curve fills one or a few pixel rows nearly from edge to edge. At a width of 1200 a
    // row needs more than 400 red pixels, which the curve has even with the gap taken out.
    for (int y = 0; y < image.height(); ++y) {
        int n = 0;
        for (int x = 0; x < image.width(); ++x)
            n += firstAddressInk(image.pixelColor(x, y));
        if (n > image.width() / 3)
            band.push_back(y);
    }
    ASSERT_FALSE(band.empty());
    // The rows span the view, so the curve's first and last columns are the plot's edges:
    // they give the mapping of time to x.
    int left = image.width(), right = -1;
    std::vector<int> inkPerColumn(image.width());
    for (const int y : band)
        for (int x = 0; x < image.width(); ++x)
            if (firstAddressInk(image.pixelColor(x, y))) {
                ++inkPerColumn[x];
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_LT(left, right);
    // With left at 100 and right at 1100, 1800 s falls at 528.6 and 2400 s at 671.4. The gap is
    // then checked from 529 + 3 to 671 - 3, that is 532 to 668. The three columns at each end keep
    // the pen's width and the soft edges of the curve's ends out of the check.
    auto xAt = [&](int seconds) { return left + (right - left) * seconds / (70.0 * 60); };
    const int gapFirst = static_cast<int>(std::ceil(xAt(30 * 60))) + 3;
    const int gapLast = static_cast<int>(std::floor(xAt(40 * 60))) - 3;
    // Guards against a check that passes because there was hardly any gap to look at.
    ASSERT_GT(gapLast - gapFirst, 100);
    std::vector<int> inked;
    for (int x = gapFirst; x <= gapLast; ++x)
        if (inkPerColumn[x] > 0)
            inked.push_back(x);
    // The message, with its inked.front(), is evaluated only when the expectation fails, and then
    // the list has an element.
    EXPECT_TRUE(inked.empty()) << inked.size() << " columns of the gap (" << gapFirst << " to "
                               << gapLast
                               << ") hold curve pixels, the first at x = " << inked.front();
    // And the curve is there on both sides.
    EXPECT_GT(inkPerColumn[gapFirst - 10], 0);
    // Ten columns beyond the checked range lie about seven outside the gap, so the curve must
    // already be drawn there.
    EXPECT_GT(inkPerColumn[gapLast + 10], 0);
}

TEST_F(TrendPicture, MarkersCloseTogetherStackTheirLabelsEachNamingItsAddress) {
    // Four sensors whose temperature offset is written within two seconds of each other,
    // the first two 1 s apart: each logs a row every 10 s, that many seconds later.
    std::string rows;
    // Indexed by address - 1. At s = 1200 the offsets change at 20:20:00, twice at 20:20:01 and at
    // 20:20:02, so one pair also shares its time exactly. On a picture 1200 pixels wide an hour
    // leaves less than one pixel for two seconds, so the markers practically coincide. The delays
    // are shorter than the 10 s step, which keeps the log in time order.
    const int later[] = {0, 1, 1, 2};
    for (int s = 0; s <= 60 * 60; s += 10)
        for (int address = 1; address <= 4; ++address)
            rows += row(s + later[address - 1], address, s >= 20 * 60 ? 0.3 : 0.0);
    const std::string log = write("offsets.csv", rows);
    const std::string svg = path("offsets.svg");
    draw({"--export", svg, "--size", "1200x700", log});

    std::vector<SvgText> labels;
    // The labels mix Chinese with digits and may be split into runs by font, so they are searched
    // for in the joined lines.
    for (const SvgText& line : readSvg(svg).lines())
        if (line.text.contains(QStringLiteral("温度补偿 0.00 → 0.30")))
            labels.push_back(line);
    ASSERT_EQ(labels.size(), 4u);
    std::set<QString> named;
    for (const SvgText& label : labels) {
        static const QRegularExpression address(QStringLiteral("地址 (\\d)"));
        named.insert(address.match(label.text).captured(1));
    }
    // Four labels and four different digits mean that each address is named exactly once; a
    // repeated or missing address would leave the set different.
    EXPECT_EQ(named, (std::set<QString>{"1", "2", "3", "4"}));
    // Compares each pair once, six in all. Boxes that merely touch at an edge don't count as
    // intersecting, so labels may be stacked without space between them.
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(labels[i].box.intersects(labels[j].box))
                << labels[i].text.toStdString() << " and " << labels[j].text.toStdString();
}

TEST_F(TrendPicture, AViewAcrossMidnightGivesBothDatesAndTicksOnRoundHours) {
    // 20:13:27 to 04:12:27, a row a minute.
    constexpr int kFirst = 13 * 60 + 27;
    // There are 480 rows and so 479 steps of a minute: 807 + 28740 is 29547 s, the time of the
    // last row.
    constexpr int kLast = kFirst + (8 * 60 - 1) * 60;
    std::string rows;
    for (int t = kFirst; t <= kLast; t += 60)
        rows += row(t, 1);
    const std::string log = write("night.csv", rows);
    const std::string svg = path("night.svg");
    draw({"--export", svg, "--size", "1200x700", log});
    const Svg picture = readSvg(svg);

    std::set<QString> dates;
    std::vector<SvgText> times;
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$"));
    static const QRegularExpression time(QStringLiteral("^(\\d\\d):(\\d\\d)$"));
    // The single texts are used here, not lines(): tick labels side by side share a baseline and
    // would be joined into one string, which the anchored patterns would not match.
    for (const SvgText& t : picture.texts) {
        if (date.match(t.text).hasMatch())
            dates.insert(t.text);
        if (time.match(t.text).hasMatch())
            times.push_back(t);
    }
    EXPECT_EQ(dates, (std::set<QString>{"2026-12-31", "2027-01-01"}));

    // The curve spans the view: its reach is the plot's, and maps time to x (the legend's
    // sample is below the time axis).
    ASSERT_GE(times.size(), 4u);
    qreal left = 1e9, right = -1e9;
    // Requiring the stroke to be above the time labels leaves out the legend's sample, and
    // requiring it to be solid leaves out the humidity curve. What remains is the temperature of
    // the first address.
    for (const SvgStroke& s : picture.strokes)
        if (s.color == QLatin1String("#d62728") && !s.dashed && s.top < times[0].box.top()) {
            left = std::min(left, s.left);
            right = std::max(right, s.right);
        }
    ASSERT_GT(right - left, 600);
    for (const SvgText& t : times) {
        const QRegularExpressionMatch m = time.match(t.text);
        EXPECT_EQ(m.captured(2), QLatin1String("00")) << t.text.toStdString() << " is not round";
        // Seconds after 20:00 on the first day, of the time the label names.
        int at = (m.captured(1).toInt() - 20) * 3600;
        // Hours after midnight come out negative and belong to the next day: 02:00 gives -64800,
        // and a day more makes 21600, six hours after 20:00.
        if (at < 0)
            at += 24 * 3600;
        // For 02:00 this is 20793 of 28740 s, or 0.723 of the way: with a plot from 100 to 1100
        // the label must be centred near 823.5. The allowance of 2 pixels is then about a minute
        // of time.
        const qreal x = left + (right - left) * (at - kFirst) / (kLast - kFirst);
        EXPECT_NEAR(t.box.center().x(), x, 2.0) << t.text.toStdString() << " is not at its time";
    }
}

TEST_F(TrendPicture, HumidityIsDashedInItsAddresssColour) {
    std::string rows;
    for (int s = 0; s <= 60 * 60; s += 10)
        rows += row(s, 1) + row(s, 2);
    const std::string log = write("two.csv", rows);
    const std::string svg = path("two.svg");
    draw({"--export", svg, "--size", "1200x700", log});

    // The curves: strokes reaching across most of the plot (not a legend's sample, not a
    // grid line, which are grey), by colour and dash.
    std::map<QString, std::set<bool>> curves;
    std::map<std::pair<QString, bool>, std::pair<qreal, qreal>> reach;
    // The loop holds a member of the temporary Svg, which keeps the whole object alive until the
    // loop ends.
    for (const SvgStroke& s : readSvg(svg).strokes) {
        // Only the first stroke of a colour and dash state creates an entry; later ones widen it.
        // A curve written in several pieces, say 100 to 500 and 480 to 1100, is thus judged by its
        // full reach of 1000.
        auto [it, added] = reach.try_emplace({s.color, s.dashed}, s.left, s.right);
        it->second.first = std::min(it->second.first, s.left);
        it->second.second = std::max(it->second.second, s.right);
    }
    for (const auto& [key, span] : reach) {
        const QColor c(key.first);
        // A colour counts as grey when neighbouring channels differ by less than 16, which takes
        // in black and white as well.
        const bool grey = std::abs(c.red() - c.green()) < 16 && std::abs(c.green() - c.blue()) < 16;
        if (!grey && span.second - span.first > 600)
            curves[key.first].insert(key.second);
    }
    ASSERT_EQ(curves.size(), 2u) << "a colour per address";
    for (const auto& [color, dashes] : curves)
        EXPECT_EQ(dashes, (std::set<bool>{false, true}))
            << color.toStdString() << ": a solid temperature and a dashed humidity";
}

TEST_F(TrendPicture, TheLegendOfSixCurvesIsWhollyInTheImage) {
    // In Chinese, and in English (longer) by --lang and by HT2207K_LANG.
    struct Language {
        // These arguments go on the command line, while environment becomes HT2207K_LANG, so the
        // two ways of choosing English are tried apart from each other.
        std::vector<std::string> option;
        std::string environment;
        const char* address;
        const char* quantities[2];
    };
    for (const Language& language : {Language{{}, "", " 地址 1", {" 温度", " 湿度"}},
                                     Language{{"--lang", "en"}, "", " Address 1", {" °C", " %RH"}},
                                     Language{{}, "en", " Address 1", {" °C", " %RH"}}}) {
        SCOPED_TRACE(language.address);
        // A fatal failure inside the helper returns from the helper alone, so the remaining
        // languages are still tried.
        legendWhollyInTheImage(language.option, language.environment, language.address,
                               language.quantities);
    }
}

void TrendPicture::legendWhollyInTheImage(const std::vector<std::string>& option,
                                          const std::string& environment, const char* address,
                                          const char* const (&quantities)[2]) {
    // The two empty strings are places for the picture's path and the size, filled in as args[1]
    // and args[3] for each size below. Options and logs are appended after them, so these
    // positions must not move.
    std::vector<std::string> args{"--export", "", "--size", ""};
    args.insert(args.end(), option.begin(), option.end());
    std::vector<QString> names;
    for (const char* name :
         {"climate-chamber-left.csv", "climate-chamber-right.csv", "climate-chamber-door.csv"}) {
        std::string rows;
        // All three logs hold the same times, address and readings, so the file's name is what
        // tells their curves apart in the legend.
        for (int s = 0; s <= 3600; s += 60)
            rows += row(s, 1);
        args.push_back(write(name, rows));
        for (const char* quantity : quantities)
            names.push_back(QString::fromUtf8(name) + QString::fromUtf8(address) +
                            QString::fromUtf8(quantity));
    }
    for (const char* size : {"1200x700", "800x500", "400x300"}) {
        SCOPED_TRACE(size);
        const std::string svg = path("six.svg");
        args[1] = svg;
        args[3] = size;
        draw(args, environment);
        const Svg picture = readSvg(svg);
        const QRectF image(QPointF(0, 0), picture.size);
        const std::vector<SvgText> lines = picture.lines();
        for (const QString& name : names) {
            // The name must lie within one joined line, so a legend that shortened it or broke it
            // over two lines would not be found. The ASSERT below stops before line is
            // dereferenced when it is the end.
            const auto line = std::find_if(lines.begin(), lines.end(),
                                           [&](const SvgText& l) { return l.text.contains(name); });
            ASSERT_NE(line, lines.end()) << name.toStdString() << " is not in the legend whole";
            EXPECT_TRUE(image.contains(line->box))
                << name.toStdString() << " at " << line->box.left() << "," << line->box.top()
                << " to " << line->box.right() << "," << line->box.bottom();
        }
    }
}

TEST_F(TrendPicture, ExportsCarryTheTitleAndTheDateLine) {
    std::string rows;
    for (int s = 0; s <= 3600; s += 60)
        rows += row(s, 1);
    const std::string log = write("chamber.csv", rows);
    // The date line: the rows' first and last times, and when the picture was made.
    static const QRegularExpression dateLine(
        QStringLiteral("^2026-12-31 20:00:00 至 2026-12-31 21:00:00，导出于 "
                       "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    // The second case gives no title and expects the log's file name, without its folder, in its
    // place.
    for (const auto& [title, expected] :
         {std::pair<std::vector<std::string>, QString>{{"--title", "Chamber 3, 48 h"},
                                                       QStringLiteral("Chamber 3, 48 h")},
          std::pair<std::vector<std::string>, QString>{{}, QStringLiteral("chamber.csv")}}) {
        const std::string svg = path("chamber.svg");
        std::vector<std::string> args{"--export", svg, log};
        args.insert(args.end(), title.begin(), title.end());
        draw(args);
        const std::vector<SvgText> lines = readSvg(svg).lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0].text, expected);
        EXPECT_TRUE(dateLine.match(lines[1].text).hasMatch()) << lines[1].text.toStdString();
    }

    // The PNG is drawn by the same hand: its top holds the title's dark text, where the
    // chart alone left white.
    const std::string png = path("chamber.png");
    draw({"--export", png, "--size", "1200x700", "--title", "Chamber 3", log});
    const QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    int dark = 0;
    // Looks at the top 30 pixel rows over the full width and counts pixels with a lightness under
    // 80 of 255. More than 100 are required, so a few stray dark pixels would not pass for a
    // title.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += image.pixelColor(x, y).lightness() < 80;
    EXPECT_GT(dark, 100);
}

TEST_F(TrendPicture, InEnglishNoTextOfTheSvgIsChinese) {
    std::string rows;
    // The offset changes at 1800 s so that the picture also has marker labels, and their wording
    // is covered by the check for Chinese.
    for (int s = 0; s <= 3600; s += 60)
        for (int address = 1; address <= 2; ++address)
            rows += row(s, address, s >= 1800 ? 0.3 : 0.0);
    const std::string log = write("chamber.csv", rows);
    const std::string svg = path("chamber.svg");
    draw({"--export", svg, "--lang", "en", log});
    const std::vector<SvgText> lines = readSvg(svg).lines();
    ASSERT_GE(lines.size(), 2u);
    for (const SvgText& line : lines)
        EXPECT_FALSE(hasChinese(line.text)) << line.text.toStdString();
    static const QRegularExpression dateLine(
        QStringLiteral("^2026-12-31 20:00:00 to 2026-12-31 21:00:00, exported "
                       "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    EXPECT_TRUE(dateLine.match(lines[1].text).hasMatch()) << lines[1].text.toStdString();
    std::set<QString> said;
    for (const SvgText& line : lines)
        said.insert(line.text);
    // The axis titles must each be a whole line, as the set is searched for equal strings, while
    // the marker's label below may have other text around it.
    for (const char* text : {"Time", "Temperature (°C)", "Humidity (%RH)"})
        EXPECT_TRUE(said.count(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const SvgText& l) {
        return l.text.contains(QStringLiteral("Address 2 Temperature offset 0.00 → 0.30"));
    }));
}

} // namespace

int main(int argc, char** argv) {
    // Fonts to measure the SVG's texts with.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen when the application object is built, so the variable has to be set
    // before it. The object must exist before readSvg measures its first font and stay alive until
    // all tests have run. Qt and gtest each take their own options out of argv.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
