// Random text in every field before every operation of the console. The link checks each
// frame it is asked to send against the fields that produced it and stops the run when a
// byte comes from a value the console should have refused.
//
// Input: lines. A step is one line choosing the operation (its first byte) and the port-list
// entry (its second byte), then one line per field in kFields order; a missing line leaves
// that field as it was.

#include "core/device_address.h"
#include "core/parameter_write.h"
#include "core/polling.h"
#include "core/read_request.h"
#include "core/startup.h"
#include "fake_link.h"
#include "fake_view.h"
#include "fuzz_check.h"
#include "modbus/crc16.h"
#include "serial/port_handlers.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace ht2207k::modbus;
using namespace ht2207k::core;
using namespace ht2207k::serial;

namespace {

enum class Op {
    ReadOnce,
    PollTick,
    StartPolling,
    StopPolling,
    WriteParameter0, // ... WriteParameter5 follow
    ReadAddress = WriteParameter0 + kParameterButtons,
    ChangeAddress,
    SelectPort,
    SelectBaud,
    OpenPort,
    ClosePort,
    Startup,
    Count
};

constexpr std::array kFields{
    TextBox::txtStationID, TextBox::txtFunID, TextBox::txtStartID, TextBox::txtDataLength,
    txtValue(0),           txtValue(1),       txtValue(2),         txtValue(3),
    txtValue(4),           txtValue(5),       txtValue(6),         txtValue(7),
    txtSetID(0),           txtSetID(1),       TextBox::txtTimerSet};

// The reference reading of a field, apart from the console's own conversions: what the C
// library makes of the text.
double cValue(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}
float cSingle(const std::string& text) {
    return std::strtof(text.c_str(), nullptr);
}
bool wholeIs(const std::string& text, int byte, double low, double high) {
    const double whole = std::floor(cValue(text));
    return whole >= low && whole <= high && whole == byte;
}

// The register word a write of row n may carry for the typed value x.
bool wordFits(int n, float x, std::uint16_t word) {
    const int signedWord = word >= 32768 ? word - 65536 : word;
    if (n <= 1) // offsets in hundredths, -10.00 to 10.00
        return x >= -10.0f && x <= 10.0f && std::fabs(signedWord - x * 100.0) <= 1.0;
    if (n == 2)
        return (x == 2400 || x == 4800 || x == 9600 || x == 19200) && word == x;
    // The hidden rows send the value as typed, negatives in two's complement.
    const double asSent = x < 0 ? word - 65536.0 : word;
    return x >= -65536.5 && x < 65535.5 && std::fabs(asSent - x) <= 1.0;
}

struct CheckingLink : FakeLink {
    const FakeView* view = nullptr;
    Op op = Op::Startup;

    void output(const Bytes& bytes) override {
        FakeLink::output(bytes);
        check(bytes);
    }

    std::string field(TextBox box) const { return view->texts.at(box); }

    void check(const Bytes& f) const {
        fuzzExpect(open, "sent on a closed port", f);
        fuzzExpect(f.size() == 8, "frame is not eight bytes", f);
        fuzzExpect(Crc16(f, 5).HiByte == f[6] && Crc16(f, 5).LoByte == f[7], "bad CRC", f);
        const int opIndex = static_cast<int>(op);
        const int writeRow = opIndex - static_cast<int>(Op::WriteParameter0);
        if (op == Op::ReadOnce || op == Op::PollTick) {
            // Rounded, not cut, ties to even: -0.5 goes out as 00, 255.5 is refused.
            const double function = std::nearbyint(cValue(field(TextBox::txtFunID)));
            fuzzExpect(wholeIs(field(TextBox::txtStationID), f[0], 0, 255), "read station", f);
            fuzzExpect(function >= 0 && function <= 255 && function == f[1], "read function", f);
            fuzzExpect(f[2] == 0 && f[4] == 0, "read high bytes", f);
            fuzzExpect(wholeIs(field(TextBox::txtStartID), f[3], 0, 255), "read start", f);
            fuzzExpect(wholeIs(field(TextBox::txtDataLength), f[5], 1, 8), "read count", f);
        } else if (writeRow >= 0 && writeRow < kParameterButtons) {
            fuzzExpect(wholeIs(field(TextBox::txtStationID), f[0], 0, 255), "write station", f);
            fuzzExpect(f[1] == 0x06 && f[2] == 0x0A && f[3] == 2 * writeRow, "write register", f);
            const float x = cSingle(field(txtValue(writeRow + 2)));
            fuzzExpect(wordFits(writeRow, x, static_cast<std::uint16_t>(f[4] * 256 + f[5])),
                       "write value", f);
        } else if (op == Op::ReadAddress) {
            fuzzExpect(f == Bytes{0xFA, 0x03, 0x00, 0x00, 0x00, 0x01, 0x91, 0x81},
                       "address read frame", f);
        } else if (op == Op::ChangeAddress) {
            fuzzExpect(wholeIs(field(txtSetID(0)), f[0], 1, 255), "old address", f);
            fuzzExpect(f[1] == 0x06 && f[2] == 0x0B && f[3] == 0 && f[4] == 0, "0B00 write", f);
            fuzzExpect(wholeIs(field(txtSetID(1)), f[5], 1, 250), "new address", f);
        } else {
            fuzzFailure("a port or timer handler sent a frame", f);
        }
    }
};

void run(Op op, ConsoleState& state, FakeView& view, CheckingLink& link) {
    const int opIndex = static_cast<int>(op);
    const int writeRow = opIndex - static_cast<int>(Op::WriteParameter0);
    if (writeRow >= 0 && writeRow < kParameterButtons) {
        writeParameter(state, view, link, writeRow);
        return;
    }
    switch (op) {
    case Op::ReadOnce:
        readData(state, view, link);
        break;
    case Op::PollTick:
        pollTick(state, view, link);
        break;
    case Op::StartPolling:
        startPolling(state, view);
        break;
    case Op::StopPolling:
        stopPolling(view);
        break;
    case Op::ReadAddress:
        readAddress(state, view, link);
        break;
    case Op::ChangeAddress:
        changeAddress(state, view, link);
        break;
    case Op::SelectPort:
        view.selectPort(view.portIndex);
        break;
    case Op::SelectBaud:
        view.onBaudSelected();
        break;
    case Op::OpenPort:
        openPort(state, view, link);
        break;
    case Op::ClosePort:
        closePort(view, link);
        break;
    default:
        startup(state, view, link);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto nextLine = [&input] {
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        return std::string(line);
    };

    ConsoleState state;
    FakeView view;
    CheckingLink link;
    link.view = &view;
    link.open = true;
    link.unavailablePorts = {4, 5}; // COM4 and COM5 will not open
    link.refusedPorts = {25};
    view.onPortSelected = [&] { portSelected(state, view, link); };
    view.onBaudSelected = [&] { baudSelected(state, view, link); };

    while (!input.empty()) {
        const std::string choice = nextLine();
        const auto pick = [&choice](std::size_t i) {
            return i < choice.size() ? static_cast<unsigned char>(choice[i]) : 0u;
        };
        const Op op = static_cast<Op>(pick(0) % static_cast<unsigned>(Op::Count));
        view.portIndex = static_cast<int>(pick(1) % 27) - 1; // -1 (none) to past the end
        for (TextBox box : kFields) {
            if (input.empty())
                break;
            view[box] = nextLine();
        }
        view.baudText = view.texts.at(TextBox::txtTimerSet); // the baud list's edit line

        link.op = op;
        const std::size_t sentBefore = link.sent.size();
        run(op, state, view, link);
        if (link.sent.size() > sentBefore)
            fuzzExpect(view.texts.at(TextBox::txtCommand) == requestText(link.sent.back()) &&
                           state.CmdHex == requestText(link.sent.back()),
                       "sent-data box does not show the frame sent", link.sent.back());
    }
    return 0;
}
