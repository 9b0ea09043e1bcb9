#pragma once

#include "outputs/link_cause.h"
#include "outputs/output_event.h"

#include <string>

namespace ht2207k::cli {

// ht2207k-cli's words for what the outputs tell while a watch runs, after the program's
// "ht2207k-cli: ".

// Why the broker, or one of its addresses, was not reached.
std::string linkCauseText(const outputs::LinkCause& cause);

std::string outputEventText(const outputs::OutputEvent& event);

} // namespace ht2207k::cli
