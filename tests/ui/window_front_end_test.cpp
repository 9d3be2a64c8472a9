// The window's front end of the start-up: the View menu's Options restart the links only when
// they saved, and a stop closes whatever modal dialog is open and ends the run.

#include "ui/window_front_end.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidgetItem>
#include <QPushButton>
#include <vector>

#include "ui/options_dialog.h"
#include "ui/ui_harness.h"

namespace mvs {
namespace {

using test::WhenModalOpens;

class WindowFrontEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.start();
        front.attach(rig.gateway, &rig.store, [this] { ++ends; });
    }
    void TearDown() override { front.attach(nullptr, nullptr, {}); }

    void chooseOptions() {
        front.mainWindow().findChild<QAction*>(QStringLiteral("optionsChoice"))->trigger();
    }

    test::WindowFixture rig;
    WindowFrontEnd front{PasswordKey::factoryDefault(), nullptr, rig.recorder.attention()};
    int ends = 0;
};

TEST_F(WindowFrontEndTest, OptionsRestartTheLinksOnlyWhenSaved) {
    const int closes = rig.socket0.closes;
    const WhenModalOpens<Form2> cancel([](Form2& options) {
        options.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    });
    chooseOptions();
    ASSERT_TRUE(cancel.acted());
    EXPECT_EQ(rig.socket0.closes, closes) << "cancelled: nothing restarts";

    const WhenModalOpens<Form2> ok([](Form2& options) {
        options.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    });
    chooseOptions();
    ASSERT_TRUE(ok.acted());
    EXPECT_GT(rig.socket0.closes, closes) << "saved: the links restart";
    EXPECT_TRUE(rig.timer2a.isEnabled());
}

TEST_F(WindowFrontEndTest, AStopClosesTheOpenDialogAndEndsTheRun) {
    const WhenModalOpens<Form2> stopInside([this](Form2& /*options*/) { front.endSession(); });
    chooseOptions();
    ASSERT_TRUE(stopInside.acted());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog's own loop ended";
    EXPECT_TRUE(front.mainWindow().isUnloaded());
    EXPECT_EQ(ends, 1) << "the run ends with the window's unload steps";
}

TEST_F(WindowFrontEndTest, LinesWaitingForTheListsNextBatchGoInAtTheUnload) {
    const std::vector<LogLineSink*> sinks = front.logSinks();
    ASSERT_FALSE(sinks.empty());
    const int before = front.mainWindow().List1().count();
    // Two lines within the list's least gap: the second waits for the gap's end.
    sinks.front()->logLine("first");
    front.mainWindow().flushLog();
    sinks.front()->logLine("last before the close");
    EXPECT_EQ(front.mainWindow().List1().count(), before + 1);
    front.unload();
    ASSERT_EQ(front.mainWindow().List1().count(), before + 2);
    EXPECT_EQ(front.mainWindow().List1().item(before + 1)->text(),
              QStringLiteral("last before the close"));
}

}  // namespace
}  // namespace mvs
