// The bus framer's throughput: a generated stream of 03 and 06 exchanges, refusals and a
// little noise, handed over in an adapter's batches, framed five times; prints the best
// run in MB/s. Not a test: its figures depend on the machine.
//   ht2207k-framer-bench [MEGABYTES] [BATCH_BYTES]   (default 32 and 62)

#include "line/bus_framer.h"
#include "modbus/crc16.h"
#include "modbus/frame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace ht2207k::line;
using namespace ht2207k::modbus;

namespace {

using Bytes = std::vector<std::uint8_t>;

void append(Bytes& to, const Bytes& from) {
    to.insert(to.end(), from.begin(), from.end());
}

void appendFrame(Bytes& to, const Frame& f) {
    to.insert(to.end(), f.begin(), f.end());
}

// Mostly reads of the five registers and their replies, as a poller makes them.
Bytes generated(std::size_t size) {
    // A fixed seed, and plain remainders instead of the library's distributions, whose results
    // differ between implementations: the same size gives the same stream, so runs can be
    // compared.
    std::mt19937 random(2207);
    Bytes stream;
    // The loop checks the size before adding, so the last exchange can overshoot. The longest is 8
    // request bytes and a 21-byte reply, well within the spare 512, and the vector does not
    // reallocate.
    stream.reserve(size + 512);
    while (stream.size() < size) {
        const auto address = static_cast<std::uint8_t>(1 + random() % 8);
        // Out of 20: 0 to 13 is a read (70 %), 14 to 16 a write (15 %), 17 and 18 a refused read
        // (10 %), 19 noise (5 %).
        const unsigned pick = random() % 20;
        if (pick < 14) {
            const auto count = static_cast<std::uint16_t>(1 + random() % 8);
            appendFrame(stream, buildFrame(address, kFnReadHolding, 0, count));
            // The third byte counts the data bytes, two a register: for 3 registers the reply is 3
            // + 6 + 2 CRC bytes, 11 in all.
            Bytes reply{address, kFnReadHolding, static_cast<std::uint8_t>(2 * count)};
            for (int i = 0; i < 2 * count; ++i)
                reply.push_back(static_cast<std::uint8_t>(random()));
            appendCrc(reply);
            append(stream, reply);
        } else if (pick < 17) {
            const Frame write =
                buildFrame(address, kFnWriteSingle, 0x000A, static_cast<std::uint16_t>(random()));
            // The reply to a single-register write repeats the request, so the same frame goes in
            // twice.
            appendFrame(stream, write);
            appendFrame(stream, write);
        } else if (pick < 19) {
            appendFrame(stream, buildFrame(address, kFnReadHolding, 0x0100, 1));
            // A refusal carries the function code with the exception bit set and one code byte;
            // with the CRC it is 5 bytes long.
            Bytes refusal{address, kFnReadHolding | kExceptionBit, kIllegalDataAddress};
            appendCrc(refusal);
            append(stream, refusal);
        } else {
            // Between 1 and 12 random bytes without a CRC; the length is drawn once, before the
            // first byte.
            for (unsigned i = 1 + random() % 12; i > 0; --i)
                stream.push_back(static_cast<std::uint8_t>(random()));
        }
    }
    return stream;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::size_t megabytes = argc > 1 ? std::stoul(argv[1]) : 32;
    // At least 1, or the feeding loop below would not advance.
    const std::size_t batch = std::max<std::size_t>(1, argc > 2 ? std::stoul(argv[2]) : 62);
    const Bytes stream = generated(megabytes << 20);
    // At 115200 baud, one batch after another without silence.
    const auto batchTime = std::chrono::nanoseconds(batch * 11 * 1'000'000'000ull / 115200);

    double best = 0;
    std::size_t frameCount = 0, garbage = 0;
    for (int run = 0; run < 5; ++run) {
        BusFramer framer({115200, std::chrono::milliseconds(16)});
        std::vector<BusFrame> frames;
        frames.reserve(1024);
        BusClock::time_point now{};
        // Reset for each run, so the printed counts describe one pass over the stream and not the
        // sum of five.
        frameCount = garbage = 0;
        const auto begin = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < stream.size(); at += batch) {
            // A simulated clock, moved by the batch's time on the line and not by real time: 62
            // bytes of 11 bits at 115200 baud are about 5.92 ms. The framer thus sees the same
            // times on a fast or a slow machine.
            now += batchTime;
            framer.feed({stream.data() + at, std::min(batch, stream.size() - at)}, now, frames);
            frameCount += frames.size();
            for (const BusFrame& f : frames)
                garbage += f.kind == BusFrameKind::Garbage;
            // Emptied after counting, or the next batch would count these frames again; the
            // capacity is kept.
            frames.clear();
        }
        framer.finish(frames);
        frameCount += frames.size();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        // The fastest run is the one least disturbed by other work on the machine.
        best = std::max(best, static_cast<double>(stream.size()) / 1e6 / took.count());
    }
    std::printf("framer.bytes %zu\nframer.batch.bytes %zu\nframer.frames %zu\n"
                "framer.garbage.frames %zu\nframer.mb.per.s %.1f\n",
                stream.size(), batch, frameCount, garbage, best);
    return 0;
}
