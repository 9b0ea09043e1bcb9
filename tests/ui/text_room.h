#pragma once

#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

// The width a push button has for its caption: its contents rectangle, inside the frame and
// the style's margins.
inline int captionRoom(QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
}
