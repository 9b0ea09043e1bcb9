#pragma once

#include "outputs/reading_format.h"
#include "serial/row_file.h"

#include <cstdio>
#include <string>

namespace ht2207k::outputs {

// Where the readings go: standard output and, for watch -o, a file appended to. One-shot
// commands hand each line to the kernel as it is made. A watch gathers a cycle's lines and
// hands them on at the cycle's end, the file's rows in one write and then standard output's
// (to a terminal, each line as it comes, so the screen keeps up with the line): a stop
// signal ends the cycle, so Ctrl-C or a kill with SIGTERM loses nothing read, while SIGKILL
// or a pulled plug may lose the cycle under way. Rows are not synced, so a power cut may lose
// the last moments' rows. The file takes each row whole or not at all.
class ReadingOutput {
public:
    enum class Handing { EachLine, PerCycle };
    explicit ReadingOutput(Format format, Handing handing = Handing::EachLine);

    // Opens FILE for appending: a regular file of readings in this format (else Foreign), or a
    // new one.
    serial::FileError appendTo(const std::string& path);
    // Each returns false when the line did not reach standard output (the loss is reported
    // there, once, and the program exits 1).
    bool write(const StampedReading& reading);
    // A line of this command's own (calibrate's results), with the CSV header given.
    bool writeLine(const std::string& line, const std::string& csvHeaderLine);
    // Hands on what the cycle gathered; false when standard output took no more.
    bool endCycle();
    bool standardOutputLost() const { return m_outLost; }
    // Readings the file did not take (a full disk, a removed USB stick).
    long lostInFile() const { return m_lost; }

private:
    void toFile(const std::string& rows, long count);
    bool toStandardOutput(const std::string& text);

    Format m_format;
    bool m_perCycle;
    bool m_lineByLine; // standard output is a terminal
    serial::RowFile m_file;
    std::string m_filePath;
    std::string m_fileRows; // the cycle's rows for the file, and how many
    long m_fileCount = 0;
    std::string m_outText; // the cycle's text for standard output
    long m_lost = 0;
    bool m_outLost = false;
    bool m_headerDone = false;
    bool m_tagNoted = false; // the port's name said to have characters no influx tag carries
};

} // namespace ht2207k::outputs
