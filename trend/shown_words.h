#pragma once

#include "trend/words.h"

namespace ht2207k::trend {

// trend_stats' texts in the language the program speaks: their translation where one is
// installed, as they are written otherwise.
Words shownWords();

} // namespace ht2207k::trend
