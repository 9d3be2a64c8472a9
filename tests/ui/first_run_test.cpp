#include "ui/first_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>

#include "core/gateway.h"
#include "fakes/param_name.h"
#include "ui/options_dialog_fixture.h"

namespace mvs {
namespace {

using ::testing::ElementsAre;

/// What the operator does in the dialog, and what the first run then decides.
struct FirstRunCase {
    std::string name;
    std::function<void(Form2&)> operate;
    bool startGoesOn;
};

class FirstRunTest : public test::Form2Fixture, public ::testing::WithParamInterface<FirstRunCase> {
protected:
    void SetUp() override {}  // the file holds no password: the start-up test fails
};

QLineEdit* fieldOf(Form2& dialog, const char* name) {
    return dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
}

void clickOkOf(Form2& dialog) {
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
}

TEST_P(FirstRunTest, OptionsDialogOverTheAboutBoxDecidesTheStart) {
    ASSERT_FALSE(startupTestPasses(running));
    QPointer<QWidget> backdrop;
    bool backdropShownDuringDialog = false;
    bool dialogWithoutOwner = false;
    std::vector<Beep> beepsBeforeDialog;

    // Runs inside the dialog's modal loop, once it is on the screen.
    QTimer inDialog;
    inDialog.setSingleShot(true);
    QObject::connect(&inDialog, &QTimer::timeout, [&] {
        auto* options = qobject_cast<Form2*>(QApplication::activeModalWidget());
        if (options == nullptr) {
            ADD_FAILURE() << "no modal Options dialog";
            return;
        }
        if (const QWidget* about = backdrop.data()) {
            backdropShownDuringDialog = about->isVisible();
        }
        dialogWithoutOwner = options->parentWidget() == nullptr;
        beepsBeforeDialog = beeps;
        GetParam().operate(*options);
    });
    inDialog.start(0);
    const bool goesOn = runFirstRunConfiguration(running, services(), [&backdrop] {
        auto about = std::make_unique<QWidget>();
        backdrop = about.get();
        return about;
    });

    EXPECT_EQ(goesOn, GetParam().startGoesOn);
    EXPECT_THAT(beepsBeforeDialog, ElementsAre(Beep::Exclamation));
    EXPECT_TRUE(backdropShownDuringDialog);
    EXPECT_TRUE(dialogWithoutOwner);
    EXPECT_TRUE(backdrop.isNull()) << "the about box is gone with the dialog";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FirstRunTest,
    ::testing::Values(FirstRunCase{"PasswordGivenAndSaved",
                                   [](Form2& dialog) {
                                       test::typeInto(fieldOf(dialog, "Text3"), "pw");
                                       clickOkOf(dialog);
                                   },
                                   true},
                      FirstRunCase{"Cancelled", [](Form2& dialog) { dialog.reject(); }, false},
                      FirstRunCase{"EmailServerInUseWithoutPassword",
                                   [](Form2& dialog) {
                                       test::typeInto(fieldOf(dialog, "Text3"), "pw");
                                       QTest::mouseClick(
                                           dialog.findChild<QCheckBox*>(QStringLiteral("Check3")),
                                           Qt::LeftButton);
                                       test::typeInto(fieldOf(dialog, "Text8"), "mail.host");
                                       clickOkOf(dialog);
                                   },
                                   false}),
    test::ParamName{});

TEST_F(FirstRunTest, SavedPasswordIsInTheFileForTheNextStart) {
    QTimer inDialog;
    inDialog.setSingleShot(true);
    QObject::connect(&inDialog, &QTimer::timeout, [] {
        if (auto* options = qobject_cast<Form2*>(QApplication::activeModalWidget())) {
            test::typeInto(fieldOf(*options, "Text3"), "pw");
            clickOkOf(*options);
        }
    });
    inDialog.start(0);
    ASSERT_TRUE(runFirstRunConfiguration(running, services(), {}));
    EXPECT_EQ(running.serverPassword[0], "pw");
    EXPECT_TRUE(startupTestPasses(loadSettings(store, key)));
}

}  // namespace
}  // namespace mvs
