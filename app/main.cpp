#include "consoledispatcher.h"
#include "consolewiring.h"
#include "frmmain.h"
#include "qtseriallink.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QtSerialLink link;
    frmMain window;
    ConsoleDispatcher console(window, link);
    connectConsole(window, link, console);
    window.show();
    console.runStartup();
    return app.exec();
}
