#pragma once

class ConsoleDispatcher;
class QtSerialLink;
class frmMain;

// Connects the window's actions, the poll timer and the link's notifications to the console,
// and gives the port list its tooltips.
void connectConsole(frmMain& window, QtSerialLink& link, ConsoleDispatcher& console);
