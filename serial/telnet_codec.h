#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ht2207k::serial {

// The client's side of Telnet (RFC 854/855) with COM port control (RFC 2217), as a value fed
// with the server's bytes: it takes the commands out of the stream, answers the options
// (BINARY and SUPPRESS-GO-AHEAD both ways and COM-PORT-OPTION from us; every other one
// refused) and notes the server's answers to the line's settings. IAC (0xFF) in data is
// doubled on the way out and single again on the way in.
class TelnetCodec {
public:
    enum class ComPort { Asked, Accepted, Refused };

    // What the client says first: WILL COM-PORT-OPTION, BINARY and SGA both ways.
    std::vector<std::uint8_t> opening();
    // SET-BAUDRATE `baud`, SET-DATASIZE 8, SET-PARITY NONE, SET-STOPSIZE 1.
    static std::vector<std::uint8_t> lineSettings(int baud);
    // `data` with each 0xFF doubled.
    static std::vector<std::uint8_t> escaped(std::span<const std::uint8_t> data);

    // Takes bytes from the server, a command possibly split across calls: the data bytes are
    // appended to `data`, what the client must send back to `answers`.
    void decode(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& data,
                std::vector<std::uint8_t>& answers);

    ComPort comPort() const { return m_comPort; }
    // The server confirmed all four settings of lineSettings().
    bool settingsTaken() const { return m_acks == 0xF; }

private:
    enum class State { Data, Command, Option, Sub, SubCommand };

    void option(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& answers);
    void subnegotiation();

    State m_state = State::Data;
    std::uint8_t m_verb = 0;
    std::vector<std::uint8_t> m_sub;
    std::array<bool, 256> m_us{};         // options in force (or asked for) on our side
    std::array<bool, 256> m_him{};        // and on the server's
    std::array<bool, 256> m_refusedUs{};  // options refused once, not again: a server that
    std::array<bool, 256> m_refusedHim{}; // asks again gets no answer to loop on
    ComPort m_comPort = ComPort::Asked;
    unsigned m_acks = 0; // a bit for each setting the server confirmed
};

} // namespace ht2207k::serial
