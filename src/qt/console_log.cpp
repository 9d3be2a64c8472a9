#include "qt/console_log.h"

#include "core/text/console_text.h"

namespace mvs {

ConsoleLog::ConsoleLog(std::FILE* out)
    : out_(out), batch_([this](const std::vector<std::string>& lines) { write(lines); }) {}

void ConsoleLog::write(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += toConsoleText(line);
        text += '\n';
    }
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

}  // namespace mvs
