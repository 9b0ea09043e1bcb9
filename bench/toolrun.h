#pragma once

// The tool in this process against the simulator behind HT2207K_COM1: startup, an idle spell
// with the port open, then polling at 50 ms. Prints "key value" lines; returns the exit code.
int runTool(int baud, int pollSeconds, int idleSeconds);
