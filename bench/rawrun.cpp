/*
 * Times request and reply on a serial device with plain system calls, one exchange after another.
 * The clock starts just before the write and stops once 15 bytes have arrived, whatever their
 * content.
 */
#include "rawrun.h"

#include "measures.h"
#include "serial/termios_speed.h"

#include <array>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::array<std::uint8_t, 8> kReadFive{0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0x85, 0xC9};
constexpr std::size_t kReplyBytes = 15;
constexpr auto kReplyWait = std::chrono::milliseconds(1000);

} // namespace

int runRawMaster(const std::string& device, int baud, int seconds) {
    // Non-blocking, so that waiting happens in poll() with its time limit and not in read().
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return 1;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    // Falls back to 9600 when termiosSpeed yields no value for the baud rate.
    cfsetspeed(&t, ht2207k::serial::termiosSpeed(baud).value_or(B9600));
    tcsetattr(fd, TCSANOW, &t);

    std::vector<double> latencies;
    long started = 0;
    const auto end = BenchClock::now() + std::chrono::seconds(seconds);
    while (BenchClock::now() < end) {
        // Drops late bytes of an earlier reply, which would otherwise count towards this one.
        tcflush(fd, TCIFLUSH);
        const auto t0 = BenchClock::now();
        if (write(fd, kReadFive.data(), kReadFive.size()) != static_cast<ssize_t>(kReadFive.size()))
            break;
        ++started;
        std::size_t got = 0;
        const auto deadline = t0 + kReplyWait;
        while (got < kReplyBytes && BenchClock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0)
                continue;
            std::uint8_t buffer[64];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0)
                got += static_cast<std::size_t>(n);
        }
        // An exchange that ran out of time adds no latency but stays in `started`, so raw.started
        // less raw.latency.us.count gives the unanswered requests.
        if (got >= kReplyBytes)
            latencies.push_back(micros(BenchClock::now() - t0));
        // The pause follows the exchange, so the period is the round trip plus 50 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    close(fd);
    report("raw.latency.us", spreadOf(latencies));
    report("raw.started", static_cast<double>(started));
    return 0;
}
