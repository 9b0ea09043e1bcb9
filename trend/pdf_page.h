#pragma once

#include "trend/chart_export.h"

#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace ht2207k::trend {

// An A4 PDF written from the top down, in a CJK font the file embeds (so that the Chinese
// reads back out of it), with a new page when what comes does not fit.
class PdfPage {
public:
    PdfPage(const QString& path, const QString& title);
    // False when the file cannot be opened for writing.
    bool begin();
    // False when the file did not come out whole.
    bool end();

    void heading(const QString& text);
    void line(const QString& text);
    void gap(double millimetres);
    // A table with a header row; each row as many cells as the header. A cell beginning
    // with an ASCII digit or a sign, or a dash alone, is set to the right.
    void table(const QStringList& header, const std::vector<QStringList>& rows);
    // A box `heightMm` high across the page for `paint` to draw into (in the painter's
    // device units).
    void box(double heightMm, const std::function<void(QPainter&, const QRectF&)>& paint);
    // The chart, drawn as vectors across the page `heightMm` high, laid out as an export
    // of `layout` pixels would be.
    void chart(double heightMm, QSize layout, const ChartContent& content);
    // What is left on this page, in millimetres.
    double leftMm() const;

private:
    double mm(double millimetres) const;
    // A new page when `height` does not fit on this one: true then.
    bool room(double height);

    QPdfWriter m_writer;
    QPainter m_painter;
    QFont m_font;
    QString m_path;
    double m_y = 0;
    double m_width = 0;
    double m_height = 0;
};

} // namespace ht2207k::trend
