/*
 * Checks the log's list box in a window that is never shown, with no message loop running:
 * SendMessage calls the window directly, so each result can be read at once. The parent is a plain
 * STATIC window that passes nothing on to the list, so the tests themselves call notified() and
 * colours() where a real parent would react to a message.
 */
#include "win32_ui/log_list_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mvs {
namespace {

/// A hidden parent window with the log's list box in it, about ten lines high.
class LogListBoxTest : public ::testing::Test {
protected:
    LogListBoxTest() {
        parent_ = ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                    nullptr, ::GetModuleHandleW(nullptr), nullptr);
        list.create(parent_);
        // The row height depends on the font, so the list is sized from it: rows of 16 pixels give
        // a height of 164.
        const auto row = ::SendMessageW(list.handle(), LB_GETITEMHEIGHT, 0, 0);
        ::MoveWindow(list.handle(), 0, 0, 380, static_cast<int>(row * 10 + 4), FALSE);
    }
    // Destroying the parent takes the list box inside it along, before the member `list` is
    // destroyed.
    ~LogListBoxTest() override { ::DestroyWindow(parent_); }
    LogListBoxTest(const LogListBoxTest&) = delete;
    LogListBoxTest& operator=(const LogListBoxTest&) = delete;
    LogListBoxTest(LogListBoxTest&&) = delete;
    LogListBoxTest& operator=(LogListBoxTest&&) = delete;

    void fill(int lines) {
        std::vector<std::string> batch;
        for (int i = 0; i < lines; ++i) {
            batch.push_back("line " + std::to_string(added_++));
        }
        list.addLines(batch);
    }
    std::string lineAt(int row) {
        // LB_GETTEXT is not told the buffer's size, so this is only for the short lines of fill(),
        // not for the 200-letter ones.
        wchar_t text[64] = {};
        ::SendMessageW(list.handle(), LB_GETTEXT, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(text));
        return std::string(text, text + ::wcslen(text));
    }
    void select(int row) {
        ::SendMessageW(list.handle(), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    }

    HWND parent_ = nullptr;
    LogListBox list;
    int added_ = 0;
};

TEST_F(LogListBoxTest, KeepsTheNewest200LinesAndFollowsThemWithNothingSelected) {
    ASSERT_NE(list.handle(), nullptr);
    fill(250);
    EXPECT_EQ(list.count(), 200);
    EXPECT_EQ(lineAt(0), "line 50");
    EXPECT_EQ(lineAt(199), "line 249");
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_GT(list.topRow(), 180) << "the newest line is in view";
}

TEST_F(LogListBoxTest, AnOldLineReadWithTheFocusKeepsItsPlaceAtTheLimit) {
    fill(200);
    // The hidden window has no real focus, so the list is told of it as its parent would tell it.
    list.notified(LBN_SETFOCUS);
    select(100);
    ::SendMessageW(list.handle(), LB_SETTOPINDEX, 95, 0);
    fill(1);
    EXPECT_EQ(lineAt(list.selectedRow()), "line 100");
    EXPECT_EQ(list.topRow(), 94) << "the same lines stay in view";

    list.notified(LBN_KILLFOCUS);
    EXPECT_TRUE(list.focusLost());
    EXPECT_EQ(list.selectedRow(), -1) << "leaving the list jumps to the newest line";
    EXPECT_GT(list.topRow(), 180);
}

TEST_F(LogListBoxTest, StartsYellowOnRedAndTurnsBlackOnWhite) {
    EXPECT_TRUE(list.alarm());
    const HDC dc = ::GetDC(list.handle());
    list.colours(dc);
    EXPECT_EQ(::GetTextColor(dc), RGB(255, 255, 0));
    EXPECT_EQ(::GetBkColor(dc), RGB(255, 0, 0));
    list.setAlarm(false);
    // setAlarm() is not given this device context, so the colours must be set in it again.
    list.colours(dc);
    EXPECT_EQ(::GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(::GetBkColor(dc), RGB(255, 255, 255));
    ::ReleaseDC(list.handle(), dc);
}

TEST_F(LogListBoxTest, ScrollsSidewaysOnlyWhileALineIsWiderThanTheList) {
    const auto sidewaysBar = [this] {
        return (::GetWindowLongW(list.handle(), GWL_STYLE) & WS_HSCROLL) != 0;
    };
    fill(20);
    EXPECT_FALSE(sidewaysBar()) << "short lines";
    RECT inner{};
    ::GetClientRect(list.handle(), &inner);
    EXPECT_LE(list.scrollWidth(), inner.right);

    list.addLines({std::string(200, 'W')});
    EXPECT_TRUE(sidewaysBar()) << "a line wider than the list";
    EXPECT_GT(list.scrollWidth(), inner.right);

    // The 200 new lines fill the whole limit and push the wide one out, so the scroll width has to
    // shrink again, as it must after clear().
    fill(200);  // the wide line leaves the list
    EXPECT_FALSE(sidewaysBar());
    list.addLines({std::string(200, 'W')});
    list.clear();
    EXPECT_FALSE(sidewaysBar()) << "an emptied list";
}

}  // namespace
}  // namespace mvs
