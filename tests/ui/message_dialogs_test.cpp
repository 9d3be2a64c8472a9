/*
 * Checks the small dialogs on their own, without a gateway: their layout, the keys that answer
 * them, their beeps and what a close means. Sizes are compared through the dialogs' pixels(),
 * which turns twips into pixels for the screen in use. updateLayout() is called after the text is
 * set and before the dialog is shown. For the question and the warning, a close by the operator
 * and a close by the program have different results, and both ways are tested.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QTest>
#include <ostream>

#include "core/settings/window_placement.h"
#include "fakes/param_name.h"
#include "ui/about_box.h"
#include "ui/info_dialog.h"
#include "ui/ui_harness.h"
#include "ui/warning_dialog.h"
#include "ui/yes_no_dialog.h"

namespace mvs {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Long enough to need several lines in the label, so that the layout tests can see buttons and
// window height follow the text.
const QString kLongText = QStringLiteral(
    "The password of the Zantor server is not set; set it with: mvsource --settings "
    "/home/operator/.config/mvsource/mvSource.ini --set-password primary. Until then the "
    "gateway cannot log in to the server and no radio report reaches it.");

/// The top of a dialog's button, relative to its inner area.
int buttonTop(QWidget& dialog, const char* name) {
    // The name must be that of a button in the dialog, since the result of the search is used at
    // once.
    return dialog.findChild<QPushButton*>(name)->y();
}

TEST(MessageDialogLayout, ButtonsSit200TwipsBelowTheLabelAnd495AboveTheBottom) {
    test::AttentionRecorder recorder;
    frmInfo info(nullptr, recorder.attention());
    info.setText(QStringLiteral("Short."));
    // The argument decides about the beep; with false the call does just the layout.
    info.updateLayout(false);
    const int shortHeight = info.height();
    // A reference, so the checks after the second layout read the label's new size without
    // fetching it again.
    const QLabel& label = info.Label1();
    EXPECT_EQ(buttonTop(info, "Command1"), label.y() + label.height() + info.pixels(200));
    // The 495 twips run from the button's top to the bottom of the window, so the button's own
    // height is included. At 96 dpi they are 33 pixels.
    EXPECT_EQ(info.height(), buttonTop(info, "Command1") + info.pixels(495));

    info.setText(kLongText);
    info.updateLayout(false);
    // More than two line heights means at least three lines. The width stays at 4635 twips, so a
    // longer text can grow downwards only.
    EXPECT_GT(label.height(), 2 * label.fontMetrics().height()) << "the long text wraps";
    EXPECT_EQ(label.width(), info.pixels(4635));
    EXPECT_EQ(buttonTop(info, "Command1"), label.y() + label.height() + info.pixels(200));
    EXPECT_EQ(info.height(), buttonTop(info, "Command1") + info.pixels(495));
    EXPECT_GT(info.height(), shortHeight) << "the window grew with its text";
}

TEST(MessageDialogLayout, BothButtonsOfTheQuestionMoveTogether) {
    frmYesNo question(nullptr);
    question.setText(kLongText);
    question.updateLayout();
    const QLabel& label = question.Label1();
    EXPECT_EQ(buttonTop(question, "Command1"), label.y() + label.height() + question.pixels(200));
    // Both buttons stand on one line, so the distance to the label needs checking for the first
    // one alone.
    EXPECT_EQ(buttonTop(question, "Command2"), buttonTop(question, "Command1"));
    EXPECT_EQ(question.height(), buttonTop(question, "Command1") + question.pixels(495));
}

TEST(InfoDialog, BeepsOnlyWhenAskedAndCarriesItsCaption) {
    test::AttentionRecorder recorder;
    frmInfo info(nullptr, recorder.attention());
    EXPECT_EQ(info.windowTitle(), "Marvane Source");
    info.updateLayout(false);
    EXPECT_THAT(recorder.beeps, IsEmpty());
    info.updateLayout(true);
    EXPECT_THAT(recorder.beeps, ElementsAre(Beep::Exclamation));
}

TEST(InfoDialog, OverAHiddenMainWindowTheAboutBoxStandsBehindUntilOk) {
    test::AttentionRecorder recorder;
    // This window is never shown, and that is what makes the info dialog put the about box behind
    // itself. The next test shows the window first and expects none.
    QWidget mainWindow;
    frmInfo info(&mainWindow, recorder.attention());
    info.updateLayout(false);
    info.show();
    ASSERT_NE(info.backdrop(), nullptr);
    EXPECT_TRUE(info.backdrop()->isVisible());
    info.findChild<QPushButton*>("Command1")->click();
    EXPECT_FALSE(info.isVisible());
    // The button ends both: the dialog closes and lets go of its backdrop, so no about box stays
    // on the screen without its message.
    EXPECT_EQ(info.backdrop(), nullptr);
}

TEST(InfoDialog, OverAShownMainWindowThereIsNoBackdrop) {
    test::AttentionRecorder recorder;
    QWidget mainWindow;
    mainWindow.show();
    frmInfo info(&mainWindow, recorder.attention());
    info.updateLayout(false);
    info.show();
    EXPECT_EQ(info.backdrop(), nullptr);
}

// --- The yes/no question ------------------------------------------------------------------------

struct AnswerCase {
    const char* name;
    bool defaultYes;
    bool cancelYes;
    Qt::Key key;  ///< Qt::Key_unknown: the close box
    // The value responseYes must have once the dialog has closed.
    bool answer;
    bool tabFirst = false;  ///< Tab moves the focus to the other button before the key
};

// Lets GoogleTest name the case in a failure message instead of printing the struct's bytes.
std::ostream& operator<<(std::ostream& out, const AnswerCase& c) {
    return out << c.name;
}

class YesNoAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(YesNoAnswerTest, KeysAndTheCloseBoxAnswer) {
    const AnswerCase& c = GetParam();
    frmYesNo question(nullptr);
    question.defaultYes = c.defaultYes;
    question.cancelYes = c.cancelYes;
    // Starts with the opposite of the expected answer, so a key that closes the dialog without
    // setting the answer makes the test fail.
    question.responseYes = !c.answer;
    question.updateLayout();
    question.show();
    QApplication::setActiveWindow(&question);
    // Without an active window there is no focus widget, and the key clicks below would have no
    // target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&question));
    if (c.tabFirst) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The default button has the focus first, so Tab must lead to the other one: from Yes to
        // Command2 and from No to Command1.
        ASSERT_EQ(QApplication::focusWidget(),
                  c.defaultYes ? &question.Command2() : &question.Command1());
    }
    if (c.key == Qt::Key_unknown) {
        // Sends the event that the close box of the window would cause, as a test can't click on
        // the frame drawn by the platform.
        QCloseEvent close;
        QApplication::sendEvent(&question, &close);
    } else {
        // Keys reach the focused button first, as an operator's would.
        QTest::keyClick(QApplication::focusWidget(), c.key);
    }
    EXPECT_EQ(question.responseYes, c.answer);
    EXPECT_FALSE(question.isVisible()) << "an answer ends the showing";
}

// Enter follows the focus, which starts on the default button; Escape and the close box follow
// cancelYes; Y and N answer for themselves. EnterFollowsDefaultNo, for example, has defaultYes
// false, so No has the focus and Enter gives false.
INSTANTIATE_TEST_SUITE_P(
    Answers, YesNoAnswerTest,
    ::testing::Values(AnswerCase{"EnterIsYes", true, false, Qt::Key_Return, true},
                      AnswerCase{"KeypadEnterIsYes", true, false, Qt::Key_Enter, true},
                      AnswerCase{"YIsYes", true, false, Qt::Key_Y, true},
                      AnswerCase{"EscapeIsNo", true, false, Qt::Key_Escape, false},
                      AnswerCase{"NIsNo", true, false, Qt::Key_N, false},
                      AnswerCase{"CloseBoxIsNo", true, false, Qt::Key_unknown, false},
                      AnswerCase{"EnterFollowsDefaultNo", false, false, Qt::Key_Return, false},
                      AnswerCase{"YStillYesWithDefaultNo", false, false, Qt::Key_Y, true},
                      AnswerCase{"EscapeFollowsCancelYes", true, true, Qt::Key_Escape, true},
                      AnswerCase{"CloseBoxFollowsCancelYes", false, true, Qt::Key_unknown, true},
                      // Enter presses the button that has the focus, not the default one.
                      AnswerCase{"TabToNoThenEnterIsNo", true, false, Qt::Key_Return, false, true},
                      AnswerCase{"TabToYesThenEnterIsYes", false, false, Qt::Key_Return, true,
                                 true}),
    test::ParamName());

TEST(YesNoDialog, TheDefaultButtonHasTheFocusAndLowerCaseKeysAnswerToo) {
    frmYesNo question(nullptr);
    // Set before updateLayout() and show(), so that focus and default mark are already on No when
    // the dialog appears.
    question.defaultYes = false;
    question.updateLayout();
    question.show();
    QApplication::setActiveWindow(&question);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&question));
    EXPECT_EQ(QApplication::focusWidget(), &question.Command2());
    EXPECT_TRUE(question.Command2().isDefault());
    EXPECT_FALSE(question.Command1().isDefault());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("y"));
    EXPECT_TRUE(question.responseYes);
}

TEST(YesNoDialog, AClosedByTheProgramGoesOnWithoutAnAnswer) {
    frmYesNo question(nullptr);
    // With this setting Escape or the close box would answer yes. A false at the end therefore
    // proves that the program's close does not take the way of the cancel button.
    question.cancelYes = true;
    question.updateLayout();
    question.show();
    question.closeForProgram();
    EXPECT_FALSE(question.isVisible());
    EXPECT_FALSE(question.responseYes) << "not the cancel button's answer";
}

// --- The warning --------------------------------------------------------------------------------

class WarningDialogTest : public ::testing::Test {
protected:
    WarningDialogTest() {
        warning.setText(QStringLiteral("Could not connect to Zantor. Check Internet connection"));
        warning.updateLayout();
    }

    test::AttentionRecorder recorder;
    QWidget mainWindow;
    int dismissals = 0;
    // Declared last because it uses the recorder, the window and the counter above: it is built
    // after them and destroyed before them.
    frmWarning warning{&mainWindow, recorder.attention(), [this] { ++dismissals; }};
};

TEST_F(WarningDialogTest, IsYellowBoldArialOnRedWithItsCaption) {
    EXPECT_EQ(warning.windowTitle(), "Marvane Source Warning");
    const QLabel& label = warning.Label1();
    EXPECT_EQ(label.palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 255, 0));
    // A label paints no background of its own by default; without this flag the red set in the
    // palette would not be seen.
    EXPECT_TRUE(label.autoFillBackground());
    EXPECT_EQ(label.font().family(), "Arial");
    EXPECT_EQ(label.font().pointSize(), 12);
    EXPECT_TRUE(label.font().bold());
}

TEST_F(WarningDialogTest, BeepsOnOpeningAndEveryFifthTickAndFlashesEveryTick) {
    // The timer runs before show() is called, so it is the preparation of the dialog that starts
    // it. The ticks below are called by hand and do not wait for it.
    EXPECT_TRUE(warning.timerRunning());
    warning.show();
    EXPECT_EQ(recorder.beeps.size(), 1U);
    // Showing gives the first beep, and four ticks add none. The fifth gives the second beep and
    // sets the counter back to 0, and five more give the third, with 10 flashes by then.
    for (int tick = 1; tick <= 4; ++tick) {
        warning.Timer1_Timer();
    }
    EXPECT_EQ(recorder.beeps.size(), 1U);
    EXPECT_EQ(warning.warnTicks(), 4);
    warning.Timer1_Timer();
    EXPECT_EQ(recorder.beeps.size(), 2U);
    EXPECT_EQ(warning.warnTicks(), 0);
    for (int tick = 1; tick <= 5; ++tick) {
        warning.Timer1_Timer();
    }
    EXPECT_EQ(recorder.beeps.size(), 3U);
    EXPECT_EQ(recorder.flashes, 10) << "the main window blinks on every tick";
    // A flash lasts half a tick, so the window is back to normal before the next one starts and is
    // seen to blink.
    EXPECT_EQ(recorder.lastFlashLength, frmWarning::kTickInterval / 2);

    warning.show();
    EXPECT_EQ(recorder.beeps.size(), 3U) << "the opening beep sounds once";
}

TEST_F(WarningDialogTest, TheOperatorsCloseCountsAsDismissalAndStopsTheTicks) {
    warning.show();
    warning.findChild<QPushButton*>("Command1")->click();
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(warning.isVisible());
    EXPECT_FALSE(warning.timerRunning());
    // The dialog is already closed here. Without a guard the dismissal would be reported twice for
    // one close.
    warning.done(QDialog::Accepted);
    EXPECT_EQ(dismissals, 1) << "a second close of a closed dialog is nothing";
}

TEST_F(WarningDialogTest, EscapeAndTheCloseBoxDismissItToo) {
    warning.show();
    QTest::keyClick(&warning, Qt::Key_Escape);
    EXPECT_EQ(dismissals, 1);
    // Shown again, the dialog takes a new dismissal: the guard against a second report holds for
    // one showing, not for the life of the dialog.
    warning.show();
    QCloseEvent close;
    QApplication::sendEvent(&warning, &close);
    EXPECT_EQ(dismissals, 2);
}

TEST_F(WarningDialogTest, AProgramsCloseLeavesTheDismissalToTheEngine) {
    warning.show();
    // Closes the dialog and stops its timer like the operator's close, but leaves the callback
    // out, so the counter stays at 0.
    warning.closeByProgram();
    EXPECT_FALSE(warning.isVisible());
    EXPECT_EQ(dismissals, 0);
    EXPECT_FALSE(warning.timerRunning());
}

// --- The about box ------------------------------------------------------------------------------

TEST(AboutBox, NamesTheProgramItsVersionAndProductLine) {
    frmAbout about;
    EXPECT_EQ(about.windowTitle(), "About Marvane Source");
    const QStringList lines = about.title().split('\n');
    // Makes sure that both indexes below exist. The line breaks at the end add empty entries, so
    // the list may be longer than two.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "Marvane Source Version 3.0 Build 35");
    EXPECT_EQ(lines[1], "Orvix Interface for Marvane Radio Systems");
    EXPECT_TRUE(about.title().endsWith("Systems\n\n")) << "two line breaks follow the product line";
    auto* ok = about.findChild<QPushButton*>("cmdOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    about.show();
    // Escape is sent to the dialog itself and not to the button, and it must close the box without
    // a click on OK.
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible()) << "OK is the cancel button too";
}

}  // namespace
}  // namespace mvs
