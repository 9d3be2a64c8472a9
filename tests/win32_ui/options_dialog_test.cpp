#include "win32_ui/options_dialog.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/options_layout.h"
#include "core/settings/window_placement.h"
#include "fakes/param_name.h"
#include "fakes/recording_log.h"
#include "win32_ui/screen_units.h"

namespace mvs {
namespace {

/// The device list as the system's rows would make it: a built-in port and a USB adapter.
std::vector<ComPortEntry> devices() {
    std::string present(255, '\0');
    present[0] = '\1';
    present[4] = '\1';
    return comPortEntries(
        present, {{"COM1", "Communications Port (COM1)"}, {"COM5", "USB Serial Port (COM5)"}});
}

/// The Options dialog open without a loop of its own, its messages and saves recorded.
class OptionsDialogTest : public ::testing::Test {
protected:
    OptionsDialogTest()
        : running(Settings::defaults()),
          dialog(running, Form2Services{[this](const Settings& settings) {
                                            saved = settings;
                                            return true;
                                        },
                                        log,
                                        [this](HWND /*owner*/, const std::string& message,
                                               bool /*beep*/) { infos.push_back(message); },
                                        [this](Beep kind) { beeps.push_back(kind); },
                                        [] { return devices(); }}) {
        running.serverPassword[0] = "secret";
        dialog.openModeless(nullptr);
    }

    HWND field(const char* section, const char* key) {
        HWND control = dialog.fieldControl(section, key);
        EXPECT_NE(control, nullptr) << section << "/" << key;
        return control;
    }
    void type(const char* section, const char* key, const char* text) {
        setWindowAnsiText(field(section, key), text);
    }
    std::string text(const char* section, const char* key) {
        return windowAnsiText(field(section, key));
    }
    void press(int id) { ::SendMessageW(dialog.handle(), WM_COMMAND, static_cast<WPARAM>(id), 0); }

    Settings running;
    test::RecordingLog log;
    std::optional<Settings> saved;
    std::vector<std::string> infos;
    std::vector<Beep> beeps;
    Form2 dialog;
};

TEST_F(OptionsDialogTest, ShowsTheRunningSettingsAndOkSavesThemAll) {
    ASSERT_TRUE(dialog.isOpen());
    EXPECT_EQ(text("Server", "TCP Port"), "3607");
    EXPECT_EQ(text("COM", "Settings"), "9600,n,8,2");
    EXPECT_EQ(text("Server", "Password"), "secret");
    type("Status", "Timeout", "2.5");
    press(IDOK);
    EXPECT_TRUE(dialog.settingsOK());
    EXPECT_FALSE(dialog.isOpen());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->statusTimeout, 2) << "a half goes to the even neighbour";
    EXPECT_EQ(running.statusTimeout, 2);
    EXPECT_TRUE(infos.empty());
}

struct Refusal {
    std::string name;
    const char* section;
    const char* key;
    const char* typed;
    std::string message;  ///< empty: only a beep
};

class OptionsRefusalTest : public OptionsDialogTest,
                           public ::testing::WithParamInterface<Refusal> {};

TEST_P(OptionsRefusalTest, NamesTheValueKeepsTheDialogOpenAndFocusesTheField) {
    const Refusal& row = GetParam();
    type(row.section, row.key, row.typed);
    press(IDOK);
    EXPECT_FALSE(dialog.settingsOK());
    EXPECT_TRUE(dialog.isOpen());
    EXPECT_FALSE(saved.has_value());
    if (row.message.empty()) {
        EXPECT_TRUE(infos.empty());
        EXPECT_EQ(beeps, std::vector<Beep>{Beep::Exclamation});
    } else {
        EXPECT_EQ(infos, std::vector<std::string>{row.message});
    }
    EXPECT_EQ(::GetFocus(), field(row.section, row.key));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OptionsRefusalTest,
    ::testing::Values(
        Refusal{"BlankPassword", "Server", "Password", "   ", ""},
        Refusal{"PortZero", "Server", "TCP Port", "0", "Invalid Port Number Entered"},
        Refusal{"EmailPortBlank", "Server2", "TCP Port", "", "Invalid Port Number Entered"},
        Refusal{"ComPort256", "COM", "Port", "256", "Invalid COM Port Number Entered"},
        Refusal{"TimeoutNotANumber", "Status", "Timeout", "x", "Invalid Timeout Entered"}),
    test::ParamName{});

TEST_F(OptionsDialogTest, DefaultsPutsBackThePortTheLineAndTheTimeoutOnly) {
    type("Server", "TCP Port", "4000");
    type("COM", "Settings", "19200,e,7,1");
    type("Status", "Timeout", "5");
    type("Server", "IP Address", "10.0.0.9");
    press(3400);  // Defaults
    EXPECT_EQ(text("Server", "TCP Port"), "3607");
    EXPECT_EQ(text("COM", "Settings"), "9600,n,8,2");
    EXPECT_EQ(text("Status", "Timeout"), "60");
    EXPECT_EQ(text("Server", "IP Address"), "10.0.0.9");
    EXPECT_FALSE(saved.has_value()) << "nothing is saved until OK";
}

TEST_F(OptionsDialogTest, AnEditOnAnEarlierPageIsSavedAfterPaging) {
    setWindowAnsiText(::GetDlgItem(dialog.handle(), 3100), "  Out of service ");
    const HWND scrollBar = ::GetDlgItem(dialog.handle(), 3300);
    ::SendMessageW(dialog.handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5),
                   reinterpret_cast<LPARAM>(scrollBar));
    EXPECT_EQ(windowAnsiText(::GetDlgItem(dialog.handle(), 3000)), "51");
    press(IDOK);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->statusText.at(1), "Out of service");
}

TEST_F(OptionsDialogTest, EveryHighPriorityBoxShowsItsCaptionClearOfTheScrollBar) {
    const auto placeOf = [this](HWND control) {
        RECT place{};
        ::GetWindowRect(control, &place);
        ::MapWindowPoints(nullptr, dialog.handle(), reinterpret_cast<POINT*>(&place), 2);
        return place;
    };
    const RECT scrollBar = placeOf(::GetDlgItem(dialog.handle(), 3300));
    for (int row = 0; row < 10; ++row) {
        HWND check = ::GetDlgItem(dialog.handle(), 3200 + row);
        HWND text = ::GetDlgItem(dialog.handle(), 3100 + row);
        ASSERT_NE(check, nullptr);
        const RECT box = placeOf(check);
        EXPECT_LT(box.right, scrollBar.left) << "row " << row;
        EXPECT_GT(box.left, placeOf(text).right) << "row " << row;
        // The caption in the box's font, beside the box itself.
        HDC dc = ::GetDC(check);
        HGDIOBJ old =
            ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(check, WM_GETFONT, 0, 0)));
        SIZE caption{};
        ::GetTextExtentPoint32W(dc, L"High Priority", 13, &caption);
        ::SelectObject(dc, old);
        ::ReleaseDC(check, dc);
        EXPECT_GE(box.right - box.left, caption.cx + ::GetSystemMetrics(SM_CXMENUCHECK))
            << "row " << row << ": the caption is clipped";
    }
}

/// A high-priority box at `dpi`: the caption's width in the dialog's 8-point font drawn at that
/// resolution, and the box itself beside it.
struct HighPriorityCaption {
    int caption = 0;
    int box = 0;
};

HighPriorityCaption highPriorityCaptionAt(int dpi) {
    LOGFONTW face{};
    face.lfHeight = -::MulDiv(8, dpi, 72);
    face.lfCharSet = DEFAULT_CHARSET;
    std::wcsncpy(face.lfFaceName, L"MS Shell Dlg", LF_FACESIZE - 1);
    HFONT font = ::CreateFontIndirectW(&face);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, font);
    SIZE caption{};
    const std::wstring text = wideOfAnsi(statusEditorLayout().checkCaption);
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &caption);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(font);
    return {static_cast<int>(caption.cx), ::MulDiv(::GetSystemMetrics(SM_CXMENUCHECK), dpi, 96)};
}

TEST(HighPriorityBoxTest, ClearOfItsTextAndTheScrollBarAtEveryCommonResolution) {
    const StatusEditorLayout& layout = statusEditorLayout();
    int groupLeft = -1;
    for (const OptionsGroupLayout& group : optionsDialogLayout().groups) {
        if (group.group == OptionsGroup::StatusMessages) {
            groupLeft = group.place.left;
        }
    }
    ASSERT_GE(groupLeft, 0);
    for (const int dpi : {96, 120, 144}) {
        SCOPED_TRACE(dpi);
        const HighPriorityCaption drawn = highPriorityCaptionAt(dpi);
        // What the dialog asks for: the caption, the box and the gap before the caption.
        const HorizontalSpan box = highPriorityBoxSpan(
            groupLeft, dpi, drawn.caption + drawn.box + twipsToPixels(120, dpi));
        const RECT text = pixelRectAt(dpi, groupLeft + layout.text.left, 0, layout.text.width, 0);
        const RECT scrollBar =
            pixelRectAt(dpi, groupLeft + layout.scrollBar.left, 0, layout.scrollBar.width, 0);
        EXPECT_GT(box.left, text.right);
        EXPECT_LT(box.left + box.width, scrollBar.left);
        EXPECT_GE(box.width, drawn.caption + drawn.box) << "the caption is clipped";
    }
}

TEST_F(OptionsDialogTest, TheDeviceListShowsThePortsByTheSystemsNamesAndStoresTheirPaths) {
    HWND list = field("COM", "Device");
    ASSERT_EQ(::SendMessageW(list, CB_GETCOUNT, 0, 0), 2);
    std::vector<std::string> shown;
    for (int i = 0; i < 2; ++i) {
        std::wstring item(static_cast<std::size_t>(::SendMessageW(list, CB_GETLBTEXTLEN, i, 0)),
                          L'\0');
        ::SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
        shown.push_back(ansiOfWide(item));
    }
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Communications Port (COM1)", "USB Serial Port (COM5)"}));
    ::SendMessageW(list, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(text("COM", "Device"), "USB Serial Port (COM5)");
    press(IDOK);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->comDevice, "\\\\.\\COM5") << "stored as the path that opens it";
    EXPECT_EQ(running.comDevice, "\\\\.\\COM5");
}

TEST(OptionsDialogDeviceTest, AStoredPathTheListKnowsIsShownByItsNameAndOneItDoesNotAsItIs) {
    for (const auto& [stored, shown] :
         {std::pair<std::string, std::string>{"\\\\.\\COM5", "USB Serial Port (COM5)"},
          {"\\\\.\\COM9", "\\\\.\\COM9"}}) {
        Settings running = Settings::defaults();
        running.serverPassword[0] = "secret";
        running.comDevice = stored;
        test::RecordingLog log;
        Form2 dialog(running, Form2Services{[](const Settings&) { return true; }, log,
                                            [](HWND, const std::string&, bool) {}, [](Beep) {},
                                            [] { return devices(); }});
        dialog.openModeless(nullptr);
        EXPECT_EQ(windowAnsiText(dialog.fieldControl("COM", "Device")), shown) << stored;
    }
}

TEST_F(OptionsDialogTest, AnEmptyDeviceShowsTheComPortsOwnDeviceAsThePortIsTyped) {
    EXPECT_EQ(dialog.devicePlaceholder(), "\\\\.\\COM1");
    type("COM", "Port", "7");
    EXPECT_EQ(dialog.devicePlaceholder(), "\\\\.\\COM7");
    type("COM", "Port", "256");
    EXPECT_EQ(dialog.devicePlaceholder(), "") << "no device for a refused number";
}

}  // namespace
}  // namespace mvs
