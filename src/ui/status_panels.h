#pragma once
// StatusBar1's panels "net", "net2", "com" and "channel", each shown or hidden as the engine
// asks. A hidden panel takes no room; each shown panel is as wide as its text needs and "net"
// takes the rest, by the rule both windows share (sharePanelWidths,
// core/view/status_bar_layout.h), and the panels never ask for less than they need together,
// so that the window stays wide enough to read every one.

#include <QLabel>
#include <QSize>
#include <QWidget>
#include <array>
#include <cstddef>
#include <vector>

#include "core/ports.h"

class QResizeEvent;

namespace mvs {

class StatusPanels final : public QWidget {
    Q_OBJECT
public:
    explicit StatusPanels(QWidget* parent = nullptr);

    [[nodiscard]] QLabel& panel(Panel key);
    void setText(Panel key, const QString& text);
    void setShown(Panel key, bool shown);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    /// The shown panels, in order.
    [[nodiscard]] std::vector<std::size_t> shownPanels() const;
    /// What each of `shown` needs, in order.
    [[nodiscard]] std::vector<int> needsOf(const std::vector<std::size_t>& shown) const;
    void changed();
    void layOut();

    std::array<QLabel, 4> panels_;
};

}  // namespace mvs
