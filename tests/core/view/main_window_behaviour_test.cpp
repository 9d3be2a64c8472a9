/*
 * Drives MainWindowBehaviour through a fake window that holds its state in plain flags and lists
 * what it is asked to do. The first group attaches a real settings file and runs load, show,
 * change and end of session at three resolutions, to see which numbers are saved. The second group
 * has no settings file and checks the order of events for closing, warnings and the first error.
 * The behaviour reads the flags back, so a test changes a flag first and then tells the behaviour
 * about it.
 */
#include "core/view/main_window_behaviour.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/settings/settings_store.h"
#include "fakes/recording_log.h"
#include "fakes/temp_dir.h"
#include "support/system_file_store.h"

namespace mvs {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// A window that keeps its frame in whole pixels at `dotsPerInch`, as a toolkit does, and
/// writes down what its behaviour asks of it.
class FakeWindow final : public MainWindowOperations {
public:
    explicit FakeWindow(double dotsPerInch) : dpi_(dotsPerInch) {}

    [[nodiscard]] bool isWindowVisible() const override { return visible; }
    [[nodiscard]] bool isWindowMinimized() const override { return minimized; }
    [[nodiscard]] bool isWindowMaximized() const override { return maximized; }
    [[nodiscard]] ScreenTwips screenTwips() const override { return {19200, 14400}; }
    [[nodiscard]] WindowPlacement frameTwips() const override {
        // The state given here is normal whatever the flags say; minimized and maximized are asked
        // for separately.
        return WindowPlacement{kWindowNormal, twips(frame.width), twips(frame.height),
                               twips(frame.x), twips(frame.y)};
    }
    void place(const WindowPlacement& placement) override {
        // Rounding to whole pixels loses twips on purpose. At 120 dots per inch a pixel is 12
        // twips, so X=105 becomes 9 pixels and reads back as 108.
        frame = WindowPlacement{placement.state, pixels(placement.width), pixels(placement.height),
                                pixels(placement.x), pixels(placement.y)};
        events.push_back("place " + std::to_string(placement.state));
    }
    void clearLog() override { events.emplace_back("clear log"); }
    void showWindow() override {
        visible = true;
        events.emplace_back("show");
    }
    void hideWindow() override {
        visible = false;
        events.emplace_back("hide");
    }
    void restore(bool toMaximized) override {
        minimized = false;
        maximized = toMaximized;
        events.emplace_back(toMaximized ? "restore maximized" : "restore normal");
    }
    bool askYesNo(const std::string& question) override {
        events.push_back("ask " + question);
        return answerYes;
    }
    void openFirstError(const std::string& text) override {
        // The dialog counts as open until a test clears the flag and calls firstErrorClosed().
        firstErrorOpen = true;
        events.push_back("first error " + text);
    }
    [[nodiscard]] bool isFirstErrorShown() const override { return firstErrorOpen; }
    void openWarning(const std::string& message) override {
        warningOpen = true;
        events.push_back("warning " + message);
    }
    [[nodiscard]] bool isWarningShown() const override { return warningOpen; }
    void closeWarningDialog() override {
        warningOpen = false;
        events.emplace_back("close warning");
    }
    // Only noted: the test itself makes the closeRequested() call that a toolkit's close event
    // would lead to.
    void requestClose() override { events.emplace_back("close request"); }
    void afterUnload() override { events.emplace_back("unloaded"); }

    /// In pixels.
    WindowPlacement frame{};
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool answerYes = true;
    bool firstErrorOpen = false;
    bool warningOpen = false;
    std::vector<std::string> events;

private:
    [[nodiscard]] std::int32_t pixels(std::int32_t twips) const {
        return static_cast<std::int32_t>(std::lround(twips * dpi_ / kTwipsPerInch));
    }
    [[nodiscard]] std::int32_t twips(std::int32_t pixels) const {
        return static_cast<std::int32_t>(std::lround(pixels * kTwipsPerInch / dpi_));
    }
    double dpi_;
};

class MainWindowBehaviourTest : public ::testing::TestWithParam<double> {
protected:
    void givenPlacement(const std::string& text) {
        test::writeFile(dir / "mvSource.ini", "[Window]\r\n" + text);
    }
    [[nodiscard]] WindowPlacement savedPlacement() { return loadWindowPlacement(store); }

    test::TempDir dir;
    test::RecordingLog log;
    test::SystemFileStore files;
    SettingsStore store{dir / "mvSource.ini", log, files};
    FakeWindow window{GetParam()};
    // Declared after the window because it is built on it.
    MainWindowBehaviour behaviour{window};
};

TEST_P(MainWindowBehaviourTest, AnUntouchedPlacementIsSavedAsItWasRead) {
    givenPlacement("State=0\r\nWidth=8175\r\nHeight=6690\r\nX=105\r\nY=105\r\n");
    // The store has to be attached before the load; without one the load only empties the log and
    // no placement is read.
    behaviour.attach(nullptr, &store);
    behaviour.ensureLoaded();
    behaviour.showAtStart();
    behaviour.windowChanged();  // the first show's own size and move messages
    behaviour.endSession();

    // These are the numbers of the file, not of the frame. At 120 dots per inch the frame reads
    // back as 8172 wide at 108, so saving the frame would shift the window a little at every run.
    const WindowPlacement saved = savedPlacement();
    EXPECT_EQ(saved.state, kWindowNormal);
    EXPECT_EQ(saved.width, 8175);
    EXPECT_EQ(saved.height, 6690);
    EXPECT_EQ(saved.x, 105);
    EXPECT_EQ(saved.y, 105);
}

TEST_P(MainWindowBehaviourTest, AMovedWindowIsSavedWhereItWentAndKeepsItsUntouchedSize) {
    givenPlacement("State=0\r\nWidth=8175\r\nHeight=6690\r\nX=105\r\nY=105\r\n");
    behaviour.attach(nullptr, &store);
    behaviour.ensureLoaded();
    behaviour.showAtStart();
    window.frame.x += 100;
    behaviour.windowChanged();
    behaviour.endSession();

    const WindowPlacement saved = savedPlacement();
    // Each value is judged by itself: the moved X is saved from the frame, while the width and Y,
    // which did not change, keep the numbers that were read.
    EXPECT_EQ(saved.x, window.frameTwips().x);
    EXPECT_NE(saved.x, 105);
    EXPECT_EQ(saved.width, 8175);
    EXPECT_EQ(saved.y, 105);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, MainWindowBehaviourTest,
                         ::testing::Values(96.0, 120.0, 144.0),
                         [](const ::testing::TestParamInfo<double>& resolution) {
                             // A test name may hold only letters, digits and underscores, so the
                             // resolution is cut to a whole number to lose its decimal point.
                             return std::to_string(static_cast<int>(resolution.param)) + "dpi";
                         });

class MainWindowCloseTest : public ::testing::Test {
protected:
    FakeWindow window{96.0};
    MainWindowBehaviour behaviour{window};
};

TEST_F(MainWindowCloseTest, TheOperatorsCloseOfAShownWindowAsksAndNoKeepsItOpen) {
    behaviour.ensureLoaded();
    behaviour.showAtStart();
    window.answerYes = false;
    EXPECT_FALSE(behaviour.closeRequested());
    EXPECT_FALSE(behaviour.record().unloaded);
    window.answerYes = true;
    // The refused close left nothing behind, so the second one asks again and then unloads.
    EXPECT_TRUE(behaviour.closeRequested());
    EXPECT_THAT(window.events,
                ElementsAre("clear log", "show", "ask Are you sure you want to exit?",
                            "ask Are you sure you want to exit?", "unloaded"));
}

TEST_F(MainWindowCloseTest, ExitAsksTooAndAMinimizedWindowComesBackFirst) {
    behaviour.showAtStart();
    window.maximized = true;
    // The change is reported while the window is maximized and before it is minimized, so
    // maximized is the state to come back to.
    behaviour.windowChanged();
    window.minimized = true;
    behaviour.exitChoice();
    // Exit only requests a close. The restore and the question belong to closeRequested(), so a
    // minimized window is brought back before it asks.
    EXPECT_THAT(window.events, ElementsAre("show", "close request"));
    window.events.clear();
    EXPECT_TRUE(behaviour.closeRequested());
    EXPECT_THAT(window.events,
                ElementsAre("restore maximized", "ask Are you sure you want to exit?", "unloaded"));
}

TEST_F(MainWindowCloseTest, TheEndOfTheSessionNeverAsksClosesTheWarningAndUnloadsOnce) {
    behaviour.showAtStart();
    behaviour.showWarning("no connection");
    behaviour.showWarning("no connection");  // already open
    behaviour.endSession();
    behaviour.endSession();
    EXPECT_TRUE(behaviour.closeRequested()) << "a close after the end goes without a question";
    // The second warning, the second end and the later close add no event. The warning is closed
    // before the unload, and the window is hidden last.
    EXPECT_THAT(window.events,
                ElementsAre("show", "warning no connection", "close warning", "unloaded", "hide"));
}

TEST_F(MainWindowCloseTest, TheFirstErrorShowsOnceAndHoldsTheWindowBackUntilItCloses) {
    EXPECT_TRUE(behaviour.showFirstError("<ERROR> one"));
    EXPECT_FALSE(behaviour.showFirstError("<ERROR> two"));
    behaviour.showAtStart();
    EXPECT_FALSE(window.visible);
    // The flag is cleared first because the window is held back while the dialog is shown.
    window.firstErrorOpen = false;
    behaviour.firstErrorClosed();
    EXPECT_TRUE(window.visible);
    // A repeated call must not show the window again.
    behaviour.firstErrorClosed();
    EXPECT_THAT(window.events, ElementsAre("first error <ERROR> one", "show"));
}

TEST_F(MainWindowCloseTest, AShownWindowTakesNoFirstErrorDialog) {
    behaviour.showAtStart();
    // The first error is for the time before the window shows; later it is refused and no dialog
    // opens.
    EXPECT_FALSE(behaviour.showFirstError("<ERROR> late"));
    EXPECT_THAT(window.events, ElementsAre("show"));
}

TEST_F(MainWindowCloseTest, WithoutASettingsFileTheLoadOnlyEmptiesTheLogAndNothingIsSaved) {
    behaviour.ensureLoaded();
    behaviour.ensureLoaded();
    behaviour.endSession();
    // Two loads empty the log once, and with no store the session still ends in the same way.
    EXPECT_THAT(window.events, ElementsAre("clear log", "unloaded", "hide"));
    EXPECT_TRUE(behaviour.record().unloaded);
}

}  // namespace
}  // namespace mvs
