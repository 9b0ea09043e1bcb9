#pragma once

#include <QString>

namespace ht2207k::trend {

// Qt's PDF writer maps each glyph back to the first character the font draws with it, and
// CJK fonts draw many ideographs (大, 小, 日, 至...) with the glyph of the Kangxi radical that
// looks the same and comes first: the text would copy, search and pdftotext as radicals.
// This rewrites those characters in the file's ToUnicode maps as the ideographs (their NFKC
// forms), in place: each is four hexadecimal digits either way, so no offset moves. False
// when the file cannot be read or written back.
bool mendTextMaps(const QString& path);

} // namespace ht2207k::trend
