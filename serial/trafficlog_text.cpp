#include "serial/trafficlog_text.h"

#include "serial/trafficlog.h"

#include <cstring>

namespace ht2207k::serial {

namespace {

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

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

} // namespace

QString trafficLogOpenText(const QString& path, const FileError& error) {
    QString cause;
    switch (error.kind) {
    case FileError::Ok:
        return {};
    case FileError::Foreign:
        return QStringLiteral("%1: not a traffic log (its first line is not the header "
                              "\"%2\"); give a new file or an earlier log")
            .arg(path, QLatin1String(kTrafficLogHeader));
    case FileError::NotRegular:
        cause = QStringLiteral("it is %1, not a regular file; give the name of a file")
                    .arg(nodeText(error.node));
        break;
    case FileError::Open:
        cause = systemText(error.error);
        break;
    }
    return QStringLiteral("%1: cannot open the traffic log: %2").arg(path, cause);
}

QString trafficLogWriteText(const QString& path, int error) {
    return QStringLiteral("ht2207k: cannot write the traffic log %1: %2; the log misses lines")
        .arg(path, systemText(error));
}

} // namespace ht2207k::serial
