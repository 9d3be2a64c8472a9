#pragma once
// Every line of the event log in a text file as well, in the UTF-8 text of the console, so that
// a site whose log has no journal (the Windows service) keeps what happened. The file is rotated
// once the next line would take it past its size, and a number of files is kept; the writing is
// a FileOutput's (its own thread, never waiting for the disk). A file that cannot be written is
// told once and then left: the gateway goes on without it.

#include <cstdint>
#include <functional>
#include <string>

#include "core/files/file_output.h"
#include "core/log/event_log.h"

namespace mvs {

struct LogFileLimits {
    std::uint64_t maxFileBytes = std::uint64_t{10} << 20U;
    int files = 5;
};

class LogFile final : public LogLineSink {
public:
    /// Lines go to `output`, whose current file already holds `currentBytes`; each ends with
    /// `lineEnd`. `onFailure` hears, once, why the file stopped (without the log's own words
    /// around it). `output` must outlive the object.
    LogFile(FileOutput& output, LogFileLimits limits, std::uint64_t currentBytes,
            std::string lineEnd, std::function<void(const std::string& reason)> onFailure);

    void logLine(const std::string& line) override;

    /// The file failed: nothing more is written.
    [[nodiscard]] bool stopped() const { return stopped_; }

private:
    FileOutput& output_;
    LogFileLimits limits_;
    std::uint64_t fileBytes_;
    std::string lineEnd_;
    std::function<void(const std::string&)> onFailure_;
    bool stopped_ = false;
};

/// The limits the Log settings ask for (each at least 1).
LogFileLimits logFileLimitsOf(int maxMB, int files);

}  // namespace mvs
