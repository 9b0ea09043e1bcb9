// The trend's window as `ht2207k-trend --lang en` (or HT2207K_LANG=en, as ctest runs this)
// shows it: not a Chinese character in a title, text, tooltip, accessible text, status line,
// table header or cell, axis title, legend entry or marker, and no text cut off in the status
// bar, the table or the legend. ctest runs it at Qt's scale factors 1 and 1.5.

#include "chinese_text.h"
#include "trend/trend_chart.h"
#include "trend/trend_language.h"
#include "trend/trend_window.h"

#include <QAbstractAxis>
#include <QChart>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace ht2207k::trend;

namespace {

constexpr int kWait = 5000; // ms

// Two addresses, the second the reference, a temperature and a humidity offset written and a
// baud rate changed, a row left out for its clock, and an hour too short for a drift.
QByteArray benchLog() {
    QByteArray text =
        "time,address,temperature_c,humidity_rh,temperature_offset_c,humidity_offset_rh,baud\n"
        "1999-01-01T00:00:00.000Z,1,25.00,50.00,0.00,0.00,9600\n";
    for (int minute = 0; minute < 50; ++minute)
        for (int address = 1; address <= 2; ++address)
            text += QStringLiteral("2026-12-31T10:%1:%2.000Z,%3,%4,50.00,%5,%6,%7\n")
                        .arg(minute, 2, 10, QLatin1Char('0'))
                        .arg(address, 2, 10, QLatin1Char('0'))
                        .arg(address)
                        .arg(25.0 + minute / 100.0, 0, 'f', 2)
                        .arg(minute < 20 ? "0.00" : "0.30", minute < 30 ? "0.00" : "1.00",
                             minute < 40 ? "9600" : "19200")
                        .toUtf8();
    return text;
}

} // namespace

class EnglishTrendWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(useTrendLanguage(ht2207k::language::chosenLanguage(std::nullopt)
                                     .value_or(ht2207k::language::Language::Chinese)));
        QVERIFY(m_dir.isValid());
        const QString bench = m_dir.filePath(QStringLiteral("climate-chamber-left.csv"));
        QFile file(bench);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(benchLog());
        file.close();
        const QString other = m_dir.filePath(QStringLiteral("notes.txt"));
        QFile notes(other);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a log\n");
        notes.close();
        m_window = std::make_unique<TrendWindow>(
            QStringList{bench, other, m_dir.filePath(QStringLiteral("later.csv"))},
            ReferenceChoice{ReferenceChoice::kAnyFile, 2});
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->readFinished();
    }
    void cleanupTestCase() { m_window.reset(); }

    void theWindowIsInEnglishAtTheScaleAskedFor() {
        QCOMPARE(m_window->devicePixelRatioF(),
                 qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("HT2207K Trend"));
        QCOMPARE(m_window->statusTexts().first(),
                 QStringLiteral("climate-chamber-left.csv: read 100 rows, skipped 0, 1 with a "
                                "time not to trust"));
    }

    void noTextHoldsAChineseCharacter() {
        QStringList texts = m_window->statusTexts();
        QList<QWidget*> widgets = m_window->findChildren<QWidget*>();
        widgets << m_window.get();
        for (QWidget* w : widgets)
            texts << w->windowTitle() << w->toolTip() << w->accessibleName()
                  << w->accessibleDescription() << w->property("text").toString();
        auto* table = m_window->findChild<QTableWidget*>();
        QVERIFY(table);
        QVERIFY(table->rowCount() > 0);
        for (int c = 0; c < table->columnCount(); ++c)
            texts << table->horizontalHeaderItem(c)->text();
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < table->columnCount(); ++c)
                if (const QTableWidgetItem* cell = table->item(r, c))
                    texts << cell->text() << cell->toolTip();
        QChart* chart = m_window->chart()->chart();
        for (QAbstractAxis* axis : chart->axes())
            texts << axis->titleText();
        for (QLegendMarker* marker : chart->legend()->markers())
            texts << marker->label();
        int markers = 0;
        for (QGraphicsItem* item : chart->scene()->items())
            if (auto* label = dynamic_cast<QGraphicsSimpleTextItem*>(item)) {
                texts << label->text();
                markers += label->text().contains(QStringLiteral("offset")) ||
                           label->text().contains(QStringLiteral("Baud rate"));
            }
        QVERIFY2(markers >= 3, qPrintable(QString::number(markers)));
        QStringList chinese;
        for (const QString& text : texts)
            if (hasChinese(text))
                chinese << text;
        QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QStringLiteral("; "))));
    }

    // Once the window has laid itself out again after the texts changed.
    void noTextIsCutOff() {
        QStringList cut;
        QTRY_VERIFY2_WITH_TIMEOUT((cut = cutTexts()).isEmpty(),
                                  qPrintable(cut.join(QStringLiteral("; "))), kWait);
    }

    // Qt Charts shortens a legend entry that has no room ("Address 1 te..."): each entry is
    // shown whole, once the legend has laid itself out.
    void theLegendShowsEveryNameWhole() {
        QChart* chart = m_window->chart()->chart();
        QStringList names;
        for (QLegendMarker* marker : chart->legend()->markers())
            names << marker->label();
        names.removeDuplicates(); // a curve broken by a gap is several series of one name
        QCOMPARE(names.size(), 4);
        names.sort();
        const auto shown = [chart] {
            QStringList texts;
            for (QGraphicsItem* item : chart->scene()->items())
                if (auto* text = dynamic_cast<QGraphicsTextItem*>(item);
                    text && text->isVisible() && chart->legend()->isAncestorOf(text))
                    texts << text->toPlainText();
            texts.sort();
            return texts;
        };
        QTRY_COMPARE_WITH_TIMEOUT(shown(), names, kWait);
    }

private:
    // Each text of the status bar and the table that needs more room than it has.
    QStringList cutTexts() const {
        QStringList cut;
        const auto check = [&cut](const QString& what, const QFontMetrics& metrics,
                                  const QString& text, int room) {
            const int needed = metrics.horizontalAdvance(text);
            if (needed > room)
                cut << QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                           .arg(what, text)
                           .arg(needed)
                           .arg(room);
        };
        for (QLabel* label : m_window->statusBar()->findChildren<QLabel*>())
            check(QStringLiteral("status"), label->fontMetrics(), label->text(),
                  label->contentsRect().width());
        auto* table = m_window->findChild<QTableWidget*>();
        QHeaderView* header = table->horizontalHeader();
        // A cell's text has its section less the style's margin on either side.
        const int margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        for (int c = 0; c < table->columnCount(); ++c) {
            check(QStringLiteral("header"), header->fontMetrics(),
                  table->horizontalHeaderItem(c)->text(), header->sectionSize(c) - margin);
            for (int r = 0; r < table->rowCount(); ++r)
                if (const QTableWidgetItem* cell = table->item(r, c))
                    check(QStringLiteral("cell"), table->fontMetrics(), cell->text(),
                          table->columnWidth(c) - margin);
        }
        return cut;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TrendWindow> m_window;
};

QTEST_MAIN(EnglishTrendWindowTest)
#include "english_trend_window_test.moc"
