#pragma once

#include "serial/row_file.h"

#include <chrono>
#include <optional>
#include <string>

namespace ht2207k::outputs {

// calibrate --record's line: one a run, whatever its outcome, in hundredths (of °C or %RH).

// One quantity of the run. Nothing where it was not known: `after` is what the sensor holds
// at the end, nothing when it could not be read.
struct RecordedQuantity {
    std::optional<int> offsetBefore, readingBefore; // the offset and the mean of the samples
    std::optional<int> offsetAfter, readingAfter;
    std::optional<int> change; // the mean after the new offset went in, less the mean before
    std::optional<int> tolerance;
    // The new offset kept, its step seen or too small to see; the old one written back and
    // read back; nothing written; the offset the sensor holds not known.
    enum Result { Moved, WithinNoise, Restored, Unchanged, Uncertain } result = Unchanged;
};

struct CalibrationRecord {
    std::chrono::system_clock::time_point time;
    std::string port;
    int address = 1;
    std::string operatorName;
    std::string referenceName; // the instrument, free text; "" for none given
    std::optional<int> referenceTemperature, referenceHumidity;
    int samples = 0;
    std::optional<RecordedQuantity> temperature, humidity; // nothing when not calibrated
    bool afterReadBack = true;
    std::string stoppedBy; // "SIGINT", "SIGTERM"; "" when no stop came
};

// The record as one JSON line, without its newline.
std::string recordLine(const CalibrationRecord& record);

// Whether a file that is not empty ends with a record.
bool isRecordFile(const serial::FileEnds& ends);

} // namespace ht2207k::outputs
