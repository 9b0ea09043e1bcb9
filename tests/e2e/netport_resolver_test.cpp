// The window on a serial server named by a host name whose resolver never answers: run by
// tests/support/silent_resolver.sh, in namespaces of its own where /etc/resolv.conf names
// 127.0.0.1, on whose port 53 this test listens without answering (no real DNS server stays
// silent on request). The open is to fail within its bound, as an unreachable server's does.

#include "refused_in_bound.h"

#include <QFile>
#include <QHostAddress>
#include <QTest>
#include <QUdpSocket>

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
        expectRefusedWithinTheOpenBound(); // the resolver itself would wait 10 s each time
        qunsetenv("HT2207K_COM1");
    }
};

QTEST_MAIN(NetworkPortResolverTest)
#include "netport_resolver_test.moc"
