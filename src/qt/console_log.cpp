#include "qt/console_log.h"

#include <charconv>
#include <cstddef>

#include "core/text/console_text.h"
#include "posix/file_identity.h"

namespace mvs {
namespace {

/// "yyyy/mm/dd hh:mm:ss " in front of every line of the event log.
constexpr std::size_t kStampLength = 20;

bool readNumber(std::string_view text, unsigned long long& value) {
    const auto* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc{} && result.ptr == end;
}

}  // namespace

bool journalStreamNames(std::string_view journalStream, int fd) {
    const auto colon = journalStream.find(':');
    unsigned long long device = 0;
    unsigned long long inode = 0;
    if (colon == std::string_view::npos || !readNumber(journalStream.substr(0, colon), device) ||
        !readNumber(journalStream.substr(colon + 1), inode)) {
        return false;
    }
    return fileIdentityOf(fd) == FileIdentity{device, inode};
}

std::string journalLine(std::string_view stampedLine) {
    const std::string_view text =
        stampedLine.size() >= kStampLength ? stampedLine.substr(kStampLength) : stampedLine;
    const char* priority = "<6>";
    if (text.starts_with("<ERROR>")) {
        priority = "<3>";
    } else if (text.starts_with("<WARNING>")) {
        priority = "<4>";
    }
    return priority + toConsoleText(text);
}

ConsoleLog::ConsoleLog(std::FILE* out, ConsoleStyle style)
    : out_(out),
      style_(style),
      batch_([this](const std::vector<std::string>& lines) { write(lines); }) {}

void ConsoleLog::write(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += style_ == ConsoleStyle::Journal ? journalLine(line) : toConsoleText(line);
        text += '\n';
    }
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

}  // namespace mvs
