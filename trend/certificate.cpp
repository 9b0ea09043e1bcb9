/*
 * Lays out one calibration record on a PDF page from top to bottom: the run's details, the table
 * of quantities, the notes that apply, the drift chart if there is room, and the signature lines.
 * Drawing happens between the page's begin and end, and a failure of either makes writeCertificate
 * return false. row builds each table line from the small formatting helpers, which carry a
 * missing value through to its cell as a dash.
 */
#include "trend/certificate.h"

#include "schema/log_schema.h"
#include "trend/chart_export.h"
#include "trend/pdf_page.h"

#include <QCoreApplication>
#include <QDateTime>

namespace ht2207k::trend {

namespace {

// The certificate's words, Chinese as written or in the language installed (trend_language).
struct Certificate {
    // Gives tr() the context "Certificate". The QT_TRANSLATE_NOOP marks further down name the same
    // context and must change with it, or the quantity names will not be found in the translation.
    Q_DECLARE_TR_FUNCTIONS(Certificate)
};

// A missing value prints as a dash, so it cannot be mistaken for a measured 0.00.
QString figure(const std::optional<double>& value) {
    return value ? QString::number(*value, 'f', 2) : QStringLiteral("—");
}

// The plus starts at 0.005, where two decimals stop showing zero: 0.03 gives "+0.03", 0.004 gives
// "0.00". Negative numbers bring their own sign.
QString signedFigure(const std::optional<double>& value) {
    return (value && *value >= 0.005 ? QStringLiteral("+") : QString()) + figure(value);
}

// The reading less the reference.
std::optional<double> deviation(const std::optional<double>& reading,
                                const std::optional<double>& reference) {
    if (!reading || !reference)
        return std::nullopt;
    return *reading - *reference;
}

// calibrate's results in the window's words.
QString resultText(const std::string& result) {
    if (result == schema::kResultMoved)
        return Certificate::tr("合格（已校准）");
    if (result == schema::kResultWithinNoise)
        return Certificate::tr("合格（在噪声内）");
    if (result == schema::kResultRestored)
        return Certificate::tr("不合格（已恢复原值）");
    if (result == schema::kResultUnchanged)
        return Certificate::tr("未写入");
    if (result == schema::kResultUncertain)
        return Certificate::tr("无法判定（补偿值未知）");
    // A result with no wording above is printed as recorded, not dropped.
    return QString::fromStdString(result);
}

// The eleven cells must stay in the order of the column titles in writeCertificate. The name
// arrives as the untranslated literal and is translated here. A reference of 25.00 and a reading
// of 25.30 give the error "+0.30".
QStringList row(const char* name, const char* unit, const CalibratedQuantity& q) {
    return {QStringLiteral("%1 (%2)").arg(Certificate::tr(name), QString::fromUtf8(unit)),
            figure(q.reference),
            figure(q.offsetBefore),
            figure(q.readingBefore),
            signedFigure(deviation(q.readingBefore, q.reference)),
            figure(q.offsetAfter),
            figure(q.readingAfter),
            signedFigure(deviation(q.readingAfter, q.reference)),
            signedFigure(q.change),
            figure(q.tolerance),
            resultText(q.result)};
}

} // namespace

bool writeCertificate(const CalibrationRecord& record, const std::vector<LogFile>& drift,
                      const QString& path, QString* error) {
    const QString title = Certificate::tr("HT2207K 温湿度传感器校准证书");
    PdfPage page(path, title);
    if (!page.begin()) {
        *error = QStringLiteral("%1: cannot write the PDF file").arg(path);
        return false;
    }
    page.heading(title);
    page.line(Certificate::tr("串口：%1").arg(QString::fromStdString(record.port)));
    page.line(Certificate::tr("设备地址：%1").arg(record.address));
    page.line(Certificate::tr("校准时间：%1").arg(QString::fromStdString(record.time)));
    page.line(Certificate::tr("操作员：%1").arg(QString::fromStdString(record.operatorName)));
    page.line(Certificate::tr("参考仪器：%1").arg(QString::fromStdString(record.reference)));
    page.line(Certificate::tr("每次平均读数：%1 个").arg(record.samples));
    page.gap(3);

    // Only a quantity that was calibrated gets a row; with neither, a note below the table says
    // so.
    std::vector<QStringList> rows;
    if (record.temperature)
        rows.push_back(
            row(QT_TRANSLATE_NOOP("Certificate", "温度误差校准"), "°C", *record.temperature));
    if (record.humidity)
        rows.push_back(
            row(QT_TRANSLATE_NOOP("Certificate", "湿度误差校准"), "%RH", *record.humidity));
    page.table({Certificate::tr("量"), Certificate::tr("参考值"), Certificate::tr("校准前补偿"),
                Certificate::tr("校准前读数"), Certificate::tr("校准前误差"),
                Certificate::tr("校准后补偿"), Certificate::tr("校准后读数"),
                Certificate::tr("校准后误差"), Certificate::tr("变化"), Certificate::tr("容差"),
                Certificate::tr("结果")},
               rows);
    page.line(
        Certificate::tr("误差 = 读数 − 参考值；读数为 %1 个读数的平均值。").arg(record.samples));
    if (rows.empty())
        page.line(Certificate::tr("本次未校准任何量。"));
    if (!record.afterReadBack)
        page.line(Certificate::tr("注意：校准结束时未能读回传感器，校准后的数值未知。"));
    if (!record.stoppedBy.empty())
        page.line(Certificate::tr("注意：校准被 %1 中断。")
                      .arg(QString::fromStdString(record.stoppedBy)));

    if (!drift.empty()) {
        page.gap(3);
        // What is left of the page, less the signature's lines below.
        const double height = std::min(110.0, page.leftMm() - 25);
        // With 30 or less to spare the chart is left out without a message, and the certificate
        // still succeeds. The pixel height follows the chart's height to keep its proportions: 100
        // mm left gives a height of 75 and an image of 1100 by 458, while 50 mm left gives 25 and
        // no chart.
        if (height > 30)
            page.chart(height, QSize(1100, static_cast<int>(1100 * height / 180)),
                       {drift, Certificate::tr("校准后的漂移"), QDateTime::currentDateTime()});
    }
    page.gap(8);
    page.line(Certificate::tr("操作员签字：____________________    日期：____________________"));
    // Printed in UTC, unlike the local time handed to the chart. The inner quotes keep the letters
    // UTC from being read as format codes.
    page.line(Certificate::tr("由 ht2207k-trend 生成于 %1")
                  .arg(QDateTime::currentDateTimeUtc().toString(
                      QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"))));
    // Success is known only here: a page that opened and was fully drawn can still fail to finish.
    if (!page.end()) {
        *error = QStringLiteral("%1: cannot write the PDF file").arg(path);
        return false;
    }
    return true;
}

} // namespace ht2207k::trend
