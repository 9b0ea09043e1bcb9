#include "outputs/reading_output.h"

#include "outputs/json_text.h"
#include "outputs/readings_file.h"
#include "outputs/standard_output.h"
#include "outputs/utf8_text.h"

#include <cerrno>
#include <cstring>

namespace ht2207k::outputs {

using namespace modbus;

serial::FileError ReadingOutput::appendTo(const std::string& path) {
    const serial::FileError refused = m_file.open(
        path, [this](const serial::FileEnds& ends) { return isReadingsFile(ends, m_format); });
    if (!refused.ok())
        return refused;
    m_filePath = path;
    if (m_format == Format::Csv)
        m_file.setHeader(csvHeader());
    return {};
}

bool ReadingOutput::writeLine(const std::string& line, const std::string& csvHeaderLine) {
    const std::string header =
        m_format == Format::Csv && !m_headerDone ? csvHeaderLine + "\n" : std::string();
    m_headerDone = true;
    return writeOut(header + line + "\n");
}

bool ReadingOutput::write(const StampedReading& reading) {
    if (m_format == Format::Influx && !m_tagNoted && influxTagReplaces(reading.port)) {
        m_tagNoted = true;
        std::fprintf(stderr,
                     "ht2207k-cli: the port's name %s has control characters or bytes that are "
                     "not UTF-8, which no influx tag carries; its port tag has U+FFFD for them\n",
                     jsonText(validUtf8(reading.port)).c_str());
    }
    const std::string line = formatReading(reading, m_format);
    // The file first: a reading on the screen is already on disk.
    if (m_file.isOpen()) {
        if (!m_file.append(line) && m_lost++ == 0)
            std::fprintf(stderr,
                         "ht2207k-cli: cannot write to %s: %s; the readings still go to "
                         "standard output\n",
                         m_filePath.c_str(), std::strerror(errno));
    }
    return writeLine(line, csvHeader());
}

} // namespace ht2207k::outputs
