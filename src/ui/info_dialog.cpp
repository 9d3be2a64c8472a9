#include "ui/info_dialog.h"

#include <utility>

#include "core/view/about_text.h"

namespace mvs {

frmInfo::frmInfo(QWidget* mainWindow, Attention attention)
    : MessageDialog(mainWindow, QString::fromLatin1(kProgramTitle), Placement::CentredOnScreen),
      mainWindow_(mainWindow),
      attention_(std::move(attention)),
      Command1_(QStringLiteral("Ok")) {
    setObjectName(QStringLiteral("frmInfo"));
    Command1_.setObjectName(QStringLiteral("Command1"));
    addButton(Command1_, kMiddleButton);
    Command1_.setDefault(true);
    // Ok is the cancel button too: Escape and the close box end the dialog as it does.
    connect(&Command1_, &QPushButton::clicked, this, &QDialog::accept);
}

frmInfo::~frmInfo() = default;

void frmInfo::updateLayout(bool beep) {
    MessageDialog::updateLayout();
    if (beep && attention_.beep) {
        attention_.beep(Beep::Exclamation);
    }
}

void frmInfo::showEvent(QShowEvent* event) {
    const QWidget* mainWindow = mainWindow_.data();
    const bool mainWindowShown = mainWindow != nullptr && mainWindow->isVisible();
    if (!backdrop_ && !mainWindowShown) {
        backdrop_ = std::make_unique<frmAbout>();
        backdrop_->show();
        raise();
        activateWindow();
    }
    MessageDialog::showEvent(event);
}

void frmInfo::hideEvent(QHideEvent* event) {
    backdrop_.reset();
    MessageDialog::hideEvent(event);
}

}  // namespace mvs
