#include "ui/boxinside.h"

#include <QGroupBox>

void fillBoxInside(QGroupBox* box) {
    auto* inside = new QWidget(box);
    inside->setObjectName(box->objectName() + QStringLiteral("Inside"));
    // The style's contents rectangle stops one pixel short of the inner frame highlight on the
    // right and at the bottom; that pixel is shaded too.
    inside->setGeometry(box->contentsRect().adjusted(0, 0, 1, 1));
    inside->setAutoFillBackground(true);
    inside->setFocusPolicy(Qt::NoFocus);
    inside->lower();
}
