// Replies through ht2207k-cli's reply check. Byte 0 picks the request (a read, a write or
// the station-250 read) and the next five its fields; the rest is a reply. Two rules: a
// valid reply, built here for the request from the same bytes, is never refused; and
// whatever the check passes is a whole, valid reply to the request.

#include "fuzz_check.h"
#include "cli/line_text.h"
#include "line/reply_check.h"
#include "modbus/crc16.h"
#include "modbus/frame.h"
#include "modbus/sensor_registers.h"

#include <vector>

using namespace ht2207k::cli;
using namespace ht2207k::line;

namespace {

constexpr std::size_t kHead = 6;

struct Asked {
    Frame request;
    bool anyAddress = false;
};

Asked requestFrom(const std::uint8_t* d) {
    switch (d[0] % 3) {
    case 0: {
        const auto count = static_cast<std::uint16_t>(1 + d[3] % 125);
        return {buildFrame(d[1], kFnReadHolding, d[2], count), false};
    }
    case 1:
        return {buildFrame(d[1], kFnWriteSingle, static_cast<std::uint16_t>(d[2] << 8 | d[3]),
                           static_cast<std::uint16_t>(d[4] << 8 | d[5])),
                false};
    default:
        return {buildFrame(kProbeStation, kFnReadHolding, 0, 1), true};
    }
}

// The reply a sensor gives to the request, its data (and, for the station-250 read, its
// address) taken from the fuzz bytes.
std::vector<std::uint8_t> validReply(const Asked& asked, std::span<const std::uint8_t> rest) {
    const Frame& r = asked.request;
    std::vector<std::uint8_t> reply;
    if (r[1] == kFnWriteSingle) {
        reply.assign(r.begin(), r.begin() + 6);
    } else {
        const std::size_t count = (std::size_t{r[4]} << 8) | r[5];
        const std::uint8_t address = asked.anyAddress && !rest.empty() ? rest[0] : r[0];
        reply = {address, kFnReadHolding, static_cast<std::uint8_t>(2 * count)};
        for (std::size_t i = 0; i < 2 * count; ++i)
            reply.push_back(i < rest.size() ? rest[i] : static_cast<std::uint8_t>(i));
    }
    appendCrc(reply);
    return reply;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHead)
        return 0;
    const Asked asked = requestFrom(data);
    const std::span<const std::uint8_t> rest(data + kHead, size - kHead);
    std::uint8_t code = 0;

    const std::vector<std::uint8_t> valid = validReply(asked, rest);
    fuzzExpect(replyLength(valid) == valid.size(), "the length of a valid reply", valid);
    fuzzExpect(checkReply(asked.request, valid, asked.anyAddress, code) == ReplyError::None,
               "a valid reply refused", valid);
    std::vector<std::uint8_t> exception{asked.request[0],
                                        static_cast<std::uint8_t>(asked.request[1] | 0x80),
                                        rest.empty() ? std::uint8_t{2} : rest[0]};
    appendCrc(exception);
    fuzzExpect(checkReply(asked.request, exception, asked.anyAddress, code) ==
                       ReplyError::Exception &&
                   code == exception[2],
               "an exception reply not taken for one", exception);

    // Whatever bytes come: a reply passed is whole, sealed and answers this request.
    const ReplyError error = checkReply(asked.request, rest, asked.anyAddress, code);
    fuzzExpect(!describeReplyError(error, code).empty(), "a failure without words", rest);
    if (error == ReplyError::None) {
        fuzzExpect(rest.size() == replyLength(rest), "a reply passed with extra bytes", rest);
        fuzzExpect(hasValidCrc(rest), "a reply passed with a bad CRC", rest);
        fuzzExpect(asked.anyAddress || rest[0] == asked.request[0],
                   "a reply passed from another station", rest);
        fuzzExpect(rest[1] == asked.request[1], "a reply passed with another function", rest);
    }
    return 0;
}
