#pragma once

#include "core/console_state.h"
#include "modbus/frame.h"

#include <cstdint>
#include <string>

namespace ht2207k::serial {
class SerialLink;
}

namespace ht2207k::core {

// Every request starts by clearing what waits on the link and silencing notifications
// until the new frame is armed: InBufferCount 0, InputLen 0, InputMode 1, RThreshold 0.
void prepareLink(serial::SerialLink& link);

// The read and the write refuse a station address that is not numeric or does not fit its
// byte with this message.
inline constexpr char kStationMessage[] = HT2207K_TEXT("core", "你输入的设备地址格式有误!");

// The write, the address change and the address read arm the link at 6 received bytes, short
// of their replies (an echo is 8 bytes, the address reply 7): the reply handler takes whatever
// waits when it is notified.
constexpr int kShortReplyThreshold = 6;

// The request, sealed with its CRC, whose two CRC bytes are kept in HiByte and LoByte.
modbus::Frame buildRequest(ConsoleState& state, std::uint8_t station, std::uint8_t function,
                           std::uint16_t word1, std::uint16_t word2);

// Sends the eight frame bytes.
void sendFrame(serial::SerialLink& link, const modbus::Frame& frame);

// Sends the frame with the light green when the port is open; otherwise only turns the light
// red, without a message.
void sendIfOpen(ConsoleView& view, serial::SerialLink& link, const modbus::Frame& frame);

// The settings text for a baud rate: "9600,N,8,1".
std::string lineSettings(int baudRate);

} // namespace ht2207k::core
