#pragma once

#include <QWidget>

// A straight line from the bottom-left to the top-right corner of its rectangle, in the text
// colour: the slanted divider between the two counts and, one pixel high, a horizontal rule.
class DividerLine : public QWidget {
    Q_OBJECT

public:
    explicit DividerLine(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
