#pragma once
// The log on standard output (the service's journal, or the window's --log-stdout): each line
// as the log list shows it, in UTF-8 with control bytes escaped, one write per event-loop turn.
// Into the journal each line goes with its syslog priority in front and without the date
// stamp, which the journal keeps itself.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/log/event_log.h"
#include "qt/batched_log_sink.h"

namespace mvs {

enum class ConsoleStyle : std::uint8_t {
    Stamped,  ///< "yyyy/mm/dd hh:mm:ss " and the text, as the log list shows it
    Journal,  ///< "<3>" for "<ERROR>" lines, "<4>" for "<WARNING>" lines, "<6>" for the rest
};

/// True when `journalStream` (the value of JOURNAL_STREAM, "device:inode") names the file open
/// on `fd`: that descriptor is a stream into the journal.
bool journalStreamNames(std::string_view journalStream, int fd);

/// The line as the journal takes it: priority prefix, text without its date stamp.
std::string journalLine(std::string_view stampedLine);

class ConsoleLog final : public LogLineSink {
public:
    /// `out` must outlive the sink.
    explicit ConsoleLog(std::FILE* out, ConsoleStyle style = ConsoleStyle::Stamped);

    void logLine(const std::string& line) override { batch_.logLine(line); }
    /// Writes the pending lines now.
    void flush() { batch_.flush(); }

private:
    void write(const std::vector<std::string>& lines);

    std::FILE* out_;
    ConsoleStyle style_;
    BatchedLogSink batch_;
};

}  // namespace mvs
