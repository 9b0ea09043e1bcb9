#pragma once

#include <initializer_list>
#include <string>

namespace ht2207k::cli {

// A sentence of ht2207k-cli in the catalogue's language: the English `pattern` (its msgid)
// translated, then {1}, {2}... filled with `values`. For the messages made outside the other
// words files: the option checks, the config file, the verbs' own lines.
std::string said(const char* pattern, std::initializer_list<std::string> values = {});

} // namespace ht2207k::cli
