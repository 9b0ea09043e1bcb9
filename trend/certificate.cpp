#include "trend/certificate.h"

#include "schema/log_schema.h"
#include "trend/chart_export.h"
#include "trend/pdf_page.h"

#include <QDateTime>

namespace ht2207k::trend {

namespace {

QString figure(const std::optional<double>& value) {
    return value ? QString::number(*value, 'f', 2) : QStringLiteral("—");
}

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
        return QStringLiteral("合格（已校准）");
    if (result == schema::kResultWithinNoise)
        return QStringLiteral("合格（在噪声内）");
    if (result == schema::kResultRestored)
        return QStringLiteral("不合格（已恢复原值）");
    if (result == schema::kResultUnchanged)
        return QStringLiteral("未写入");
    if (result == schema::kResultUncertain)
        return QStringLiteral("无法判定（补偿值未知）");
    return QString::fromStdString(result);
}

QStringList row(const char* name, const char* unit, const CalibratedQuantity& q) {
    return {QStringLiteral("%1 (%2)").arg(QString::fromUtf8(name), QString::fromUtf8(unit)),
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
    const QString title = QStringLiteral("HT2207K 温湿度传感器校准证书");
    PdfPage page(path, title);
    if (!page.begin()) {
        *error = QStringLiteral("%1: cannot write the PDF file").arg(path);
        return false;
    }
    page.heading(title);
    page.line(QStringLiteral("串口：%1").arg(QString::fromStdString(record.port)));
    page.line(QStringLiteral("设备地址：%1").arg(record.address));
    page.line(QStringLiteral("校准时间：%1").arg(QString::fromStdString(record.time)));
    page.line(QStringLiteral("操作员：%1").arg(QString::fromStdString(record.operatorName)));
    page.line(QStringLiteral("参考仪器：%1").arg(QString::fromStdString(record.reference)));
    page.line(QStringLiteral("每次平均读数：%1 个").arg(record.samples));
    page.gap(3);

    std::vector<QStringList> rows;
    if (record.temperature)
        rows.push_back(row("温度误差校准", "°C", *record.temperature));
    if (record.humidity)
        rows.push_back(row("湿度误差校准", "%RH", *record.humidity));
    page.table({QStringLiteral("量"), QStringLiteral("参考值"), QStringLiteral("校准前补偿"),
                QStringLiteral("校准前读数"), QStringLiteral("校准前误差"),
                QStringLiteral("校准后补偿"), QStringLiteral("校准后读数"),
                QStringLiteral("校准后误差"), QStringLiteral("变化"), QStringLiteral("容差"),
                QStringLiteral("结果")},
               rows);
    page.line(
        QStringLiteral("误差 = 读数 − 参考值；读数为 %1 个读数的平均值。").arg(record.samples));
    if (rows.empty())
        page.line(QStringLiteral("本次未校准任何量。"));
    if (!record.afterReadBack)
        page.line(QStringLiteral("注意：校准结束时未能读回传感器，校准后的数值未知。"));
    if (!record.stoppedBy.empty())
        page.line(
            QStringLiteral("注意：校准被 %1 中断。").arg(QString::fromStdString(record.stoppedBy)));

    if (!drift.empty()) {
        page.gap(3);
        // What is left of the page, less the signature's lines below.
        const double height = std::min(110.0, page.leftMm() - 25);
        if (height > 30)
            page.chart(height, QSize(1100, static_cast<int>(1100 * height / 180)),
                       {drift, QStringLiteral("校准后的漂移"), QDateTime::currentDateTime()});
    }
    page.gap(8);
    page.line(QStringLiteral("操作员签字：____________________    日期：____________________"));
    page.line(QStringLiteral("由 ht2207k-trend 生成于 %1")
                  .arg(QDateTime::currentDateTimeUtc().toString(
                      QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"))));
    if (!page.end()) {
        *error = QStringLiteral("%1: cannot write the PDF file").arg(path);
        return false;
    }
    return true;
}

} // namespace ht2207k::trend
