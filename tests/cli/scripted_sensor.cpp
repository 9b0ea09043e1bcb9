/*
 * Answers requests on a pseudo-terminal from a script. One thread gathers bytes from the master
 * end, cuts them into fixed-length requests, records each under the mutex and writes back the
 * script's reply with a CRC. The destructor wakes that thread through a pipe and joins it before
 * closing the descriptors it uses.
 */
#include "scripted_sensor.h"

#include "modbus/crc16.h"
#include "serial/free_pty.h"

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace ht2207k::modbus;

namespace {

constexpr std::size_t kRequestLength = 8;

} // namespace

ScriptedSensor::ScriptedSensor(Script script, bool echo)
    : m_script(std::move(script)), m_echo(echo) {
    m_master = ht2207k::serial::openFreePty(O_RDWR | O_NOCTTY);
    if (m_master < 0 || pipe(m_stop) != 0) {
        if (m_master >= 0)
            close(m_master);
        // With -1 here the destructor does not close the descriptor a second time.
        m_master = -1;
        return;
    }
    m_path = ptsname(m_master);
    // On Linux, holding the slave end open keeps master reads from failing with EIO when a client
    // closes its end.
    m_slave = open(m_path.c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    if (m_slave >= 0 && tcgetattr(m_slave, &tio) == 0) {
        // Without raw mode the terminal would echo and translate binary bytes.
        cfmakeraw(&tio);
        tcsetattr(m_slave, TCSANOW, &tio);
    }
    m_thread = std::thread([this] { serve(); });
}

ScriptedSensor::~ScriptedSensor() {
    if (m_thread.joinable()) {
        const char stop = 1;
        (void)!write(m_stop[1], &stop, 1);
        m_thread.join();
    }
    for (int fd : {m_master, m_slave, m_stop[0], m_stop[1]})
        if (fd >= 0)
            close(fd);
}

std::vector<ScriptedSensor::Bytes> ScriptedSensor::requests() {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void ScriptedSensor::serve() {
    Bytes pending;
    while (true) {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || fds[1].revents != 0)
            return;
        std::uint8_t buffer[256];
        const ssize_t n = read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        pending.insert(pending.end(), buffer, buffer + n);
        // One read may bring part of a request or several: of 11 bytes, 8 are served and 3 wait.
        while (pending.size() >= kRequestLength) {
            const Bytes request(pending.begin(), pending.begin() + kRequestLength);
            pending.erase(pending.begin(), pending.begin() + kRequestLength);
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            if (m_echo)
                (void)!write(m_master, request.data(), request.size());
            // The script runs on this thread, outside the lock; an empty result leaves the request
            // unanswered.
            std::optional<Bytes> reply = m_script(request);
            if (!reply)
                continue;
            // The CRC goes low byte first, as Modbus RTU requires: 0x1234 is sent as 34 12.
            const std::uint16_t crc = crc16Modbus(*reply);
            reply->push_back(static_cast<std::uint8_t>(crc & 0xFF));
            reply->push_back(static_cast<std::uint8_t>(crc >> 8));
            (void)!write(m_master, reply->data(), reply->size());
        }
    }
}
