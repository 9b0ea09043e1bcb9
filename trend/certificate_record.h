#pragma once

#include "trend/timestamp.h"

#include <optional>
#include <string>

namespace ht2207k::trend {

// One quantity of one calibration run, as ht2207k-cli calibrate --record writes it: the
// offset and the mean reading before and after, the change measured, the tolerance and the
// result (moved, within_noise, restored, unchanged or uncertain). Nothing where the record
// has null: a sensor that could not be read back, a figure not known.
struct CalibratedQuantity {
    std::optional<double> offsetBefore, readingBefore;
    std::optional<double> offsetAfter, readingAfter;
    std::optional<double> change, tolerance;
    std::optional<double> reference; // what the reference instrument read
    std::string result;
};

// One line of the record: the run on one sensor.
struct CalibrationRecord {
    std::string time; // as written: local time with its offset
    Millis millis = 0;
    std::string port;
    int address = 0;
    std::string operatorName;
    std::string reference; // the instrument
    int samples = 0;
    std::optional<CalibratedQuantity> temperature;
    std::optional<CalibratedQuantity> humidity;
    bool afterReadBack = true; // false: the sensor could not be read at the end
    std::string stoppedBy;     // the signal that stopped the run (SIGINT, SIGTERM), or empty
};

enum class RecordError {
    None,
    Unreadable, // `cause` is the errno; 0: not a regular file
    Empty,      // no run in the file
    NoSuchRun,  // `line` is the number of runs there are
    NotJson,    // `line` is the line, `detail` the parser's words
    MissingKey, // `line` is the line, `detail` the key (quantity.key for a quantity's)
    BadValue,   // `detail` the key whose value is not what it should be
};

struct RecordRead {
    std::optional<CalibrationRecord> record;
    RecordError error = RecordError::None;
    int line = 0;
    int cause = 0;
    std::string detail;
};

// The run'th line of the record file (1-based; 0: the last). Blank lines are not runs.
RecordRead readCalibrationRecord(const std::string& path, int run);

} // namespace ht2207k::trend
