/*
 * Lays out a request's bytes and closes them with the CRC. buildFrame leaves the last two bytes at
 * 0 for sealFrame, which also serves to reseal a frame after a change.
 */
#include "modbus/frame.h"

namespace ht2207k::modbus {

CrcBytes sealFrame(Frame& frame) {
    // The 5 is an inclusive index, so the old CRC bytes stay out of the sum.
    const CrcBytes crc = Crc16(frame, 5);
    frame[6] = crc.HiByte;
    frame[7] = crc.LoByte;
    return crc;
}

Frame buildFrame(std::uint8_t station, std::uint8_t function, std::uint16_t word1,
                 std::uint16_t word2) {
    Frame frame{station,
                function,
                static_cast<std::uint8_t>(word1 >> 8),
                static_cast<std::uint8_t>(word1 & 0xFF),
                static_cast<std::uint8_t>(word2 >> 8),
                static_cast<std::uint8_t>(word2 & 0xFF),
                0,
                0};
    sealFrame(frame);
    return frame;
}

} // namespace ht2207k::modbus
