/*
 * Listens on a bus without sending, cuts the bytes into frames and prints each as a row, appending
 * it to a file if one is given. runMonitor() waits in port.listen() and hands the framer either
 * new bytes or the news that the line went quiet; a stop or a lost port makes it finish what it
 * holds. Completed frames go through FramePrinter, which pairs replies with the last request and
 * keeps the tally for the closing summary. The loop also ends when the frame limit is reached or
 * standard output fails.
 */
#include "cli/commands.h"

#include "cli/error_text.h"
#include "cli/exit_status.h"
#include "cli/line_text.h"
#include "cli/message_text.h"
#include "cli/monitor_summary.h"
#include "cli/session.h"
#include "cli/stop_signal.h"
#include "line/bus_framer.h"
#include "line/listen_port.h"
#include "outputs/monitor_format.h"
#include "outputs/standard_output.h"
#include "serial/row_file.h"

#include <chrono>
#include <optional>
#include <span>
#include <vector>

namespace ht2207k::cli {

using namespace line;
using namespace outputs;
using namespace modbus;

namespace {

// Past the adapter's latency and the silence that ends a frame: what the framer holds is
// decided by then, so the last frame before a quiet bus comes out without waiting for more.
BusClock::duration quietAfter(const BusFramerSettings& settings) {
    constexpr double kBitsPerCharacter = 11.0;
    // Four characters of 11 bits at 9600 baud take 44 / 9600 s, about 4.6 ms; the latency and 1 ms
    // are added to that. The baud is a divisor and must not be zero.
    return settings.latency +
           std::chrono::duration_cast<BusClock::duration>(
               std::chrono::duration<double>(4.0 * kBitsPerCharacter / settings.baud)) +
           std::chrono::milliseconds(1);
}

// Function codes of the Modbus protocol: read holding registers, and below it write single
// register.
constexpr std::uint8_t kReadFunction = 0x03;
constexpr std::uint8_t kWriteFunction = 0x06;

HeardFrame::Kind kindOf(BusFrameKind kind) {
    switch (kind) {
    case BusFrameKind::Request:
        return HeardFrame::Request;
    case BusFrameKind::Reply:
        return HeardFrame::Reply;
    case BusFrameKind::Exception:
        return HeardFrame::Exception;
    case BusFrameKind::Garbage:
        break;
    }
    // Reached for Garbage, and for a value outside the enumeration, so the function returns a kind
    // in all cases.
    return HeardFrame::Garbage;
}

std::chrono::system_clock::time_point wallClockOf(BusClock::time_point time) {
    // Goes by the frame's age, because time points of two clocks cannot be compared: a frame heard
    // 40 ms ago gets the wall clock's now less 40 ms.
    return std::chrono::system_clock::now() -
           std::chrono::duration_cast<std::chrono::system_clock::duration>(BusClock::now() - time);
}

// A frame as it is printed: a reply with its request's registers, and its reading when the
// request read registers 0..4.
HeardFrame heardFrame(const BusFrame& f, const BusFrame* request) {
    HeardFrame heard;
    heard.time = wallClockOf(f.time);
    heard.kind = kindOf(f.kind);
    heard.bytes = f.bytes;
    heard.address = f.address;
    heard.function = f.function;
    heard.exceptionCode = f.exceptionCode;
    heard.crcOk = f.crcOk;
    heard.gap = f.gap;
    heard.responseTime = f.responseTime;
    // Garbage has no request or registers, so the fields below keep their defaults.
    if (f.kind == BusFrameKind::Garbage)
        return heard;
    // A request describes itself, so the same lines fill in its registers and those of its reply.
    if (f.kind == BusFrameKind::Request)
        request = &f;
    // A reply without its request comes here with a null pointer and keeps the default start and
    // count, as its own bytes do not name the registers it read.
    if (request && request->function == kReadFunction) {
        heard.start = request->start;
        heard.count = request->count;
    } else if (request && request->function == kWriteFunction) {
        // This function writes a single register, hence the count of 1.
        heard.start = request->registerNumber;
        heard.count = 1;
    }
    if (f.kind == BusFrameKind::Reply && f.function == kReadFunction)
        heard.values = f.words;
    else if (f.kind != BusFrameKind::Exception && f.function == kWriteFunction)
        heard.values = {f.value};
    // The span has a fixed length, so the number of words must match exactly before it is built.
    // The start register matters too: as many words from elsewhere are not a reading.
    if (f.kind == BusFrameKind::Reply && f.function == kReadFunction && request &&
        request->start == kRegTemperature && request->count == kReadingRegisterCount &&
        f.words.size() == static_cast<std::size_t>(kReadingRegisterCount))
        heard.decoded = decodeReading(std::span<const std::uint16_t, kReadingRegisterCount>(
            f.words.data(), kReadingRegisterCount));
    return heard;
}

// The frames printed and appended, the requests kept for their replies, and the counts.
class FramePrinter {
public:
    // The file is not owned and may be null, meaning none; it must outlive the printer. A limit of
    // 0 means no limit.
    FramePrinter(Format format, long limit, serial::RowFile* file)
        : m_format(format), m_limit(limit), m_file(file) {}

    // False once the count is reached or standard output took no more.
    bool print(const BusFrame& frame) {
        // Counted before it is printed, so the summary includes a frame that standard output did
        // not take.
        m_tally.add(frame);
        // Only the latest request is kept. A reply whose answers number belongs to an earlier one
        // is printed unpaired.
        const bool paired =
            frame.answers && m_lastRequest && m_lastRequest->number == *frame.answers;
        const HeardFrame heard = heardFrame(frame, paired ? &*m_lastRequest : nullptr);
        // Replaced after heardFrame() is done, which may have been given a pointer to the old one.
        if (frame.kind == BusFrameKind::Request)
            m_lastRequest = frame;
        std::string text;
        // The header goes out with the first row, so a run that hears no frame prints none.
        if (m_format == Format::Csv && !m_headerDone) {
            text = monitorCsvHeader() + "\n";
            m_headerDone = true;
        }
        const std::string row = formatFrame(heard, m_format);
        // A row the file did not take is counted and the listening goes on; only standard output
        // can end it.
        if (m_file && !m_file->append(row))
            ++m_lostInFile;
        if (!writeOut(text + row + "\n"))
            return false;
        ++m_printed;
        // With a limit of 3, the third frame is printed and then returns false.
        return m_limit == 0 || m_printed < m_limit;
    }
    const MonitorTally& tally() const { return m_tally; }
    long lostInFile() const { return m_lostInFile; }

private:
    Format m_format;
    long m_limit;
    serial::RowFile* m_file;
    std::optional<BusFrame> m_lastRequest;
    MonitorTally m_tally;
    long m_printed = 0;
    long m_lostInFile = 0;
    bool m_headerDone = false;
};

} // namespace

int runMonitor(const GlobalOptions& options, const MonitorOptions& monitor) {
    serial::RowFile file;
    if (!monitor.file.empty()) {
        const Format format = options.format;
        // The file is opened before the port, so a refused file ends the command without touching
        // the bus. The callback accepts existing content by what isMonitorFile() makes of its ends
        // in the chosen format.
        const serial::FileError refused =
            file.open(monitor.file, [format](const serial::FileEnds& ends) {
                return isMonitorFile(ends, format);
            });
        if (!refused.ok()) {
            printError(framesFileErrorText(monitor.file, refused));
            return kExitUsage;
        }
        if (format == Format::Csv)
            file.setHeader(monitorCsvHeader());
    }
    ListenPort port;
    std::string device;
    if (const PortError error = listenPortError(options, port, device); !error.ok()) {
        // A stop during a server's connect is no fault of the port.
        if (stopRequested())
            return stoppedStatus();
        printError(portErrorText(error));
        return kExitPort;
    }
    printError(said("listening on {1} at {2} baud; nothing is sent",
                    {device, std::to_string(options.baud)}));

    const BusFramerSettings settings{options.baud};
    BusFramer framer(settings);
    FramePrinter printer(options.format, monitor.frames, file.isOpen() ? &file : nullptr);
    std::vector<std::uint8_t> bytes;
    std::vector<BusFrame> frames;
    // Its start value is not used: a deadline is computed only when the framer holds bytes, and
    // those came with a feed that set it.
    BusClock::time_point lastBytes{};
    bool more = true, gone = false;
    int goneError = 0;
    while (more) {
        std::optional<BusClock::time_point> deadline;
        // With nothing held there is no deadline and the wait is open. Otherwise it lies at least
        // 1 ms ahead: if printing took so long that the quiet time has already passed, the port
        // still gets a short listen before the frame is decided.
        if (framer.heldBytes() > 0)
            deadline = std::max(lastBytes + quietAfter(settings),
                                BusClock::now() + std::chrono::milliseconds(1));
        const ListenPort::Heard heard = port.listen(deadline, stopFd(), bytes, goneError);
        // Taken as soon as listen() returns, before the printing below can add to the time given
        // to the bytes.
        const auto now = BusClock::now();
        switch (heard) {
        case ListenPort::Heard::Bytes:
            lastBytes = now;
            framer.feed(bytes, now, frames);
            break;
        case ListenPort::Heard::Quiet:
            framer.idle(now, frames);
            break;
        case ListenPort::Heard::Stopped:
            // Clearing more ends the loop only after the frames below are printed, so the ones
            // released here still come out.
            framer.finish(frames);
            more = false;
            break;
        case ListenPort::Heard::Gone:
            framer.finish(frames);
            more = false;
            gone = true;
            break;
        }
        for (const BusFrame& frame : frames)
            if (!printer.print(frame)) {
                // The rest of this batch is dropped, which keeps the output at the limit.
                more = false;
                break;
            }
        // The vector is reused, so it has to be empty before the framer adds to it again.
        frames.clear();
    }
    port.close();
    if (gone)
        printError(portGoneText(device, goneError));
    for (const std::string& line : monitorSummaryLines(printer.tally()))
        printError(line);
    if (printer.lostInFile() > 0)
        printError(said("{1} did not reach {2}",
                        {counted(printer.lostInFile(), "{1} frame", "{1} frames"), monitor.file}));
    // A lost port outranks rows missing from the file, whose message has been printed by then.
    if (gone)
        return kExitPort;
    return printer.lostInFile() > 0 ? kExitOutputLost : kExitDone;
}

} // namespace ht2207k::cli
