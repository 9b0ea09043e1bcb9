// Bytes through the simulator's frame assembler, in chunks at fuzzed times, and each frame it
// gives through the simulated sensor. Byte 0 is the line's frame gap in hundreds of
// microseconds; then chunks: a length byte, a byte of time since the chunk before (in
// hundreds of microseconds), the bytes. The rules: no frame longer than an RTU frame or
// made of bytes that were not fed; and the sensor answers only a whole, sealed request for
// its own address (or station 250), with a sealed reply from its own address.

#include "fuzz_check.h"
#include "modbus/crc16.h"
#include "modbus/frame.h"
#include "modbus/sensor_registers.h"
#include "sim/frame_assembler.h"
#include "sim/rtu_slave.h"

#include <chrono>
#include <vector>

using namespace ht2207k::sim;

namespace {

using Clock = FrameAssembler::Clock;

void serve(SensorState& sensor, const std::vector<std::uint8_t>& frame) {
    fuzzExpect(frame.size() <= kMaxRtuFrame, "a frame longer than RTU allows", frame);
    const std::uint8_t address = sensor.address;
    const SlaveReply reply = serveRequest(sensor, Measurement{}, frame);
    if (reply.outcome != Outcome::Answered) {
        fuzzExpect(reply.bytes.empty(), "bytes sent without an answer", frame);
        return;
    }
    fuzzExpect(frame.size() >= 4 && hasValidCrc(frame), "an answer to a broken request", frame);
    fuzzExpect(frame[0] == address || frame[0] == kProbeStation,
               "an answer to another station's request", frame);
    fuzzExpect(reply.bytes.size() >= 5 && hasValidCrc(reply.bytes), "an unsealed reply",
               reply.bytes);
    fuzzExpect(reply.bytes[0] == address, "a reply from another address", reply.bytes);
    fuzzExpect(isSensorAddress(sensor.address) && isSensorBaud(sensor.baud) &&
                   isSensorOffset(sensor.temperatureOffset) &&
                   isSensorOffset(sensor.humidityOffset),
               "a write left the sensor outside its ranges", frame);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const auto gap = std::chrono::microseconds(100 * (1 + data[0]));
    FrameAssembler assembler;
    SensorState sensor;
    Clock::time_point now{};
    std::size_t fed = 0, framed = 0;
    const auto take = [&](const std::optional<std::vector<std::uint8_t>>& frame) {
        if (!frame)
            return;
        framed += frame->size();
        fuzzExpect(framed <= fed, "a frame of bytes never fed", *frame);
        serve(sensor, *frame);
    };
    for (std::size_t at = 1; at + 2 <= size;) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 2);
        now += std::chrono::microseconds(100 * data[at + 1]);
        const std::span<const std::uint8_t> chunk(data + at + 2, length);
        at += 2 + length;
        take(takeFrame(assembler, now, gap));
        fed += chunk.size();
        take(feedBytes(assembler, chunk, now, gap));
    }
    take(takeFrame(assembler, now + gap, gap));
    return 0;
}
