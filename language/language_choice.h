#pragma once

#include <QString>

#include <optional>

namespace ht2207k::language {

// The languages the programs with a window speak. Chinese is the source language of every
// text; English is a translation, loaded only when asked for, never by the system's locale.
enum class Language { Chinese, English };

// The language a name given to --lang or HT2207K_LANG stands for: "en", or "zh" / "zh_CN";
// nothing for any other name.
std::optional<Language> languageNamed(const QString& name);

// The program's language: the name given on the command line when there is one, otherwise
// HT2207K_LANG's when that is set and not empty, otherwise Chinese. Nothing when the name
// that decides is unknown.
std::optional<Language> chosenLanguage(const std::optional<QString>& given);

// From now on the program's texts are in the language: English from the translation at
// englishQm (a resource path). Chinese installs nothing, so that it stays the texts as they
// are written. Needs the application object; false when the translation cannot be loaded.
bool useLanguage(Language language, const QString& englishQm);

} // namespace ht2207k::language
