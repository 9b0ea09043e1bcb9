#pragma once

#include "language/language_choice.h"

namespace ht2207k::trend {

// From now on the trend's texts (the window's, the exports' and the text report's) are in the
// language: English from ht2207k-trend_en.ts. Needs the application object; false when the
// English translation cannot be loaded.
bool useTrendLanguage(language::Language language);

} // namespace ht2207k::trend
