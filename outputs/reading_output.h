#pragma once

#include "outputs/reading_format.h"
#include "serial/row_file.h"

#include <cstdio>
#include <string>

namespace ht2207k::outputs {

// Where the readings go: standard output and, for watch -o, a file appended to. Each line is
// handed to the kernel as it is made, so Ctrl-C, a kill or a pulled adapter loses nothing
// printed; rows are not synced one by one, so a power cut may lose the last moments' rows.
// The file takes each row whole or not at all.
class ReadingOutput {
public:
    explicit ReadingOutput(Format format) : m_format(format) {}

    // Opens FILE for appending: a regular file of readings in this format (else Foreign), or a
    // new one.
    serial::FileError appendTo(const std::string& path);
    // Each returns false when the line did not reach standard output (the loss is reported
    // there, once, and the program exits 1).
    bool write(const StampedReading& reading);
    // A line of this command's own (calibrate's results), with the CSV header given.
    bool writeLine(const std::string& line, const std::string& csvHeaderLine);
    // Readings the file did not take (a full disk, a removed USB stick).
    long lostInFile() const { return m_lost; }

private:
    Format m_format;
    serial::RowFile m_file;
    std::string m_filePath;
    long m_lost = 0;
    bool m_headerDone = false;
    bool m_tagNoted = false; // the port's name said to have characters no influx tag carries
};

} // namespace ht2207k::outputs
