#include "win32_ui/log_list_box.h"

#include <algorithm>

#include "core/view/log_list_rules.h"
#include "win32_ui/screen_units.h"

namespace mvs {

void LogListBox::create(HWND parent) {
    // Its height is not rounded to whole lines: it fills the window above the status bar.
    list_ = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP |
                                  LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS,
                              0, 0, 0, 0, parent,
                              // A child's id travels as its menu handle
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlId)),
                              ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)),
                   FALSE);
    setAlarm(true);
}

int LogListBox::count() const {
    return static_cast<int>(::SendMessageW(list_, LB_GETCOUNT, 0, 0));
}

int LogListBox::selectedRow() const {
    return static_cast<int>(::SendMessageW(list_, LB_GETCURSEL, 0, 0));
}

int LogListBox::topRow() const {
    return static_cast<int>(::SendMessageW(list_, LB_GETTOPINDEX, 0, 0));
}

void LogListBox::addLines(const std::vector<std::string>& lines) {
    if (list_ == nullptr || lines.empty()) {
        return;
    }
    const LogListAdd plan = planLogListAdd(
        LogListState{count(), selectedRow(), topRow(), focusLost_}, static_cast<int>(lines.size()));
    // One repaint for the whole change.
    ::SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    for (const std::string& line : lines) {
        const std::wstring text = wideOfAnsi(line);
        ::SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        widths_.push_back(widthOf(text));
    }
    for (int i = 0; i < plan.removeFront; ++i) {
        ::SendMessageW(list_, LB_DELETESTRING, 0, 0);
        if (!widths_.empty()) {
            widths_.pop_front();
        }
    }
    fitScrollWidth();
    if (plan.follow) {
        showNewest();
    } else if (plan.removeFront > 0) {
        ::SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(plan.selected), 0);
        ::SendMessageW(list_, LB_SETTOPINDEX, static_cast<WPARAM>(plan.top), 0);
    }
    ::SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list_, nullptr, TRUE);
    ::UpdateWindow(list_);
}

void LogListBox::clear() {
    ::SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    widths_.clear();
    fitScrollWidth();
}

int LogListBox::widthOf(const std::wstring& text) const {
    HDC context = ::GetDC(list_);
    auto* font = reinterpret_cast<HFONT>(::SendMessageW(list_, WM_GETFONT, 0, 0));
    HGDIOBJ before = ::SelectObject(context, font);
    SIZE extent{};
    ::GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
    ::SelectObject(context, before);
    ::ReleaseDC(list_, context);
    // The list box draws its lines a little in from its left edge.
    return extent.cx + 2 * ::GetSystemMetrics(SM_CXBORDER) + 2;
}

int LogListBox::scrollWidth() const {
    return static_cast<int>(::SendMessageW(list_, LB_GETHORIZONTALEXTENT, 0, 0));
}

void LogListBox::fitScrollWidth() {
    const int widest = widths_.empty() ? 0 : *std::ranges::max_element(widths_);
    // The list shows its sideways bar only while this is wider than the list.
    ::SendMessageW(list_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest), 0);
}

void LogListBox::showNewest() {
    const int lines = count();
    if (lines > 0) {
        // Selecting the newest line scrolls it into view; the selection then goes.
        ::SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(lines - 1), 0);
    }
    ::SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void LogListBox::setAlarm(bool alarm) {
    if (alarm_ == alarm) {
        return;
    }
    alarm_ = alarm;
    ::InvalidateRect(list_, nullptr, TRUE);
}

HBRUSH LogListBox::colours(HDC dc) const {
    const bool red = alarm();
    ::SetTextColor(dc, red ? RGB(255, 255, 0) : RGB(0, 0, 0));
    ::SetBkColor(dc, red ? RGB(255, 0, 0) : RGB(255, 255, 255));
    return red ? red_.get() : white_.get();
}

void LogListBox::notified(int code) {
    if (code == LBN_SETFOCUS) {
        focusLost_ = false;
    } else if (code == LBN_KILLFOCUS) {
        // From now on new lines scroll into view again.
        focusLost_ = true;
        showNewest();
    }
}

}  // namespace mvs
