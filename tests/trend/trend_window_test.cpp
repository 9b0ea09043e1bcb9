// The trend's window in the test's process on the offscreen platform: a growing file is
// followed from where it was read, the status line tells rows read and skipped and is what
// accessibility reads, and the statistics cover the time in view.

#include "trend/trend_chart.h"
#include "trend/trend_window.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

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
    void followsAGrowingFileFromWhereItWasRead();
    void waitsForAMissingFileAndReadsAStartedAgainOneFromItsStart();
    void theStatisticsCoverTheTimeInView();
    void everyTextHasAnAccessibleName();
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
    auto* axis =
        qobject_cast<QDateTimeAxis*>(window.chart()->chart()->axes(Qt::Horizontal).first());
    QVERIFY(axis);
    const auto at = [](const char* time) {
        return QDateTime::fromString(QString::fromLatin1(time), Qt::ISODate);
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

QTEST_MAIN(TrendWindowTest)
#include "trend_window_test.moc"
