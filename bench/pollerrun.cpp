/*
 * Polls a sensor over a serial port from the Qt event loop, shows the replies in a window and
 * reports the CPU time spent per request. Two handlers share `waiting` and `reply`: the timer's
 * sends a request, and the port's gathers bytes until the reply is whole, so at most one request
 * is outstanding. The caller must have created the QApplication, because the window and the event
 * loop need it.
 */
#include "pollerrun.h"

#include "measures.h"

#include <QApplication>
#include <QByteArray>
#include <QLabel>
#include <QLineEdit>
#include <QSerialPort>
#include <QTimer>
#include <QWidget>

#include <array>
#include <vector>

namespace {

constexpr int kPollInterval = 50; // ms
// Three header bytes, five registers of two bytes and a two-byte checksum.
constexpr int kReplyBytes = 15;
constexpr int kWidgets = 100;
constexpr int kFields = 8;
const QByteArray kReadFive = QByteArray::fromHex("010300000005 85C9");

// Register n as a signed value, high byte first. The casts to quint8 keep a byte of 0x80 or more
// from spreading its sign: FF 9C gives -100, shown as -1.00.
int word(const QByteArray& reply, int n) {
    return static_cast<qint16>((static_cast<quint8>(reply[3 + 2 * n]) << 8) |
                               static_cast<quint8>(reply[4 + 2 * n]));
}

} // namespace

int runPoller(const std::string& device, int baud, int seconds) {
    QWidget window;
    window.resize(607, 454);
    std::vector<QLineEdit*> fields;
    for (int i = 0; i < kWidgets; ++i) {
        // Five columns, filled row by row: i = 7 lands in column 2, row 1, at (248, 30).
        const QPoint at(8 + (i % 5) * 120, 8 + (i / 5) * 22);
        if (i % 2 == 0) {
            auto* caption = new QLabel(QStringLiteral("温度值%1").arg(i), &window);
            caption->move(at);
        } else {
            auto* field = new QLineEdit(QStringLiteral("0"), &window);
            field->setGeometry(QRect(at, QSize(67, 18)));
            // Odd numbers make 50 edit fields; the first eight are updated later, and the rest
            // just fill the window.
            if (static_cast<int>(fields.size()) < kFields)
                fields.push_back(field);
        }
    }
    window.show();

    QSerialPort port(QString::fromStdString(device));
    port.setBaudRate(baud);
    if (!port.open(QIODevice::ReadWrite))
        return 1;
    QByteArray reply;
    long started = 0, answered = 0;
    bool waiting = false;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (waiting)
            return;
        // Leftover bytes would shift the new reply, and word() reads at fixed offsets.
        port.clear(QSerialPort::Input);
        reply.clear();
        port.write(kReadFive);
        waiting = true;
        ++started;
    });
    QObject::connect(&port, &QSerialPort::readyRead, [&] {
        reply += port.readAll();
        // readyRead can fire with part of a reply, so bytes collect here until all 15 are in.
        if (!waiting || reply.size() < kReplyBytes)
            return;
        waiting = false;
        ++answered;
        const std::array<QString, kFields> texts{QString::number(word(reply, 0) / 100.0, 'f', 2),
                                                 QString::number(word(reply, 1) / 100.0, 'f', 2),
                                                 QString::number(word(reply, 2) / 100.0, 'f', 2),
                                                 QString::number(word(reply, 3) / 100.0, 'f', 2),
                                                 QString::number(word(reply, 4)),
                                                 QString::number(started),
                                                 QString::number(answered),
                                                 QString::fromLatin1(reply.toHex(' ')).toUpper()};
        for (int i = 0; i < kFields; ++i)
            fields[i]->setText(texts[i]);
    });

    // The half second keeps the first painting of the window out of the CPU figures.
    QTimer::singleShot(500, [&] {
        const auto cpu0 = cpuTimeSelf();
        const auto system0 = systemTimeSelf();
        tick.start(kPollInterval);
        // cpu0 and system0 are copied because the enclosing handler has returned by the time this
        // one runs; the other captures live in runPoller's frame, which lasts until exec()
        // returns.
        QTimer::singleShot(seconds * 1000, [&, cpu0, system0] {
            const auto cpu = cpuTimeSelf() - cpu0;
            const auto system = systemTimeSelf() - system0;
            tick.stop();
            const double requests = static_cast<double>(std::max(1L, started));
            report("poller.started", static_cast<double>(started));
            report("poller.answered", static_cast<double>(answered));
            report("poller.cpu.per.request.us", micros(cpu) / requests);
            report("poller.system.per.request.us", micros(system) / requests);
            QApplication::quit();
        });
    });
    return QApplication::exec();
}
