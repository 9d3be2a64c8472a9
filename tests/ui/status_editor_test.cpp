#include "ui/status_editor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <vector>

#include "ui/options_dialog_fixture.h"

namespace mvs {
namespace {

using test::typeInto;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

class StatusEditorTest : public test::Form2Fixture {
protected:
    std::vector<std::string> shownNumbers() {
        std::vector<std::string> numbers;
        numbers.reserve(10);
        for (int r = 0; r < 10; ++r) {
            numbers.push_back(
                control<QLabel>(("Label5_" + std::to_string(r)).c_str())->text().toStdString());
        }
        return numbers;
    }
    QLineEdit* rowText(int r) { return field(("Text4_" + std::to_string(r)).c_str()); }
    QCheckBox* rowCheck(int r) {
        return control<QCheckBox>(("Check1_" + std::to_string(r)).c_str());
    }
    QScrollBar* scrollBar() { return control<QScrollBar>("VScroll1"); }
};

TEST_F(StatusEditorTest, PagesRunFromOneToTheEmergencies) {
    open();
    EXPECT_THAT(shownNumbers(),
                ElementsAreArray({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(rowText(4)->text(), "Status=5");
    EXPECT_EQ(scrollBar()->minimum(), 0);
    EXPECT_EQ(scrollBar()->maximum(), 20);

    QTest::keyClick(scrollBar(), Qt::Key_End);
    EXPECT_THAT(shownNumbers(), ElementsAreArray({"201", "202", "203", "204", "205", "206", "207",
                                                  "224", "225", "226"}));
    EXPECT_EQ(rowText(7)->text(), "Emergency");
    EXPECT_TRUE(rowCheck(7)->isChecked());
    EXPECT_FALSE(rowCheck(6)->isChecked());
}

TEST_F(StatusEditorTest, EditsSurvivePagingAndReachTheFileTrimmedOnOk) {
    running.statusText[210] = "Not on any page";
    open();
    typeInto(rowText(0), "  Hello  ");
    QTest::mouseClick(rowCheck(0), Qt::LeftButton);
    for (int step = 0; step < 5; ++step) {
        QTest::keyClick(scrollBar(), Qt::Key_PageDown);
    }
    ASSERT_EQ(shownNumbers().front(), "51");
    typeInto(rowText(2), " Fifty-three");
    typeInto(rowText(9), "   ");  // cleared: saved empty, read back as the default

    QTest::keyClick(scrollBar(), Qt::Key_Home);
    EXPECT_EQ(rowText(0)->text(), "  Hello  ") << "page 0 shows its edit again";
    EXPECT_TRUE(rowCheck(0)->isChecked());
    QTest::keyClick(scrollBar(), Qt::Key_End);
    typeInto(rowText(9), "All clear");  // 226, on screen when OK is pressed
    clickOk();

    ASSERT_TRUE(dialog->settingsOK());
    EXPECT_EQ(running.statusText[1], "Hello");
    EXPECT_TRUE(running.statusHigh[1]);
    EXPECT_EQ(running.statusText[53], "Fifty-three");
    EXPECT_EQ(running.statusText[60], "");
    EXPECT_EQ(running.statusText[226], "All clear");
    EXPECT_EQ(running.statusText[210], "Not on any page");
    const std::string text = fileText();
    EXPECT_THAT(text, HasSubstr("Status1=Hello\r\nEmgc1=True\r\n"));
    EXPECT_THAT(text, HasSubstr("Status53=Fifty-three\r\n"));
    EXPECT_THAT(text, HasSubstr("Status60=\r\n"));
    EXPECT_THAT(text, HasSubstr("Status226=All clear\r\n"));
    EXPECT_THAT(text, Not(HasSubstr("Status210")));
    const Settings reloaded = loadSettings(store, key);
    EXPECT_EQ(reloaded.statusText[60], "Status=60");
    EXPECT_EQ(reloaded.statusText[226], "All clear");
}

TEST_F(StatusEditorTest, RunningTableIsUntouchedUntilOk) {
    open();
    typeInto(rowText(0), "Changed");
    QTest::keyClick(scrollBar(), Qt::Key_PageDown);
    EXPECT_EQ(running.statusText[1], "Status=1");
    EXPECT_FALSE(dialog->settingsOK());
}

}  // namespace
}  // namespace mvs
