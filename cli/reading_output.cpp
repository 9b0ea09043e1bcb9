#include "reading_output.h"

#include "csv_append.h"

#include <cerrno>
#include <cstring>

ReadingOutput::~ReadingOutput() {
    if (m_file)
        std::fclose(m_file);
}

std::string ReadingOutput::appendTo(const std::string& path) {
    m_file = std::fopen(path.c_str(), "ab");
    if (!m_file)
        return std::strerror(errno);
    if (m_format == Format::Csv)
        m_filePrefix = csvAppendPrefix(path);
    return {};
}

void ReadingOutput::put(std::FILE* to, const std::string& line) {
    std::fputs(line.c_str(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

void ReadingOutput::writeLine(const std::string& line, const std::string& csvHeaderLine) {
    if (m_format == Format::Csv && !m_headerDone)
        put(stdout, csvHeaderLine);
    m_headerDone = true;
    put(stdout, line);
}

void ReadingOutput::write(const StampedReading& reading) {
    const std::string line = formatReading(reading, m_format);
    // The file first: a reading on the screen is already on disk.
    if (m_file) {
        if (!m_filePrefix.empty()) {
            std::fputs(m_filePrefix.c_str(), m_file);
            m_filePrefix.clear();
        }
        put(m_file, line);
    }
    writeLine(line, csvHeader());
}
