#include "ui/log_list.h"

#include <QFocusEvent>
#include <QPalette>
#include <QScrollBar>
#include <memory>

#include "core/view/log_list_rules.h"

namespace mvs {

LogList::LogList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // One scroll step per line, so the scroll position is the index of the first line in view.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setUniformItemSizes(true);
    setAlarm(true);
}

int LogList::selectedRow() const {
    const QListWidgetItem* item = currentItem();
    return item != nullptr && item->isSelected() ? row(item) : -1;
}

int LogList::topRow() const {
    return verticalScrollBar()->value();
}

void LogList::setTopRow(int row) {
    // The scroll range follows the rows only once the posted layout has run.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(row);
}

void LogList::addLines(const QStringList& lines) {
    if (lines.isEmpty()) {
        return;
    }
    const LogListAdd plan = planLogListAdd(
        LogListState{static_cast<int>(count()), selectedRow(), topRow(), listFocusLost_},
        static_cast<int>(lines.size()));
    addItems(lines);
    if (plan.removeFront > 0) {
        model()->removeRows(0, plan.removeFront);
        if (!plan.follow) {
            setCurrentRow(plan.selected);
            setTopRow(plan.top);
        }
    }
    if (plan.follow) {
        showNewest();
    }
    viewport()->update();
}

void LogList::showNewest() {
    if (count() > 0) {
        executeDelayedItemsLayout();
        scrollToItem(item(count() - 1));
    }
    clearSelection();
    setCurrentRow(-1);
}

void LogList::setAlarm(bool alarm) {
    if (alarm_ == alarm) {
        return;
    }
    alarm_ = alarm;
    QPalette colours = palette();
    colours.setColor(QPalette::Base, alarm ? QColor(255, 0, 0) : QColor(255, 255, 255));
    colours.setColor(QPalette::Text, alarm ? QColor(255, 255, 0) : QColor(0, 0, 0));
    setPalette(colours);
}

void LogList::focusInEvent(QFocusEvent* event) {
    listFocusLost_ = false;
    QListWidget::focusInEvent(event);
}

void LogList::focusOutEvent(QFocusEvent* event) {
    QListWidget::focusOutEvent(event);
    // Opening a menu takes the focus only for a moment.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::MenuBarFocusReason) {
        return;
    }
    listFocusLost_ = true;
    showNewest();
}

}  // namespace mvs
