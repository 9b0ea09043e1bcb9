#pragma once

#include <string>

// The floor for any master on this line: the read request written straight to the device and
// the reply read back with poll(), no toolkit in between, every 50 ms for the given time.
// Prints "key value" lines; returns the exit code.
int runRawMaster(const std::string& device, int baud, int seconds);
