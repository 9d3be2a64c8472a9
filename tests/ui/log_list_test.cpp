#include "ui/log_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QPalette>
#include <QScrollBar>

namespace mvs {
namespace {

class LogListTest : public ::testing::Test {
protected:
    LogListTest() {
        // Room for about ten lines, so the list scrolls.
        list.addItem(QStringLiteral("sample"));
        list.resize(300, 10 * list.sizeHintForRow(0) + 2 * list.frameWidth());
        list.clear();
        list.show();
    }

    void fill(int lines) {
        for (int i = 0; i < lines; ++i) {
            list.addLine(QStringLiteral("line %1").arg(added++));
        }
    }
    void focusIn() {
        QFocusEvent event(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(&list, &event);
    }
    void focusOut(Qt::FocusReason reason = Qt::MouseFocusReason) {
        QFocusEvent event(QEvent::FocusOut, reason);
        QApplication::sendEvent(&list, &event);
    }
    /// Whether the newest line is in view.
    bool newestInView() {
        const QRect last = list.visualItemRect(list.item(list.count() - 1));
        return list.viewport()->rect().contains(last);
    }

    LogList list;
    int added = 0;
};

TEST_F(LogListTest, The201stLineRemovesTheOldest) {
    fill(200);
    EXPECT_EQ(list.count(), 200);
    fill(1);
    ASSERT_EQ(list.count(), 200);
    EXPECT_EQ(list.item(0)->text(), "line 1");
    EXPECT_EQ(list.item(199)->text(), "line 200");
    fill(250);
    EXPECT_EQ(list.count(), 200);
    EXPECT_EQ(list.item(0)->text(), "line 251");
}

TEST_F(LogListTest, WithoutASelectedLineTheViewFollowsAndNothingStaysSelected) {
    fill(50);
    EXPECT_TRUE(newestInView());
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_GT(list.topRow(), 0);
}

TEST_F(LogListTest, AnOldLineSelectedWithTheFocusKeepsTheViewStill) {
    fill(50);
    focusIn();
    list.setCurrentRow(20);
    list.scrollToItem(list.item(20), QAbstractItemView::PositionAtTop);
    const int top = list.topRow();
    fill(5);
    EXPECT_EQ(list.selectedRow(), 20);
    EXPECT_EQ(list.topRow(), top);
    EXPECT_FALSE(newestInView());
}

TEST_F(LogListTest, TheNewestLineSelectedBeforeTheAddLetsTheViewFollow) {
    fill(50);
    focusIn();
    list.setCurrentRow(49);
    fill(1);
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_TRUE(newestInView());
}

TEST_F(LogListTest, OnceTheFocusIsLostNewLinesScrollIntoViewAgain) {
    fill(50);
    focusIn();
    list.setCurrentRow(10);
    list.scrollToItem(list.item(10), QAbstractItemView::PositionAtTop);
    focusOut();
    EXPECT_TRUE(list.listFocusLost());
    EXPECT_EQ(list.selectedRow(), -1) << "losing the focus jumps to the newest line";
    EXPECT_TRUE(newestInView());

    list.setCurrentRow(10);  // a line selected without the focus does not hold the view
    fill(1);
    EXPECT_TRUE(newestInView());
    EXPECT_EQ(list.selectedRow(), -1);

    focusIn();
    EXPECT_FALSE(list.listFocusLost());
}

TEST_F(LogListTest, OpeningAMenuDoesNotCountAsLosingTheFocus) {
    fill(50);
    focusIn();
    list.setCurrentRow(10);
    focusOut(Qt::PopupFocusReason);
    EXPECT_FALSE(list.listFocusLost());
    EXPECT_EQ(list.selectedRow(), 10);
}

TEST_F(LogListTest, AtTheLimitTheLinesInViewStayInViewAndTheSelectionStaysOnItsLine) {
    fill(200);
    focusIn();
    list.setCurrentRow(100);
    list.scrollToItem(list.item(95), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(list.topRow(), 95);
    fill(1);
    EXPECT_EQ(list.topRow(), 94) << "the same lines are in view";
    EXPECT_EQ(list.item(list.topRow())->text(), "line 95");
    EXPECT_EQ(list.item(list.selectedRow())->text(), "line 100");
}

TEST_F(LogListTest, ASelectedOldestLineMovesToTheNextOneWhenItGoes) {
    fill(200);
    focusIn();
    list.setCurrentRow(0);
    list.scrollToTop();
    fill(1);
    EXPECT_EQ(list.selectedRow(), 0);
    EXPECT_EQ(list.item(0)->text(), "line 1");
    EXPECT_EQ(list.topRow(), 0);
}

/// Counts the palette changes of a widget.
class PaletteChanges : public QObject {
public:
    explicit PaletteChanges(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        count += event->type() == QEvent::PaletteChange ? 1 : 0;
        return false;
    }
};

TEST_F(LogListTest, StartsYellowOnRedAndWritesTheColoursOnlyWhenTheyChange) {
    EXPECT_EQ(list.palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(list.palette().color(QPalette::Text), QColor(255, 255, 0));
    PaletteChanges changes(list);
    list.setAlarm(true);
    EXPECT_EQ(changes.count, 0);

    list.setAlarm(false);
    EXPECT_EQ(list.palette().color(QPalette::Base), QColor(255, 255, 255));
    EXPECT_EQ(list.palette().color(QPalette::Text), QColor(0, 0, 0));
    EXPECT_EQ(changes.count, 1);
    list.setAlarm(false);
    EXPECT_EQ(changes.count, 1);
    list.setAlarm(true);
    EXPECT_EQ(list.palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(changes.count, 2);
}

}  // namespace
}  // namespace mvs
