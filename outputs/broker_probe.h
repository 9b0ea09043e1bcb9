#pragma once

#include "outputs/link_cause.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ht2207k::outputs {

// The broker's name resolved afresh and each of its addresses tried in turn, as a blocking
// client would, until one takes a TCP connection.
struct BrokerProbe {
    struct Address {
        int family = 0;      // AF_INET or AF_INET6
        std::string numeric; // "127.0.0.1", "::1"
    };
    struct Refusal {
        std::string numeric; // the address tried
        LinkCause cause;     // System or NoAnswer
        bool operator==(const Refusal&) const = default;
    };
    std::optional<Address> answered;
    std::vector<Refusal> refusals; // in the order tried
    LinkCause failure;             // Unresolved, NoAddressAnswers, or None
};

// Each try is bounded by `perAddress`; `stopping` is asked every few tens of ms, and a true
// ends the probe at once with nothing answered.
BrokerProbe probeBroker(const std::string& host, int port, std::chrono::milliseconds perAddress,
                        const std::function<bool()>& stopping);

} // namespace ht2207k::outputs
