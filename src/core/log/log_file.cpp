#include "core/log/log_file.h"

#include <algorithm>
#include <utility>

#include "core/text/console_text.h"

namespace mvs {

LogFile::LogFile(FileOutput& output, LogFileLimits limits, std::uint64_t currentBytes,
                 std::string lineEnd, std::function<void(const std::string& reason)> onFailure)
    : output_(output),
      limits_(limits),
      fileBytes_(currentBytes),
      lineEnd_(std::move(lineEnd)),
      onFailure_(std::move(onFailure)) {}

void LogFile::logLine(const std::string& line) {
    if (stopped_) {
        return;
    }
    if (const auto failure = output_.failure()) {
        stopped_ = true;
        if (onFailure_) {
            onFailure_(*failure);
        }
        return;
    }
    std::string text = toConsoleText(line) + lineEnd_;
    // A line is never split: a file that holds lines already is rotated before one that would
    // take it past its size, and a single line longer than the size still gets a file.
    if (fileBytes_ > 0 && fileBytes_ + text.size() > limits_.maxFileBytes) {
        output_.rotate(limits_.files);
        fileBytes_ = 0;
    }
    fileBytes_ += text.size();
    output_.append(std::move(text));
}

LogFileLimits logFileLimitsOf(int maxMB, int files) {
    return LogFileLimits{.maxFileBytes = static_cast<std::uint64_t>(std::max(maxMB, 1)) << 20U,
                         .files = std::max(files, 1)};
}

}  // namespace mvs
