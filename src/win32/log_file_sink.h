#pragma once
// The log's file of the Windows programs: every log line in a UTF-8 text file as well, rotated
// by the Log settings, read (quietly) before the start so that the first line is already there.
// The service writes one unless told otherwise: its lines have no journal to go to. A file that
// cannot be opened or written is told once, and the gateway goes on without it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/files/queued_file_writer.h"
#include "core/log/event_log.h"
#include "core/log/log_file.h"

namespace mvs {

/// The file the service writes when Log/File is empty.
inline constexpr const wchar_t* kServiceLogFile = L"mvsource.log";

class WindowsLogFile {
public:
    /// Reads the Log settings of `settingsPath`; with Log/File empty, writes `fallback` (empty:
    /// no file). A relative name lies in %ProgramData%\mvsource\logs for an installed copy,
    /// else beside the settings file. `report` hears a failure, once, as a whole log line.
    WindowsLogFile(const std::filesystem::path& settingsPath, const std::filesystem::path& fallback,
                   std::function<void(const std::string& line)> report);

    /// Where the lines go, or null when no file is written.
    [[nodiscard]] LogLineSink* sink() { return file_.get(); }
    /// The file written; empty when none.
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::unique_ptr<QueuedFileWriter> writer_;
    std::unique_ptr<LogFile> file_;  ///< after the writer it writes to
};

/// One sink for several (the window's standard output and its log file).
class LogLineFanOut final : public LogLineSink {
public:
    void add(LogLineSink* sink) {
        if (sink != nullptr) {
            sinks_.push_back(sink);
        }
    }
    [[nodiscard]] bool empty() const { return sinks_.empty(); }
    void logLine(const std::string& line) override {
        for (LogLineSink* sink : sinks_) {
            sink->logLine(line);
        }
    }

private:
    std::vector<LogLineSink*> sinks_;
};

}  // namespace mvs
