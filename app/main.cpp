#include "app/commandline.h"
#include "serial/audit_trail.h"
#include "serial/audited_link.h"
#include "serial/loggedlink.h"
#include "serial/qtseriallink.h"
#include "serial/trafficlog.h"
#include "serial/trafficlog_text.h"
#include "ui/consoledispatcher.h"
#include "ui/consolewiring.h"
#include "ui/frmmain.h"
#include "ui/trafficlogging.h"
#include "ui/windowlanguage.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

#include <memory>
#include <vector>

using namespace ht2207k::serial;
using namespace ht2207k::core;

int main(int argc, char* argv[]) {
    // Before the application object, so that --help, --version and a bad option or log file
    // need no display, and no window opens for them.
    const CommandLine commandLine = parseCommandLine(argumentsOf(argc, argv));
    if (commandLine.answer) {
        tell(*commandLine.answer, false);
        return 0;
    }
    if (commandLine.error) {
        tell(QStringLiteral("ht2207k: %1\n\n%2").arg(*commandLine.error, usageText()), true);
        return 2;
    }
    TrafficLog log;
    if (QString error; commandLine.logPath && !log.open(*commandLine.logPath, &error)) {
        tell(QStringLiteral("ht2207k: %1\n").arg(error), true);
        return 2;
    }
    AuditTrail audit;
    if (commandLine.auditPath) {
        const FileError refused =
            audit.open(QFile::encodeName(*commandLine.auditPath).toStdString());
        if (!refused.ok()) {
            tell(
                QStringLiteral("ht2207k: %1\n").arg(auditOpenText(*commandLine.auditPath, refused)),
                true);
            return 2;
        }
    }

    // Qt sees its own options only; a log path such as "-style" never reaches it.
    std::vector<QByteArray> qtStrings;
    for (const QString& argument : commandLine.qtArguments)
        qtStrings.push_back(argument.toLocal8Bit());
    std::vector<char*> qtArgv;
    for (QByteArray& argument : qtStrings)
        qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtStrings.size());
    QApplication app(qtArgc, qtArgv.data());
    // Before the window exists, which takes its texts as it is built.
    if (!useWindowLanguage(commandLine.language)) {
        tell(QStringLiteral("ht2207k: the English translation cannot be loaded\n"), true);
        return 2;
    }
    // The menu entry's icon and name, so the desktop shows the window under that entry.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ht2207k.png")));
    QApplication::setDesktopFileName(QStringLiteral(HT2207K_APP_ID));
    QtSerialLink link;
    // With --log the console talks to the line through the log; the link itself is the same.
    const auto logged = commandLine.logPath ? std::make_unique<LoggedLink>(link, log) : nullptr;
    SerialLink& line = logged ? static_cast<SerialLink&>(*logged) : link;
    // With --audit it talks through the audit too, outermost: every write it sends passes.
    const auto audited =
        commandLine.auditPath
            ? std::make_unique<AuditedLink>(
                  line, audit, "ht2207k",
                  commandLine.operatorName ? commandLine.operatorName->toStdString() : loginName(),
                  [path = *commandLine.auditPath](int error) {
                      tell(auditWriteText(path, error) + QLatin1Char('\n'), true);
                  })
            : nullptr;
    frmMain window;
    ConsoleDispatcher console(window, audited ? static_cast<SerialLink&>(*audited) : line);
    connectConsole(window, link, console);
    if (logged)
        logRepliesAsShown(console, window, *logged);
    window.show();
    console.runStartup();
    return app.exec();
}
