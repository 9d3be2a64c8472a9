#pragma once
// What the information, yes/no and warning dialogs share: a fixed dialog whose centred,
// word-wrapped label `Label1` grows with its text, with the buttons placed below the label by
// updateLayout(). Places and sizes are given in twips and drawn at the screen's resolution.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <cstdint>
#include <vector>

#include "core/view/message_dialog_layout.h"

namespace mvs {

class MessageDialog : public QDialog {
    Q_OBJECT
public:
    MessageDialog(const MessageDialog&) = delete;
    MessageDialog& operator=(const MessageDialog&) = delete;
    MessageDialog(MessageDialog&&) = delete;
    MessageDialog& operator=(MessageDialog&&) = delete;
    ~MessageDialog() override = default;

    void setText(const QString& text) { Label1_.setText(text); }
    [[nodiscard]] QString text() const { return Label1_.text(); }
    [[nodiscard]] QLabel& Label1() { return Label1_; }

    /// The layout rule: the buttons' top 200 twips below the bottom of Label1, and the window's
    /// inner height 495 twips below the buttons' top. (QWidget::update repaints; hence the
    /// longer name.)
    void updateLayout();

    /// Pixels for a length in twips at this dialog's screen resolution.
    [[nodiscard]] int pixels(int twips) const;

protected:
    // Button places in twips: one button in the middle, or two side by side.
    static constexpr int kMiddleButton = MessageDialogDesign::kMiddleButton;
    static constexpr int kLeftButton = MessageDialogDesign::kLeftButton;
    static constexpr int kRightButton = MessageDialogDesign::kRightButton;

    enum class Placement : std::uint8_t { CentredOnScreen, CentredOnOwner };

    MessageDialog(QWidget* owner, const QString& caption, Placement placement);
    /// Places a button of the standard size with its left edge at `left` twips; its top is set
    /// by updateLayout().
    void addButton(QPushButton& button, int left);

private:
    void centre();

    Placement placement_;
    QLabel Label1_;
    std::vector<QPushButton*> buttons_;
};

}  // namespace mvs
