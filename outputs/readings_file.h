#pragma once

#include "outputs/format.h"
#include "serial/row_file.h"

#include <string>

namespace ht2207k::outputs {

// The files watch -o appends to: only a file of readings that ht2207k-cli wrote in the same
// format, so no row and no second header lands in another file.

// Whether a file that is not empty is one: CSV starts with the header, JSON Lines and text end
// with a reading in their layout.
bool isReadingsFile(const serial::FileEnds& ends, Format format);

} // namespace ht2207k::outputs
