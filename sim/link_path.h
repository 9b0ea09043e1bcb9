#pragma once

#include <string>

namespace ht2207k::sim {

// Points `link` at `target`. An existing symlink is replaced (it may be left from a run that
// was killed); anything else at that path is left alone and reported in `error`.
bool placeLink(const std::string& link, const std::string& target, std::string& error);

// Removes `link` if it still points at `target`, so a newer simulator's link survives.
void removeLink(const std::string& link, const std::string& target);

} // namespace ht2207k::sim
