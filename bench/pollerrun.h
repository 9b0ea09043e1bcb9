#pragma once

#include <string>

// The reference for the tool's polling cost: the least a Qt program needs to poll the sensor
// and show it. A 100-widget window whose eight fields are updated from each reply, read
// through QSerialPort every 50 ms.
int runPoller(const std::string& device, int baud, int seconds);
