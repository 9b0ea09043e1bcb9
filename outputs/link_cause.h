#pragma once

#include <chrono>
#include <string>

namespace ht2207k::outputs {

// Why a try to reach the MQTT broker failed, or why one of its addresses did not take the
// connection, as facts: the program puts them into words.
struct LinkCause {
    enum Kind {
        None,             // the try was stopped before it was over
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
