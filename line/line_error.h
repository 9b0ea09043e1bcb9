#pragma once

#include "serial/lock_problem.h"

namespace ht2207k::line {

// Why the sensor line did not open, or --rs485 did not apply, as facts, for the caller to put
// into words.
struct LineError {
    enum Kind {
        Ok,
        Console, // the device is a system console (/proc/consoles): nothing was sent
        Locked,  // `lock` stands in the way of the port's lock
        Setup,   // libmodbus made no context for the device: `error`
        Open,    // the device did not open, or took no serial settings: `error`
        Rs485,   // the driver cannot drive RTS for the adapter's direction: `error`
        Address, // a network port without HOST:PORT (1 to 65535) after tcp:// or rfc2217://
        Resolve, // the server's name did not resolve: `error` is getaddrinfo()'s
        ComPort, // the server took no RFC 2217 line settings: refused (`error` 0), or no
                 // answer in time (ETIMEDOUT)
    };

    Kind kind = Ok;
    serial::LockProblem lock; // Locked
    int error = 0;            // errno: Setup, Open (a network port's connect too), Rs485

    bool ok() const { return kind == Ok; }
    bool operator==(const LineError&) const = default;
};

} // namespace ht2207k::line
