#pragma once
// The log on standard output (the service's journal, or the window's --log-stdout): each line
// as the log list shows it, in UTF-8 with control bytes escaped, one write per event-loop turn.

#include <cstdio>
#include <string>
#include <vector>

#include "core/log/event_log.h"
#include "qt/batched_log_sink.h"

namespace mvs {

class ConsoleLog final : public LogLineSink {
public:
    /// `out` must outlive the sink.
    explicit ConsoleLog(std::FILE* out);

    void logLine(const std::string& line) override { batch_.logLine(line); }
    /// Writes the pending lines now.
    void flush() { batch_.flush(); }

private:
    void write(const std::vector<std::string>& lines);

    std::FILE* out_;
    BatchedLogSink batch_;
};

}  // namespace mvs
