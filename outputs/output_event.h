#pragma once

#include "outputs/link_cause.h"

#include <chrono>
#include <string>

namespace ht2207k::outputs {

// What an output has to tell while the readings flow (a broker gone, a file that cannot be
// written), as facts: the program chooses the words and how they are shown.
struct OutputEvent {
    enum Kind {
        BrokerConnected,    // to `subject`, the broker's URL
        BrokerRefuses,      // `subject` answered the connection with CONNACK `code`, a no
        AddressRefuses,     // `address` (numeric) of `subject` did not take it: `cause`
        TryFailed,          // `subject`: `cause`; tried again after `after`, up to `longest`
        ReadingsFileLost,   // -o `subject` cannot be written: `error`; standard output goes on
        InfluxTagReplaced,  // the port's name `subject` cannot be an influx tag as it is
        StandardOutputLost, // writing standard output failed: `error`
    };

    Kind kind = BrokerConnected;
    std::string subject{};
    std::string address{};
    LinkCause cause{};
    int error = 0;
    int code = 0;
    std::chrono::seconds after{0}, longest{0};

    bool operator==(const OutputEvent&) const = default;
};

using EventSink = void (*)(const OutputEvent& event);
void setEventSink(EventSink sink);

// Hands the event to the sink; without one, nothing is said.
void notice(const OutputEvent& event);

} // namespace ht2207k::outputs
