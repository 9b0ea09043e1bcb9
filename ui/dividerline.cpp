/*
 * Paints one line whose ends follow the widget's current size.
 */
#include "ui/dividerline.h"

#include <QPainter>

DividerLine::DividerLine(QWidget* parent) : QWidget(parent) {}

void DividerLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // At height 1 both ends have y 0.
    painter.drawLine(0, height() - 1, width() - 1, 0);
}
