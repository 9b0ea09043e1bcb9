#include "consoledispatcher.h"
#include "consolewiring.h"
#include "frmmain.h"
#include "qtseriallink.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The menu entry's icon and name, so the desktop shows the window under that entry.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ht2207k.png")));
    QApplication::setDesktopFileName(QStringLiteral("ht2207k"));
    QtSerialLink link;
    frmMain window;
    ConsoleDispatcher console(window, link);
    connectConsole(window, link, console);
    window.show();
    console.runStartup();
    return app.exec();
}
