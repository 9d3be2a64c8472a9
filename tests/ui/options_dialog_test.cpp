#include "ui/options_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <functional>
#include <string>

#include "core/settings/settings_schema.h"
#include "fakes/param_name.h"
#include "posix/posix_file_store.h"
#include "serial/serial_devices.h"
#include "ui/options_dialog_fixture.h"
#include "ui/typing_limit.h"

namespace mvs {
namespace {

using test::keysInFileOrder;
using test::typeInto;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

class Form2Test : public test::Form2Fixture {
protected:
    /// The field the Tab key visits last, before the buttons: a new field can come after the
    /// Timeout without changing what Enter does on them.
    QWidget* lastField() {
        return control<QWidget>(std::string(optionsRowsInTabOrder().back()->options.name).c_str());
    }
};

TEST_F(Form2Test, ShowsTheRunningSettingsInAFixedCentredWindow) {
    running.comPort = 4;
    running.comSettings = "19200,e,7,1";
    running.debugMode = true;
    running.version2 = false;
    running.serverIP = {"10.0.0.1", "10.0.0.2"};
    running.serverPort = {4000, 4001};
    running.serverPassword = {"pw", "mail"};
    running.separateEmail = true;
    running.statusTimeout = 45;
    running.statusText[3] = "Caf\xE9";  // one byte in the settings' code page
    running.statusHigh[3] = true;
    open();

    EXPECT_EQ(dialog->windowTitle(), "Options");
    EXPECT_EQ(field("Text16")->text(), "4");
    EXPECT_EQ(field("Text1")->text(), "19200,e,7,1");
    EXPECT_EQ(field("Text2")->text(), "10.0.0.1");
    EXPECT_EQ(field("Text7")->text(), "4000");
    EXPECT_EQ(field("Text3")->text(), "pw");
    EXPECT_EQ(field("Text3")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field("Text8")->text(), "10.0.0.2");
    EXPECT_EQ(field("Text9")->text(), "4001");
    EXPECT_EQ(field("Text6")->text(), "mail");
    EXPECT_EQ(field("Text5")->text(), "45");
    EXPECT_TRUE(control<QCheckBox>("Check4")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("Check2")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("Check3")->isChecked());
    EXPECT_EQ(control<QLabel>("Label5_2")->text(), "3");
    EXPECT_EQ(field("Text4_2")->text(), QString::fromUtf8("Café"));
    EXPECT_TRUE(control<QCheckBox>("Check1_2")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("Check1_0")->isChecked());
    EXPECT_FALSE(dialog->settingsOK());

    EXPECT_EQ(typingLimitOf(*field("Text16")), 3);
    EXPECT_EQ(typingLimitOf(*field("Text1")), 15);
    EXPECT_EQ(typingLimitOf(*field("Text2")), 255);
    EXPECT_EQ(typingLimitOf(*field("Text7")), 5);
    EXPECT_EQ(typingLimitOf(*field("Text3")), 10);
    EXPECT_EQ(typingLimitOf(*field("Text8")), 255);
    EXPECT_EQ(typingLimitOf(*field("Text9")), 5);
    EXPECT_EQ(typingLimitOf(*field("Text6")), 10);
    EXPECT_EQ(typingLimitOf(*field("Text5")), 3);
    EXPECT_EQ(typingLimitOf(*field("Text4_0")), 32);
    EXPECT_EQ(typingLimitOf(*control<QComboBox>("Combo1")->lineEdit()), 255);

    EXPECT_TRUE(control<QPushButton>("Command1")->isDefault());
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    // Twips to pixels at the screen's resolution: the window is 8895 twips wide.
    const double dpi = dialog->screen()->logicalDotsPerInch();
    EXPECT_EQ(dialog->width(), static_cast<int>(std::lround(8895 * dpi / 1440)));
    EXPECT_EQ(field("Text4_1")->y() - field("Text4_0")->y(),
              static_cast<int>(std::lround(360 * dpi / 1440)));
    // The high-priority box is 1215 twips wide, or wider where its caption needs more.
    auto* check1 = control<QCheckBox>("Check1_0");
    EXPECT_GE(check1->width(), static_cast<int>(std::lround(1215 * dpi / 1440)));
    EXPECT_GE(check1->width(), check1->sizeHint().width()) << "the caption is clipped";
    const QPoint centre = dialog->screen()->availableGeometry().center();
    EXPECT_LE(std::abs(dialog->frameGeometry().center().x() - centre.x()), 1);
    EXPECT_LE(std::abs(dialog->frameGeometry().center().y() - centre.y()), 1);
}

TEST_F(Form2Test, OpensWithTheComPortFocusedAndItsValueSelected) {
    running.comPort = 12;
    open();
    EXPECT_EQ(QApplication::focusWidget(), field("Text16"));
    EXPECT_EQ(field("Text16")->selectedText(), "12") << "typing replaces the value";
}

TEST_F(Form2Test, OkWithoutChangesRewritesEveryKeyInOrder) {
    open();
    // Without a file the keys group under their sections in the order they are first written.
    std::filesystem::remove(file);
    clickOk();

    EXPECT_TRUE(dialog->settingsOK());
    EXPECT_TRUE(dialog->savedToFile());
    EXPECT_FALSE(dialog->isVisible());
    const auto keys = keysInFileOrder(fileText());
    ASSERT_EQ(keys.size(), 12U + 420U);
    EXPECT_THAT(std::vector(keys.begin(), keys.begin() + 12),
                ElementsAre("COM/Port", "COM/Debug", "COM/Settings", "COM/Version2",
                            "Server/IP Address", "Server/TCP Port", "Server/Password",
                            "Server/SeparateEmail", "Server2/IP Address", "Server2/TCP Port",
                            "Server2/Password", "Status/Timeout"));
    EXPECT_EQ(keys[12], "Messages/Status1");
    EXPECT_EQ(keys[13], "Messages/Emgc1");
    EXPECT_EQ(keys.back(), "Messages/Emgc226");
    EXPECT_THAT(keys, Not(Contains("COM/Device")));
    EXPECT_THAT(keys, Not(Contains("Messages/Status208")));
    EXPECT_THAT(keys, Not(Contains("Messages/Emgc223")));
    EXPECT_EQ(loadSettings(store, key), running);
}

TEST_F(Form2Test, BlankPrimaryPasswordBeepsAndFocusesItWithoutSaving) {
    const std::string before = fileText();
    open();
    typeInto(field("Text3"), "   ");
    clickOk();

    EXPECT_THAT(beeps, ElementsAre(Beep::Exclamation));
    EXPECT_THAT(infos, IsEmpty());
    EXPECT_EQ(QApplication::focusWidget(), field("Text3"));
    EXPECT_EQ(field("Text3")->selectedText(), "   ");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->settingsOK());
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(running.serverPassword[0], "secret");
}

struct BadNumberCase {
    std::string name;
    const char* field;
    const char* typed;
    const char* message;
};

class BadNumberTest : public test::Form2Fixture,
                      public ::testing::WithParamInterface<BadNumberCase> {};

TEST_P(BadNumberTest, ToldInTheInformationDialogThenFieldSelected) {
    const std::string before = fileText();
    const Settings runningBefore = running;
    open();
    QLineEdit* edit = field(GetParam().field);
    typeInto(edit, QString::fromLatin1(GetParam().typed));
    field("Text2")->setFocus();
    QTest::keyClick(field("Text2"), Qt::Key_Return);  // Enter presses the default button

    ASSERT_EQ(infos.size(), 1U);
    EXPECT_EQ(infos[0].message, GetParam().message);
    EXPECT_TRUE(infos[0].beep);
    EXPECT_EQ(infos[0].owner, dialog.get());
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->selectedText(), QString::fromLatin1(GetParam().typed));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(running, runningBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, BadNumberTest,
    ::testing::Values(
        BadNumberCase{"PrimaryPortAboveTop", "Text7", "65536", "Invalid Port Number Entered"},
        BadNumberCase{"PrimaryPortText", "Text7", "abc", "Invalid Port Number Entered"},
        BadNumberCase{"EmailPortBlankWhileUnused", "Text9", "", "Invalid Port Number Entered"},
        BadNumberCase{"ComPortAboveTop", "Text16", "256", "Invalid COM Port Number Entered"},
        BadNumberCase{"TimeoutNegative", "Text5", "-1", "Invalid Timeout Entered"}),
    test::ParamName{});

TEST_F(Form2Test, StoredValuesLongerThanTheFieldsSurviveAnUnchangedOk) {
    // As the command line or an edit of the file may store them.
    ASSERT_TRUE(WriteSettingPass(store, key, "Server", "Password", "0123456789abcdef"));
    ASSERT_TRUE(WriteSettingPass(store, key, "Server2", "Password", "mail-password-17"));
    ASSERT_TRUE(store.WriteSetting("COM", "Settings", "115200,n,8,1 (null modem)"));
    ASSERT_TRUE(
        store.WriteSetting("COM", "Device", "/dev/serial/by-path/" + std::string(250, 'p')));
    ASSERT_TRUE(store.WriteSetting("Server", "IP Address", std::string(300, 'h')));
    ASSERT_TRUE(
        store.WriteSetting("Messages", "Status1", "A status text longer than 32 characters"));
    ASSERT_TRUE(store.WriteSetting("Messages", "Status226", std::string(40, 'e')));
    running = loadSettings(store, key);
    const Settings stored = running;
    open();
    EXPECT_EQ(field("Text3")->text(), "0123456789abcdef");
    EXPECT_EQ(field("Text4_0")->text(), "A status text longer than 32 characters");

    control<QScrollBar>("VScroll1")->setValue(20);  // the long emergency text is on screen
    clickOk();

    ASSERT_TRUE(dialog->settingsOK());
    EXPECT_EQ(running, stored);
    EXPECT_EQ(loadSettings(store, key), stored) << "the file holds every value whole";
}

TEST_F(Form2Test, TheOperatorStillCannotTypePastALimit) {
    open();
    typeInto(field("Text3"), "12345678901");
    typeInto(field("Text5"), "1000");
    typeInto(field("Text4_0"), QString(40, 'x'));
    EXPECT_EQ(field("Text3")->text(), "1234567890");
    EXPECT_EQ(field("Text5")->text(), "100");
    EXPECT_EQ(field("Text4_0")->text(), QString(32, 'x'));
}

struct LoadedBadNumberCase {
    std::string name;
    const char* section;
    const char* key;
    const char* stored;
    const char* field;
    const char* message;
};

class LoadedBadNumberTest : public test::Form2Fixture,
                            public ::testing::WithParamInterface<LoadedBadNumberCase> {};

TEST_P(LoadedBadNumberTest, IsRefusedByOkAsATypedOneWouldBe) {
    const LoadedBadNumberCase& c = GetParam();
    ASSERT_TRUE(store.WriteSetting(c.section, c.key, c.stored));
    running = loadSettings(store, key);
    const std::string before = fileText();
    open();
    QLineEdit* edit = field(c.field);
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.stored)) << "shown whole";
    clickOk();

    ASSERT_EQ(infos.size(), 1U);
    EXPECT_EQ(infos[0].message, c.message);
    EXPECT_TRUE(infos[0].beep);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->selectedText(), QString::fromLatin1(c.stored));
    EXPECT_FALSE(dialog->settingsOK());
    EXPECT_EQ(fileText(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, LoadedBadNumberTest,
    ::testing::Values(LoadedBadNumberCase{"Timeout1000", "Status", "Timeout", "1000", "Text5",
                                          "Invalid Timeout Entered"},
                      LoadedBadNumberCase{"ComPort1000", "COM", "Port", "1000", "Text16",
                                          "Invalid COM Port Number Entered"},
                      LoadedBadNumberCase{"PrimaryPort123456", "Server", "TCP Port", "123456",
                                          "Text7", "Invalid Port Number Entered"}),
    test::ParamName{});

struct EnterCase {
    std::string name;
    int tabsFromLastField;  ///< Tab presses from the last field before Enter
    const char* focused;    ///< nullptr: the last field itself
    bool saved;
};

class EnterKeyTest : public Form2Test, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterKeyTest, PressesTheFocusedButtonOrElseOk) {
    const EnterCase& c = GetParam();
    const std::string before = fileText();
    open();
    typeInto(field("Text7"), "4000");
    lastField()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < c.tabsFromLastField; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(),
              c.focused != nullptr ? control<QWidget>(c.focused) : lastField());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    EXPECT_EQ(dialog->settingsOK(), c.saved);
    EXPECT_EQ(fileText() != before, c.saved);
}

INSTANTIATE_TEST_SUITE_P(Focus, EnterKeyTest,
                         ::testing::Values(EnterCase{"OnATextField", 0, nullptr, true},
                                           EnterCase{"OnOk", 2, "Command1", true},
                                           EnterCase{"OnCancel", 3, "Command2", false}),
                         test::ParamName{});

TEST_F(Form2Test, EnterOnDefaultsPutsTheDefaultsAndKeepsTheDialogOpen) {
    open();
    typeInto(field("Text7"), "4000");
    lastField()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(lastField(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), control<QPushButton>("Command3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    EXPECT_EQ(field("Text7")->text(), "3607");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->settingsOK());
    // Back on a field, Enter is OK's again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(dialog->settingsOK());
}

TEST_F(Form2Test, TimeoutTypedWithAHalfIsSavedRounded) {
    open();
    typeInto(field("Text5"), "2.5");
    typeInto(field("Text16"), "255");
    clickOk();

    ASSERT_TRUE(dialog->settingsOK());
    EXPECT_EQ(running.statusTimeout, 2);
    EXPECT_EQ(running.comPort, 255);
    const Settings reloaded = loadSettings(store, key);
    EXPECT_EQ(reloaded.statusTimeout, 2);
    EXPECT_EQ(reloaded.comPort, 255);
    EXPECT_THAT(fileText(), HasSubstr("Timeout=2\r\n"));
}

TEST_F(Form2Test, EmailServerMustDifferFromThePrimary) {
    open();
    QTest::mouseClick(control<QCheckBox>("Check3"), Qt::LeftButton);
    typeInto(field("Text8"), field("Text2")->text());
    typeInto(field("Text9"), field("Text7")->text());
    typeInto(field("Text6"), "secret");
    QTest::keyClick(field("Text6"), Qt::Key_Return);

    ASSERT_EQ(infos.size(), 1U);
    EXPECT_EQ(infos[0].message, "Email Zantor must be different from primary Zantor");
    EXPECT_TRUE(infos[0].beep);
    EXPECT_EQ(QApplication::focusWidget(), field("Text6")) << "the focus stays where it was";
    EXPECT_FALSE(dialog->settingsOK());

    typeInto(field("Text6"), "secreT");
    QTest::keyClick(field("Text6"), Qt::Key_Return);
    EXPECT_EQ(infos.size(), 1U);
    ASSERT_TRUE(dialog->settingsOK());
    const Settings reloaded = loadSettings(store, key);
    EXPECT_TRUE(reloaded.separateEmail);
    EXPECT_EQ(reloaded.serverPassword[1], "secreT");
}

TEST_F(Form2Test, PasswordsAreStoredEncipheredAndTextsAsTyped) {
    open();
    typeInto(field("Text3"), "new pw ");
    typeInto(field("Text2"), " host ");
    clickOk();

    ASSERT_TRUE(dialog->settingsOK());
    EXPECT_EQ(running.serverPassword[0], "new pw ") << "used with its blank until the restart";
    EXPECT_EQ(running.serverIP[0], " host ");
    EXPECT_THAT(fileText(), Not(HasSubstr("new pw")));
    EXPECT_EQ(loadSettings(store, key).serverPassword[0], "new pw");
}

enum class CancelWay : std::uint8_t { CancelButton, EscapeKey, CloseBox };

struct CancelCase {
    std::string name;
    CancelWay way;
};

class CancelTest : public test::Form2Fixture, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, EditsOnSeveralPagesLeaveFileAndSettingsAlone) {
    const std::string before = fileText();
    const Settings runningBefore = running;
    open();
    typeInto(field("Text2"), "elsewhere");
    typeInto(field("Text4_0"), "Edited one");
    control<QScrollBar>("VScroll1")->setValue(7);
    typeInto(field("Text4_3"), "Edited 74");
    QTest::mouseClick(control<QPushButton>("Command3"), Qt::LeftButton);

    switch (GetParam().way) {
        case CancelWay::CancelButton:
            QTest::mouseClick(control<QPushButton>("Command2"), Qt::LeftButton);
            break;
        case CancelWay::EscapeKey:
            QTest::keyClick(field("Text4_3"), Qt::Key_Escape);
            break;
        case CancelWay::CloseBox:
            dialog->close();
            break;
    }

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->settingsOK());
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(running, runningBefore);
}

INSTANTIATE_TEST_SUITE_P(Ways, CancelTest,
                         ::testing::Values(CancelCase{"CancelButton", CancelWay::CancelButton},
                                           CancelCase{"EscapeKey", CancelWay::EscapeKey},
                                           CancelCase{"CloseBox", CancelWay::CloseBox}),
                         test::ParamName{});

TEST_F(Form2Test, DefaultsPutsThreeValuesAndEnablesCheck2Only) {
    const std::string before = fileText();
    open();
    typeInto(field("Text7"), "1");
    typeInto(field("Text1"), "1200,n,8,1");
    typeInto(field("Text5"), "5");
    typeInto(field("Text2"), "host");
    typeInto(field("Text16"), "7");
    typeInto(field("Text9"), "99");
    auto* check2 = control<QCheckBox>("Check2");
    check2->setChecked(false);
    check2->setEnabled(false);

    QTest::mouseClick(control<QPushButton>("Command3"), Qt::LeftButton);

    EXPECT_EQ(field("Text7")->text(), "3607");
    EXPECT_EQ(field("Text1")->text(), "9600,n,8,2");
    EXPECT_EQ(field("Text5")->text(), "60");
    EXPECT_EQ(field("Text2")->text(), "host");
    EXPECT_EQ(field("Text16")->text(), "7");
    EXPECT_EQ(field("Text9")->text(), "99");
    EXPECT_TRUE(check2->isEnabled());
    EXPECT_FALSE(check2->isChecked());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(fileText(), before) << "nothing is saved before OK";
}

TEST_F(Form2Test, DeviceIsOfferedSavedAfterComSettingsAndShownAgain) {
    devices = {{"/dev/ttyUSB0", ""}, {"/dev/serial/by-id/usb-FTDI_X-port0", "/dev/ttyUSB0"}};
    open();
    auto* combo = control<QComboBox>("Combo1");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), "/dev/serial/by-id/usb-FTDI_X-port0");
    EXPECT_EQ(combo->currentText(), "") << "no device set: the port number's device";
    EXPECT_EQ(combo->lineEdit()->placeholderText(), "/dev/ttyS0");
    typeInto(field("Text16"), "3");
    EXPECT_EQ(combo->lineEdit()->placeholderText(), "/dev/ttyS2");

    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentText(), "/dev/serial/by-id/usb-FTDI_X-port0");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);  // Enter in the list presses OK too

    ASSERT_TRUE(dialog->settingsOK());
    EXPECT_EQ(running.comDevice, "/dev/serial/by-id/usb-FTDI_X-port0");
    std::vector<std::string> comKeys;
    for (const std::string& k : keysInFileOrder(fileText())) {
        if (k.starts_with("COM/")) {
            comKeys.push_back(k);
        }
    }
    EXPECT_THAT(comKeys,
                ElementsAre("COM/Port", "COM/Debug", "COM/Settings", "COM/Device", "COM/Version2"));

    reopenFromFile();
    combo = control<QComboBox>("Combo1");
    EXPECT_EQ(combo->currentText(), "/dev/serial/by-id/usb-FTDI_X-port0");
    typeInto(combo->lineEdit(), "");
    clickOk();

    ASSERT_TRUE(dialog->settingsOK());
    EXPECT_THAT(fileText(), HasSubstr("Device=\r\n")) << "an existing key is cleared, not kept";
    EXPECT_EQ(loadSettings(store, key).comDevice, "");
    EXPECT_EQ(serialDevicePath(loadSettings(store, key)), "/dev/ttyS2");
}

TEST_F(Form2Test, FieldsSelectAllOnKeyboardOrProgramFocusButNotOnClick) {
    open();
    for (const char* name : {"Text7", "Text4_0", "Text9"}) {
        SCOPED_TRACE(name);
        QLineEdit* edit = field(name);
        const QString text = edit->text();
        ASSERT_FALSE(text.isEmpty());

        // A click first: the caret goes where the click put it, nothing is selected.
        field("Text1")->setFocus();
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(2, edit->height() / 2));
        ASSERT_EQ(QApplication::focusWidget(), edit);
        EXPECT_FALSE(edit->hasSelectedText());
        EXPECT_EQ(edit->cursorPosition(), 0);

        // Tab from the field before it.
        field("Text1")->setFocus();
        edit->previousInFocusChain()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(edit->selectedText(), text);

        // Focus given by the program.
        field("Text1")->setFocus();
        edit->deselect();
        edit->setFocus();
        EXPECT_EQ(edit->selectedText(), text);
    }
}

TEST_F(Form2Test, FailedSaveKeepsTheEditForThisRunAndTellsTheOperator) {
    SettingsStore missingFolder(dir / "missing" / "mvSource.ini", log, files);
    dialogStore = &missingFolder;
    QString captionWhileSaving;
    bool busyWhileSaving = false;
    log.onLine = [&](const std::string&) {
        captionWhileSaving = dialog->windowTitle();
        const QCursor* cursor = QApplication::overrideCursor();
        busyWhileSaving = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    };
    open();
    typeInto(field("Text2"), "10.1.1.1");
    clickOk();

    EXPECT_THAT(log.lines, Contains(StartsWith("<ERROR> WriteSetting (")));
    EXPECT_EQ(captionWhileSaving, "Updating...");
    EXPECT_TRUE(busyWhileSaving);
    ASSERT_EQ(infos.size(), 1U);
    EXPECT_EQ(infos[0].message, kSettingsNotSavedText);
    EXPECT_EQ(infos[0].owner, dialog.get());
    EXPECT_TRUE(dialog->settingsOK()) << "the edit is in use: the caller restarts with it";
    EXPECT_FALSE(dialog->savedToFile());
    EXPECT_EQ(running.serverIP[0], "10.1.1.1");
    EXPECT_EQ(dialog->windowTitle(), "Options");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace mvs
