/*
 * Writes a trend report as one PDF, top down: title, time span, chart, a statistics table, then
 * the limits and a table of verdicts. statisticsRows and verdictRows build the cells as plain
 * strings, both walking the quantities that quantities() pairs with their limits, and PdfPage lays
 * them out. Judging is done beforehand: outcome() only condenses the judgements in the Verdict for
 * one series and quantity. Judgements name a series by its index in `reports`, so the reports and
 * the verdict passed in must belong together.
 */
#include "trend/pdf_report.h"

#include "trend/chart_export.h"
#include "trend/pdf_page.h"
#include "trend/report.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ht2207k::trend {

namespace {

// The report's words, Chinese as written or in the language installed (trend_language).
struct PdfReport {
    // Gives tr() the context "PdfReport", the same string QT_TRANSLATE_NOOP names in quantities();
    // if the two differ, the quantity names find no translation.
    Q_DECLARE_TR_FUNCTIONS(PdfReport)
};

// NaN and infinity become the dash, so callers can pass NaN for a value that does not exist;
// 3.14159 with 2 decimals gives 3.14.
QString figure(double value, int decimals) {
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QStringLiteral("—");
}

// A limit of 0.5 in °C reads "0.50 °C", one not set a lone dash.
QString limitText(const std::optional<double>& limit, const char* unit) {
    return limit ? QStringLiteral("%1 %2").arg(figure(*limit, 2), QString::fromUtf8(unit))
                 : QStringLiteral("—");
}

// A time as a person reads it, in UTC to the second.
QString timeText(Millis time) {
    return QDateTime::fromMSecsSinceEpoch(time, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
}

enum class Outcome { None, Pass, Fail, CannotJudge };

// A quantity of a series fails when it breaks one of its limits, cannot be judged when a
// limit found nothing to judge, and passes within all of them; the gates' judgements say.
Outcome outcome(const Verdict& verdict, std::size_t report, Judgement::Quantity quantity,
                std::string* why, const std::vector<SeriesReport>& reports) {
    // Stays None if no judgement matches; `why` is then left untouched, as it is for a pass.
    Outcome out = Outcome::None;
    for (const Judgement& j : verdict.judgements) {
        if (j.report != report || j.quantity != quantity)
            continue;
        // A breach outranks whatever came before it; with two breaches `why` keeps the later
        // sentence.
        if (j.unjudged == Judgement::Unjudged::No && !j.within()) {
            out = Outcome::Fail;
            *why = judgementText(j, reports, verdict);
        } else if (j.fails() && out != Outcome::Fail) {
            // Replaces a pass already found but not a breach: pass, then unjudged, gives
            // CannotJudge; breach, then unjudged, stays Fail.
            out = Outcome::CannotJudge;
            *why = judgementText(j, reports, verdict);
        } else if (out == Outcome::None) {
            out = Outcome::Pass;
        }
    }
    return out;
}

QString outcomeText(Outcome o) {
    switch (o) {
    case Outcome::Pass:
        return PdfReport::tr("合格");
    case Outcome::Fail:
        return PdfReport::tr("不合格");
    case Outcome::CannotJudge:
        return PdfReport::tr("无法判定");
    case Outcome::None:
        break;
    }
    return PdfReport::tr("未设限值");
}

// r.file indexes `files`, so the list must be the one the reports refer to.
QString seriesText(const std::vector<LogFile>& files, const SeriesReport& r) {
    QString name = PdfReport::tr("%1 地址 %2")
                       .arg(QFileInfo(QString::fromStdString(files[r.file].path)).fileName())
                       .arg(r.address);
    if (r.isReference)
        name += PdfReport::tr("（参考）");
    return name;
}

// One quantity of one series beside its limits. It holds references and a pointer, not copies, so
// the report and the gates must outlive it. `name` is the untranslated key, put through tr() where
// it is shown; `error` is null for a series without a reference.
struct Quantity {
    Judgement::Quantity quantity;
    const char* name;
    const char* unit;
    const QuantityStats& stats;
    const ErrorStats* error;
    const std::optional<double>& maxDrift;
    const std::optional<double>& maxError;
};

std::vector<Quantity> quantities(const SeriesReport& r, const Gates& gates) {
    return {{Judgement::Quantity::Temperature, QT_TRANSLATE_NOOP("PdfReport", "温度"), "°C",
             r.stats.temperature, r.reference ? &r.reference->temperature : nullptr,
             gates.maxDrift.temperature, gates.maxError.temperature},
            {Judgement::Quantity::Humidity, QT_TRANSLATE_NOOP("PdfReport", "湿度"), "%RH",
             r.stats.humidity, r.reference ? &r.reference->humidity : nullptr,
             gates.maxDrift.humidity, gates.maxError.humidity}};
}

std::vector<QStringList> statisticsRows(const std::vector<LogFile>& files,
                                        const std::vector<SeriesReport>& reports,
                                        const Gates& gates) {
    std::vector<QStringList> rows;
    for (const SeriesReport& r : reports)
        for (const Quantity& q : quantities(r, gates)) {
            const QuantityStats& s = q.stats;
            // Stands for the errors of a series without a reference; figure() turns it into the
            // dash.
            const double nan = std::numeric_limits<double>::quiet_NaN();
            // Eleven cells in the order of the header in writePdfReport: the table matches them by
            // position alone.
            rows.push_back(
                {seriesText(files, r),
                 QStringLiteral("%1 (%2)").arg(PdfReport::tr(q.name), QString::fromUtf8(q.unit)),
                 QString::number(s.count), figure(s.mean, 2), figure(s.min, 2), figure(s.max, 2),
                 figure(s.std, 3), figure(s.driftPer24h, 3),
                 s.settlingSeconds ? figure(*s.settlingSeconds, 0) + QStringLiteral(" s")
                                   : PdfReport::tr("未稳定"),
                 figure(q.error ? q.error->meanError : nan, 2),
                 figure(q.error ? q.error->maxAbsError : nan, 2)});
        }
    return rows;
}

std::vector<QStringList> verdictRows(const std::vector<LogFile>& files,
                                     const std::vector<SeriesReport>& reports, const Gates& gates,
                                     const Verdict& verdict) {
    std::vector<QStringList> rows;
    // Goes by index because outcome() compares i with Judgement::report; filtering the references
    // out beforehand would shift the numbers.
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const SeriesReport& r = reports[i];
        if (r.isReference)
            continue;
        for (const Quantity& q : quantities(r, gates)) {
            const double nan = std::numeric_limits<double>::quiet_NaN();
            const double maxError = q.error ? q.error->maxAbsError : nan;
            // New for each row, so a pass or a missing limit leaves the last cell empty.
            std::string why;
            const Outcome o = outcome(verdict, i, q.quantity, &why, reports);
            rows.push_back({seriesText(files, r), PdfReport::tr(q.name),
                            figure(q.stats.driftPer24h, 3), limitText(q.maxDrift, q.unit),
                            figure(maxError, 2), limitText(q.maxError, q.unit), outcomeText(o),
                            QString::fromStdString(why)});
        }
    }
    return rows;
}

} // namespace

// On failure to open or finish the PDF, returns false with `error` set; on success `error` is left
// alone. The width of chartSize must not be zero, as the chart's height is divided by it.
bool writePdfReport(const std::vector<LogFile>& files, const std::vector<SeriesReport>& reports,
                    const Gates& gates, const Verdict& verdict, const QString& title,
                    QSize chartSize, const QString& path, QString* error) {
    PdfPage page(path, title);
    if (!page.begin()) {
        *error = QStringLiteral("%1: cannot write the PDF file").arg(path);
        return false;
    }
    page.heading(title);
    const std::optional<TimeWindow> span = timeSpan(files);
    page.line(
        span ? PdfReport::tr("时间范围：%1 – %2").arg(timeText(span->first), timeText(span->last))
             : PdfReport::tr("时间范围：无读数"));
    page.line(PdfReport::tr("报告时间：%1").arg(timeText(QDateTime::currentMSecsSinceEpoch())));
    page.gap(2);
    // 180 mm is the A4 width of 210 less two margins of 15, so the chart keeps its proportions:
    // 1200 by 600 pixels give 90 mm.
    const double chartHeightMm = 180.0 * chartSize.height() / chartSize.width();
    // The report's own heading and dates stand above: the chart goes without them.
    page.chart(chartHeightMm, chartSize, {files, title, QDateTime::currentDateTime(), false});

    page.line(PdfReport::tr("统计"));
    page.table({PdfReport::tr("曲线"), PdfReport::tr("量"), PdfReport::tr("计数"),
                PdfReport::tr("平均"), PdfReport::tr("最小"), PdfReport::tr("最大"),
                PdfReport::tr("标准差"), PdfReport::tr("漂移/24h"), PdfReport::tr("稳定时间"),
                PdfReport::tr("平均误差"), PdfReport::tr("最大|误差|")},
               statisticsRows(files, reports, gates));

    page.line(PdfReport::tr("限值：漂移/24h 上限 温度 %1，湿度 %2；误差上限 温度 %3，湿度 %4")
                  .arg(limitText(gates.maxDrift.temperature, "°C"),
                       limitText(gates.maxDrift.humidity, "%RH"),
                       limitText(gates.maxError.temperature, "°C"),
                       limitText(gates.maxError.humidity, "%RH")));
    page.table({PdfReport::tr("曲线"), PdfReport::tr("量"), PdfReport::tr("漂移/24h"),
                PdfReport::tr("漂移上限"), PdfReport::tr("最大|误差|"), PdfReport::tr("误差上限"),
                PdfReport::tr("结论"), PdfReport::tr("说明")},
               verdictRows(files, reports, gates, verdict));
    if (verdict.nothingToJudge)
        page.line(PdfReport::tr("没有可判定的读数：不合格。"));
    for (const UnusedLimit& u : verdict.unused)
        page.line(PdfReport::tr("%1的%2限值只遇到参考，未判定任何曲线：不合格。")
                      .arg(u.quantity == Judgement::Quantity::Temperature ? PdfReport::tr("温度")
                                                                          : PdfReport::tr("湿度"),
                           u.limit == Judgement::Limit::MaxDrift ? PdfReport::tr("漂移")
                                                                 : PdfReport::tr("误差")));
    // Has to follow the last drawing: end() closes the painter, then checks that the file is not
    // empty and mends its text maps. A failure in any of these counts as a failed write.
    if (!page.end()) {
        *error = QStringLiteral("%1: cannot write the PDF file").arg(path);
        return false;
    }
    return true;
}

} // namespace ht2207k::trend
