#pragma once

#include <initializer_list>
#include <string>

namespace ht2207k::words {

// The domain of both programs' messages: one catalogue, ht2207k.mo.
inline constexpr const char* kDomain = "ht2207k";

// Marks an English text for the catalogue where it is defined; the words files translate it.
#define N_(text) text

// Takes the language from the environment as gettext does (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG) and opens the catalogue: the build tree's own when `argv0` runs from the build tree,
// else the installed one.
void openCatalogue(const char* argv0);

// `english` in the catalogue's language, or as it is.
std::string tr(const char* english);
// The form for `n` of the English singular and plural.
std::string trn(const char* singular, const char* plural, unsigned long n);

// `pattern` with {1}, {2}... replaced by the values in order, so that a translation can move
// them: fill(tr("cannot open {1}: {2}"), {port, cause}).
std::string fill(const std::string& pattern, std::initializer_list<std::string> values);

} // namespace ht2207k::words
