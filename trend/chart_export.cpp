#include "trend/chart_export.h"

#include "trend/trend_chart.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

namespace ht2207k::trend {

bool exportChart(const std::vector<LogFile>& files, const QString& path, QSize size,
                 QString* error) {
    TrendChart chart;
    chart.setLineWidth(2);
    chart.setAttribute(Qt::WA_DontShowOnScreen);
    chart.resize(size);
    chart.show();
    chart.setLogs(files);
    // The chart lays itself out from posted events; the curves are then decimated to the
    // plot area's width that came out.
    QCoreApplication::sendPostedEvents();
    chart.setLogs(files);
    QCoreApplication::sendPostedEvents();
    const bool svg =
        QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
    if (svg) {
        QSvgGenerator generator;
        generator.setFileName(path);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(QStringLiteral("HT2207K 趋势图"));
        QPainter painter;
        if (!painter.begin(&generator)) {
            *error = QStringLiteral("%1: cannot write the SVG file").arg(path);
            return false;
        }
        chart.render(&painter);
        painter.end();
        if (!QFileInfo(path).isFile()) {
            *error = QStringLiteral("%1: cannot write the SVG file").arg(path);
            return false;
        }
        return true;
    }
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        chart.render(&painter);
    }
    if (!image.save(path, "PNG")) {
        *error = QStringLiteral("%1: cannot write the PNG file").arg(path);
        return false;
    }
    return true;
}

} // namespace ht2207k::trend
