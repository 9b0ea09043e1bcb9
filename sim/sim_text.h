#pragma once

#include <initializer_list>
#include <string>

namespace ht2207k::sim {

// ht2207k-sim's words in the catalogue's language: the English `pattern` (its msgid)
// translated, then {1}, {2}... filled with `values`.
std::string said(const char* pattern, std::initializer_list<std::string> values = {});

// The form for n of the English `one` ("{1} request") or `many` ("{1} requests"), n in {1}.
std::string counted(long n, const char* one, const char* many);

} // namespace ht2207k::sim
