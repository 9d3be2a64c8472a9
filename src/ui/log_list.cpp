#include "ui/log_list.h"

#include <QFocusEvent>
#include <QPalette>
#include <QScrollBar>
#include <algorithm>
#include <memory>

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
    // The view follows new lines unless the operator reads an older one: a line is selected,
    // the list has the focus, and the selected line is not the newest.
    const int selected = selectedRow();
    const bool follow = selected < 0 || listFocusLost_ || selected == count() - 1;
    addItems(lines);
    const int excess = count() - kMaxLines;
    if (excess > 0) {
        const int top = topRow();
        const bool selectionGoes = !follow && selected < excess;
        model()->removeRows(0, excess);
        if (selectionGoes) {
            // The line being read went: the oldest line that stays takes its place.
            setCurrentRow(0);
        }
        // The lines in view stay where they were.
        if (!follow && top > 0) {
            setTopRow(std::max(top - excess, 0));
        }
    }
    if (follow) {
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
