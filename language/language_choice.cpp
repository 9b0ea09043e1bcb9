/*
 * Settles which language the program's texts appear in and switches to it. A name from the command
 * line, or else from the environment, is matched exactly, case included; the resulting language is
 * what the installing step takes.
 */
#include "language/language_choice.h"

#include <QCoreApplication>
#include <QTranslator>

namespace ht2207k::language {

std::optional<Language> languageNamed(const QString& name) {
    if (name == QLatin1String("en"))
        return Language::English;
    if (name == QLatin1String("zh") || name == QLatin1String("zh_CN"))
        return Language::Chinese;
    return std::nullopt;
}

std::optional<Language> chosenLanguage(const std::optional<QString>& given) {
    if (given)
        return languageNamed(*given);
    const QString named = qEnvironmentVariable("HT2207K_LANG");
    if (named.isEmpty())
        return Language::Chinese;
    return languageNamed(named);
}

bool useLanguage(Language language, const QString& englishQm) {
    if (language == Language::Chinese)
        return true;
    // One translator for the program's life; by its file name, not by the locale.
    static QTranslator english;
    // The translator stays empty until a load succeeds, so later calls skip loading and a failed
    // one can be retried.
    if (english.isEmpty() && !english.load(englishQm))
        return false;
    return QCoreApplication::installTranslator(&english);
}

} // namespace ht2207k::language
