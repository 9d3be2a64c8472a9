/*
 * Supplies the Options dialog's text field, which selects its value on entry, and the conversion
 * of text between Windows-1252 bytes and QString, one character at a time.
 */
#include "ui/options_dialog_controls.h"

#include <QFocusEvent>
#include <QWidget>
#include <array>
#include <cstdint>

#include "core/text/windows1252.h"

namespace mvs {

SelectAllLineEdit::SelectAllLineEdit(QWidget* parent) : QLineEdit(parent) {}

void SelectAllLineEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The listed reasons keep the caret or selection; Tab, shortcuts and setFocus() with
    // OtherFocusReason reach the default.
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
        // Plain char may be signed: 0xE9 would then be -23 instead of 233.
        const auto byte = static_cast<unsigned char>(c);
        text.append(QChar(windows1252ToUnicode(byte)));
    }
    return text;
}

std::string toAnsi(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    // Goes by UTF-16 units, so a character stored as a surrogate pair becomes two "?".
    for (const QChar c : text) {
        bytes.push_back(unicodeToWindows1252(c.unicode()));
    }
    return bytes;
}

}  // namespace mvs
