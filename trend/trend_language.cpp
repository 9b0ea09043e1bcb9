#include "trend/trend_language.h"

// The translation lives in this static library; it must be registered before use. Outside any
// namespace, as the resource's registration function is.
static void loadTrendTranslations() {
    Q_INIT_RESOURCE(trend_translations);
}

namespace ht2207k::trend {

bool useTrendLanguage(language::Language language) {
    loadTrendTranslations();
    return language::useLanguage(language, QStringLiteral(":/i18n/ht2207k-trend_en.qm"));
}

} // namespace ht2207k::trend
