#pragma once

#include "cli/reading_format.h"

#include <cstdio>
#include <string>

namespace ht2207k::cli {

// Where the readings go: standard output and, for watch -o, a file appended to. Each line is
// flushed as it is written, so nothing printed is lost to Ctrl-C or a pulled plug.
class ReadingOutput {
public:
    explicit ReadingOutput(Format format) : m_format(format) {}
    ~ReadingOutput();
    ReadingOutput(const ReadingOutput&) = delete;
    ReadingOutput& operator=(const ReadingOutput&) = delete;

    // Opens FILE for appending; empty on success, else the cause.
    std::string appendTo(const std::string& path);
    // Each returns false when the line did not reach standard output (the loss is reported
    // there, once, and the program exits 1).
    bool write(const StampedReading& reading);
    // A line of this command's own (calibrate's results), with the CSV header given.
    bool writeLine(const std::string& line, const std::string& csvHeaderLine);
    // Readings the file did not take (a full disk, a removed USB stick).
    long lostInFile() const { return m_lost; }

private:
    // False when the line did not reach the stream.
    bool put(std::FILE* to, const std::string& line);

    Format m_format;
    std::FILE* m_file = nullptr;
    std::string m_filePath;
    std::string m_filePrefix; // what the file needs before its first new row
    long m_lost = 0;
    bool m_headerDone = false;
};

} // namespace ht2207k::cli
