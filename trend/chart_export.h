#pragma once

#include "trend/analysis.h"

#include <QDateTime>
#include <QRectF>
#include <QSize>
#include <QString>

#include <vector>

class QPainter;

namespace ht2207k::trend {

// What a picture of the chart shows: the logs, drawn as the window draws them, over every
// row, under a title and a line with the dates the rows span and the time of the picture.
struct ChartContent {
    std::vector<LogFile> files;
    QString title;        // empty: the files' names
    QDateTime exportedAt; // invalid: now
    bool header = true;   // false: the page around the chart gives its title and dates
};

// Paints the chart with its title, its date line and its legend (wrapped to as many rows as
// the entries need, never cut) into `area` of `painter`. Sizes, fonts included, are in the
// painter's logical units: on a device of another resolution (a PDF), scale the painter and
// give the area in the units the picture is meant in (1200 x 700, say).
void paintChart(QPainter& painter, const QRectF& area, const ChartContent& content);

// The same at `size`, off the screen, into a PNG or, by the name's ending, an SVG file
// (through Qt SVG). False, with the cause in `error`, when the file cannot be written.
bool exportChart(const ChartContent& content, const QString& path, QSize size, QString* error);

} // namespace ht2207k::trend
