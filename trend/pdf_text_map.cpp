#include "trend/pdf_text_map.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>

namespace ht2207k::trend {

namespace {

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The ideograph a Kangxi radical or a CJK radical supplement stands for, or 0.
char16_t ideographOf(char16_t radical) {
    if (radical < 0x2E80 || radical > 0x2FDF)
        return 0;
    const QString normal = QString(QChar(radical)).normalized(QString::NormalizationForm_KC);
    if (normal.size() != 1 || normal[0].unicode() == radical)
        return 0;
    return normal[0].unicode();
}

// The destination values of one map's lines ("<from> <to> <u>", "<from> <to> [<u> ...]" in
// a bfrange, "<code> <u>" in a bfchar): every <XXXX> after the first `skip` on a line.
void mendBlock(char* at, char* end, int skip) {
    while (at < end) {
        char* lineEnd = std::find(at, end, '\n');
        int seen = 0;
        for (char* p = at; p + 6 <= lineEnd; ++p) {
            if (*p != '<' || p[5] != '>' || !isHex(p[1]) || !isHex(p[2]) || !isHex(p[3]) ||
                !isHex(p[4]))
                continue;
            if (seen++ >= skip) {
                const auto code = static_cast<char16_t>(QByteArray(p + 1, 4).toUInt(nullptr, 16));
                if (const char16_t ideograph = ideographOf(code)) {
                    const QByteArray hex =
                        QByteArray::number(static_cast<uint>(ideograph), 16).toUpper();
                    std::copy(hex.begin(), hex.end(), p + 1);
                }
            }
            p += 5;
        }
        at = lineEnd + 1;
    }
}

void mendBlocks(QByteArray& pdf, const QByteArray& begin, const QByteArray& end, int skip) {
    for (qsizetype from = pdf.indexOf(begin); from >= 0; from = pdf.indexOf(begin, from)) {
        const qsizetype to = pdf.indexOf(end, from);
        if (to < 0)
            return;
        mendBlock(pdf.data() + from + begin.size(), pdf.data() + to, skip);
        from = to;
    }
}

} // namespace

bool mendTextMaps(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray pdf = file.readAll();
    const QByteArray before = pdf;
    mendBlocks(pdf, "beginbfrange", "endbfrange", 2);
    mendBlocks(pdf, "beginbfchar", "endbfchar", 1);
    if (pdf == before)
        return true;
    return file.seek(0) && file.write(pdf) == pdf.size();
}

} // namespace ht2207k::trend
