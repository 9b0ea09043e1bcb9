#pragma once

#include <functional>
#include <string>
#include <vector>

// Marks a text of trend_stats for lupdate (-tr-function-alias QT_TRANSLATE_NOOP+=TREND_TEXT),
// always in the context "TrendReport". trend_stats has no Qt: the program translates the text
// where it shows it, through Words.
#define TREND_TEXT(context, text) text

namespace ht2207k::trend {

// The context TREND_TEXT's texts have in the translation.
inline constexpr const char* kWordsContext = "TrendReport";

// A marked text in the language shown: as it is written (Chinese) unless the program gives
// its translation.
using Words = std::function<std::string(const char* text)>;
std::string asWritten(const char* text);

// The pattern with %1 ... %9 replaced by the arguments in turn; a % that names no argument
// stays as it is.
std::string filled(const std::string& pattern, const std::vector<std::string>& arguments);

} // namespace ht2207k::trend
