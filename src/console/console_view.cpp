#include "console/console_view.h"

#include "core/text/console_text.h"
#include "core/text/text.h"

namespace mvs {

void ConsoleView::setPanelText(Panel panel, const std::string& text) {
    panels_.at(static_cast<std::size_t>(panel)).text = text;
    statusChanged();
}

void ConsoleView::setPanelVisible(Panel panel, bool visible) {
    panels_.at(static_cast<std::size_t>(panel)).visible = visible;
    statusChanged();
}

std::string ConsoleView::statusLine() const {
    std::string line;
    for (const PanelState& panel : panels_) {
        const std::string text = trimBlanks(panel.text);
        if (!panel.visible || text.empty()) {
            continue;
        }
        if (!line.empty()) {
            line += " \u00B7 ";
        }
        line += toConsoleText(text);
    }
    return line;
}

void ConsoleView::statusChanged() const {
    if (onStatus_) {
        onStatus_(statusLine());
    }
}

}  // namespace mvs
