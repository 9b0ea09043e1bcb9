/*
 * Passes a watch's readings and line state on to its outputs, which it owns in the order they were
 * added.
 */
#include "outputs/gateway_outputs.h"

#include <algorithm>

namespace ht2207k::outputs {

void GatewayOutputs::add(std::unique_ptr<GatewayOutput> output) {
    m_outputs.push_back(std::move(output));
}

bool GatewayOutputs::takesMore() const {
    // True when there are no outputs.
    return std::ranges::all_of(m_outputs, [](const auto& output) { return output->takesMore(); });
}

bool GatewayOutputs::write(const StampedReading& reading) {
    bool taken = true;
    // The call stands before && so that an output still gets the reading after an earlier one
    // returned false.
    for (const auto& output : m_outputs)
        taken = output->write(reading) && taken;
    return taken;
}

void GatewayOutputs::cycleDone(LineStatus& line) {
    // Two passes: in a single one, the first output would miss the losses of those after it.
    for (const auto& output : m_outputs)
        output->contribute(line);
    for (const auto& output : m_outputs)
        output->cycleDone(line);
}

void GatewayOutputs::close(LineStatus& line) {
    for (auto output = m_outputs.rbegin(); output != m_outputs.rend(); ++output) {
        (*output)->close(line);
        (*output)->contribute(line);
    }
}

std::vector<WaitSource*> GatewayOutputs::waitSources() const {
    std::vector<WaitSource*> sources;
    for (const auto& output : m_outputs)
        if (WaitSource* source = output->waitSource())
            sources.push_back(source);
    return sources;
}

} // namespace ht2207k::outputs
