#pragma once
// The event log of the main window (List1) in a Windows list box: the newest 200 lines, yellow
// on red while the alarm is on, and a view that follows new lines unless the operator is reading
// an older one (the rules are core/view/log_list_rules.h). It scrolls sideways only while a line
// is wider than the list.

#include <windows.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/log/event_log.h"
#include "win32_ui/gdi_object.h"

namespace mvs {

class LogListBox final : public LogLineSink {
public:
    static constexpr int kControlId = 1001;

    LogListBox() = default;
    LogListBox(const LogListBox&) = delete;
    LogListBox& operator=(const LogListBox&) = delete;
    LogListBox(LogListBox&&) = delete;
    LogListBox& operator=(LogListBox&&) = delete;
    ~LogListBox() override = default;

    /// Makes the list box inside `parent`, which hands it its notifications and colour requests.
    void create(HWND parent);
    [[nodiscard]] HWND handle() const { return list_; }

    void logLine(const std::string& line) override { addLines({line}); }
    void addLines(const std::vector<std::string>& lines);
    void clear();

    /// Yellow on red while `alarm`, black on white otherwise; repainted only when it changes.
    void setAlarm(bool alarm);
    [[nodiscard]] bool alarm() const { return alarm_.value_or(true); }

    /// The parent's WM_CTLCOLORLISTBOX for this list: the brush to paint with.
    HBRUSH colours(HDC dc) const;
    /// The parent's WM_COMMAND from this list (LBN_SETFOCUS, LBN_KILLFOCUS).
    void notified(int code);

    [[nodiscard]] int count() const;
    [[nodiscard]] int selectedRow() const;
    [[nodiscard]] int topRow() const;
    [[nodiscard]] bool focusLost() const { return focusLost_; }

    /// How far the list scrolls sideways: the widest line's width in pixels.
    [[nodiscard]] int scrollWidth() const;

private:
    void showNewest();
    [[nodiscard]] int widthOf(const std::wstring& text) const;
    /// Sets the sideways scroll to the widest line in the list.
    void fitScrollWidth();

    HWND list_ = nullptr;
    /// Each line's width in pixels, in the list's order.
    std::deque<int> widths_;
    bool focusLost_ = false;
    std::optional<bool> alarm_;
    Brush red_{::CreateSolidBrush(RGB(255, 0, 0))};
    Brush white_{::CreateSolidBrush(RGB(255, 255, 255))};
};

}  // namespace mvs
