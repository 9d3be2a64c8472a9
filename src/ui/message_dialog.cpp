/*
 * Lays out a message box around its text: a wrapped label of fixed width, buttons registered
 * through addButton(), and a window sized to hold both. The constructor gives the label a place
 * and a width but no height, and buttons start at top 0. So updateLayout() has to run once the
 * text and the buttons are set, and again after a change of text. It measures the label, moves the
 * buttons, fixes the window size and then centres the window.
 */
#include "ui/message_dialog.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "core/view/message_dialog_layout.h"
#include "ui/twips.h"

namespace mvs {
namespace {

using Design = MessageDialogDesign;
constexpr int kLabelLeft = Design::kLabelLeft;
constexpr int kLabelTop = Design::kLabelTop;
constexpr int kLabelWidth = Design::kLabelWidth;
constexpr int kInnerWidth = Design::kInnerWidth;
constexpr int kButtonWidth = Design::kButtonWidth;
constexpr int kButtonHeight = Design::kButtonHeight;

}  // namespace

MessageDialog::MessageDialog(QWidget* owner, const QString& caption, Placement placement)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      placement_(placement),
      Label1_(this) {
    setWindowTitle(caption);
    Label1_.setObjectName(QStringLiteral("Label1"));
    Label1_.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1_.setWordWrap(true);
    // Plain text shows characters such as "<" in a message as they are, not as markup.
    Label1_.setTextFormat(Qt::PlainText);
    Label1_.move(pixels(kLabelLeft), pixels(kLabelTop));
    Label1_.setFixedWidth(pixels(kLabelWidth));
}

int MessageDialog::pixels(int twips) const {
    return pixelsOfTwips(this, twips);
}

void MessageDialog::addButton(QPushButton& button, int left) {
    button.setParent(this);
    // Enter presses the button that has the focus; with the focus elsewhere, the default one.
    button.setAutoDefault(true);
    button.setGeometry(pixels(left), 0, pixels(kButtonWidth), pixels(kButtonHeight));
    // The list holds the address alone, so the button must stay alive as long as updateLayout()
    // can run.
    buttons_.push_back(&button);
}

void MessageDialog::updateLayout() {
    // The label sizes itself to its text, wrapped at its width.
    const int width = Label1_.width();
    const int height = std::max(Label1_.heightForWidth(width), Label1_.minimumSizeHint().height());
    Label1_.setFixedHeight(height);
    const MessageDialogPlaces places = messageDialogPlaces(
        Label1_.y(), height, pixels(Design::kButtonGap), pixels(Design::kBelowButtonTop));
    for (QPushButton* button : buttons_) {
        button->move(button->x(), places.buttonTop);
    }
    setFixedSize(pixels(kInnerWidth), places.innerHeight);
    // Centring measures rect(), so it has to follow the new fixed size.
    centre();
}

void MessageDialog::centre() {
    const QWidget* owner = parentWidget();
    QRect area;
    // A missing or hidden owner gives no useful place, so the primary screen is used; without a
    // screen the dialog stays where it is.
    if (placement_ == Placement::CentredOnOwner && owner != nullptr && owner->isVisible()) {
        area = owner->window()->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    // For an area of 1920 by 1040 at 0,0 and a dialog of 300 by 100, the centres are 959,519 and
    // 149,49, so the dialog moves to 810,470.
    move(area.center() - rect().center());
}

}  // namespace mvs
