#include "win32_ui/status_bar_panels.h"

#include <commctrl.h>

#include <vector>

#include "core/view/status_bar_layout.h"
#include "win32_ui/screen_units.h"

namespace mvs {
namespace {

/// Room in twips beside a panel's text: the sunken edges and a little air on either side.
constexpr int kPanelMarginTwips = 150;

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

int StatusBarPanels::textWidth(Panel panel) const {
    if (bar_ == nullptr) {
        return 0;
    }
    const std::wstring text = wideOfAnsi(panels_.at(indexOf(panel)).text);
    HDC context = ::GetDC(bar_);
    auto* font = reinterpret_cast<HFONT>(::SendMessageW(bar_, WM_GETFONT, 0, 0));
    HGDIOBJ before = ::SelectObject(
        context, font != nullptr ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE extent{};
    ::GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
    ::SelectObject(context, before);
    ::ReleaseDC(bar_, context);
    return extent.cx;
}

std::vector<int> StatusBarPanels::needs(std::vector<std::size_t>& shown) const {
    std::vector<int> widths;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        if (panels_.at(i).visible) {
            shown.push_back(i);
            widths.push_back(textWidth(static_cast<Panel>(i)) +
                             pixelsOfTwips(bar_, kPanelMarginTwips));
        }
    }
    if (!widths.empty()) {
        // The size grip sits over the right end of the last panel.
        widths.back() += ::GetSystemMetrics(SM_CXVSCROLL);
    }
    return widths;
}

int StatusBarPanels::neededWidth() const {
    std::vector<std::size_t> shown;
    return statusBarNeed(needs(shown));
}

void StatusBarPanels::layOut() {
    if (bar_ == nullptr) {
        return;
    }
    RECT inner{};
    ::GetClientRect(bar_, &inner);
    std::vector<std::size_t> shown;
    const std::vector<int> widths = sharePanelWidths(needs(shown), inner.right);
    std::vector<int> edges;
    int edge = 0;
    for (const int width : widths) {
        edge += width;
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
