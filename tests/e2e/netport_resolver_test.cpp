// The window on a serial server named by a host name whose resolver never answers: run by
// tests/support/silent_resolver.sh, in namespaces of its own where /etc/resolv.conf names
// 127.0.0.1, on whose port 53 this test listens without answering (no real DNS server stays
// silent on request). The open is to fail within its bound, as an unreachable server's does.

#include "holdingprocess.h"
#include "runningtool.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTest>
#include <QUdpSocket>

namespace {

constexpr int kOpenBoundMs = 2000; // an open of a server's port, as docs/man/ht2207k.1 says

} // namespace

class NetworkPortResolverTest : public QObject {
    Q_OBJECT

private slots:
    void aServerWhoseNameFindsNoAnswerIsABusyPortWithinTheBound() {
        QFile resolv("/etc/resolv.conf");
        QVERIFY(resolv.open(QIODevice::ReadOnly));
        QVERIFY2(resolv.readAll().startsWith("nameserver 127.0.0.1\n"),
                 "not in silent_resolver.sh's namespaces");
        QUdpSocket silent; // bound, never read: every query waits out the resolver's timeout
        QVERIFY(silent.bind(QHostAddress::LocalHost, 53));
        qputenv("HT2207K_COM1", "rfc2217://gateway.example:4002");
        QElapsedTimer opening;
        opening.start();
        {
            RunningTool tool;
            expectPortRefused(tool);
        }
        // The startup's open and the button's, each within the bound; a second more for the
        // window to start. The resolver itself would wait 10 s each.
        QVERIFY2(opening.elapsed() < 2 * kOpenBoundMs + 1000,
                 qPrintable(QString::number(opening.elapsed())));
        qunsetenv("HT2207K_COM1");
    }
};

QTEST_MAIN(NetworkPortResolverTest)
#include "netport_resolver_test.moc"
