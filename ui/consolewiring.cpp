/*
 * Routes the window's signals and the link's notification to slots of the dispatcher, and hands
 * the window a callable that fetches port descriptions from the link. Nothing is owned here. Qt
 * drops a connection when either end is destroyed, but the callable keeps a plain reference, so
 * the link must outlive the window's use of it.
 */
#include "ui/consolewiring.h"

#include "serial/qtseriallink.h"
#include "ui/consoledispatcher.h"
#include "ui/frmmain.h"

using namespace ht2207k::core;
using namespace ht2207k::serial;

// Call once for the same objects: the connections are not unique, so a second call would run each
// slot twice per signal.
void connectConsole(frmMain& window, QtSerialLink& link, ConsoleDispatcher& console) {
    using D = ConsoleDispatcher;
    QObject::connect(&window, &frmMain::readDataPressed, &console, &D::onReadData);
    QObject::connect(&window, &frmMain::startPollingPressed, &console, &D::onStartPolling);
    QObject::connect(&window, &frmMain::stopPollingPressed, &console, &D::onStopPolling);
    // The signal carries the pressed button's number, 0 to 5, so the six buttons share one
    // connection.
    QObject::connect(&window, &frmMain::setParameterPressed, &console, &D::onSetParameter);
    QObject::connect(&window, &frmMain::readAddressPressed, &console, &D::onReadAddress);
    QObject::connect(&window, &frmMain::changeAddressPressed, &console, &D::onChangeAddress);
    QObject::connect(&window, &frmMain::openPortPressed, &console, &D::onOpenPort);
    QObject::connect(&window, &frmMain::closePortPressed, &console, &D::onClosePort);
    QObject::connect(&window, &frmMain::portChosen, &console, &D::onPortChosen);
    QObject::connect(&window, &frmMain::baudChosen, &console, &D::onBaudChosen);
    // A selection made in code does not raise the combo box's activated signal, so selectPort and
    // selectBaud emit signals of their own.
    QObject::connect(&window, &frmMain::portSelectedByConsole, &console,
                     &D::onPortSelectedByConsole);
    QObject::connect(&window, &frmMain::baudSelectedByConsole, &console,
                     &D::onBaudSelectedByConsole);
    QObject::connect(&window, &frmMain::timerExpired, &console, &D::onTimerExpired);
    QObject::connect(&link, &QtSerialLink::notified, &console, &D::onLinkNotified);
    // The list is read again each time it opens; a port open uses what it read last.
    window.setPortDescriber(
        [&link](int count) { return link.portList().rereadDescriptions(count); });
}
