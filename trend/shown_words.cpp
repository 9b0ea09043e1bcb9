/*
 * Supplies a lookup that translates at each call, following the translators installed by then.
 */
#include "trend/shown_words.h"

#include <QCoreApplication>

namespace ht2207k::trend {

Words shownWords() {
    return [](const char* text) {
        return QCoreApplication::translate(kWordsContext, text).toStdString();
    };
}

} // namespace ht2207k::trend
