#include "trend/chart_export.h"

#include "trend/trend_chart.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

namespace ht2207k::trend {

namespace {

// The chart is laid out and drawn from its scene; its view is never shown, so that no
// window is made for a picture.
void layOut(TrendChart& chart, const std::vector<LogFile>& files, QSize size) {
    chart.setLineWidth(2);
    chart.chart()->resize(size);
    chart.setLogs(files);
    // The chart lays itself out from posted events; the curves are then decimated to the
    // plot area's width that came out.
    QCoreApplication::sendPostedEvents();
    chart.setLogs(files);
    QCoreApplication::sendPostedEvents();
}

void render(TrendChart& chart, QPainter& painter, QSize size) {
    const QRectF area(QPointF(0, 0), size);
    chart.scene()->render(&painter, area, area);
}

} // namespace

void paintChart(const std::vector<LogFile>& files, QSize size, QPainter& painter,
                const QRectF& target) {
    TrendChart chart;
    layOut(chart, files, size);
    chart.scene()->render(&painter, target, QRectF(QPointF(0, 0), size));
}

bool exportChart(const std::vector<LogFile>& files, const QString& path, QSize size,
                 QString* error) {
    TrendChart chart;
    layOut(chart, files, size);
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
        render(chart, painter, size);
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
        render(chart, painter, size);
    }
    if (!image.save(path, "PNG")) {
        *error = QStringLiteral("%1: cannot write the PNG file").arg(path);
        return false;
    }
    return true;
}

} // namespace ht2207k::trend
