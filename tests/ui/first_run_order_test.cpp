// The start of the window program when its settings need the first-run configuration and their
// loading logged an error: the error is read before the Options dialog opens.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPushButton>
#include <string>
#include <vector>

#include "core/gateway.h"
#include "core/settings/password.h"
#include "core/settings/settings.h"
#include "ui/first_run.h"
#include "ui/info_dialog.h"
#include "ui/options_dialog.h"
#include "ui/ui_harness.h"

namespace mvs {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class FirstRunAtStartTest : public ::testing::Test {
protected:
    /// Loads a settings file without a password whose COM port does not fit 16 bits: loading it
    /// logs an error while the main window is hidden, and the start needs the first run.
    void SetUp() override {
        ASSERT_TRUE(window.store.WriteSetting("COM", "Port", "99999"));
        settings = loadSettings(window.store, key);
        ASSERT_FALSE(startupTestPasses(settings));
        ASSERT_NE(window.form.infoDialog(), nullptr);
        ASSERT_TRUE(window.form.infoDialog()->isVisible());
    }

    Form2Services services() {
        return {[this](const Settings& edited) { return saveSettings(window.store, key, edited); },
                window.log,
                {},
                {},
                [] { return std::vector<SerialDevice>{}; }};
    }

    test::WindowFixture window;
    PasswordKey key = PasswordKey::factoryDefault();
    Settings settings;
};

TEST_F(FirstRunAtStartTest, TheErrorIsDismissedBeforeTheOptionsDialogOpens) {
    std::vector<std::string> order;
    const test::WhenModalOpens<frmInfo> readError([&order](frmInfo& info) {
        order.push_back("error " + info.text().toStdString());
        info.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    });
    const test::WhenModalOpens<Form2> configure([this, &order](Form2& options) {
        const bool errorStillOpen = window.form.infoDialog() != nullptr;
        order.emplace_back(errorStillOpen ? "options over the error" : "options");
        options.reject();
    });

    EXPECT_FALSE(runFirstRunConfigurationAtStart(window.form, settings, services(), {}));
    EXPECT_THAT(order,
                ElementsAre(StartsWith("error <ERROR> Main (Overflow: COM Port 99999"), "options"));
}

TEST_F(FirstRunAtStartTest, AnEndOfTheRunWhileTheErrorIsOpenOpensNoOptionsDialog) {
    const test::WhenModalOpens<frmInfo> endRun(
        [this](frmInfo& /*info*/) { window.form.endSession(); });
    bool optionsOpened = false;
    const test::WhenModalOpens<Form2> configure([&optionsOpened](Form2& options) {
        optionsOpened = true;
        options.reject();
    });

    EXPECT_FALSE(runFirstRunConfigurationAtStart(window.form, settings, services(), {}));
    EXPECT_TRUE(endRun.acted());
    EXPECT_FALSE(optionsOpened);
}

}  // namespace
}  // namespace mvs
