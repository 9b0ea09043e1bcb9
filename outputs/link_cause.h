#pragma once

#include <chrono>
#include <string>

namespace ht2207k::outputs {

// Why the link to the MQTT broker could not start, why a try to reach the broker failed, or
// why one of its addresses did not take the connection, as facts: the program puts them into
// words.
struct LinkCause {
    enum Kind {
        None,             // started; a try stopped before it was over
        NoEventFd,        // the link's event descriptor cannot be made: `error` (errno)
        NoClient,         // libmosquitto cannot make a client
        UserRefused,      // libmosquitto refuses the user name
        CaCertificates,   // the CA certificates cannot be used: `code` (MOSQ_ERR_*)
        System,           // a call failed: `error` (errno)
        NoAnswer,         // an address did not take the TCP connection within `time`
        Unresolved,       // `host` does not resolve: `code`, getaddrinfo's
        NoAddressAnswers, // every address of `host` was tried, none took the connection
        Mosquitto,        // libmosquitto failed: `code` (MOSQ_ERR_*)
        Keepalive,        // the broker did not answer the keepalive
        NoConnack,        // the broker took the connection but did not answer it within `time`
        Silent,           // the broker sent nothing for `time`, 1.5 keepalives
    };

    Kind kind = None;
    int error = 0;
    int code = 0;
    std::string host{};
    std::chrono::milliseconds time{0};

    bool operator==(const LinkCause&) const = default;
};

} // namespace ht2207k::outputs
