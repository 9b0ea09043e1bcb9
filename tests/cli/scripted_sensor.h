#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A sensor played by the test on a pseudo-terminal, for the behaviours the simulator does not
// have (a sensor that ignores its offsets, one that goes silent, one that refuses). A thread
// answers each eight-byte request with what the script says.
class ScriptedSensor {
public:
    using Bytes = std::vector<std::uint8_t>;
    // The reply to a request (CRC appended here), or nothing for silence.
    using Script = std::function<std::optional<Bytes>(const Bytes& request)>;

    // With `echo`, each request goes back on the line before its reply, as from an adapter
    // that hears its own transmissions.
    explicit ScriptedSensor(Script script, bool echo = false);
    ~ScriptedSensor();
    ScriptedSensor(const ScriptedSensor&) = delete;
    ScriptedSensor& operator=(const ScriptedSensor&) = delete;

    bool isValid() const { return m_master >= 0; }
    const std::string& path() const { return m_path; }
    // Every request received so far, in order.
    std::vector<Bytes> requests();

private:
    void serve();

    Script m_script;
    bool m_echo = false;
    int m_master = -1;
    int m_slave = -1; // held open so the master never sees a hang-up between programs
    int m_stop[2] = {-1, -1};
    std::string m_path;
    std::mutex m_mutex;
    std::vector<Bytes> m_requests;
    std::thread m_thread;
};
