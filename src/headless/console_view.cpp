#include "headless/console_view.h"

#include "core/text/console_text.h"

namespace mvs {

void ConsoleView::appendLogLine(const std::string& line) {
    const std::string text = toConsoleText(line);
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

void ConsoleView::showWarning(const std::string& message) {
    if (addText1_) {
        addText1_("<WARNING> " + message);
    }
    if (dismissWarning_) {
        dismissWarning_();
    }
}

}  // namespace mvs
