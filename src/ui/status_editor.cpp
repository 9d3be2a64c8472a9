#include "ui/status_editor.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <algorithm>

#include "core/text/text.h"
#include "ui/options_dialog_controls.h"
#include "ui/typing_limit.h"

namespace mvs {
namespace {

constexpr int kRowPitch = 360;  ///< twips from one row to the next
constexpr int kMaxStatusTextLength = 32;

std::size_t index(int statusNumber) {
    return static_cast<std::size_t>(statusNumber);
}

}  // namespace

StatusEditor::StatusEditor(const Settings& running, const TwipScale& scale, QWidget* parent)
    : QGroupBox(parent) {
    for (int i = 1; i <= kEditableStatusCount; ++i) {
        const std::size_t n = index(editableStatusNumber(i));
        workText_[n] = running.statusText[n];
        workHigh_[n] = running.statusHigh[n];
    }

    for (int r = 0; r < kStatusRowsPerPage; ++r) {
        const auto row = static_cast<std::size_t>(r);
        const int top = kRowPitch * r;
        Label5_[row] = makeChild<QLabel>(this);
        Label5_[row]->setGeometry(scale.rect(240, 405 + top, 375, 255));
        Label5_[row]->setObjectName(QStringLiteral("Label5_%1").arg(r));

        Text4_[row] = makeChild<SelectAllLineEdit>(this);
        Text4_[row]->setGeometry(scale.rect(720, 360 + top, 2055, 285));
        limitTyping(*Text4_[row], kMaxStatusTextLength);
        Text4_[row]->setObjectName(QStringLiteral("Text4_%1").arg(r));

        Check1_[row] = makeChild<QCheckBox>(this, QStringLiteral("High Priority"));
        QRect place = scale.rect(2880, 360 + top, 1215, 255);
        // A caption that does not fit the box in this face widens the box: it is never clipped.
        place.setWidth(std::max(place.width(), Check1_[row]->sizeHint().width()));
        Check1_[row]->setGeometry(place);
        Check1_[row]->setObjectName(QStringLiteral("Check1_%1").arg(r));
    }

    VScroll1_ = makeChild<QScrollBar>(this, Qt::Vertical);
    VScroll1_->setObjectName(QStringLiteral("VScroll1"));
    VScroll1_->setGeometry(scale.rect(4200, 240, 255, 3735));
    VScroll1_->setRange(0, kStatusLastPage);
    VScroll1_->setSingleStep(1);
    VScroll1_->setPageStep(1);
    // valueChanged comes for every step of a dragged thumb as well as for clicks and keys.
    connect(VScroll1_, &QScrollBar::valueChanged, this, &StatusEditor::VScroll1_Change);

    page_ = 0;
    UpdateList();
}

void StatusEditor::UpdateList() {
    for (int r = 0; r < kStatusRowsPerPage; ++r) {
        const auto row = static_cast<std::size_t>(r);
        const int n = statusNumberOnPage(page_, r);
        Label5_[row]->setText(QString::number(n));
        setWholeText(*Text4_[row], fromAnsi(workText_[index(n)]));
        Check1_[row]->setChecked(workHigh_[index(n)]);
    }
}

void StatusEditor::storeRows() {
    for (int r = 0; r < kStatusRowsPerPage; ++r) {
        const auto row = static_cast<std::size_t>(r);
        const int n = statusNumberOnPage(page_, r);
        workText_[index(n)] = toAnsi(Text4_[row]->text());
        workHigh_[index(n)] = Check1_[row]->isChecked();
    }
}

void StatusEditor::saveInto(Settings& running) const {
    for (int i = 1; i <= kEditableStatusCount; ++i) {
        const std::size_t n = index(editableStatusNumber(i));
        running.statusText[n] = trimBlanks(workText_[n]);
        running.statusHigh[n] = workHigh_[n];
    }
}

void StatusEditor::VScroll1_Change(int value) {
    storeRows();  // the rows still belong to the page being left
    page_ = value;
    UpdateList();
}

}  // namespace mvs
