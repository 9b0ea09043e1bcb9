#pragma once

#include "console_state.h"
#include "frame.h"

#include <string>

class SerialLink;

// Every request starts by clearing what waits on the link and silencing notifications
// until the new frame is armed: InBufferCount 0, InputLen 0, InputMode 1, RThreshold 0.
void prepareLink(SerialLink& link);

// Seals the frame with its CRC and keeps the two CRC bytes in HiByte and LoByte.
void sealRequest(ConsoleState& state, Frame& frame);

// Sends the eight frame bytes.
void sendFrame(SerialLink& link, const Frame& frame);

// Sends the frame with the light green when the port is open; otherwise only turns the light
// red, without a message.
void sendIfOpen(ConsoleView& view, SerialLink& link, const Frame& frame);

// The settings text for a baud rate: "9600,N,8,1".
std::string lineSettings(int baudRate);
