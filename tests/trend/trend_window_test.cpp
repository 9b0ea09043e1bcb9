// The trend's window in the test's process on the offscreen platform: a growing file is
// followed from where it was read, the status line tells rows read and skipped and is what
// accessibility reads, the statistics cover the time in view, a gap breaks the lines but not
// the legend, and the time axis keeps its ticks few over any span.

#include "trend/time_ticks.h"
#include "trend/trend_chart.h"
#include "trend/trend_language.h"
#include "trend/trend_window.h"

#include <QChart>
#include <QFile>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

using namespace ht2207k::trend;

namespace {

constexpr int kWait = 5000; // ms; the follower reads four times a second

const QByteArray kHeader =
    "time,address,temperature_c,humidity_rh,temperature_offset_c,humidity_offset_rh,baud\n";

QByteArray row(int minute, double temperature = 25.0) {
    return QStringLiteral("2026-12-31T%1:%2:00.000+01:00,1,%3,50.00,0.00,0.00,9600\n")
        .arg(10 + minute / 60, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'))
        .arg(temperature, 0, 'f', 2)
        .toUtf8();
}

void append(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    QCOMPARE(file.write(bytes), bytes.size());
}

QLabel* statusLabel(TrendWindow& window) {
    const QList<QLabel*> labels = window.statusBar()->findChildren<QLabel*>();
    return labels.isEmpty() ? nullptr : labels.first();
}

} // namespace

class TrendWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The language as the program chooses it: Chinese, with nothing installed, unless --lang
    // or HT2207K_LANG asks for another, whatever the desktop's locale.
    void initTestCase() {
        QVERIFY(useTrendLanguage(ht2207k::language::chosenLanguage(std::nullopt)
                                     .value_or(ht2207k::language::Language::Chinese)));
    }
    void followsAGrowingFileFromWhereItWasRead();
    void waitsForAMissingFileAndReadsAStartedAgainOneFromItsStart();
    void theStatisticsCoverTheTimeInView();
    void everyTextHasAnAccessibleName();
    void aGapBreaksTheLineAndTheLegendKeepsAnEntryACurve();
    void aViewOverDecadesHasAFewTicksOnWholeDays();
};

void TrendWindowTest::followsAGrowingFileFromWhereItWasRead() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("watch.csv"));
    append(path, kHeader + row(0, 25.0) + row(1));
    TrendWindow window({path}, std::nullopt);
    window.readAndFollow();
    QCOMPARE(window.statusTexts(), QStringList{QStringLiteral("watch.csv：已读 2 行，跳过 0 行")});

    // The first row changed in place: a follower that read the file again from its start
    // would show 99.
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(kHeader.size()));
        file.write(row(0, 99.0));
    }
    append(path, row(2) +
                     QByteArray("2026-12-31T10:03:00.000+01:00,1,oops,50.00,0.00,0.00,9600\n") +
                     row(4) + QByteArray("2026-12-31T10:05:00.000+01:00,1,25."));
    const QString grown = QStringLiteral("watch.csv：已读 4 行，跳过 1 行");
    QTRY_COMPARE_WITH_TIMEOUT(window.statusTexts(), QStringList{grown}, kWait);
    QCOMPARE(statusLabel(window)->accessibleDescription(), grown);
    const Series& series = window.files()[0].log->series()[0];
    QCOMPARE(series.temperature.front(), 25.0);

    // The row cut off at the end is completed by the next write.
    append(path, QByteArray("50,50.00,0.00,0.00,9600\n"));
    QTRY_COMPARE_WITH_TIMEOUT(window.statusTexts(),
                              QStringList{QStringLiteral("watch.csv：已读 5 行，跳过 1 行")},
                              kWait);
    QCOMPARE(window.files()[0].log->series()[0].temperature.back(), 25.5);
    // Both curves, every row, once drawn.
    QTRY_COMPARE_WITH_TIMEOUT(window.chart()->pointCount(), 10, kWait);
}

void TrendWindowTest::waitsForAMissingFileAndReadsAStartedAgainOneFromItsStart() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("later.csv"));
    TrendWindow window({path}, std::nullopt);
    window.readAndFollow();
    QCOMPARE(window.statusTexts(), QStringList{QStringLiteral("later.csv：等待文件")});
    append(path, kHeader + row(0) + row(1) + row(2));
    QTRY_COMPARE_WITH_TIMEOUT(window.statusTexts(),
                              QStringList{QStringLiteral("later.csv：已读 3 行，跳过 0 行")},
                              kWait);

    // Started anew, shorter than before: read again from its start, after the rows read
    // before, as a log cut back by its rotation is.
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(kHeader + row(7, 30.0));
    }
    QTRY_COMPARE_WITH_TIMEOUT(window.statusTexts(),
                              QStringList{QStringLiteral("later.csv：已读 4 行，跳过 0 行")},
                              kWait);
    QCOMPARE(window.files()[0].log->series()[0].temperature.back(), 30.0);
}

void TrendWindowTest::theStatisticsCoverTheTimeInView() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("four-hours.csv"));
    QByteArray text = kHeader;
    for (int minute = 0; minute < 240; ++minute)
        text += row(minute, minute < 120 ? 20.0 : 30.0);
    append(path, text);
    TrendWindow window({path}, std::nullopt);
    window.readFinished();
    auto* table = window.findChild<QTableWidget*>();
    QVERIFY(table);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("240"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("25.00"));

    // Zoomed to the last two hours, as a drag on the chart does.
    // The time axis counts milliseconds since the epoch.
    auto* axis = qobject_cast<QValueAxis*>(window.chart()->chart()->axes(Qt::Horizontal).first());
    QVERIFY(axis);
    const auto at = [](const char* text) {
        return static_cast<qreal>(
            QDateTime::fromString(QLatin1String(text), Qt::ISODate).toMSecsSinceEpoch());
    };
    axis->setRange(at("2026-12-31T12:00:00+01:00"), at("2026-12-31T13:59:00+01:00"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("120"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("30.00"));
    QCOMPARE(table->item(0, 6)->text(), QStringLiteral("0.000"));
    // Under an hour in view has no drift per 24 h.
    axis->setRange(at("2026-12-31T13:00:00+01:00"), at("2026-12-31T13:59:00+01:00"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("60"));
    QCOMPARE(table->item(0, 6)->text(), QStringLiteral("\u2014"));
    QCOMPARE(table->item(0, 6)->toolTip(),
             QStringLiteral("the readings span 3540 s; a drift per 24 h needs 3600 s or more"));
}

void TrendWindowTest::everyTextHasAnAccessibleName() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    append(path, kHeader + row(0));
    TrendWindow window({path}, std::nullopt);
    window.readFinished();
    QLabel* label = statusLabel(window);
    QVERIFY(label);
    QCOMPARE(label->accessibleName(), QStringLiteral("a.csv 的读取状态"));
    QCOMPARE(label->accessibleDescription(), label->text());
    QVERIFY(!window.chart()->accessibleName().isEmpty());
    QVERIFY(!window.findChild<QTableWidget*>()->accessibleName().isEmpty());
}

void TrendWindowTest::aGapBreaksTheLineAndTheLegendKeepsAnEntryACurve() {
    // A row a minute for an hour, none for the next, and an hour more.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gap.csv"));
    QByteArray text = kHeader;
    for (int minute = 0; minute < 180; ++minute)
        if (minute < 60 || minute >= 120)
            text += row(minute);
    append(path, text);
    TrendWindow window({path}, std::nullopt);
    // Laid out, so that the chart has its pixel columns to decimate to.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.readFinished();

    // Each quantity's line is two stretches, neither crossing the hour without rows.
    QChart* chart = window.chart()->chart();
    const QDateTime gapFirst =
        QDateTime::fromString(QStringLiteral("2026-12-31T10:59:00+01:00"), Qt::ISODate);
    const QDateTime gapLast =
        QDateTime::fromString(QStringLiteral("2026-12-31T12:00:00+01:00"), Qt::ISODate);
    int stretches = 0;
    for (QAbstractSeries* abstract : chart->series()) {
        auto* series = qobject_cast<QLineSeries*>(abstract);
        QVERIFY(series);
        const QList<QPointF> points = series->points();
        if (points.isEmpty())
            continue;
        ++stretches;
        const bool before = points.last().x() <= gapFirst.toMSecsSinceEpoch();
        const bool after = points.first().x() >= gapLast.toMSecsSinceEpoch();
        QVERIFY2(before || after, qPrintable(series->name()));
    }
    QCOMPARE(stretches, 4);
    QCOMPARE(window.chart()->pointCount(), 240);
    // And the legend names each curve once (once it has laid itself out).
    auto shownNames = [chart] {
        QStringList names;
        for (QLegendMarker* marker : chart->legend()->markers())
            if (marker->isVisible())
                names << marker->label();
        return names;
    };
    QTRY_COMPARE_WITH_TIMEOUT(
        shownNames(), (QStringList{QStringLiteral("地址 1 温度"), QStringLiteral("地址 1 湿度")}),
        kWait);
}

void TrendWindowTest::aViewOverDecadesHasAFewTicksOnWholeDays() {
    // A log whose clock was wrong: from 1975 to 2026.
    const Millis first = QDateTime(QDate(1975, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    const Millis last = QDateTime(QDate(2026, 12, 31), QTime(0, 0)).toMSecsSinceEpoch();
    const std::vector<TimeTick> ticks = timeTicks(first, last, 10);
    QVERIFY(ticks.size() >= 2);
    QVERIFY2(ticks.size() <= 10, qPrintable(QString::number(ticks.size())));
    for (const TimeTick& tick : ticks) {
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(tick.time).time(), QTime(0, 0));
        QCOMPARE(tick.text, QDateTime::fromMSecsSinceEpoch(tick.time).toString("yyyy-MM-dd"));
    }
}

QTEST_MAIN(TrendWindowTest)
#include "trend_window_test.moc"
