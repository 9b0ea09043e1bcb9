// The broker's addresses tried in turn: what each refused with, and what the try ends in, as
// values for the program's words.

#include "outputs/broker_probe.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using ht2207k::outputs::BrokerProbe;
using ht2207k::outputs::LinkCause;
using ht2207k::outputs::probeBroker;

// A TCP socket on 127.0.0.1, listening or only bound (which refuses every connection), and
// its port.
struct LocalPort {
    int fd = -1;
    int port = 0;
    explicit LocalPort(bool listening) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), size) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0 ||
            (listening && listen(fd, 1) != 0))
            ADD_FAILURE() << "no local socket: " << errno;
        port = ntohs(a.sin_port);
    }
    ~LocalPort() { close(fd); }
};

BrokerProbe probe(int port) {
    return probeBroker("127.0.0.1", port, std::chrono::seconds(10), [] { return false; });
}

TEST(BrokerProbe, AnAddressThatRefusesIsToldWithItsErrnoAndTheTryWithTheHost) {
    const LocalPort closed(false);
    const BrokerProbe p = probe(closed.port);
    EXPECT_FALSE(p.answered);
    const std::vector<BrokerProbe::Refusal> refused{
        {"127.0.0.1", {.kind = LinkCause::System, .error = ECONNREFUSED}}};
    EXPECT_EQ(p.refusals, refused);
    EXPECT_EQ(p.failure, (LinkCause{.kind = LinkCause::NoAddressAnswers, .host = "127.0.0.1"}));
}

TEST(BrokerProbe, AnAddressThatTakesTheConnectionAnswersWithNoFailure) {
    const LocalPort open(true);
    const BrokerProbe p = probe(open.port);
    ASSERT_TRUE(p.answered);
    EXPECT_EQ(p.answered->numeric, "127.0.0.1");
    EXPECT_EQ(p.answered->family, AF_INET);
    EXPECT_TRUE(p.refusals.empty());
    EXPECT_EQ(p.failure, LinkCause{});
}

} // namespace
