#pragma once

namespace ht2207k::serial {
class QtSerialLink;
}

class ConsoleDispatcher;
class frmMain;

// Connects the window's actions, the poll timer and the link's notifications to the console,
// and gives the port list its tooltips.
void connectConsole(frmMain& window, ht2207k::serial::QtSerialLink& link,
                    ConsoleDispatcher& console);
