#include "trend/pdf_page.h"

#include "trend/pdf_text_map.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>

#include <algorithm>

namespace ht2207k::trend {

namespace {

// Latin letters and figures in DejaVu Sans: after a letter Noto Sans CJK shapes figures into
// glyphs of its own that the PDF maps back to no character. The Chinese in Debian's
// fonts-noto-cjk; Qt falls back on another CJK font by itself where it is missing.
const char kLatinFamily[] = "DejaVu Sans";
const char kCjkFamily[] = "Noto Sans CJK SC";
constexpr int kResolution = 300; // dots per inch: the painter's units
constexpr double kMarginMm = 15;

// A figure, or the dash that stands for one not known.
bool numeric(const QString& cell) {
    return !cell.isEmpty() && (cell[0].isDigit() || cell[0] == QLatin1Char('-') ||
                               cell[0] == QLatin1Char('+') || cell == QStringLiteral("—"));
}

} // namespace

PdfPage::PdfPage(const QString& path, const QString& title) : m_writer(path), m_path(path) {
    m_writer.setPageSize(QPageSize(QPageSize::A4));
    m_writer.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                            QPageLayout::Millimeter);
    m_writer.setResolution(kResolution);
    m_writer.setTitle(title);
    m_writer.setCreator(QStringLiteral("ht2207k-trend"));
    m_font.setFamilies({QString::fromLatin1(kLatinFamily), QString::fromLatin1(kCjkFamily)});
    m_font.setStyleHint(QFont::SansSerif);
    m_font.setPointSizeF(9);
    // Any letter spacing keeps Qt from setting ligatures: DejaVu's "fi" and "ff" would copy
    // and search as U+FB01 and U+FB00 ("Certiﬁcate"), which no map can mend in place.
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, 0.05);
}

bool PdfPage::begin() {
    if (!m_painter.begin(&m_writer))
        return false;
    m_painter.setFont(m_font);
    m_width = m_writer.width();
    m_height = m_writer.height();
    m_y = 0;
    return true;
}

bool PdfPage::end() {
    return m_painter.end() && QFileInfo(m_path).size() > 0 && mendTextMaps(m_path);
}

double PdfPage::mm(double millimetres) const {
    return millimetres * kResolution / 25.4;
}

double PdfPage::leftMm() const {
    return (m_height - m_y) * 25.4 / kResolution;
}

bool PdfPage::room(double height) {
    if (m_y > 0 && m_y + height > m_height) {
        m_writer.newPage();
        m_y = 0;
        return true;
    }
    return false;
}

void PdfPage::heading(const QString& text) {
    QFont font = m_font;
    font.setPointSizeF(15);
    font.setBold(true);
    m_painter.setFont(font);
    const QRectF area(0, m_y, m_width, m_height);
    const QRectF used =
        m_painter.boundingRect(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    room(used.height());
    m_painter.drawText(QRectF(0, m_y, m_width, used.height()),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    m_y += used.height() + mm(2);
    m_painter.setFont(m_font);
}

void PdfPage::line(const QString& text) {
    const QRectF used = m_painter.boundingRect(QRectF(0, 0, m_width, m_height),
                                               Qt::AlignLeft | Qt::TextWordWrap, text);
    room(used.height());
    m_painter.drawText(QRectF(0, m_y, m_width, used.height()), Qt::AlignLeft | Qt::TextWordWrap,
                       text);
    m_y += used.height() + mm(0.8);
}

void PdfPage::gap(double millimetres) {
    m_y += mm(millimetres);
}

void PdfPage::table(const QStringList& header, const std::vector<QStringList>& rows) {
    QFont font = m_font;
    font.setPointSizeF(7.5);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF metrics(bold, &m_writer);
    const double pad = mm(1.2);
    // Each column as wide as its widest cell (a header's longest word: a header wraps), then
    // narrowed alike when they are wider than the page.
    std::vector<double> widths(static_cast<std::size_t>(header.size()), 0);
    auto widen = [&](qsizetype c, const QString& text) {
        double& w = widths[static_cast<std::size_t>(c)];
        w = std::max(w, metrics.horizontalAdvance(text) + 2 * pad);
    };
    for (qsizetype c = 0; c < header.size(); ++c)
        for (const QString& word : header[c].split(QLatin1Char(' ')))
            widen(c, word);
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c < header.size(); ++c)
            widen(c, row.value(c));
    double total = 0;
    for (double w : widths)
        total += w;
    const double scale = m_width / total;
    for (double& w : widths)
        w *= scale > 1 ? 1 : scale;
    double headerHeight = 0;
    for (qsizetype c = 0; c < header.size(); ++c)
        headerHeight = std::max(
            headerHeight,
            metrics
                .boundingRect(QRectF(0, 0, widths[static_cast<std::size_t>(c)] - 2 * pad, m_height),
                              Qt::TextWordWrap, header[c])
                .height());
    headerHeight += 2 * pad;
    const double rowHeight = metrics.height() + 2 * pad;
    std::function<void(const QStringList&, bool)> draw = [&](const QStringList& row,
                                                             bool isHeader) {
        // A table that goes on on a new page has its header again.
        const double height = isHeader ? headerHeight : rowHeight;
        if (room(height) && !isHeader)
            draw(header, true);
        m_painter.setFont(isHeader ? bold : font);
        double x = 0;
        for (qsizetype c = 0; c < header.size(); ++c) {
            const double w = widths[static_cast<std::size_t>(c)];
            const QRectF cell(x, m_y, w, height);
            if (isHeader)
                m_painter.fillRect(cell, QColor(0xee, 0xee, 0xee));
            m_painter.setPen(QPen(Qt::gray, mm(0.15)));
            m_painter.drawRect(cell);
            m_painter.setPen(Qt::black);
            const QString text = row.value(c);
            m_painter.drawText(cell.adjusted(pad, 0, -pad, 0),
                               Qt::AlignVCenter | (isHeader ? Qt::TextWordWrap : 0) |
                                   (numeric(text) && !isHeader ? Qt::AlignRight : Qt::AlignLeft),
                               text);
            x += w;
        }
        m_y += height;
    };
    draw(header, true);
    for (const QStringList& row : rows)
        draw(row, false);
    m_y += mm(2);
    m_painter.setFont(m_font);
}

void PdfPage::box(double heightMm, const std::function<void(QPainter&, const QRectF&)>& paint) {
    const double height = mm(heightMm);
    room(height);
    const QRectF area(0, m_y, m_width, height);
    m_painter.save();
    paint(m_painter, area);
    m_painter.restore();
    m_y += height + mm(2);
}

void PdfPage::chart(double heightMm, QSize layout, const ChartContent& content) {
    box(heightMm, [&](QPainter& painter, const QRectF& area) {
        painter.translate(area.topLeft());
        painter.scale(area.width() / layout.width(), area.height() / layout.height());
        paintChart(painter, QRectF(QPointF(0, 0), layout), content);
    });
}

} // namespace ht2207k::trend
