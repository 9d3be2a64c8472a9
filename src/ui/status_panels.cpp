/*
 * Places four framed labels side by side and tells the surrounding layout how much room they need.
 * A change of text or visibility goes through changed(), which reports the new need and places the
 * labels again; a resize only places them. Both paths work from the list of labels not hidden and
 * their size hints, so the reported minimum and the actual widths rest on the same figures.
 */
#include "ui/status_panels.h"

#include <QResizeEvent>
#include <algorithm>
#include <cstddef>
#include <tuple>

#include "core/view/status_bar_layout.h"

namespace mvs {

StatusPanels::StatusPanels(QWidget* parent) : QWidget(parent) {
    // The names must stand in the order of the Panel values, because panel() uses the value as the
    // index. The assertion below checks the count, not the order.
    constexpr auto kPanelKeys = std::to_array<const char*>({"net", "net2", "com", "channel"});
    static_assert(kPanelKeys.size() == std::tuple_size_v<decltype(panels_)>);
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        QLabel& label = panels_.at(i);
        // The labels are members, destroyed before the QWidget base, so the parent has none of
        // them left to delete.
        label.setParent(this);
        label.setObjectName(QString::fromLatin1(kPanelKeys.at(i)));
        label.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QLabel& StatusPanels::panel(Panel key) {
    return panels_.at(static_cast<std::size_t>(key));
}

void StatusPanels::setText(Panel key, const QString& text) {
    panel(key).setText(text);
    changed();
}

void StatusPanels::setShown(Panel key, bool shown) {
    panel(key).setVisible(shown);
    changed();
}

std::vector<std::size_t> StatusPanels::shownPanels() const {
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        // isVisible() would be false for every panel until the window is shown; isHidden() tells
        // whether the panel itself was hidden.
        if (!panels_.at(i).isHidden()) {
            shown.push_back(i);
        }
    }
    return shown;
}

std::vector<int> StatusPanels::needsOf(const std::vector<std::size_t>& shown) const {
    std::vector<int> widths;
    widths.reserve(shown.size());
    for (const std::size_t i : shown) {
        widths.push_back(panels_.at(i).sizeHint().width());
    }
    return widths;
}

QSize StatusPanels::sizeHint() const {
    return minimumSizeHint();
}

QSize StatusPanels::minimumSizeHint() const {
    int height = 0;
    // Hidden panels count too, so the bar keeps its height when one is shown or hidden.
    for (const QLabel& label : panels_) {
        height = std::max(height, label.sizeHint().height());
    }
    return {statusBarNeed(needsOf(shownPanels())), height};
}

void StatusPanels::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void StatusPanels::changed() {
    // The bar's layout asks again what the panels need; the window grows when it must.
    updateGeometry();
    // Placed at once, since no resize event comes when the bar's own size stays the same.
    layOut();
}

// `widths` runs parallel to `shown`, not to panels_. With panels 0, 2 and 3 shown at widths 300,
// 80 and 60, their left edges are 0, 300 and 380.
void StatusPanels::layOut() {
    const std::vector<std::size_t> shown = shownPanels();
    const std::vector<int> widths = sharePanelWidths(needsOf(shown), width());
    int left = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        panels_.at(shown.at(i)).setGeometry(left, 0, widths.at(i), height());
        left += widths.at(i);
    }
}

}  // namespace mvs
