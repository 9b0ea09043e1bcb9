#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair for tests. The link opens the device end, path(); the test plays the
// sensor on the other end. Raw, so every byte passes unchanged.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool isValid() const { return m_fd >= 0; }
    QString path() const { return m_path; }

    void write(const QByteArray& bytes);
    // Everything the link has sent so far (read without waiting and kept).
    QByteArray received();
    // The baud rate the device end is set to.
    int baudRate() const;
    // The far end goes away, as when an adapter is unplugged.
    void close();

private:
    int m_fd = -1;
    QString m_path;
    QByteArray m_received;
};
