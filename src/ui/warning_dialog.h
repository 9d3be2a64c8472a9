#pragma once
// frmWarning: the no-connection alarm, yellow on red. While it is open the main window blinks
// twice a second and a beep sounds every 2.5 s.

#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "core/view/warning_ticks.h"
#include "ui/attention.h"
#include "ui/message_dialog.h"

namespace mvs {

class frmWarning final : public MessageDialog {
    Q_OBJECT
public:
    static constexpr int kTickInterval = kWarningTickInterval;

    /// `onDismissed` runs when the operator closes the dialog (OK, Escape, close box); a close
    /// by the program (closeByProgram) does not run it.
    frmWarning(QWidget* mainWindow, Attention attention, std::function<void()> onDismissed);

    /// Closes the dialog for the program: a server answered again.
    void closeByProgram();

    /// A tick of the 500 ms timer: the main window blinks, every fifth tick beeps (WarningTicks).
    void Timer1_Timer();
    [[nodiscard]] std::int16_t warnTicks() const { return ticks_.count(); }
    [[nodiscard]] bool timerRunning() const { return Timer1_.isActive(); }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> mainWindow_;
    Attention attention_;
    std::function<void()> onDismissed_;
    QPushButton Command1_;
    QTimer Timer1_;
    WarningTicks ticks_;
    bool beepedOnOpening_ = false;
    bool closingByProgram_ = false;
};

}  // namespace mvs
