/*
 * Runs the Options controller against a dialog held in memory, where typing is a change to a field
 * and each request to the dialog goes on a list. The actions for saving, telling and beeping write
 * to the same list or to their own, so a test can check the order across both sides. OK goes
 * through storing the status rows, the check, the busy caption, the save and the close; a refusal
 * stops at the check. Later tests build a second controller on the same dialog, with some actions
 * left out.
 */
#include "core/view/options_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/settings/options_layout.h"
#include "core/settings/settings_schema.h"
#include "fakes/param_name.h"
#include "fakes/recording_log.h"

namespace mvs {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const SettingRow& rowOf(const char* section, const char* key) {
    const SettingRow* row = findSettingRow(section, key);
    EXPECT_NE(row, nullptr) << section << "/" << key;
    return *row;
}

/// A dialog of fields in memory that writes down what the controller asks of it, in order.
class FakeOptionsDialog final : public OptionsFieldAccess {
public:
    [[nodiscard]] OptionsFields readFields() const override { return values; }
    void showText(const SettingRow& row, const std::string& text) override {
        // Leaves no event, so filling text fields does not lengthen the expected lists.
        values.text(row) = text;
    }
    void showChecked(const SettingRow& row, bool checked) override {
        values.setChecked(row, checked);
        // Noted for either value, so the event tells that the check box was reached, not whether
        // it is ticked.
        events.push_back("enabled " + row.name());
    }
    void focusField(const SettingRow& row, bool selectAll) override {
        events.push_back("focus " + row.name() + (selectAll ? " selected" : ""));
    }
    void showDevicePlaceholder(const std::string& device) override { placeholder = device; }
    void storeStatusRows() override { events.emplace_back("store rows"); }
    void saveStatusRows(Settings& running) override {
        // Stands for edits the dialog keeps for its status rows. They go straight into the running
        // settings, where a test can see that they arrived.
        running.statusText.at(1) = "edited on page 0";
        events.emplace_back("save rows");
    }
    void showBusy(const std::string& caption, bool busy) override {
        events.push_back((busy ? "busy " : "idle ") + caption);
    }
    void finish(bool accepted) override { finished = accepted; }

    OptionsFields values;
    std::vector<std::string> events;
    // Differs from the empty text shown for a refused port, so a field that was cleared can be
    // told from one never set.
    std::string placeholder = "(none)";
    // No value means that the dialog is still open.
    std::optional<bool> finished;
};

class OptionsControllerTest : public ::testing::Test {
protected:
    OptionsControllerTest() {
        // The password is set before the load so that the fields pass the check, which refuses a
        // blank one. Tests then change a single field to get a single problem.
        running.serverPassword[0] = "secret";
        controller.loadFields();
        // Loading makes requests of its own, which would otherwise head every expected list.
        dialog.events.clear();
    }

    OptionsActions actions() {
        return OptionsActions{
            .save =
                [this](const Settings& settings) {
                    dialog.events.emplace_back("save");
                    saved = settings;
                    // Read at the time of the save, so a test can set it after the controller is
                    // built.
                    return saveWorks;
                },
            .log = log,
            .showInfo =
                [this](const std::string& message) { dialog.events.push_back("info " + message); },
            .beep = [this](Beep kind) { beeps.push_back(kind); },
            .deviceOf = [](int comPort) { return "device of " + std::to_string(comPort); }};
    }
    // Refers to the dialog's own value: assigning to it is the same as typing in the field.
    std::string& field(const char* section, const char* key) {
        return dialog.values.text(rowOf(section, key));
    }
    [[nodiscard]] std::vector<std::string> events(const std::string& start) const {
        std::vector<std::string> found;
        for (const std::string& event : dialog.events) {
            if (event.starts_with(start)) {
                found.push_back(event);
            }
        }
        return found;
    }

    Settings running = Settings::defaults();
    test::RecordingLog log;
    std::vector<Beep> beeps;
    std::optional<Settings> saved;
    bool saveWorks = true;
    FakeOptionsDialog dialog;
    // Declared last, since it is built from the settings, the log behind the actions and the
    // dialog.
    OptionsController controller{running, actions(), dialog};
};

const std::string kCaption(optionsDialogLayout().caption);

TEST_F(OptionsControllerTest, LoadsTheRunningSettingsAndTheComPortsDevice) {
    EXPECT_EQ(field("Server", "Password"), "secret");
    EXPECT_EQ(field("COM", "Settings"), "9600,n,8,2");
    EXPECT_EQ(dialog.placeholder, "device of 1");
    field("COM", "Port") = "12";
    controller.showDefaultDevice();
    EXPECT_EQ(dialog.placeholder, "device of 12");
    field("COM", "Port") = "1000";  // refused: no device to show
    controller.showDefaultDevice();
    EXPECT_EQ(dialog.placeholder, "");
}

TEST_F(OptionsControllerTest, OkSavesWhileBusyThenClosesAccepted) {
    field("Server", "TCP Port") = "4000";
    controller.Command1_Click();

    // The rows are stored before the check and the busy caption comes after it. The row edits must
    // be in the running settings before the save, or the file would miss them.
    EXPECT_THAT(dialog.events, ElementsAre("store rows", "busy Updating...", "save rows", "save",
                                           "idle " + kCaption));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->serverPort[0], 4000);
    EXPECT_EQ(running.serverPort[0], 4000);
    EXPECT_EQ(running.statusText.at(1), "edited on page 0");
    EXPECT_EQ(dialog.finished, true);
    EXPECT_TRUE(controller.settingsOK());
    EXPECT_TRUE(controller.savedToFile());
}

TEST_F(OptionsControllerTest, AFailedSaveIsToldOnceTheCaptionIsBackAndTheEditStaysInUse) {
    saveWorks = false;
    field("Server", "TCP Port") = "4000";
    controller.Command1_Click();

    // The message waits until the caption is back, so the dialog does not look busy behind it.
    EXPECT_THAT(dialog.events,
                ElementsAre("store rows", "busy Updating...", "save rows", "save",
                            "idle " + kCaption, std::string("info ") + kSettingsNotSavedText));
    EXPECT_EQ(running.serverPort[0], 4000);
    // The two results are separate: the settings were accepted and stay in use, though they did
    // not reach the file.
    EXPECT_TRUE(controller.settingsOK());
    EXPECT_FALSE(controller.savedToFile());
    EXPECT_EQ(dialog.finished, true);
}

TEST_F(OptionsControllerTest, ASaveThatThrowsIsLoggedAndToldWithTheCaptionBack) {
    // Needs no loadFields() of its own, because the fixture's controller has already filled the
    // shared dialog. The empty beep and deviceOf actions are never needed on this path.
    OptionsController throwing(
        running,
        OptionsActions{
            .save = [](const Settings&) -> bool { throw std::runtime_error("disk"); },
            .log = log,
            .showInfo =
                [this](const std::string& message) { dialog.events.push_back("info " + message); },
            .beep = {},
            .deviceOf = {}},
        dialog);
    throwing.Command1_Click();

    // The exception ends inside the controller: its text goes to the log, and the user gets the
    // same message as for a save that returns false.
    EXPECT_THAT(log.lines, ElementsAre("<ERROR> Options (disk)"));
    EXPECT_THAT(events("idle"), ElementsAre("idle " + kCaption));
    EXPECT_THAT(events("info"), ElementsAre(std::string("info ") + kSettingsNotSavedText));
    EXPECT_FALSE(throwing.savedToFile());
}

struct RefusalCase {
    std::string name;
    const char* section;
    const char* key;
    const char* typed;
    std::vector<std::string> events;  ///< what the dialog is asked, in order
    std::vector<Beep> beeps;
};

// GoogleTest prints a failing case through this operator; without it the struct would be shown as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const RefusalCase& c) {
    return out << c.name;
}

// Takes the ready dialog and controller from the fixture and adds only the parameter.
class OptionsRefusalTest : public OptionsControllerTest,
                           public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(OptionsRefusalTest, NeitherSavesNorClosesAndPutsTheFocusWhereTheRuleSays) {
    const RefusalCase& c = GetParam();
    field(c.section, c.key) = c.typed;
    controller.Command1_Click();

    // The whole list is compared, so a busy caption or a save after the refusal would fail the
    // test.
    EXPECT_EQ(dialog.events, c.events);
    EXPECT_EQ(beeps, c.beeps);
    EXPECT_FALSE(saved.has_value());
    EXPECT_FALSE(dialog.finished.has_value());
    EXPECT_FALSE(controller.settingsOK());
    // The refused fields never reach the running settings, not even the password typed as blanks
    // in the first case.
    EXPECT_EQ(running.serverPassword[0], "secret");
}

// Three spaces count as blank, which gives a beep and the focus without a message. 123456 is above
// 65535, the highest TCP port, and gives a message and a selected field; the controller adds no
// beep then.
INSTANTIATE_TEST_SUITE_P(Problems, OptionsRefusalTest,
                         ::testing::Values(RefusalCase{"BlankFieldBeepsAndFocuses",
                                                       "Server",
                                                       "Password",
                                                       "   ",
                                                       {"store rows", "focus Server/Password"},
                                                       {Beep::Exclamation}},
                                           RefusalCase{
                                               "BadValueTellsAndSelects",
                                               "Server",
                                               "TCP Port",
                                               "123456",
                                               {"store rows", "info Invalid Port Number Entered",
                                                "focus Server/TCP Port selected"},
                                               {}}),
                         test::ParamName{});

TEST_F(OptionsControllerTest, ASecondServerThatIsThePrimaryOverAgainIsToldWithoutFocus) {
    dialog.values.setChecked(rowOf("Server", "SeparateEmail"), true);
    for (const char* key : {"IP Address", "TCP Port", "Password"}) {
        field("Server2", key) = field("Server", key);
    }
    // The check is asked directly so that the message expected below is its own and is not
    // repeated here. The assertion guards the use of the optional.
    const auto same = checkOptions(dialog.values);
    ASSERT_TRUE(same.has_value());
    ASSERT_EQ(same->problem, OptionsProblem::SameEmailServer);
    controller.Command1_Click();

    // The fault lies in three fields together, so no single one gets the focus.
    EXPECT_THAT(dialog.events, ElementsAre("store rows", "info " + same->message));
    EXPECT_THAT(beeps, IsEmpty());
    EXPECT_FALSE(saved.has_value());
    EXPECT_FALSE(dialog.finished.has_value());
}

TEST_F(OptionsControllerTest, WithoutAnInformationDialogTheBeepAloneTells) {
    OptionsController quiet(running,
                            OptionsActions{.save = {},
                                           .log = log,
                                           .showInfo = {},
                                           .beep = [this](Beep kind) { beeps.push_back(kind); },
                                           .deviceOf = {}},
                            dialog);
    field("Server", "TCP Port") = "123456";
    quiet.Command1_Click();
    // The same bad port gave a message and no beep when showInfo was set.
    EXPECT_THAT(beeps, ElementsAre(Beep::Exclamation));
    EXPECT_THAT(events("info"), IsEmpty());
}

/// What a toolkit's window hands its Options dialog; the owner of a window is its handle.
struct WindowServices {
    std::function<bool(const Settings&)> save;
    LogSink& log;
    std::function<void(int owner, const std::string& message, bool beep)> showInfo;
    std::function<void(Beep)> beep;
};

TEST_F(OptionsControllerTest, AWindowsServicesShowTheInformationOverTheDialogWithTheBeep) {
    struct Shown {
        int owner;
        std::string message;
        bool beep;
    };
    std::vector<Shown> shown;
    const WindowServices services{.save = {},
                                  .log = log,
                                  .showInfo =
                                      [&shown](int owner, const std::string& message, bool beep) {
                                          shown.push_back({owner, message, beep});
                                      },
                                  .beep = [this](Beep kind) { beeps.push_back(kind); }};
    // The dialog's window is made after its controller: the owner is asked for when the
    // information shows.
    int dialogWindow = 0;
    // The owner is passed as a function that reads dialogWindow when called. It is still 0 here
    // and 7 at the click, so an owner of 7 shows that it was asked for late.
    OptionsController windowed(
        running, optionsActionsOf(services, [&dialogWindow] { return dialogWindow; }, {}), dialog);
    dialogWindow = 7;
    field("Server", "TCP Port") = "123456";
    windowed.Command1_Click();

    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown.front().owner, 7);
    // The beep is handed to the information dialog, so the separate beep action must stay silent
    // or the user would hear two.
    EXPECT_TRUE(shown.front().beep);
    EXPECT_THAT(shown.front().message, ::testing::StrEq("Invalid Port Number Entered"));
    EXPECT_THAT(beeps, IsEmpty()) << "the information dialog beeps as it opens";
}

TEST_F(OptionsControllerTest, AWindowWithoutAnInformationDialogLeavesTheBeepToTell) {
    const WindowServices services{
        .save = {}, .log = log, .showInfo = {}, .beep = [this](Beep kind) {
            beeps.push_back(kind);
        }};
    const OptionsActions actions = optionsActionsOf(services, [] { return 0; }, {});
    // An empty service has to stay empty after the conversion. A wrapper around it would count as
    // set, and the controller would then rely on a message that nobody sees instead of beeping.
    EXPECT_FALSE(actions.showInfo);
    OptionsController windowed(running, actions, dialog);
    field("Server", "TCP Port") = "123456";
    windowed.Command1_Click();
    EXPECT_THAT(beeps, ElementsAre(Beep::Exclamation));
}

TEST_F(OptionsControllerTest, DefaultsResetsOnlyItsRowsAndEnablesEveryCheckBox) {
    field("COM", "Settings") = "4800,e,7,1";
    field("Server", "TCP Port") = "4000";
    field("Status", "Timeout") = "7";
    field("Server", "IP Address") = "10.1.2.3";
    dialog.values.setChecked(rowOf("COM", "Debug"), true);
    // Works on the fields alone: nothing is saved and the dialog stays open, so the defaults take
    // effect only after OK.
    controller.Command3_Click();

    EXPECT_EQ(field("Server", "TCP Port"), rowOf("Server", "TCP Port").defaultValue);
    EXPECT_EQ(field("Status", "Timeout"), rowOf("Status", "Timeout").defaultValue);
    EXPECT_EQ(field("COM", "Settings"), "9600,n,8,2");
    EXPECT_EQ(field("Server", "IP Address"), "10.1.2.3") << "not reset by Defaults";
    EXPECT_TRUE(dialog.values.checked(rowOf("COM", "Debug"))) << "a check box keeps its value";
    // The check box is shown again with the value it had, which is how it comes to be enabled
    // while it stays ticked.
    EXPECT_THAT(events("enabled"), ::testing::Contains("enabled COM/Debug"));
    EXPECT_FALSE(saved.has_value());
    EXPECT_FALSE(dialog.finished.has_value());
}

}  // namespace
}  // namespace mvs
