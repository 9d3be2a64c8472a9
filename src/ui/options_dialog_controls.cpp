#include "ui/options_dialog_controls.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <array>
#include <cmath>
#include <cstdint>

#include "core/text/windows1252.h"

namespace mvs {
namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kDefaultDotsPerInch = 96.0;

}  // namespace

TwipScale TwipScale::of(const QWidget* widget) {
    const QScreen* screen = widget != nullptr ? widget->screen() : nullptr;
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return TwipScale(screen != nullptr ? screen->logicalDotsPerInch() : kDefaultDotsPerInch);
}

int TwipScale::pixels(int twips) const {
    return static_cast<int>(std::lround(twips * dotsPerInch_ / kTwipsPerInch));
}

QRect TwipScale::rect(int left, int top, int width, int height) const {
    return {pixels(left), pixels(top), pixels(width), pixels(height)};
}

SelectAllLineEdit::SelectAllLineEdit(QWidget* parent) : QLineEdit(parent) {}

void SelectAllLineEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
        case Qt::MouseFocusReason:
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
        case Qt::MenuBarFocusReason:
            break;
        default:
            selectAll();
            break;
    }
}

QString fromAnsi(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text.append(QChar(windows1252ToUnicode(byte)));
    }
    return text;
}

std::string toAnsi(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        bytes.push_back(unicodeToWindows1252(c.unicode()));
    }
    return bytes;
}

}  // namespace mvs
