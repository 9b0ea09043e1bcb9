#include "ui/windowlanguage.h"

#include <QCoreApplication>
#include <QTranslator>

// The translation lives in this static library; it must be registered before use. Outside any
// namespace, as the resource's registration function is.
static void loadTranslations() {
    Q_INIT_RESOURCE(translations);
}

std::optional<WindowLanguage> windowLanguageNamed(const QString& name) {
    if (name == QLatin1String("en"))
        return WindowLanguage::English;
    if (name == QLatin1String("zh") || name == QLatin1String("zh_CN"))
        return WindowLanguage::Chinese;
    return std::nullopt;
}

std::optional<WindowLanguage> chosenWindowLanguage(const std::optional<QString>& given) {
    if (given)
        return windowLanguageNamed(*given);
    const QString named = qEnvironmentVariable("HT2207K_LANG");
    if (named.isEmpty())
        return WindowLanguage::Chinese;
    return windowLanguageNamed(named);
}

bool useWindowLanguage(WindowLanguage language) {
    if (language == WindowLanguage::Chinese)
        return true;
    loadTranslations();
    // One translator for the program's life; by its file name, not by the locale.
    static QTranslator english;
    if (english.isEmpty() && !english.load(QStringLiteral(":/i18n/ht2207k_en.qm")))
        return false;
    return QCoreApplication::installTranslator(&english);
}
