/*
 * Turns a FileError or an errno value into the sentence shown for the traffic log or the audit
 * trail. The two open texts take the same path: no error gives an empty string, a foreign file
 * gets a sentence of its own, and the rest goes through causeText, which picks between the node's
 * kind and the system's message. The two write texts only have an errno and go straight to
 * systemText.
 */
#include "serial/trafficlog_text.h"

#include "serial/trafficlog.h"

#include <cstring>

namespace ht2207k::serial {

namespace {

// strerror answers in the locale's encoding, hence fromLocal8Bit; the text is copied at once, as a
// later strerror call may overwrite it.
QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// No default label, so a compiler can warn when a new node kind is missing here.
QString nodeText(FileError::Node node) {
    switch (node) {
    case FileError::Directory:
        return QStringLiteral("a directory");
    case FileError::Fifo:
        return QStringLiteral("a FIFO");
    case FileError::CharDevice:
        return QStringLiteral("a character device (a terminal or another device)");
    case FileError::BlockDevice:
        return QStringLiteral("a block device");
    case FileError::Socket:
        return QStringLiteral("a socket");
    case FileError::DanglingSymlink:
        return QStringLiteral("a symlink to nothing");
    case FileError::Other:
        break;
    }
    return QStringLiteral("not a regular file");
}

// Why a file that is no foreign one cannot be opened.
QString causeText(const FileError& error) {
    // The node alone explains this refusal and the errno is not used: a FIFO gives "it is a FIFO,
    // not a regular file; give the name of a file".
    if (error.kind == FileError::NotRegular)
        return QStringLiteral("it is %1, not a regular file; give the name of a file")
            .arg(nodeText(error.node));
    return systemText(error.error);
}

} // namespace

QString trafficLogOpenText(const QString& path, const FileError& error) {
    if (error.ok())
        return {};
    if (error.kind == FileError::Foreign)
        return QStringLiteral("%1: not a traffic log (its first line is not the header "
                              "\"%2\"); give a new file or an earlier log")
            .arg(path, QLatin1String(kTrafficLogHeader));
    // Both arguments go in with one arg call: a path that itself contains "%2" is then left as it
    // is, which chained calls would not ensure.
    return QStringLiteral("%1: cannot open the traffic log: %2").arg(path, causeText(error));
}

QString auditOpenText(const QString& path, const FileError& error) {
    if (error.ok())
        return {};
    if (error.kind == FileError::Foreign)
        return QStringLiteral("%1: not an audit trail (its last line is no audit line); give a "
                              "new file or an earlier trail")
            .arg(path);
    return QStringLiteral("%1: cannot open the audit trail: %2").arg(path, causeText(error));
}

QString auditWriteText(const QString& path, int error) {
    return QStringLiteral("ht2207k: cannot write the audit trail %1: %2; it misses writes")
        .arg(path, systemText(error));
}

// The errno comes in as a value, so the caller must take it before another call can change it.
QString trafficLogWriteText(const QString& path, int error) {
    return QStringLiteral("ht2207k: cannot write the traffic log %1: %2; the log misses lines")
        .arg(path, systemText(error));
}

} // namespace ht2207k::serial
