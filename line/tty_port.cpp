#include "line/tty_port.h"

#include "serial/port_lock.h"

#include <modbus/modbus.h>

#include <cerrno>
#include <unistd.h>

namespace ht2207k::line {

LineError TtyPort::open(const std::string& device, int baud, bool rs485,
                        std::unique_ptr<LinePort>& port, LineError& rs485Problem) {
    modbus_t* ctx = modbus_new_rtu(serial::resolvedDevice(device).c_str(), baud, 'N', 8, 1);
    if (!ctx)
        return {LineError::Setup, {}, errno};
    if (modbus_connect(ctx) != 0) {
        const int cause = errno;
        modbus_free(ctx);
        return {LineError::Open, {}, cause};
    }
    serial::setExclusive(modbus_get_socket(ctx));
    if (rs485 && modbus_rtu_set_serial_mode(ctx, MODBUS_RTU_RS485) != 0)
        rs485Problem = {LineError::Rs485, {}, errno};
    port.reset(new TtyPort(ctx));
    return {};
}

TtyPort::~TtyPort() {
    // A pseudo-terminal keeps TIOCEXCL after its last close, and every later open but root's
    // would fail: a reopen at another rate, the next run, another user's program.
    serial::clearExclusive(modbus_get_socket(m_ctx));
    modbus_close(m_ctx);
    modbus_free(m_ctx);
}

int TtyPort::fd() const {
    return modbus_get_socket(m_ctx);
}

bool TtyPort::send(std::span<const std::uint8_t> frame) {
    // libmodbus adds the CRC to the address, function and data. A write under way is
    // finished whatever signal comes (SA_RESTART).
    return modbus_send_raw_request(m_ctx, frame.data(), static_cast<int>(frame.size() - 2)) >= 0;
}

ssize_t TtyPort::read(std::uint8_t* buffer, std::size_t max) {
    return ::read(fd(), buffer, max);
}

bool TtyPort::flush() {
    modbus_flush(m_ctx);
    return true;
}

} // namespace ht2207k::line
