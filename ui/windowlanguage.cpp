#include "ui/windowlanguage.h"

// The translation lives in this static library; it must be registered before use. Outside any
// namespace, as the resource's registration function is.
static void loadTranslations() {
    Q_INIT_RESOURCE(translations);
}

bool useWindowLanguage(ht2207k::language::Language language) {
    loadTranslations();
    return ht2207k::language::useLanguage(language, QStringLiteral(":/i18n/ht2207k_en.qm"));
}
