#pragma once

#include "outputs/gateway_output.h"
#include "outputs/reading_output.h"

namespace ht2207k::outputs {

// Standard output and the -o file, in the chosen format, as one of watch's outputs: a
// cycle's readings are handed on together at its end.
class StreamOutput : public GatewayOutput {
public:
    explicit StreamOutput(Format format) : m_output(format, ReadingOutput::Handing::PerCycle) {}

    ReadingOutput& output() { return m_output; }

    bool write(const StampedReading& reading) override { return m_output.write(reading); }
    bool takesMore() const override { return !m_output.standardOutputLost(); }
    void cycleDone(const LineStatus&) override { m_output.endCycle(); }
    void close(const LineStatus&) override { m_output.endCycle(); }
    void contribute(LineStatus& line) const override { line.lostInFile = m_output.lostInFile(); }

private:
    ReadingOutput m_output;
};

} // namespace ht2207k::outputs
