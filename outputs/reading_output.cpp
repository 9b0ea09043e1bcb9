/*
 * Formats readings and hands them to standard output and, once appendTo() has opened one, to a
 * file. write() makes the line, deals with the file first and passes the line on to writeLine().
 * With Handing::PerCycle the file's rows, and the text unless it goes to a terminal, wait in
 * strings until endCycle(), so that call must follow the last write. Losses are remembered for the
 * object's whole life.
 */
#include "outputs/reading_output.h"

#include "outputs/output_event.h"
#include "outputs/readings_file.h"
#include "outputs/standard_output.h"
#include "outputs/utf8_text.h"

#include <cerrno>
#include <unistd.h>

namespace ht2207k::outputs {

using namespace modbus;

ReadingOutput::ReadingOutput(Format format, Handing handing)
    : m_format(format), m_perCycle(handing == Handing::PerCycle),
      m_lineByLine(isatty(STDOUT_FILENO) == 1) {}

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

void ReadingOutput::toFile(const std::string& rows, long count) {
    // Rows not taken are counted and not tried again: 3 taken of 5 adds 2 to m_lost.
    const long taken = long(m_file.appendRows(rows));
    if (taken == count)
        return;
    // m_lost is raised only below, so this holds for the first loss alone and the event is sent
    // once.
    if (m_lost == 0) {
        OutputEvent lost;
        lost.kind = OutputEvent::ReadingsFileLost;
        lost.subject = m_filePath;
        lost.error = errno;
        notice(lost);
    }
    m_lost += count - taken;
}

bool ReadingOutput::toStandardOutput(const std::string& text) {
    // writeOut stands on the left so that it is still called after an earlier loss; the flag, once
    // set, stays set.
    m_outLost = !writeOut(text) || m_outLost;
    return !m_outLost;
}

bool ReadingOutput::writeLine(const std::string& line, const std::string& csvHeaderLine) {
    // The header goes in front of the first line only and in the same write; the file gets its own
    // through setHeader().
    std::string text =
        m_format == Format::Csv && !m_headerDone ? csvHeaderLine + "\n" : std::string();
    m_headerDone = true;
    text.append(line).append(1, '\n');
    if (!m_perCycle || m_lineByLine)
        return toStandardOutput(text);
    m_outText += text;
    // The line is only gathered here, so this tells of earlier losses; its own shows in
    // endCycle().
    return !m_outLost;
}

bool ReadingOutput::write(const StampedReading& reading) {
    if (m_format == Format::Influx && !m_tagNoted && influxTagReplaces(reading.port)) {
        m_tagNoted = true;
        OutputEvent replaced;
        replaced.kind = OutputEvent::InfluxTagReplaced;
        replaced.subject = reading.port;
        notice(replaced);
    }
    const std::string line = formatReading(reading, m_format);
    if (m_file.isOpen()) {
        if (m_perCycle) {
            m_fileRows.append(line).append(1, '\n');
            ++m_fileCount;
        } else {
            // The file first: a reading on the screen is already on disk.
            toFile(line + '\n', 1);
        }
    }
    return writeLine(line, csvHeader());
}

bool ReadingOutput::endCycle() {
    // With nothing gathered both steps are skipped, so an extra call writes nothing.
    if (m_fileCount > 0) {
        // The file first: what a pipe or a file has been given is already on disk.
        toFile(m_fileRows, m_fileCount);
        m_fileRows.clear();
        m_fileCount = 0;
    }
    if (!m_outText.empty()) {
        toStandardOutput(m_outText);
        m_outText.clear();
    }
    return !m_outLost;
}

} // namespace ht2207k::outputs
