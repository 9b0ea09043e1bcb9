#pragma once

#include <QProxyStyle>

// The window's combo boxes are as narrow as the sensor's original tool drew them (57 pixels);
// the toolkit's wide drop-down button would leave too little of the text line to read "COM1".
// This style narrows the button and gives the text line the room.
class CompactComboStyle : public QProxyStyle {
    Q_OBJECT

public:
    CompactComboStyle();

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override;
};
