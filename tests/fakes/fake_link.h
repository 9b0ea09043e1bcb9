#pragma once

#include "serial/seriallink.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace ht2207k::serial;

// A serial link driven by the test: it records every operation in order, keeps what was
// sent as bytes, and holds received bytes until the console takes them.
struct FakeLink : SerialLink {
    using Bytes = std::vector<std::uint8_t>;

    int port = 1;
    bool open = false;
    std::string settings;
    int inputMode = 0, inputLen = -1, rThreshold = -1, sThreshold = -1;
    int event = kEvReceive;

    std::set<int> unavailablePorts; // opening these fails
    std::set<int> refusedPorts;     // setCommPort refuses these
    std::vector<Bytes> sent;
    Bytes waiting;
    std::vector<std::string> calls; // "CommPort 3", "Settings 9600,N,8,1", "open", "close", ...

    bool setCommPort(int number) override {
        calls.push_back("CommPort " + std::to_string(number));
        if (refusedPorts.count(number) || open)
            return false;
        port = number;
        return true;
    }
    int commPort() const override { return port; }
    void setSettings(const std::string& s) override {
        calls.push_back("Settings " + s);
        settings = s;
    }
    bool portOpen() const override { return open; }
    bool setPortOpen(bool o) override {
        if (!o) {
            calls.push_back("close");
            open = false;
            return true;
        }
        calls.push_back("open");
        if (open || unavailablePorts.count(port))
            return false; // like the control: opening an open port is an error
        open = true;
        return true;
    }
    void setInputMode(int m) override { inputMode = m; }
    void setInputLen(int l) override { inputLen = l; }
    void setInBufferCount(int) override {
        calls.push_back("InBufferCount 0");
        waiting.clear();
    }
    void setOutBufferCount(int) override { calls.push_back("OutBufferCount 0"); }
    void setRThreshold(int t) override {
        calls.push_back("RThreshold " + std::to_string(t));
        rThreshold = t;
    }
    void setSThreshold(int t) override { sThreshold = t; }
    void output(const Bytes& bytes) override {
        calls.push_back("output");
        sent.push_back(bytes);
    }
    Bytes input() override {
        Bytes out;
        out.swap(waiting);
        return out;
    }
    int commEvent() const override { return event; }

    // Test side: bytes arriving from the sensor.
    void deliver(const Bytes& bytes) { waiting.insert(waiting.end(), bytes.begin(), bytes.end()); }
    bool thresholdReached() const {
        return rThreshold >= 1 && static_cast<int>(waiting.size()) >= rThreshold;
    }
    // Calls recorded since the given mark, for checking the order of one handler's steps.
    std::vector<std::string> callsSince(std::size_t mark) const {
        return {calls.begin() + static_cast<long>(mark), calls.end()};
    }
};
