#pragma once

#include "trend/analysis.h"

#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>

#include <vector>

namespace ht2207k::trend {

// Draws the window's chart of these logs at `size`, off the screen, into a PNG or, by the
// name's ending, an SVG file (through Qt SVG). False, with the cause in `error`, when the
// file cannot be written.
bool exportChart(const std::vector<LogFile>& files, const QString& path, QSize size,
                 QString* error);

// The same chart, laid out at `size`, drawn into `target` of `painter`: as vectors on a
// vector device such as a PDF.
void paintChart(const std::vector<LogFile>& files, QSize size, QPainter& painter,
                const QRectF& target);

} // namespace ht2207k::trend
