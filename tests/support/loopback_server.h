#pragma once

#include "childprocess.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The real servers the gateway feeds (mosquitto, node_exporter, influxd), each started by a
// test on 127.0.0.1 on a free port with its data in the test's own folder, and ended by its
// pid. Each wait is bounded.

// The installed program's path. When it is missing, the test program ends with 77, which
// ctest reports as Skipped; ./scripts/setup-deps.sh installs them all.
std::string requireTool(const std::string& name);

// A TCP port nothing listens on at 127.0.0.1 just now.
int freeLoopbackPort();

// A socket listening on 127.0.0.1 on a free port with this backlog, for a scripted peer; -1
// when none could be made. `port` is its port.
int listenOnLoopback(int backlog, int& port);

// Whether 127.0.0.1:port takes a connection within the bound.
bool acceptsConnections(int port, std::chrono::milliseconds limit);

class LoopbackServer {
public:
    // Starts the server and waits until it listens on `port`. Empty when it does, else what
    // went wrong with the server's own output.
    std::string start(const std::string& program, const std::vector<std::string>& args, int port);
    // SIGTERM, then SIGKILL if it is still there after the bound; true when it ended.
    bool stop();
    int port() const { return m_port; }
    ChildProcess* process() { return m_process.get(); }

private:
    std::unique_ptr<ChildProcess> m_process;
    int m_port = 0;
};

// mosquitto on 127.0.0.1:port, anonymous, its retained messages and sessions kept in `dir`
// across a restart.
std::string startMosquitto(LoopbackServer& server, const std::filesystem::path& dir, int port);
// The same with a TLS listener on `tlsPort` besides the plain one, its certificate for
// "localhost" signed by a CA of the test's own, made in `dir` (ca.pem) with openssl.
std::string startMosquittoWithTls(LoopbackServer& server, const std::filesystem::path& dir,
                                  int port, int tlsPort);
// node_exporter serving only the textfile collector of `folder`.
std::string startNodeExporter(LoopbackServer& server, const std::filesystem::path& folder,
                              int port);
// InfluxDB 1.x with its meta, data and WAL folders in `dir`.
std::string startInfluxd(LoopbackServer& server, const std::filesystem::path& dir, int port);

// An HTTP request to 127.0.0.1:port through curl; the body of the answer, or nothing with
// the cause in `error`.
std::optional<std::string> httpRequest(int port, const std::string& pathAndQuery,
                                       const std::string& postBody, std::string& error,
                                       const std::string& method = "");
