/*
 * Ties the dispatcher's reply observer to the traffic log, so that a logged block carries the
 * texts read back from the window.
 */
#include "ui/trafficlogging.h"

#include "serial/loggedlink.h"
#include "ui/consoledispatcher.h"

using namespace ht2207k::core;
using namespace ht2207k::serial;

namespace {

// The read decode needs the reply's byte count, its third byte.
constexpr std::size_t kByteCountLength = 3;

} // namespace

std::optional<ShownValues> shownValues(const ConsoleState& state, const ConsoleView& view,
                                       const std::vector<std::uint8_t>& block) {
    if (state.OpMode != OpReadData || block.size() < kByteCountLength)
        return std::nullopt;
    ShownValues values;
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = view.text(txtValue(static_cast<int>(i)));
    return values;
}

void logRepliesAsShown(ConsoleDispatcher& console, const ConsoleView& view, LoggedLink& link) {
    // The observer keeps references, so the view and the link must outlive its last call.
    console.setReplyObserver([&view, &link](const ConsoleState& state) {
        // Without a held block nothing is logged; the values are gathered before receivedShown
        // runs.
        if (const std::vector<std::uint8_t>* block = link.heldBlock())
            link.receivedShown(shownValues(state, view, *block));
    });
}
