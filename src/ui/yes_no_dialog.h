#pragma once
// frmYesNo: a yes/no question. The caller sets the text, which answer Enter gives (defaultYes)
// and which one Escape and the close box give (cancelYes), calls updateLayout() and shows it
// modally; the answer is in responseYes.

#include <QPushButton>

#include "ui/message_dialog.h"

namespace mvs {

class frmYesNo final : public MessageDialog {
    Q_OBJECT
public:
    explicit frmYesNo(QWidget* owner);

    /// The layout rule, then the default and cancel buttons as the caller set them.
    void updateLayout();
    /// Closes the dialog for the program, without an answer; any other close request is the
    /// operator's and answers as the cancel button does.
    void closeForProgram();

    bool defaultYes = true;
    bool cancelYes = false;
    bool responseYes = false;

    [[nodiscard]] QPushButton& Command1() { return Command1_; }
    [[nodiscard]] QPushButton& Command2() { return Command2_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void answer(bool yes);

    QPushButton Command1_;
    QPushButton Command2_;
    bool closingForProgram_ = false;
};

}  // namespace mvs
