#pragma once
// StatusBar1: the common controls' status bar with the four panels "net", "net2", "com" and
// "channel", each shown or hidden as the engine asks. A hidden panel takes no room: the parts
// of the bar are made again from the visible panels, each as wide as its text needs and "net"
// with the rest (sharePanelWidths, core/view/status_bar_layout.h).

#include <windows.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "core/ports.h"

namespace mvs {

class StatusBarPanels {
public:
    static constexpr int kControlId = 1002;

    /// Makes the bar at the bottom of `parent`.
    void create(HWND parent);
    [[nodiscard]] HWND handle() const { return bar_; }

    void setText(Panel panel, const std::string& text);
    void setVisible(Panel panel, bool visible);
    [[nodiscard]] const std::string& text(Panel panel) const;
    [[nodiscard]] bool isVisible(Panel panel) const;

    /// The parent was resized: the bar docks to its new bottom edge.
    void parentResized();
    /// The bar's height in pixels.
    [[nodiscard]] int height() const;
    /// The narrowest bar, in pixels, that shows every visible panel's text whole.
    [[nodiscard]] int neededWidth() const;
    /// The width in pixels that `panel`'s text takes in the bar's font.
    [[nodiscard]] int textWidth(Panel panel) const;

private:
    struct State {
        std::string text;
        bool visible = true;
    };
    void layOut();
    /// What each visible panel needs, in order, with the indexes of those panels.
    [[nodiscard]] std::vector<int> needs(std::vector<std::size_t>& shown) const;

    HWND bar_ = nullptr;
    std::array<State, 4> panels_{};
};

}  // namespace mvs
