#pragma once

#include "simulatedsensor.h"

#include <QtGlobal>

// A simulated sensor that the tool's COM1 reaches: HT2207K_COM1 names its link for as long as
// this lives. Declare it before the tool, so the tool goes first.
struct SensorOnCom1 {
    SimulatedSensor sensor;

    SensorOnCom1() { qputenv("HT2207K_COM1", sensor.linkPath().toLocal8Bit()); }
    ~SensorOnCom1() { qunsetenv("HT2207K_COM1"); }
    SensorOnCom1(const SensorOnCom1&) = delete;
    SensorOnCom1& operator=(const SensorOnCom1&) = delete;
};
