#pragma once

#include "line/line_error.h"

#include <string>

namespace ht2207k::cli {

// Why -p's port did not open, with what its words name.
struct PortError {
    enum Kind {
        Ok,
        NoComDevice, // -p is a COM number that names no device on this machine
        Line,        // the device did not open: `line`
    };

    Kind kind = Ok;
    std::string port;   // -p as given
    std::string device; // the device it names
    int comNumber = 0;  // NoComDevice
    line::LineError line;
    bool noPermission = false; // Line: this user may not open the device...
    std::string group;         // ...which this group owns, when known

    bool ok() const { return kind == Ok; }
    bool operator==(const PortError&) const = default;
};

} // namespace ht2207k::cli
