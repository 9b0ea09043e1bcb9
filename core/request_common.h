#pragma once

#include "core/console_state.h"
#include "modbus/frame.h"

#include <string>

namespace ht2207k::serial {
class SerialLink;
}

namespace ht2207k::core {

// Every request starts by clearing what waits on the link and silencing notifications
// until the new frame is armed: InBufferCount 0, InputLen 0, InputMode 1, RThreshold 0.
void prepareLink(serial::SerialLink& link);

// Seals the frame with its CRC and keeps the two CRC bytes in HiByte and LoByte.
void sealRequest(ConsoleState& state, modbus::Frame& frame);

// Sends the eight frame bytes.
void sendFrame(serial::SerialLink& link, const modbus::Frame& frame);

// Sends the frame with the light green when the port is open; otherwise only turns the light
// red, without a message.
void sendIfOpen(ConsoleView& view, serial::SerialLink& link, const modbus::Frame& frame);

// The settings text for a baud rate: "9600,N,8,1".
std::string lineSettings(int baudRate);

} // namespace ht2207k::core
