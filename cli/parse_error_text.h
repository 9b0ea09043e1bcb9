#pragma once

#include <string>

namespace ht2207k::cli {

// CLI11's words for a fault of the command line (its exceptions' what()) in ht2207k-cli's
// words: the shapes CLI11 uses, each with its values kept; anything else behind a sentence
// of our own.
std::string parseErrorText(const std::string& cli11);

} // namespace ht2207k::cli
