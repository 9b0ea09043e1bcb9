#pragma once

#include "language/language_choice.h"

// From now on the window's texts, its tooltips and its messages are in the language (English
// from ht2207k_en.ts). Needs the application object; false when the English translation
// cannot be loaded.
bool useWindowLanguage(ht2207k::language::Language language);
