#include "trend/chart_export.h"

#include "trend/trend_chart.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <limits>

namespace ht2207k::trend {

namespace {

// Pixel sizes, not points: the picture comes out the same on any device.
constexpr int kTitlePixels = 20;
constexpr int kTextPixels = 13;
constexpr qreal kPad = 8;
constexpr qreal kSampleLength = 28; // of the line before a legend entry's name
constexpr qreal kSampleGap = 6;
constexpr qreal kEntryGap = 20;

QFont pixelFont(int pixels, bool bold = false) {
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QString defaultTitle(const std::vector<LogFile>& files) {
    QStringList names;
    for (const LogFile& file : files)
        names << QFileInfo(QString::fromStdString(file.path)).fileName();
    return names.join(QStringLiteral(", "));
}

QString timeText(Millis t) {
    return QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The dates the rows span, and when the picture was made.
QString dateLine(const std::vector<LogFile>& files, const QDateTime& exportedAt) {
    const std::optional<TimeWindow> span = timeSpan(files);
    const QString made = exportedAt.isValid()
                             ? exportedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                             : timeText(QDateTime::currentMSecsSinceEpoch());
    if (!span)
        return TrendChart::tr("无读数，导出于 %1").arg(made);
    return TrendChart::tr("%1 至 %2，导出于 %3")
        .arg(timeText(span->first), timeText(span->last), made);
}

struct PlacedEntry {
    QPointF at; // the top left of its row's line box
    QString text;
    QPen pen;
};

// The entries in rows of at most `width`, each row as high as `lineHeight`; a name too long
// for a row of its own is elided.
std::vector<PlacedEntry> layOutLegend(const std::vector<TrendChart::LegendEntry>& entries,
                                      const QFontMetricsF& metrics, qreal width, qreal lineHeight,
                                      int* rows) {
    std::vector<PlacedEntry> placed;
    qreal x = 0;
    int row = 0;
    const qreal textRoom = std::max<qreal>(width - kSampleLength - kSampleGap, 0);
    for (const TrendChart::LegendEntry& entry : entries) {
        const QString text = metrics.elidedText(entry.name, Qt::ElideMiddle, textRoom);
        const qreal w = kSampleLength + kSampleGap + metrics.horizontalAdvance(text);
        if (x > 0 && x + w > width) {
            x = 0;
            ++row;
        }
        placed.push_back({QPointF(x, row * lineHeight), text, entry.pen});
        x += w + kEntryGap;
    }
    *rows = entries.empty() ? 0 : row + 1;
    return placed;
}

} // namespace

void paintChart(QPainter& painter, const QRectF& area, const ChartContent& content) {
    painter.save();
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = area.adjusted(kPad, kPad, -kPad, -kPad);

    const QFont titleFont = pixelFont(kTitlePixels, true);
    const QFont textFont = pixelFont(kTextPixels);
    const QFontMetricsF textMetrics(textFont);
    const QString title = content.title.isEmpty() ? defaultTitle(content.files) : content.title;

    // The title and the date line wrap where the area is narrow, as the legend does.
    qreal y = inner.top();
    auto paragraph = [&](const QString& text, const QFont& font, const QColor& color) {
        const QFontMetricsF metrics(font);
        const QRectF room(inner.left(), y, inner.width(), inner.bottom() - y);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(room, flags, text);
        y += metrics.boundingRect(room, flags, text).height();
    };
    if (content.header) {
        paragraph(title, titleFont, QColor(0x22, 0x22, 0x22));
        paragraph(dateLine(content.files, content.exportedAt), textFont, QColor(0x55, 0x55, 0x55));
        y += kPad / 2;
    }

    TrendChart chart;
    chart.setLineWidth(2);
    chart.setTextPixelSize(kTextPixels);
    chart.chart()->legend()->hide();
    chart.setLogs(content.files);

    const qreal lineHeight = std::max(textMetrics.height(), 4.0) + 4;
    int rows = 0;
    const std::vector<PlacedEntry> legend =
        layOutLegend(chart.legendEntries(), textMetrics, inner.width(), lineHeight, &rows);
    const qreal legendTop = inner.bottom() - rows * lineHeight;

    const QRectF chartArea(area.left(), y, area.width(), std::max<qreal>(legendTop - y, 0));
    if (chartArea.height() > 0) {
        chart.chart()->resize(chartArea.size());
        // The chart lays itself out from posted events; the curves are then decimated to
        // the plot area's width that came out.
        QCoreApplication::sendPostedEvents();
        chart.setLogs(content.files);
        QCoreApplication::sendPostedEvents();
        chart.scene()->render(&painter, chartArea, QRectF(QPointF(0, 0), chartArea.size()));
    }

    painter.setFont(textFont);
    for (const PlacedEntry& entry : legend) {
        const QPointF origin = QPointF(inner.left(), legendTop) + entry.at;
        const qreal middle = origin.y() + lineHeight / 2;
        painter.setPen(entry.pen);
        painter.drawLine(QPointF(origin.x(), middle), QPointF(origin.x() + kSampleLength, middle));
        painter.setPen(QColor(0x22, 0x22, 0x22));
        painter.drawText(QPointF(origin.x() + kSampleLength + kSampleGap,
                                 middle - textMetrics.height() / 2 + textMetrics.ascent()),
                         entry.text);
    }
    painter.restore();
}

bool exportChart(const ChartContent& content, const QString& path, QSize size, QString* error) {
    // The chart is laid out and drawn from its scene; its view is never shown, so that no
    // window is made for a picture.
    const QRectF area(QPointF(0, 0), size);
    const bool svg =
        QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
    if (svg) {
        QSvgGenerator generator;
        generator.setFileName(path);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(content.title.isEmpty() ? defaultTitle(content.files) : content.title);
        QPainter painter;
        if (!painter.begin(&generator)) {
            *error = QStringLiteral("%1: cannot write the SVG file").arg(path);
            return false;
        }
        painter.fillRect(area, Qt::white);
        paintChart(painter, area, content);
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
        paintChart(painter, area, content);
    }
    if (!image.save(path, "PNG")) {
        *error = QStringLiteral("%1: cannot write the PNG file").arg(path);
        return false;
    }
    return true;
}

} // namespace ht2207k::trend
