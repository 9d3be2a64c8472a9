#include "ui/warning_dialog.h"

#include <QFont>
#include <QPalette>
#include <utility>

#include "core/view/about_text.h"

namespace mvs {

frmWarning::frmWarning(QWidget* mainWindow, Attention attention, std::function<void()> onDismissed)
    : MessageDialog(mainWindow, QString::fromLatin1(warningCaption().c_str()),
                    Placement::CentredOnScreen),
      mainWindow_(mainWindow),
      attention_(std::move(attention)),
      onDismissed_(std::move(onDismissed)),
      Command1_(QStringLiteral("OK")) {
    setObjectName(QStringLiteral("frmWarning"));
    QLabel& label = Label1();
    QPalette colours = label.palette();
    colours.setColor(QPalette::Window, QColor(255, 0, 0));
    colours.setColor(QPalette::WindowText, QColor(255, 255, 0));
    label.setPalette(colours);
    label.setAutoFillBackground(true);
    QFont font(QStringLiteral("Arial"), 12);
    font.setBold(true);
    label.setFont(font);

    Command1_.setObjectName(QStringLiteral("Command1"));
    addButton(Command1_, kMiddleButton);
    Command1_.setDefault(true);
    connect(&Command1_, &QPushButton::clicked, this, &QDialog::accept);

    Timer1_.setInterval(kTickInterval);
    connect(&Timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    Timer1_.start();
}

void frmWarning::showEvent(QShowEvent* event) {
    MessageDialog::showEvent(event);
    if (!beepedOnOpening_ && attention_.beep) {
        beepedOnOpening_ = true;
        attention_.beep(Beep::Exclamation);
    }
}

void frmWarning::Timer1_Timer() {
    // On for half a tick, off for the other half.
    if (mainWindow_ != nullptr && attention_.flash) {
        attention_.flash(*mainWindow_, kTickInterval / 2);
    }
    if (ticks_.tick() && attention_.beep) {
        attention_.beep(Beep::Exclamation);
    }
}

void frmWarning::closeByProgram() {
    closingByProgram_ = true;
    done(QDialog::Accepted);
}

void frmWarning::done(int result) {
    Timer1_.stop();
    const bool byOperator = !std::exchange(closingByProgram_, false) && isVisible();
    MessageDialog::done(result);
    if (byOperator && onDismissed_) {
        onDismissed_();
    }
}

}  // namespace mvs
