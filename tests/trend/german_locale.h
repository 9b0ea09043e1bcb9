#pragma once

#include <string>

// A German locale (comma as the decimal separator) compiled by localedef into a folder of the
// test's own, for a test of a desktop set to it without changing the machine's locales. The
// folder to give as LOCPATH, or empty when localedef or the locale sources are missing.
std::string germanLocaleDir();

inline constexpr char kGermanLocale[] = "de_DE.UTF-8";
