/*
 * Shows one page of the status table at a time in a fixed set of row widgets, which are reused for
 * every page. The working copy work_ holds the whole edit and the current page number.
 * UpdateList() moves a page from it to the widgets, and storeRows() moves the widgets back. Edits
 * on screen reach work_ only through storeRows(), so it has to run before the page changes and
 * before saveInto().
 */
#include "ui/status_editor.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <algorithm>

#include "core/settings/options_layout.h"
#include "ui/options_dialog_controls.h"
#include "ui/typing_limit.h"

namespace mvs {
namespace {

// Adds the row's offset in twips before scaling, so rounding to whole pixels does not build up
// from row to row.
QRect rowPlace(const TwipScale& scale, const TwipRect& place, int top) {
    return scale.rect(place.left, place.top + top, place.width, place.height);
}

}  // namespace

StatusEditor::StatusEditor(const Settings& running, const TwipScale& scale, QWidget* parent)
    : QGroupBox(parent), work_(running) {
    for (int r = 0; r < kStatusRowsPerPage; ++r) {
        const auto row = static_cast<std::size_t>(r);
        const StatusEditorLayout& layout = statusEditorLayout();
        // Row 0 sits at the designed place; with a pitch of 300 twips, row 2 would start 600 twips
        // lower.
        const int top = layout.rowPitch * r;
        Label5_[row] = makeChild<QLabel>(this);
        Label5_[row]->setGeometry(rowPlace(scale, layout.number, top));
        Label5_[row]->setObjectName(QStringLiteral("Label5_%1").arg(r));

        Text4_[row] = makeChild<SelectAllLineEdit>(this);
        Text4_[row]->setGeometry(rowPlace(scale, layout.text, top));
        limitTyping(*Text4_[row], layout.textLength);
        Text4_[row]->setObjectName(QStringLiteral("Text4_%1").arg(r));

        Check1_[row] = makeChild<QCheckBox>(this, fromAnsi(layout.checkCaption));
        QRect place = rowPlace(scale, layout.check, top);
        // A caption that does not fit the box in this face widens the box: it is never clipped.
        place.setWidth(std::max(place.width(), Check1_[row]->sizeHint().width()));
        Check1_[row]->setGeometry(place);
        Check1_[row]->setObjectName(QStringLiteral("Check1_%1").arg(r));
    }

    VScroll1_ = makeChild<QScrollBar>(this, Qt::Vertical);
    VScroll1_->setObjectName(QStringLiteral("VScroll1"));
    VScroll1_->setGeometry(rowPlace(scale, statusEditorLayout().scrollBar, 0));
    // The bar's value is the page number itself, from 0 to the last page, so one step in either
    // form turns one page.
    VScroll1_->setRange(0, kStatusLastPage);
    VScroll1_->setSingleStep(1);
    VScroll1_->setPageStep(1);
    // valueChanged comes for every step of a dragged thumb as well as for clicks and keys.
    connect(VScroll1_, &QScrollBar::valueChanged, this, &StatusEditor::VScroll1_Change);

    // The bar starts at 0 and has sent no valueChanged, so the first page is filled in here.
    UpdateList();
}

// Replaces what the rows show, so edits not yet stored by storeRows() are lost.
void StatusEditor::UpdateList() {
    const auto rows = work_.rows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        Label5_.at(row)->setText(QString::number(rows.at(row).number));
        setWholeText(*Text4_.at(row), fromAnsi(rows.at(row).text));
        Check1_.at(row)->setChecked(rows.at(row).high);
    }
}

void StatusEditor::storeRows() {
    for (int r = 0; r < kStatusRowsPerPage; ++r) {
        const auto row = static_cast<std::size_t>(r);
        work_.storeRow(r, toAnsi(Text4_.at(row)->text()), Check1_.at(row)->isChecked());
    }
}

// Leaves the widgets unread; the caller runs storeRows() first to include the visible page.
void StatusEditor::saveInto(Settings& running) const {
    work_.saveInto(running);
}

// `value` is already the new page while work_ still has the old one. Going from page 0 to 1,
// storing after setPage(1) would put the texts of page 0 under the numbers of page 1.
void StatusEditor::VScroll1_Change(int value) {
    storeRows();  // the rows still belong to the page being left
    work_.setPage(value);
    UpdateList();
}

}  // namespace mvs
