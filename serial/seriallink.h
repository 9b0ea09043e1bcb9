#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ht2207k::serial {

// What the console needs of a serial port. The operations keep the names of the Windows
// serial communications control the tool was first built around, so the console's steps
// read the same on every platform. Nothing here throws; the two operations that can fail
// say so in their result.
class SerialLink {
public:
    virtual ~SerialLink() = default;

    // The COM numbers a link takes: 1 to 255, as the Windows control does.
    static constexpr int kMaxCommPort = 255;

    // COM number of the port. Set while closed; returns false, keeping the previous number,
    // when the link refuses the number.
    virtual bool setCommPort(int number) = 0;
    virtual int commPort() const = 0;

    // Line settings text, "9600,N,8,1": baud rate, no parity, 8 data bits, 1 stop bit.
    // Accepted whether the port is open or closed; applied to an open port at once.
    virtual void setSettings(const std::string& settings) = 0;

    virtual bool portOpen() const = 0;
    // true opens the port (false when it is missing, busy or not permitted); false closes it
    // and always succeeds.
    virtual bool setPortOpen(bool open) = 0;

    virtual void setInputMode(int mode) = 0;       // always 1: input as a byte array
    virtual void setInputLen(int length) = 0;      // always 0: one read takes everything
    virtual void setInBufferCount(int count) = 0;  // 0: discard received bytes not yet read
    virtual void setOutBufferCount(int count) = 0; // 0: discard bytes not yet sent
    // n >= 1: notify with event code 2 once at least n received bytes wait; 0: no notifications.
    virtual void setRThreshold(int threshold) = 0;
    virtual void setSThreshold(int threshold) = 0; // 0: no notifications about sending

    virtual void output(const std::vector<std::uint8_t>& bytes) = 0; // only on an open port
    virtual std::vector<std::uint8_t> input() = 0;                   // all waiting bytes, removed
    virtual int commEvent() const = 0; // code of the current notification

    static constexpr int kEvReceive = 2;
};

} // namespace ht2207k::serial
