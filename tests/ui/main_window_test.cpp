/*
 * Runs the main window against a gateway, log and settings store whose sockets, serial port and
 * beeps the tests control, and checks what an operator would see and hear. A typical test sets
 * settings, port faults or a stored placement, calls start(), feeds an event through the gateway
 * or the log, and then reads panels, list, dialogs or the settings file. Whatever start() reads
 * must be in place before it runs. Showing the form matters as well: errors and close requests
 * take a different path while the window is hidden. Tests that open the modal question register
 * their answer first, because close() does not return until the question is answered.
 */
#include "ui/main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "core/settings/password.h"
#include "core/settings/profile.h"
#include "core/settings/window_placement.h"
#include "fakes/param_name.h"
#include "posix/posix_file_store.h"
#include "qt/console_log.h"
#include "qt/qt_timer.h"
#include "ui/info_dialog.h"
#include "ui/ui_harness.h"
#include "ui/warning_dialog.h"
#include "ui/yes_no_dialog.h"

namespace mvs {
namespace {

using test::WhenModalOpens;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// WindowFixture is a plain class and not a test class, so the parameterised suites below can mix
// it in beside TestWithParam, and a test can create a second, not yet started one as a local.
class Form1Test : public ::testing::Test, public test::WindowFixture {
protected:
    [[nodiscard]] std::string panelText(Panel key) { return form.panel(key).text().toStdString(); }
    // isHidden() asks about the label's own flag. isVisible() would be false for every panel as
    // long as the form itself is not shown, and many tests never show it.
    [[nodiscard]] bool panelShown(Panel key) { return !form.panel(key).isHidden(); }
    // True when both colours are the alarm pair. False says just that the pair is not complete, so
    // Form1AlarmTest compares the normal colours separately.
    [[nodiscard]] bool alarmColours() {
        return form.List1().palette().color(QPalette::Base) == QColor(255, 0, 0) &&
               form.List1().palette().color(QPalette::Text) == QColor(255, 255, 0);
    }
    // Reads the value back from the file, not from the window's memory. A missing key gives
    // "(none)", which can't be mistaken for a stored number.
    [[nodiscard]] std::string stored(const char* key) {
        return readProfileString(files, dir / "mvSource.ini", "Window", key, "(none)");
    }
    // Call it before start(), since the placement is read while the window loads. The caller
    // passes complete lines, each with its own line end.
    void storePlacement(const std::string& lines) {
        test::writeFile(dir / "mvSource.ini", "[Window]\r\n" + lines);
    }
};

// --- Start, panels and colours ------------------------------------------------------------------

TEST_F(Form1Test, StartShowsTheLogTheLinksAndTheCaption) {
    start();
    EXPECT_EQ(form.windowTitle(), "Marvane Source");
    ASSERT_FALSE(logTexts().empty());
    EXPECT_EQ(logTexts().front(), "<START> Waiting for data...");
    // The list item itself carries date and time in front of the text; logTexts() gives the lines
    // without them, which is why the two checks differ.
    EXPECT_THAT(form.List1().item(0)->text().toStdString(),
                ::testing::MatchesRegex("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
                                        "<START> Waiting for data..."));
    EXPECT_EQ(panelText(Panel::Net), "Not Connected to Zantor ");
    EXPECT_FALSE(panelShown(Panel::Net2));
    EXPECT_EQ(panelText(Panel::Com), "COM 1 (9600,n,8,2) ");
    EXPECT_EQ(panelText(Panel::Channel), "RF Idle ");
    EXPECT_TRUE(alarmColours()) << "the primary server is not logged in yet";

    // start() has loaded the window already, so this repeated call must do nothing. A second load
    // would show up as a second start line.
    load.ensureLoaded();
    const auto texts = logTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "<START> Waiting for data..."), 1)
        << "the window loads once";
}

TEST_F(Form1Test, TheStatusBarHoldsTheFourPanelsByKey) {
    QStatusBar* bar = form.findChild<QStatusBar*>("StatusBar1");
    ASSERT_NE(bar, nullptr);
    for (const char* key : {"net", "net2", "com", "channel"}) {
        EXPECT_NE(bar->findChild<QLabel*>(key), nullptr) << key;
    }
    // The label found by its object name must be the very object that the enum key leads to, or
    // texts would go to a label outside the bar.
    EXPECT_EQ(bar->findChild<QLabel*>("net2"), &form.panel(Panel::Net2));
}

struct PanelCase {
    const char* name;
    bool separateEmail;
    // A plain function pointer, so the lambdas in the table can't capture anything; they reach the
    // gateway, sockets and port through the fixture they are given.
    void (*event)(test::WindowFixture&);
    Panel panel;
    const char* text;
};

// GoogleTest prints a failing parameter with this operator. Without it the message would show the
// struct as raw bytes.
std::ostream& operator<<(std::ostream& out, const PanelCase& c) {
    return out << c.name;
}

class Form1PanelTest : public ::testing::TestWithParam<PanelCase>, public test::WindowFixture {};

TEST_P(Form1PanelTest, ShowsWhatTheEngineLastSaid) {
    // The setting goes in before start() and the event comes after it, so the text checked is the
    // reaction to the event. EmailNotConnected has an empty event and so checks the text that the
    // start itself leaves.
    settings.separateEmail = GetParam().separateEmail;
    start();
    GetParam().event(*this);
    EXPECT_EQ(form.panel(GetParam().panel).text().toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Events, Form1PanelTest,
    ::testing::Values(
        PanelCase{"EmailNotConnected", true, [](test::WindowFixture&) {}, Panel::Net2,
                  "Not Connected to Email Zantor "},
        PanelCase{"LoggedIn", false, [](test::WindowFixture& f) { f.logIn(0); }, Panel::Net,
                  "Connected to Zantor "},
        PanelCase{"UpdateAvailable", false, [](test::WindowFixture& f) { f.logIn(0, "UPDATE"); },
                  Panel::Net, "Connected - update available "},
        PanelCase{"Inactive", false, [](test::WindowFixture& f) { f.logIn(0, "INACTIVE"); },
                  Panel::Net, "Source Inactive! "},
        PanelCase{"EmailLoggedIn", true, [](test::WindowFixture& f) { f.logIn(1); }, Panel::Net2,
                  "Connected to Email Zantor "},
        PanelCase{"EmailInactive", true, [](test::WindowFixture& f) { f.logIn(1, "INACTIVE"); },
                  Panel::Net2, "Email Source Inactive! "},
        PanelCase{"ServerClosed", false,
                  [](test::WindowFixture& f) {
                      f.logIn(0);
                      // The socket has to report the closed state before onClose() runs, so that
                      // the gateway finds the link down when it handles the event.
                      f.socket0.setState(kSocketClosed);
                      f.gateway->onClose(0);
                  },
                  Panel::Net, "Not Connected to Zantor "},
        PanelCase{"PortLostComPanel", false,
                  [](test::WindowFixture& f) {
                      // Setting the error changes nothing on the form yet; the gateway comes
                      // across it at its next poll, which the following line runs by hand. The
                      // next case uses the same fault to check the second panel it affects.
                      f.serial.lost = "Input/output error";
                      f.gateway->Timer1_Timer();
                  },
                  Panel::Com, "COM1 Error! "},
        PanelCase{"PortLostChannelPanel", false,
                  [](test::WindowFixture& f) {
                      f.serial.lost = "Input/output error";
                      f.gateway->Timer1_Timer();
                  },
                  Panel::Channel, "No COM "},
        PanelCase{"RadioBusy", false,
                  [](test::WindowFixture& f) {
                      // The literal is split because a hex escape takes in all hex digits that
                      // follow it: "\x022" would be the single byte 0x22. Split, the port delivers
                      // three bytes: 0x02, the character 2 and 0x03.
                      f.serial.incoming =
                          "\x02"
                          "2\x03";
                      f.gateway->Timer1_Timer();
                  },
                  Panel::Channel, "RF Busy "}),
    test::ParamName());

TEST_F(Form1Test, TheEmailPanelShowsOnlyWithASeparateEmailServer) {
    settings.separateEmail = true;
    start();
    EXPECT_TRUE(panelShown(Panel::Net2));
    Settings single = settings;
    single.separateEmail = false;
    // The engine gets the new settings first and is then initialised again. After this pair of
    // calls the panel must be gone, without a restart of the window.
    gateway->replaceSettings(single);
    gateway->Init();
    EXPECT_FALSE(panelShown(Panel::Net2));
}

/// Every panel shown is readable: as wide as its text needs, and inside the bar.
void expectPanelsReadable(Form1& form, const char* when) {
    // The helper is called several times in one test; the trace adds the caller's words to a
    // failure, so that it is clear which size failed.
    SCOPED_TRACE(when);
    // Layout changes are carried out by posted events. Without this call the widths read below
    // could still be those from before the last resize or text change.
    QApplication::processEvents();
    const QStatusBar* bar = form.statusBar();
    for (const Panel key : {Panel::Net, Panel::Net2, Panel::Com, Panel::Channel}) {
        const QLabel& label = form.panel(key);
        if (label.isHidden()) {
            continue;
        }
        EXPECT_GE(label.width(), label.sizeHint().width()) << label.objectName().toStdString();
        // The label's right edge in the bar's own coordinates. A label that starts at 300 and is
        // 120 wide ends at 420, and the bar must be at least that wide.
        const QPoint right = label.mapTo(bar, QPoint(label.width(), 0));
        EXPECT_LE(right.x(), bar->width()) << label.objectName().toStdString();
    }
}

TEST_F(Form1Test, EveryPanelShownIsReadableAtTheDefaultAndTheSmallestSize) {
    settings.separateEmail = true;
    start();
    form.show();
    expectPanelsReadable(form, "four panels at the default size");
    // Qt does not shrink a window below its minimum size, so asking for 1 by 1 gives the smallest
    // size that the form allows.
    form.resize(1, 1);
    expectPanelsReadable(form, "four panels at the smallest size");

    // "net" takes what the bar has over the panels' need.
    form.resize(form.width() + 200, form.height());
    QApplication::processEvents();
    const QLabel& net = form.panel(Panel::Net);
    // At the smallest size the label already had at least the width its text needs, so the 200
    // pixels added to the window must come on top of that.
    EXPECT_GE(net.width(), net.sizeHint().width() + 200);

    // A longer text makes the window wide enough for it.
    form.resize(1, 1);
    form.setPanelText(Panel::Channel, "RF Busy, and a text much longer than any panel's so far ");
    expectPanelsReadable(form, "a longer text");

    Settings single = settings;
    single.separateEmail = false;
    gateway->replaceSettings(single);
    gateway->Init();
    form.resize(1, 1);
    expectPanelsReadable(form, "three panels at the smallest size");
}

// One state of the links and the colours expected for it. The alarm is due when the primary server
// or the port is down, and also when the email server is down while it is a separate one.
struct AlarmCase {
    const char* name;
    bool separateEmail;
    bool primaryLoggedIn;
    bool emailLoggedIn;
    bool portOpens;
    bool alarm;
};

std::ostream& operator<<(std::ostream& out, const AlarmCase& c) {
    return out << c.name;
}

class Form1AlarmTest : public ::testing::TestWithParam<AlarmCase>, public test::WindowFixture {};

TEST_P(Form1AlarmTest, TheLogIsYellowOnRedWhileANeededLinkIsDown) {
    const AlarmCase& c = GetParam();
    settings.separateEmail = c.separateEmail;
    // The fault must be set before start(), because the port is opened during the start.
    if (!c.portOpens) {
        serial.failOpen = "No such file or directory";
    }
    start();
    if (c.primaryLoggedIn) {
        logIn(0);
    }
    if (c.emailLoggedIn) {
        logIn(1);
    }
    const QPalette colours = form.List1().palette();
    // Both outcomes are compared with exact colours, so a log that leaves the alarm must be back
    // to black on white. EmailUpPrimaryDown, for example, expects red although the other server is
    // logged in.
    EXPECT_EQ(colours.color(QPalette::Base), c.alarm ? QColor(255, 0, 0) : QColor(255, 255, 255));
    EXPECT_EQ(colours.color(QPalette::Text), c.alarm ? QColor(255, 255, 0) : QColor(0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(
    LinkStates, Form1AlarmTest,
    ::testing::Values(AlarmCase{"NothingUp", false, false, false, true, true},
                      AlarmCase{"PrimaryUp", false, true, false, true, false},
                      AlarmCase{"PrimaryUpPortDown", false, true, false, false, true},
                      AlarmCase{"EmailNeededAndDown", true, true, false, true, true},
                      AlarmCase{"BothUp", true, true, true, true, false},
                      AlarmCase{"EmailUpPrimaryDown", true, false, true, true, true}),
    test::ParamName());

TEST_F(Form1Test, ALinkLostTurnsTheLogRedAgain) {
    start();
    logIn(0);
    // Makes sure that the normal colours were reached first; otherwise the red at the end could be
    // left over from the start.
    ASSERT_FALSE(alarmColours());
    socket0.setState(kSocketClosed);
    gateway->onClose(0);
    EXPECT_TRUE(alarmColours());
}

// --- The log, the first error and the beeps -----------------------------------------------------

TEST_F(Form1Test, ALogLineBeforeTheStartLoadsTheWindowFirst) {
    // The engine exists, the start has not come yet: the settings are still being read.
    test::WindowFixture early;
    ASSERT_FALSE(early.form.isLoaded());
    // Adding the line makes the window load itself before it takes the line in. That is why the
    // start line comes first in the list, although the error was logged before any start.
    early.log.addText1("<ERROR> Main (Overflow)");
    EXPECT_TRUE(early.form.isLoaded());
    EXPECT_THAT(early.logTexts(),
                ElementsAre("<START> Waiting for data...", "<ERROR> Main (Overflow)"));
    EXPECT_TRUE(early.timer1.isEnabled()) << "the poll runs once the window is loaded";
}

TEST_F(Form1Test, AnUnreadableSettingsFileIsReportedOnceThoughItLoadsTheWindow) {
    // The settings file's path is a folder: every read fails, the placement's reads too, which
    // run from inside the first failure's log line.
    SettingsStore unreadable(dir.path(), log, files);
    // The form gets the unreadable store too, so that the placement read, set off by the first
    // error line, fails in the same way. This nested failure is the one that must not add a second
    // error line.
    form.attach(gateway, &unreadable);
    const Settings loaded = loadSettings(unreadable, PasswordKey::factoryDefault());
    // Back to the fixture's store before the local one goes out of scope, so the window is not
    // left with a pointer to a destroyed object.
    form.attach(gateway, &store);
    const auto texts = logTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "<START> Waiting for data...");
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& text) { return text.starts_with("<ERROR>"); }),
              1)
        << ::testing::PrintToString(texts);
    EXPECT_EQ(loaded.comPort, 1) << "the defaults stand";
}

TEST_F(Form1Test, TheFirstErrorOfAHiddenWindowShowsOnceAndHoldsBackTheWindow) {
    // Opening the port fails during start(), when the window is not shown yet. This is the case in
    // which an error line also opens the info dialog.
    serial.failOpen = "No such file or directory";
    start();
    frmInfo* info = form.infoDialog();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->text(), "<ERROR> Could not open COM port 1") << "the text without time stamp";
    EXPECT_TRUE(form.infoShown());
    EXPECT_NE(info->backdrop(), nullptr) << "the about box stands behind it";
    EXPECT_THAT(logTexts(), Contains("<ERROR> tryPort (No such file or directory)"))
        << "the engine went on while the dialog is open";

    log.addText1("<ERROR> another");
    EXPECT_EQ(form.infoDialog(), info) << "later errors only go to the list";

    // The request to show the window is kept, not dropped: the form stays hidden while the message
    // is open, and the click on its button then brings it up.
    form.showAtStart();
    EXPECT_FALSE(form.isVisible()) << "the window waits for the message to be read";
    info->findChild<QPushButton*>("Command1")->click();
    EXPECT_EQ(form.infoDialog(), nullptr);
    EXPECT_TRUE(form.isVisible());
    // Lets events that the closing dialog left in the queue run now, while the fixture's objects
    // still exist.
    test::drainQueuedEvents();
}

TEST_F(Form1Test, ErrorsOfAShownWindowOnlyGoToTheList) {
    start();
    form.show();
    log.addText1("<ERROR> tryPort (x)");
    EXPECT_EQ(form.infoDialog(), nullptr);
    // The flag stays false, so an error that went straight to the list is not counted as a message
    // shown to the operator.
    EXPECT_FALSE(form.infoShown());
    EXPECT_EQ(logTexts().back(), "<ERROR> tryPort (x)");
}

TEST_F(Form1Test, ErrorAndWarningLinesBeepUnlessTheWarningIsOpen) {
    start();
    form.show();
    // Drops what the start may have recorded, so that the list below holds just the beeps of the
    // three lines that follow.
    recorder.beeps.clear();
    log.addText1("<ERROR> one");
    log.addText1("<WARNING> two");
    // Tags are matched with their case. This line gives no beep, and so three lines lead to two
    // beeps.
    log.addText1("<error> not an error");
    EXPECT_THAT(recorder.beeps, ElementsAre(Beep::Information, Beep::Exclamation));

    form.showWarning("Could not connect to Zantor. Check Internet connection");
    // Opening the warning sounds a beep of its own. It is cleared here, after showWarning(), so
    // that the check sees the two log lines alone.
    recorder.beeps.clear();
    log.addText1("<ERROR> three");
    log.addText1("<WARNING> four");
    EXPECT_THAT(recorder.beeps, IsEmpty());
}

TEST_F(Form1Test, WithAnOutputEachLineIsAlsoWrittenAsTheConsoleShowsIt) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ConsoleLog console(out);
    // The sink is added before start() so that the start line reaches it as well; that line is the
    // first thing the output is checked for.
    log.addSink(console);
    start();
    log.addText1("<RX> caf\xE9\x01");
    console.flush();
    // The order matters here: flush the console, take it out of the log, then read and close the
    // file. A sink still registered would write to a closed file with the next log line.
    log.removeSink(console);
    std::rewind(out);
    // Offers room for 4096 bytes and then cuts the string to the number that fread() delivered, so
    // no padding is left to disturb the check of the end.
    std::string written(4096, '\0');
    written.resize(std::fread(written.data(), 1, written.size(), out));
    std::fclose(out);
    EXPECT_THAT(written, ::testing::MatchesRegex("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:"
                                                 "[0-9]{2} <START> Waiting for data...\n.*"));
    // The byte 0xE9 becomes the two bytes C3 A9, and 0x01 becomes the four visible characters
    // \x01. The ":00" also expects the fixture's clock to stand at a full minute.
    EXPECT_THAT(written, ::testing::EndsWith(":00 <RX> caf\xC3\xA9\\x01\n"))
        << "Windows-1252 as UTF-8, control bytes escaped";
    EXPECT_EQ(logTexts().back(), "<RX> caf\xC3\xA9\\x01");
}

// --- The warning ----------------------------------------------------------------------------

TEST_F(Form1Test, TheWarningOpensWithoutHoldingTheTickAndItsOkSilencesTheCounters) {
    start();
    form.show();
    recorder.beeps.clear();
    // The ticks are called directly, so the test needs no waiting. Timer5_Timer() returns although
    // the warning is modal, because the dialog is shown without an event loop of its own.
    for (int tick = 0; tick < 6; ++tick) {
        gateway->Timer5_Timer();
    }
    frmWarning* warning = form.warningDialog();
    ASSERT_NE(warning, nullptr) << "six silent ticks raise the warning";
    EXPECT_TRUE(form.isWarningOpen());
    EXPECT_TRUE(warning->isVisible());
    EXPECT_TRUE(warning->isModal());
    EXPECT_EQ(warning->text(), "Could not connect to Zantor. Check Internet connection");
    EXPECT_THAT(recorder.beeps, ElementsAre(Beep::Exclamation)) << "one beep on opening";

    gateway->Timer5_Timer();
    EXPECT_EQ(form.warningDialog(), warning) << "an open warning is not opened again";

    warning->findChild<QPushButton*>("Command1")->click();
    EXPECT_FALSE(form.isWarningOpen());
    // The operator's OK silences the counters of both servers, so neither link brings the warning
    // up again on the next ticks.
    EXPECT_EQ(gateway->linkWarning().noLinkTicks(0), kWarningSilenced);
    EXPECT_EQ(gateway->linkWarning().noLinkTicks(1), kWarningSilenced);
    test::drainQueuedEvents();
}

TEST_F(Form1Test, AServerAnsweringClosesTheWarningByTheEnginesRule) {
    start();
    form.show();
    // One tick more than the six that raise the warning, so the server answers while the warning
    // has already been open for a while.
    for (int tick = 0; tick < 7; ++tick) {
        gateway->Timer5_Timer();
    }
    ASSERT_TRUE(form.isWarningOpen());
    logIn(0);
    EXPECT_FALSE(form.isWarningOpen());
    // The server that answered starts counting from zero again, while the other one is silenced.
    // Had the operator closed the warning, both would be silenced.
    EXPECT_EQ(gateway->linkWarning().noLinkTicks(0), 0);
    EXPECT_EQ(gateway->linkWarning().noLinkTicks(1), kWarningSilenced);
    test::drainQueuedEvents();
}

TEST_F(Form1Test, TheWarningRestoresAMinimizedWindow) {
    start();
    form.show();
    // The sixth tick raises the warning, and raising it must take the minimized state off the
    // window.
    form.setWindowState(Qt::WindowMinimized);
    for (int tick = 0; tick < 6; ++tick) {
        gateway->Timer5_Timer();
    }
    EXPECT_FALSE(form.windowState().testFlag(Qt::WindowMinimized));
}

// --- Menus and test buttons ---------------------------------------------------------------------

TEST_F(Form1Test, MenusCarryTheirCaptionsAndShortcut) {
    auto* exitChoice = form.findChild<QAction*>("exitChoice");
    auto* optionsChoice = form.findChild<QAction*>("optionsChoice");
    auto* aboutChoice = form.findChild<QAction*>("aboutChoice");
    ASSERT_TRUE(exitChoice != nullptr && optionsChoice != nullptr && aboutChoice != nullptr);
    // The ampersand is part of the caption: Qt underlines the letter after it and uses it as the
    // access key.
    EXPECT_EQ(exitChoice->text(), "E&xit");
    EXPECT_EQ(optionsChoice->text(), "&Options...");
    EXPECT_EQ(optionsChoice->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(aboutChoice->text(), "&About...");
    std::vector<QString> titles;
    for (QAction* menu : form.menuBar()->actions()) {
        titles.push_back(menu->text());
    }
    EXPECT_THAT(titles, ElementsAre("&File", "&View", "&Help"));
}

TEST_F(Form1Test, TheOptionsItemIsOnlyThereWithAHandler) {
    start();
    auto* optionsChoice = form.findChild<QAction*>("optionsChoice");
    EXPECT_FALSE(optionsChoice->isEnabled()) << "no Options dialog, no item";

    int shown = 0;
    form.setOptionsHandler([&shown] { ++shown; });
    // Setting the handler is enough to enable the item; the form needs no second start for it.
    EXPECT_TRUE(optionsChoice->isEnabled());
    optionsChoice->trigger();
    EXPECT_EQ(shown, 1);
}

TEST_F(Form1Test, TheHiddenTestButtonsSendTheTwoTestMessages) {
    start();
    form.show();
    logIn(0);
    auto* gps = form.findChild<QPushButton*>("Command1");
    auto* ack = form.findChild<QPushButton*>("Command2");
    ASSERT_TRUE(gps != nullptr && ack != nullptr);
    // The buttons are hidden but still enabled. QPushButton::click() asks for an enabled button
    // and not for a visible one, so the test can press them.
    EXPECT_FALSE(gps->isVisible());
    EXPECT_FALSE(ack->isVisible());
    gps->click();
    ack->click();
    // Built by count, because a string literal that starts with NUL bytes would be taken as empty
    // when converted.
    const Bytes prefix(6, '\0');
    // Exactly these two frames are expected, in the order of the clicks, so nothing from the login
    // may be left in the list.
    EXPECT_THAT(socket0.sent,
                ElementsAre(test::serverFrame(prefix + "0,1,GPS,$GPRMC,174310,A,4920.0564,N,"
                                                       "12304.11027,W,001.6,010.0,070110,,*37"),
                            test::serverFrame(prefix + "0,1,ACK")));
}

// --- Placement and resizing ---------------------------------------------------------------------

TEST_F(Form1Test, TheStoredPlacementIsCorrectedAndAppliedInPixels) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const double dpi = form.screen()->logicalDotsPerInch();
    // A twip is 1/1440 inch, which makes 15 twips a pixel at 96 dpi. A screen 1920 pixels wide is
    // then 28800 twips, and the furthest X allowed is 28800 - 480 = 28320, or 1888 pixels.
    const int screenWidth = pixelsToTwips(screen.width(), dpi);
    // Three of the values are out of range and get corrected: State 7 becomes normal, Width 10
    // becomes 1000 and X ends 480 twips before the right edge. Height and Y are valid and must
    // come through unchanged.
    storePlacement("State=7\r\nWidth=10\r\nHeight=6000\r\nX=99999\r\nY=150\r\n");
    start();
    const QRect place = form.geometry();
    EXPECT_EQ(place.width(), twipsToPixels(1000, dpi));
    EXPECT_EQ(place.height(), twipsToPixels(6000, dpi));
    EXPECT_EQ(place.x(), twipsToPixels(screenWidth - 480, dpi));
    EXPECT_EQ(place.y(), twipsToPixels(150, dpi));
    EXPECT_EQ(form.windowState(), Qt::WindowNoState);
}

TEST_F(Form1Test, WithoutASettingsFileTheDefaultPlacementApplies) {
    start();
    const double dpi = form.screen()->logicalDotsPerInch();
    // At 96 dpi this is a window at 7, 7 with a size of 545 by 446 pixels.
    EXPECT_EQ(form.geometry(), QRect(twipsToPixels(105, dpi), twipsToPixels(105, dpi),
                                     twipsToPixels(8175, dpi), twipsToPixels(6690, dpi)));
}

TEST_F(Form1Test, UnloadSavesTheNormalPlacementInTwips) {
    storePlacement("Width=9000\r\nHeight=6000\r\nX=1500\r\nY=1200\r\n");
    start();
    form.show();
    const double dpi = form.screen()->logicalDotsPerInch();
    // pos() includes the window frame and geometry() does not, but a move shifts both by the same
    // amount, so the saved values can be checked against geometry().
    form.move(form.pos() + QPoint(10, 20));
    form.endSession();
    EXPECT_EQ(stored("State"), "0");
    // The value passes through whole pixels, so the expected number takes the same way there and
    // back instead of being written as 9000, which might not survive the rounding at some
    // resolutions.
    EXPECT_EQ(stored("Width"), std::to_string(pixelsToTwips(twipsToPixels(9000, dpi), dpi)));
    EXPECT_EQ(stored("Height"), std::to_string(pixelsToTwips(twipsToPixels(6000, dpi), dpi)));
    EXPECT_EQ(stored("X"), std::to_string(pixelsToTwips(form.geometry().x(), dpi)));
    EXPECT_EQ(stored("Y"), std::to_string(pixelsToTwips(form.geometry().y(), dpi)));
    // Checks the move on its own. At 96 dpi, 1500 twips are 100 pixels; 10 more make 110, which is
    // saved as 1650.
    EXPECT_EQ(stored("X"), std::to_string(pixelsToTwips(twipsToPixels(1500, dpi) + 10, dpi)));
}

TEST_F(Form1Test, AMaximizedWindowSavesState2WithItsLastNormalPlacement) {
    storePlacement("Width=9000\r\nHeight=6000\r\nX=1500\r\nY=1200\r\n");
    start();
    form.show();
    // Taken before maximizing, as this is what must be in the file afterwards. Saving the
    // maximized size instead would leave the next run without a normal size to return to.
    const WindowPlacement normal = form.normalPlacement();
    form.setWindowState(Qt::WindowMaximized);
    QApplication::processEvents();
    ASSERT_NE(form.geometry().width(), twipsToPixels(9000, form.screen()->logicalDotsPerInch()))
        << "the platform maximizes";
    EXPECT_EQ(form.lastWindowState(), kWindowMaximized);
    form.endSession();
    EXPECT_EQ(stored("State"), "2");
    EXPECT_EQ(stored("Width"), std::to_string(normal.width));
    EXPECT_EQ(stored("Height"), std::to_string(normal.height));
    EXPECT_EQ(stored("X"), std::to_string(normal.x));
    EXPECT_EQ(stored("Y"), std::to_string(normal.y));
}

TEST_F(Form1Test, AStoredMaximizedStateMaximizesAfterThePlacement) {
    storePlacement("State=2\r\nWidth=9000\r\nHeight=6000\r\nX=1500\r\nY=1200\r\n");
    start();
    form.show();
    EXPECT_TRUE(form.windowState().testFlag(Qt::WindowMaximized));
    // The normal placement still holds the stored values although the window is maximized, which
    // shows that they were applied before the state was.
    EXPECT_EQ(form.normalPlacement().width, 9000);
    EXPECT_EQ(form.normalPlacement().x, 1500);
}

TEST_F(Form1Test, TheLogFillsTheWindowButKeepsAMinimumHeight) {
    start();
    form.show();
    form.resize(600, 500);
    QApplication::processEvents();
    const QWidget* area = form.centralWidget();
    EXPECT_EQ(form.List1().geometry(), QRect(QPoint(0, 0), area->size()));
    EXPECT_EQ(area->height(),
              form.height() - form.menuBar()->height() - form.statusBar()->height());

    form.resize(600, 60);
    QApplication::processEvents();
    // With the window only 60 pixels high, the list stops at its minimum of 350 twips, about 23
    // pixels at 96 dpi, whatever height is left between menu and status bar. Its width still
    // follows the window.
    EXPECT_EQ(form.List1().height(), twipsToPixels(350, form.screen()->logicalDotsPerInch()));
    EXPECT_EQ(form.List1().width(), area->width());
}

// --- The close request --------------------------------------------------------------------------

TEST_F(Form1Test, ClosingAsksAndNoKeepsTheProgramRunning) {
    start();
    form.show();
    int unloads = 0;
    QObject::connect(&form, &Form1::unloaded, [&unloads] { ++unloads; });
    QString question;
    // Must exist before close() is called: close() stays inside the question's event loop, and
    // this action runs from within that loop to press No. acted() later proves that the question
    // did open.
    WhenModalOpens<frmYesNo> answerNo([&question](frmYesNo& dialog) {
        question = dialog.text();
        EXPECT_TRUE(dialog.defaultYes);
        EXPECT_FALSE(dialog.cancelYes);
        dialog.Command2().click();
    });
    // close() returns false when the window refuses the close event, which is how a No shows up
    // here.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(answerNo.acted());
    EXPECT_EQ(question, "Are you sure you want to exit?");
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(unloads, 0);
    EXPECT_TRUE(serial.CommIsOpen());
}

TEST_F(Form1Test, YesRunsTheUnloadSteps) {
    start();
    form.show();
    logIn(0);
    int unloads = 0;
    QObject::connect(&form, &Form1::unloaded, [&unloads] { ++unloads; });
    WhenModalOpens<frmYesNo> answerYes([](frmYesNo& dialog) { dialog.Command1().click(); });
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(answerYes.acted());
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(socket0.state(), kSocketClosed);
    EXPECT_FALSE(serial.CommIsOpen());
    // No settings file was stored beforehand, so the width saved is the default one, 8175 twips.
    EXPECT_EQ(stored("Width"), "8175");
}

TEST_F(Form1Test, TheExitItemAsksToo) {
    start();
    form.show();
    WhenModalOpens<frmYesNo> answerNo([](frmYesNo& dialog) { dialog.Command2().click(); });
    // Goes through the menu action instead of close(), and must end in the same question.
    form.findChild<QAction*>("exitChoice")->trigger();
    EXPECT_TRUE(answerNo.acted());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isUnloaded());
}

TEST_F(Form1Test, AMinimizedWindowIsRestoredBeforeTheQuestion) {
    start();
    form.show();
    form.setWindowState(Qt::WindowMaximized);
    // setWindowState() replaces the whole state, so the maximized flag is lost at this point. The
    // form has to remember the last state itself to be able to return to it.
    form.setWindowState(Qt::WindowMinimized);
    Qt::WindowStates whileAsking;
    WhenModalOpens<frmYesNo> answerNo([&](frmYesNo& dialog) {
        // Noted while the question is open, because a check after close() could not tell whether
        // the window was restored before or after the answer.
        whileAsking = form.windowState();
        dialog.Command2().click();
    });
    form.close();
    ASSERT_TRUE(answerNo.acted());
    EXPECT_EQ(whileAsking, Qt::WindowMaximized) << "back to its last state, then asked";
    EXPECT_EQ(form.windowState(), Qt::WindowMaximized);
}

TEST_F(Form1Test, TheEndOfTheSessionAsksNothingAndSavesThePlacement) {
    start();
    form.show();
    int unloads = 0;
    QObject::connect(&form, &Form1::unloaded, [&unloads] { ++unloads; });
    form.endSession();
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(serial.CommIsOpen());
    EXPECT_EQ(stored("X"), "105");
    form.endSession();
    EXPECT_EQ(unloads, 1) << "the unload steps run once";
}

TEST_F(Form1Test, AHiddenWindowClosesWithoutAQuestion) {
    start();
    // Expected not to run. Should a question open after all, it is answered with No, and the test
    // fails instead of hanging in the dialog.
    WhenModalOpens<frmYesNo> anyQuestion([](frmYesNo& dialog) { dialog.Command2().click(); });
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(anyQuestion.acted());
    EXPECT_TRUE(form.isUnloaded());
    EXPECT_FALSE(serial.CommIsOpen());
}

TEST_F(Form1Test, AWindowThatNeverLoadedWritesNoPlacement) {
    test::WindowFixture early;
    early.form.endSession();
    // The unload counts as done even without a load before it; just the saving of the placement is
    // left out.
    EXPECT_TRUE(early.form.isUnloaded());
    EXPECT_FALSE(std::filesystem::exists(early.dir / "mvSource.ini"));
}

TEST_F(Form1Test, TicksAndRadioDataGoOnWhileAModalDialogIsOpen) {
    start();
    form.show();
    // The serial poll on a real timer, as the runtime wires it.
    QtTimer poll(10, [this] { gateway->Timer1_Timer(); });
    poll.setEnabled(true);
    // One complete radio message between 0x02 and 0x03. Its last two fields, 100 and 1000, are the
    // numbers that the log line looked for below shows in brackets.
    serial.incoming =
        "\x02$PKLDS,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,*37,100,1000\x03";
    bool seenWhileOpen = false;
    WhenModalOpens<frmYesNo> waitForRadio([&](frmYesNo& dialog) {
        // The wait happens inside the question's event loop and its result is stored before No is
        // pressed, so a line that arrives after the dialog has closed does not count.
        seenWhileOpen = test::waitUntil([&] {
            const auto texts = logTexts();
            return std::find(texts.begin(), texts.end(), "<RX> Radio (100,1000) - GPS") !=
                   texts.end();
        });
        dialog.Command2().click();
    });
    form.close();
    ASSERT_TRUE(waitForRadio.acted());
    EXPECT_TRUE(seenWhileOpen) << "the poll went on inside the dialog's event loop";
}

}  // namespace
}  // namespace mvs
