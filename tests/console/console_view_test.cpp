#include "console/console_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/param_name.h"
#include "fakes/recording_log.h"

namespace mvs {
namespace {

using ::testing::ElementsAre;

struct PanelState {
    Panel panel;
    std::string text;
    bool visible;
};

struct StatusLineCase {
    const char* name;
    std::vector<PanelState> panels;
    std::string line;
};

class ConsoleStatusLineTest : public ::testing::TestWithParam<StatusLineCase> {};

TEST_P(ConsoleStatusLineTest, JoinsTheVisiblePanelsThatHoldText) {
    std::vector<std::string> reported;
    ConsoleView view([&reported](const std::string& line) { reported.push_back(line); });
    for (const PanelState& state : GetParam().panels) {
        view.setPanelText(state.panel, state.text);
        view.setPanelVisible(state.panel, state.visible);
    }
    EXPECT_EQ(view.statusLine(), GetParam().line);
    // Every change is handed on as it happens: the last one reported is the line as it stands.
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Panels, ConsoleStatusLineTest,
    ::testing::Values(
        StatusLineCase{"AllFour",
                       {{Panel::Net, "Connected to Zantor ", true},
                        {Panel::Net2, "Connected to Email Zantor ", true},
                        {Panel::Com, "COM 1 (9600,n,8,2) ", true},
                        {Panel::Channel, "RF Idle ", true}},
                       "Connected to Zantor \u00B7 Connected to Email Zantor \u00B7 "
                       "COM 1 (9600,n,8,2) \u00B7 RF Idle"},
        StatusLineCase{"HiddenPanelLeftOut",
                       {{Panel::Net, "Not Connected to Zantor ", true},
                        {Panel::Net2, "Not Connected to Email Zantor ", false},
                        {Panel::Com, "COM1 Error! ", true}},
                       "Not Connected to Zantor \u00B7 COM1 Error!"},
        StatusLineCase{"BlankPanelLeftOut",
                       {{Panel::Net, "   ", true}, {Panel::Channel, " No COM ", true}},
                       "No COM"},
        StatusLineCase{
            "SingleByteTextAsUtf8", {{Panel::Channel, "RF 20\xB0 ", true}}, "RF 20\u00B0"},
        StatusLineCase{"NothingShown", {{Panel::Net, "Connected ", false}}, ""}),
    test::ParamName{});

TEST(ConsoleViewTest, TheWarningIsALogLineAndNeverStaysOpen) {
    ConsoleView view;
    view.showWarning("no data sent to the server");  // no log yet: nowhere to go
    test::RecordingLog log;
    view.setLog(&log);
    view.showWarning("no data sent to the server");
    EXPECT_THAT(log.lines, ElementsAre("<WARNING> no data sent to the server"));
    EXPECT_FALSE(view.isWarningOpen());
}

}  // namespace
}  // namespace mvs
