#pragma once
// frmInfo: one piece of information and an Ok button.

#include <QPointer>
#include <QPushButton>
#include <memory>

#include "ui/about_box.h"
#include "ui/attention.h"
#include "ui/message_dialog.h"

namespace mvs {

class frmInfo final : public MessageDialog {
    Q_OBJECT
public:
    /// Shown modally over `mainWindow`; while that window is hidden (the program is starting),
    /// the about box stands behind the message as a backdrop.
    frmInfo(QWidget* mainWindow, Attention attention);
    frmInfo(const frmInfo&) = delete;
    frmInfo& operator=(const frmInfo&) = delete;
    frmInfo(frmInfo&&) = delete;
    frmInfo& operator=(frmInfo&&) = delete;
    ~frmInfo() override;

    /// The layout rule, with the exclamation beep when `beep`.
    void updateLayout(bool beep);

    [[nodiscard]] const frmAbout* backdrop() const { return backdrop_.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<QWidget> mainWindow_;
    Attention attention_;
    QPushButton Command1_;
    std::unique_ptr<frmAbout> backdrop_;
};

}  // namespace mvs
