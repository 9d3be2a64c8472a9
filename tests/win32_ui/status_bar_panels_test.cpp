#include "win32_ui/status_bar_panels.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/gateway_view.h"
#include "core/settings/settings.h"
#include "win32_ui/main_window.h"
#include "win32_ui/screen_units.h"

namespace mvs {
namespace {

/// The main window at a placement in twips, with the status bar's panels as the engine sets them
/// at the start: the primary link, the e-mail link when there is one, the port and the channel.
class StatusBarTest : public ::testing::TestWithParam<bool> {
protected:
    /// Made after the common controls' classes are registered.
    static std::unique_ptr<Form1> makeForm() {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&controls);
        return std::make_unique<Form1>(Win32Attention{});
    }

    StatusBarTest() {
        const bool separateEmail = GetParam();
        form.setPanelText(Panel::Net, "Not Connected to Zantor ");
        form.setPanelText(Panel::Net2, "Not Connected to Email Zantor ");
        form.setPanelVisible(Panel::Net2, separateEmail);
        form.setPanelText(Panel::Com, "COM 1 (9600,n,8,2) ");
        form.setPanelText(Panel::Channel, "RF Idle ");
    }

    void resizeTo(int width, int height) {
        ::SetWindowPos(form.handle(), nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    /// Every shown panel's text fits its part of the bar, the last one beside the size grip.
    void expectEveryPanelReadable(const char* where) {
        HWND bar = form.StatusBar1().handle();
        RECT inner{};
        ::GetClientRect(bar, &inner);
        std::vector<Panel> shown;
        for (const Panel panel : {Panel::Net, Panel::Net2, Panel::Com, Panel::Channel}) {
            if (form.StatusBar1().isVisible(panel)) {
                shown.push_back(panel);
            }
        }
        ASSERT_EQ(::SendMessageW(bar, SB_GETPARTS, 0, 0), static_cast<LRESULT>(shown.size()));
        for (std::size_t part = 0; part < shown.size(); ++part) {
            RECT place{};
            ::SendMessageW(bar, SB_GETRECT, part, reinterpret_cast<LPARAM>(&place));
            int right = std::min<int>(place.right, inner.right);
            if (part + 1 == shown.size()) {
                right -= ::GetSystemMetrics(SM_CXVSCROLL);  // the size grip
            }
            EXPECT_GE(right - place.left, form.StatusBar1().textWidth(shown[part]))
                << where << ": " << form.StatusBar1().text(shown[part]);
        }
    }

    std::unique_ptr<Form1> form_ = makeForm();
    Form1& form = *form_;
};

TEST_P(StatusBarTest, EveryPanelIsReadableAtTheDefaultSize) {
    const WindowPlacement defaults;
    const int width = pixelsOfTwips(form.handle(), defaults.width);
    resizeTo(width, pixelsOfTwips(form.handle(), defaults.height));
    RECT outer{};
    ::GetWindowRect(form.handle(), &outer);
    EXPECT_EQ(outer.right - outer.left, width) << "the panels fit without widening the window";
    expectEveryPanelReadable("default size");
}

TEST_P(StatusBarTest, EveryPanelIsReadableAtTheSmallestSizeTheWindowAllows) {
    resizeTo(pixelsOfTwips(form.handle(), 1000), pixelsOfTwips(form.handle(), 500));
    expectEveryPanelReadable("smallest size");
}

TEST_P(StatusBarTest, ALongerTextWidensAWindowThatIsTooNarrowForIt) {
    resizeTo(pixelsOfTwips(form.handle(), 1000), pixelsOfTwips(form.handle(), 500));
    form.setPanelText(Panel::Net, "Connected - update available ");
    form.setPanelText(Panel::Com, "COM 255 (115200,e,7,1.5) ");
    expectEveryPanelReadable("after the longer texts");
}

INSTANTIATE_TEST_SUITE_P(EmailServer, StatusBarTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& email) {
                             return email.param ? "WithEmailServer" : "WithoutEmailServer";
                         });

}  // namespace
}  // namespace mvs
