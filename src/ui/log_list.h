#pragma once
// The event log of the main window (List1): the newest 200 lines, alarm colours, and a view
// that follows new lines unless the operator is reading an older one.

#include <QListWidget>
#include <QStringList>
#include <optional>

#include "core/view/log_list_rules.h"

namespace mvs {

class LogList final : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLines = kLogListMaxLines;

    explicit LogList(QWidget* parent = nullptr);

    /// Adds a line at the end; the oldest goes beyond 200 lines. The view follows the new line
    /// unless the list has the focus and a line other than the previous newest is selected.
    void addLine(const QString& line) { addLines({line}); }
    /// Adds lines at the end as addLine would one by one, with one update of the list.
    void addLines(const QStringList& lines);

    /// Yellow on red while `alarm`, black on white otherwise; the colours are only written when
    /// they change.
    void setAlarm(bool alarm);
    [[nodiscard]] bool alarm() const { return alarm_.value_or(true); }

    /// The selected line, -1 when none.
    [[nodiscard]] int selectedRow() const;
    /// The first line in view.
    [[nodiscard]] int topRow() const;
    [[nodiscard]] bool listFocusLost() const { return listFocusLost_; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    /// Brings the newest line into view and leaves no line selected.
    void showNewest();
    void setTopRow(int row);

    bool listFocusLost_ = false;
    std::optional<bool> alarm_;
};

}  // namespace mvs
