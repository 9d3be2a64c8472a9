#pragma once
// The building blocks of the Options dialog: places in twips turned into pixels, child widgets
// owned by their Qt parent, the select-all text field, and the single-byte text of the settings
// shown in widgets.

#include <QLineEdit>
#include <QRect>
#include <QString>
#include <string>
#include <string_view>
#include <utility>

class QWidget;

namespace mvs {

/// Places of the dialog's layout are in twips, 1440 to the inch: 15 to a pixel at 96 dots per
/// inch, fewer on a denser screen.
class TwipScale {
public:
    /// The scale of the screen the widget is on, or of the primary screen.
    static TwipScale of(const QWidget* widget);
    explicit TwipScale(double dotsPerInch) : dotsPerInch_(dotsPerInch) {}

    [[nodiscard]] int pixels(int twips) const;
    [[nodiscard]] QRect rect(int left, int top, int width, int height) const;

private:
    double dotsPerInch_;
};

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
