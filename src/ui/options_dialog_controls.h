#pragma once
// The building blocks of the Options dialog: child widgets owned by their Qt parent, the select-all
// text field, and the single-byte text of the settings shown in widgets.

#include <QLineEdit>
#include <QString>
#include <string>
#include <string_view>
#include <utility>

#include "ui/twips.h"

class QWidget;

namespace mvs {

/// A new widget owned by `parent`, which deletes it with itself.
template <class Widget, class Parent, class... Args>
Widget* makeChild(Parent* parent, Args&&... args) {
    // The Qt parent owns the child; nothing else deletes it.
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
    return new Widget(std::forward<Args>(args)..., parent);
}

/// A text field that selects its whole text when it gains the focus by the keyboard or by the
/// program, so that typing replaces the value. A click leaves the caret where it put it, and a
/// window that comes back to the front leaves the selection as it was.
class SelectAllLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SelectAllLineEdit(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
};

/// The settings' single-byte text (Windows-1252) for a widget, and back. A character the code
/// page cannot hold becomes "?".
QString fromAnsi(std::string_view bytes);
std::string toAnsi(const QString& text);

}  // namespace mvs
