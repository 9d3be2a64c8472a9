#include "ui/typing_limit.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <functional>
#include <string>

#include "fakes/param_name.h"

namespace mvs {
namespace {

constexpr int kLimit = 10;
constexpr const char* kSixteen = "0123456789abcdef";

/// A field limited to ten characters that the program filled with `loaded`, then what the
/// operator did in it, and what it holds afterwards.
struct LimitCase {
    std::string name;
    QString loaded;
    std::function<void(QLineEdit&)> operate;
    QString expected;
};

void typeAtEnd(QLineEdit& field, const QString& keys) {
    field.end(false);
    QTest::keyClicks(&field, keys);
}

void backspaces(QLineEdit& field, int count) {
    field.end(false);
    for (int i = 0; i < count; ++i) {
        QTest::keyClick(&field, Qt::Key_Backspace);
    }
}

class TypingLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(TypingLimitTest, HoldsBackTheOperatorNotTheProgram) {
    QLineEdit field;
    limitTyping(field, kLimit);
    setWholeText(field, GetParam().loaded);
    GetParam().operate(field);
    EXPECT_EQ(field.text(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, TypingLimitTest,
    ::testing::Values(LimitCase{"TypingStopsAtTheLimit", "",
                                [](QLineEdit& f) { typeAtEnd(f, QStringLiteral("abcdefghijkl")); },
                                QStringLiteral("abcdefghij")},
                      // A paste or a drop goes through the same insertion as this.
                      LimitCase{"AnInsertKeepsWhatFits", QStringLiteral("12345678"),
                                [](QLineEdit& f) { f.insert(QStringLiteral("abcdef")); },
                                QStringLiteral("12345678ab")},
                      LimitCase{"AnInsertInTheMiddleKeepsItsHead", QStringLiteral("12345678"),
                                [](QLineEdit& f) {
                                    f.setCursorPosition(2);
                                    f.insert(QStringLiteral("abcd"));
                                },
                                QStringLiteral("12ab345678")},
                      LimitCase{"ALongerLoadedTextStaysWhole", kSixteen, [](QLineEdit& /*f*/) {},
                                QString::fromLatin1(kSixteen)},
                      LimitCase{"ALongerLoadedTextTakesNoMore", kSixteen,
                                [](QLineEdit& f) { typeAtEnd(f, QStringLiteral("x")); },
                                QString::fromLatin1(kSixteen)},
                      LimitCase{"ALongerLoadedTextMayShrinkButNotGrowAgain", kSixteen,
                                [](QLineEdit& f) {
                                    backspaces(f, 1);
                                    typeAtEnd(f, QStringLiteral("x"));
                                },
                                QStringLiteral("0123456789abcde")},
                      LimitCase{"ALongerLoadedTextIsReplacedWhole", kSixteen,
                                [](QLineEdit& f) {
                                    f.selectAll();
                                    QTest::keyClicks(&f, QStringLiteral("new"));
                                },
                                QStringLiteral("new")},
                      LimitCase{"ShortenedToTheLimitItTakesTypingAgainUpToIt",
                                QStringLiteral("0123456789ab"),
                                [](QLineEdit& f) {
                                    backspaces(f, 4);
                                    typeAtEnd(f, QStringLiteral("xyz"));
                                },
                                QStringLiteral("01234567xy")}),
    test::ParamName{});

TEST(TypingLimit, IsReadBackAndAbsentFromAnUnlimitedField) {
    QLineEdit limited;
    limitTyping(limited, 32);
    EXPECT_EQ(typingLimitOf(limited), 32);
    const QLineEdit plain;
    EXPECT_EQ(typingLimitOf(plain), std::nullopt);
}

TEST(TypingLimit, AFilledFieldKeepsItsLimitForTheNextEdit) {
    QLineEdit field;
    limitTyping(field, kLimit);
    setWholeText(field, QString::fromLatin1(kSixteen));
    EXPECT_EQ(typingLimitOf(field), kLimit);
    setWholeText(field, QStringLiteral("short"));
    typeAtEnd(field, QStringLiteral("123456789"));
    EXPECT_EQ(field.text(), QStringLiteral("short12345"));
}

}  // namespace
}  // namespace mvs
