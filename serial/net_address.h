#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ht2207k::serial {

// A line on an Ethernet serial server, as -p names it: tcp://HOST:PORT carries the RTU bytes
// as they are (the server's own line settings hold), rfc2217://HOST:PORT speaks Telnet with
// COM port control, so the line takes this program's rate.
struct NetAddress {
    enum Protocol { Raw, Rfc2217 };
    Protocol protocol = Raw;
    std::string host; // a name, an IPv4 address or an IPv6 one in brackets
    std::string port; // 1 to 65535
};

// Whether `port` names a network line at all (tcp:// or rfc2217://), well formed or not.
bool isNetworkPort(std::string_view port);

// The address in `port`; nullopt when it is no network line or has no HOST:PORT after it.
std::optional<NetAddress> netAddress(std::string_view port);

} // namespace ht2207k::serial
