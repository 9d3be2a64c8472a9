#include "ui/typing_limit.h"

namespace mvs {

TypingLimit::TypingLimit(QLineEdit& field, int limit)
    : QValidator(&field), limit_(limit), lengthNow_(field.text().size()) {
    // Told after every change that stands, whoever made it.
    connect(&field, &QLineEdit::textChanged, this,
            [this](const QString& text) { lengthNow_ = text.size(); });
}

QValidator::State TypingLimit::validate(QString& input, int& pos) const {
    if (input.size() <= limit_ || input.size() < lengthNow_) {
        return Acceptable;
    }
    if (lengthNow_ > limit_) {
        return Invalid;
    }
    // What was put in ends at the cursor and is at least as long as the excess, since the text
    // was within the limit before: only its tail is dropped.
    const qsizetype excess = input.size() - limit_;
    if (pos < excess) {
        return Invalid;
    }
    input.remove(pos - excess, excess);
    pos -= static_cast<int>(excess);
    return Acceptable;
}

void limitTyping(QLineEdit& field, int limit) {
    // Owned by the field, its Qt parent.
    field.setValidator(new TypingLimit(field, limit));  // NOLINT(cppcoreguidelines-owning-memory)
}

void setWholeText(QLineEdit& field, const QString& text) {
    // Without a validator the field takes any text; the check comes back for the next edit.
    const QValidator* check = field.validator();
    field.setValidator(nullptr);
    field.setText(text);
    field.setValidator(check);
}

std::optional<int> typingLimitOf(const QLineEdit& field) {
    if (const auto* limit = qobject_cast<const TypingLimit*>(field.validator())) {
        return limit->limit();
    }
    return std::nullopt;
}

}  // namespace mvs
