#pragma once
// frmAbout: the program's name, version and product line.

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace mvs {

class frmAbout final : public QDialog {
    Q_OBJECT
public:
    /// Shown modally over `owner` (the Help menu), or modeless without owner as a backdrop.
    explicit frmAbout(QWidget* owner = nullptr);

    [[nodiscard]] QString title() const { return lblTitle_.text(); }

private:
    QLabel Image2_;
    QLabel lblTitle_;
    QFrame separator_;
    QLabel lblDisclaimer_;
    QPushButton cmdOK_;
};

/// "Marvane Source Version 3.0 Build 35" and the product line, as the about box shows them.
QString aboutTitleText();

}  // namespace mvs
