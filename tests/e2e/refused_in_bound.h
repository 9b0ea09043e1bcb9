#pragma once

#include "holdingprocess.h"
#include "runningtool.h"

#include <QElapsedTimer>
#include <QTest>

// A window whose COM1 names a serial server it cannot reach: its startup's open and the open
// button's each fail within the 2 s docs/man/ht2207k.1 gives, with the window's own refusal; a
// second more for the window to start. Records the test's failure otherwise.
inline void expectRefusedWithinTheOpenBound() {
    constexpr qint64 kOpenBoundMs = 2000;
    QElapsedTimer opening;
    opening.start();
    {
        RunningTool tool;
        expectPortRefused(tool);
    }
    QVERIFY2(opening.elapsed() < 2 * kOpenBoundMs + 1000,
             qPrintable(QString::number(opening.elapsed())));
}
