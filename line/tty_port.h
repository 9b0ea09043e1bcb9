#pragma once

#include "line/line_error.h"
#include "line/line_port.h"

#include <memory>
#include <string>

struct _modbus; // libmodbus's modbus_t, kept out of every other file

namespace ht2207k::line {

// A serial device through libmodbus's RTU backend, which opens it and sets it up and, with
// --rs485, lets the driver drive RTS; requests go out raw through it.
class TtyPort : public LinePort {
public:
    // Opens `device` at `baud`, 8N1: Setup or Open on failure. `rs485Problem` tells why
    // --rs485 did not apply.
    static LineError open(const std::string& device, int baud, bool rs485,
                          std::unique_ptr<LinePort>& port, LineError& rs485Problem);
    ~TtyPort() override;

    int fd() const override;
    bool send(std::span<const std::uint8_t> frame) override;
    ssize_t read(std::uint8_t* buffer, std::size_t max) override;
    bool flush() override;

private:
    explicit TtyPort(_modbus* ctx) : m_ctx(ctx) {}
    _modbus* m_ctx;
};

} // namespace ht2207k::line
