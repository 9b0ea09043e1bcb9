/*
 * Holds the steps that the console's requests share. A caller runs prepareLink, builds the frame,
 * arms the receive threshold and sends; the arming must come after prepareLink, which leaves the
 * threshold at 0.
 */
#include "core/request_common.h"

#include "serial/seriallink.h"

#include <vector>

namespace ht2207k::core {

using namespace modbus;
using namespace serial;

void prepareLink(serial::SerialLink& link) {
    link.setInBufferCount(0);
    link.setInputLen(0);
    link.setInputMode(1);
    link.setRThreshold(0);
}

Frame buildRequest(ConsoleState& state, std::uint8_t station, std::uint8_t function,
                   std::uint16_t word1, std::uint16_t word2) {
    const Frame frame = buildFrame(station, function, word1, word2);
    // Station, function and two 16-bit words fill bytes 0 to 5, so the CRC sits in bytes 6 and 7.
    state.HiByte = frame[6];
    state.LoByte = frame[7];
    return frame;
}

void sendFrame(serial::SerialLink& link, const Frame& frame) {
    link.output(std::vector<std::uint8_t>(frame.begin(), frame.end()));
}

void sendIfOpen(ConsoleView& view, serial::SerialLink& link, const Frame& frame) {
    if (link.portOpen()) {
        view.showIndicator(IndicatorState::Connected);
        sendFrame(link, frame);
    } else {
        view.showIndicator(IndicatorState::NotConnected);
    }
}

std::string lineSettings(int baudRate) {
    return numberText(baudRate) + ",N,8,1";
}

} // namespace ht2207k::core
