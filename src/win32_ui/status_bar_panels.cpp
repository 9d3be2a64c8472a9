#include "win32_ui/status_bar_panels.h"

#include <commctrl.h>

#include <vector>

#include "win32_ui/screen_units.h"

namespace mvs {
namespace {

/// The panels' widths in twips; the first ("net") takes what is left.
constexpr std::array<int, 4> kPanelWidths{0, 3600, 3000, 1500};

std::size_t indexOf(Panel panel) {
    return static_cast<std::size_t>(panel);
}

}  // namespace

void StatusBarPanels::create(HWND parent) {
    bar_ = ::CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0,
                             0, 0, parent,
                             // The child's id
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlId)),
                             ::GetModuleHandleW(nullptr), nullptr);
    layOut();
}

void StatusBarPanels::setText(Panel panel, const std::string& text) {
    panels_.at(indexOf(panel)).text = text;
    layOut();
}

void StatusBarPanels::setVisible(Panel panel, bool visible) {
    if (panels_.at(indexOf(panel)).visible == visible) {
        return;
    }
    panels_.at(indexOf(panel)).visible = visible;
    layOut();
}

const std::string& StatusBarPanels::text(Panel panel) const {
    return panels_.at(indexOf(panel)).text;
}

bool StatusBarPanels::isVisible(Panel panel) const {
    return panels_.at(indexOf(panel)).visible;
}

void StatusBarPanels::parentResized() {
    ::SendMessageW(bar_, WM_SIZE, 0, 0);
    layOut();
}

int StatusBarPanels::height() const {
    RECT place{};
    ::GetWindowRect(bar_, &place);
    return place.bottom - place.top;
}

void StatusBarPanels::layOut() {
    if (bar_ == nullptr) {
        return;
    }
    RECT inner{};
    ::GetClientRect(bar_, &inner);
    // The fixed panels sit at the right; "net" fills the rest.
    std::vector<std::size_t> shown;
    int fixed = 0;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        if (panels_.at(i).visible) {
            shown.push_back(i);
            fixed += i == 0 ? 0 : pixelsOfTwips(bar_, kPanelWidths.at(i));
        }
    }
    std::vector<int> edges;
    int edge = inner.right - fixed;
    for (const std::size_t i : shown) {
        edge = i == 0 ? edge : edge + pixelsOfTwips(bar_, kPanelWidths.at(i));
        edges.push_back(edge);
    }
    if (!edges.empty()) {
        edges.back() = -1;  // the last part reaches the right edge
    }
    ::SendMessageW(bar_, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    for (std::size_t part = 0; part < shown.size(); ++part) {
        const std::wstring text = wideOfAnsi(panels_.at(shown.at(part)).text);
        ::SendMessageW(bar_, SB_SETTEXTW, part, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

}  // namespace mvs
