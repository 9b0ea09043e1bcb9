#pragma once

#include "trend/analysis.h"
#include "trend/decimate.h"
#include "trend/line_breaks.h"

#include <QChartView>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPen>
#include <QString>

#include <vector>

class QCategoryAxis;
class QGraphicsLineItem;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QValueAxis;

namespace ht2207k::trend {

// The chart: time across, °C on the left axis and %RH on the right, one curve per quantity
// of each address of each file, and a marker where a sensor's setting changed. Each curve
// gets at most two points per pixel column of what is in view (min/max decimation), so a
// week at one row a second draws as fast as an hour. An address has one colour, its
// humidity dashed; a curve's line breaks where its rows stop for longer than kGapIntervals
// of its median interval. The time axis ticks on round times, with the date at the first
// tick of each day.
class TrendChart : public QChartView {
    Q_OBJECT
public:
    explicit TrendChart(QWidget* parent = nullptr);

    // The logs to draw; called again when they grew. Follows the newest row unless the
    // user zoomed in.
    void setLogs(const std::vector<LogFile>& files);
    // The time range in view.
    TimeWindow window() const;
    // Points handed to the chart, over all curves (what the decimation kept).
    qsizetype pointCount() const;
    // The width of the curves: 1 (the default) is what the screen draws fastest, while rows
    // keep coming; an export draws them wider.
    void setLineWidth(qreal width);
    // While the files are followed, the time axis runs on a little past the newest row, so
    // that a new row moves the curves, not the axis, most of the time.
    void setLive(bool live) { m_live = live; }

    // Texts (axes, markers) in a size of pixels rather than the desktop's points, for a
    // picture that comes out the same on any device.
    void setTextPixelSize(int pixels);

    // What a legend drawn elsewhere shows: a curve's name and its pen, one per curve.
    struct LegendEntry {
        QString name;
        QPen pen;
    };
    std::vector<LegendEntry> legendEntries() const;

    // The colour of the n-th curve's address, both quantities.
    static QColor curveColor(int index);

signals:
    // The user zoomed or the view followed new rows.
    void windowChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct Marker {
        Millis time = 0;
        QGraphicsLineItem* line = nullptr;
        QGraphicsSimpleTextItem* label = nullptr;
    };
    // One quantity's line: its stretches between gaps, each a series of its own (Qt Charts
    // has no break in a line); the first stands in the legend for all.
    struct Line {
        std::vector<QLineSeries*> stretches;
        Decimation points;
    };
    struct Curve {
        std::size_t file = 0;
        int address = 0;
        QString name; // the address, and the file's name when there are several
        Line temperature;
        Line humidity;
        std::size_t scanned = 0; // rows looked at for events
        std::vector<Marker> markers;
        LineBreaks breaks;
    };

    Curve& curveFor(std::size_t file, int address);
    void redraw();
    void placeTicks();
    QLineSeries* newStretch(const Line& line, QValueAxis* axis);
    void drawLine(Line& line, QValueAxis* axis, const std::vector<QList<QPointF>>& stretches);
    void placeMarkers();
    void addMarkers(Curve& curve, const Series& series);
    void userRange();

    std::vector<LogFile> m_files;
    std::vector<Curve> m_curves;
    QCategoryAxis* m_time = nullptr;
    QValueAxis* m_temperatureAxis = nullptr;
    QValueAxis* m_humidityAxis = nullptr;
    Millis m_first = 0;
    Millis m_last = 0;
    bool m_followNewest = true; // the view spans every row until the user zooms
    bool m_settingRange = false;
    bool m_live = false;
    qreal m_lineWidth = 1;
    QFont m_textFont; // of the markers' labels
};

} // namespace ht2207k::trend
