#pragma once

#include <QRegularExpression>
#include <QString>

#include <string>

// A character of a CJK script or of the full-width forms (the Chinese punctuation too): what an
// English text must not hold.
inline bool hasChinese(const QString& text) {
    static const QRegularExpression cjk(QStringLiteral(
        "[\\x{2E80}-\\x{2FFF}\\x{3000}-\\x{303F}\\x{3400}-\\x{9FFF}\\x{F900}-\\x{FAFF}"
        "\\x{FF00}-\\x{FFEF}]"));
    return cjk.match(text).hasMatch();
}

inline bool hasChinese(const std::string& utf8) {
    return hasChinese(QString::fromStdString(utf8));
}
