#include "ui/yes_no_dialog.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "core/view/about_text.h"
#include "core/view/main_window_behaviour.h"

namespace mvs {

frmYesNo::frmYesNo(QWidget* owner)
    : MessageDialog(owner, QString::fromLatin1(kProgramTitle), Placement::CentredOnOwner),
      Command1_(QStringLiteral("&Yes")),
      Command2_(QStringLiteral("&No")) {
    setObjectName(QStringLiteral("frmYesNo"));
    setText(QString::fromLatin1(kExitQuestion));
    Command1_.setObjectName(QStringLiteral("Command1"));
    Command2_.setObjectName(QStringLiteral("Command2"));
    addButton(Command1_, kLeftButton);
    addButton(Command2_, kRightButton);
    connect(&Command1_, &QPushButton::clicked, this, [this] { answer(true); });
    connect(&Command2_, &QPushButton::clicked, this, [this] { answer(false); });
}

void frmYesNo::updateLayout() {
    MessageDialog::updateLayout();
    Command1_.setDefault(defaultYes);
    Command2_.setDefault(!defaultYes);
}

void frmYesNo::answer(bool yes) {
    responseYes = yes;
    // Hiding ends the modal showing; the caller reads the answer and lets the dialog go.
    done(yes ? QDialog::Accepted : QDialog::Rejected);
}

void frmYesNo::showEvent(QShowEvent* event) {
    MessageDialog::showEvent(event);
    (defaultYes ? Command1_ : Command2_).setFocus(Qt::ActiveWindowFocusReason);
}

void frmYesNo::keyPressEvent(QKeyEvent* event) {
    if ((event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) {
        MessageDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Y:
            answer(true);
            return;
        case Qt::Key_N:
            answer(false);
            return;
        case Qt::Key_Escape:
            answer(cancelYes);
            return;
        default:
            // Enter clicks the default button.
            MessageDialog::keyPressEvent(event);
    }
}

void frmYesNo::closeForProgram() {
    closingForProgram_ = true;
    close();
    closingForProgram_ = false;
}

void frmYesNo::closeEvent(QCloseEvent* event) {
    if (closingForProgram_) {
        MessageDialog::closeEvent(event);
        return;
    }
    // The operator closed the window (close box, window menu, Alt+F4): that is the cancel
    // button's answer.
    event->ignore();
    answer(cancelYes);
}

}  // namespace mvs
