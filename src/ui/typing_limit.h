#pragma once
// A text field's length limit as the operator of a desktop text box knows it: it holds back what
// is typed, pasted or dropped, never what the program puts in. A stored value longer than the
// limit is shown whole and goes back whole when nothing was changed; the operator can shorten
// it, but not make it longer.

#include <QLineEdit>
#include <QString>
#include <QValidator>
#include <optional>

namespace mvs {

class TypingLimit final : public QValidator {
    Q_OBJECT
public:
    /// Limits what is typed into `field` to `limit` characters; the field owns the limit.
    TypingLimit(QLineEdit& field, int limit);

    [[nodiscard]] int limit() const { return limit_; }

    /// An edit that leaves the text within the limit, or shortens a longer one, is taken. One
    /// that would carry a text within the limit past it keeps only what fits, as typing into a
    /// full field does; one that would lengthen an over-long text is refused.
    State validate(QString& input, int& pos) const override;

private:
    int limit_;
    qsizetype lengthNow_;  ///< the field's length before the edit being judged
};

/// Gives `field` a typing limit of `limit` characters.
void limitTyping(QLineEdit& field, int limit);
/// The program's way to fill a field: the text goes in whole, past the field's typing check.
void setWholeText(QLineEdit& field, const QString& text);
/// The field's typing limit, if it has one.
std::optional<int> typingLimitOf(const QLineEdit& field);

}  // namespace mvs
