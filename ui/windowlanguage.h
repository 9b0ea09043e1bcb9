#pragma once

#include <QString>

#include <optional>

// The languages the window speaks. Chinese is the source language of every text; English is
// a translation, loaded only when asked for, never by the system's locale.
enum class WindowLanguage { Chinese, English };

// The language a name given to --lang or HT2207K_LANG stands for: "en", or "zh" / "zh_CN";
// nothing for any other name.
std::optional<WindowLanguage> windowLanguageNamed(const QString& name);

// The window's language: the name given on the command line when there is one, otherwise
// HT2207K_LANG's when that is set and not empty, otherwise Chinese. Nothing when the name
// that decides is unknown.
std::optional<WindowLanguage> chosenWindowLanguage(const std::optional<QString>& given);

// From now on the window's texts, its tooltips and its messages are in the language. Chinese
// installs nothing, so that it stays the texts as they are written. Needs the application
// object; false when the English translation cannot be loaded.
bool useWindowLanguage(WindowLanguage language);
