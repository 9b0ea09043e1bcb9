#pragma once

#include "core/console_view.h"
#include "core/conversions.h"

#include <cstdint>
#include <string>

namespace ht2207k::core {

// Which reply the console awaits. Set just before a request goes out and never reset, so
// every later notification is read with the code of the last request.
enum OpModeCode : std::int16_t {
    OpNone = 0,
    OpReadData = 1,
    OpWriteParam = 2,
    OpChangeAddr = 5,
    OpReadAddr = 6,
};

// The console's state; one instance, owned by the window and living as long as it does.
struct ConsoleState {
    std::int16_t CommNum = 0;  // COM number in use; startup sets 1
    std::int16_t CommRate = 0; // baud rate; startup sets 9600
    std::uint8_t HiByte = 0;   // first CRC byte on the wire of the frame built last
    std::uint8_t LoByte = 0;   // second CRC byte on the wire
    std::string CmdHex;        // request text of the request sent last
    std::int16_t OpMode = OpNone;
    std::int16_t RecvLen = 0;   // expected reply length in bytes
    bool PollOK = false;        // whether a poll tick may start a read; startup sets true
    std::int32_t RecvCount = 0; // notifications delivered since the counts were restarted
};

} // namespace ht2207k::core
