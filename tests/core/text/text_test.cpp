#include "core/text/text.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace mvs {
namespace {

struct ValueCase {
    const char* text;
    std::int32_t value;
};

std::ostream& operator<<(std::ostream& out, const ValueCase& c) {
    return out << '"' << c.text << "\" -> " << c.value;
}

class ValueOfTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueOfTest, ReadsTheLeadingNumberRoundedHalfToEven) {
    EXPECT_EQ(valueOf(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ValueOfTest,
    ::testing::Values(ValueCase{"12abc", 12}, ValueCase{"  12abc", 12}, ValueCase{"abc", 0},
                      ValueCase{"", 0}, ValueCase{"2.5", 2}, ValueCase{"3.5", 4},
                      ValueCase{"-2.5", -2}, ValueCase{"-3.5", -4}, ValueCase{"2.51", 3},
                      ValueCase{"0.5", 0}, ValueCase{"1.5", 2}, ValueCase{"1e3", 1000},
                      ValueCase{"1E2x", 100}, ValueCase{"1e", 1}, ValueCase{"1e+", 1},
                      ValueCase{"2e-1", 0}, ValueCase{"-", 0}, ValueCase{"+7", 7},
                      ValueCase{" 7 ", 7}, ValueCase{"1 2", 12}, ValueCase{".5", 0},
                      ValueCase{".6", 1}, ValueCase{"07", 7}, ValueCase{"3,4", 3},
                      ValueCase{"--1", 0}, ValueCase{"1.2.3", 1}, ValueCase{"\t9", 9}));

TEST(ValueOf, ANumberBeyond32BitsIsNotAWholeInt32) {
    EXPECT_EQ(leadingNumber("99999999999"), 99999999999.0);
    EXPECT_FALSE(wholeInt32(leadingNumber("99999999999")).has_value());
    EXPECT_FALSE(wholeInt32(leadingNumber("1e400")).has_value());
    EXPECT_EQ(wholeInt32(2147483647.4), std::numeric_limits<std::int32_t>::max());
    EXPECT_FALSE(wholeInt32(2147483647.5).has_value());
    EXPECT_EQ(wholeInt16(-32768.0), std::numeric_limits<std::int16_t>::min());
    EXPECT_FALSE(wholeInt16(32768.0).has_value());
    EXPECT_FALSE(roundHalfEven(std::numeric_limits<double>::quiet_NaN()).has_value());
}

struct NumericCase {
    const char* text;
    bool numeric;
};

std::ostream& operator<<(std::ostream& out, const NumericCase& c) {
    return out << '"' << c.text << "\" -> " << (c.numeric ? "numeric" : "not numeric");
}

class IsNumericTest : public ::testing::TestWithParam<NumericCase> {};

TEST_P(IsNumericTest, AcceptsOneDecimalNumberBetweenBlanks) {
    EXPECT_EQ(isNumeric(GetParam().text), GetParam().numeric) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Examples, IsNumericTest,
                         ::testing::Values(NumericCase{" 7 ", true}, NumericCase{"100", true},
                                           NumericCase{"-5", true}, NumericCase{"+5", true},
                                           NumericCase{"2.5", true}, NumericCase{".5", true},
                                           NumericCase{"5.", true}, NumericCase{"", false},
                                           NumericCase{"   ", false}, NumericCase{"-", false},
                                           NumericCase{".", false}, NumericCase{"1e3", false},
                                           NumericCase{"1.2.3", false}, NumericCase{"12abc", false},
                                           NumericCase{"1 2", false}, NumericCase{"0x1", false},
                                           NumericCase{"\t7", false}));

TEST(TextPositions, AreOneBasedAndClippedAtTheEnd) {
    EXPECT_EQ(mid("E1001000", 2, 3), "100");
    EXPECT_EQ(mid("E1001000", 7, 4), "00");
    EXPECT_EQ(mid("abc", 4, 2), "");
    EXPECT_EQ(mid("abc", 9, 2), "");
    EXPECT_EQ(midFrom("abcdef", 3), "cdef");
    EXPECT_EQ(midFrom("abc", 4), "");
    EXPECT_EQ(left("abc", 5), "abc");
    EXPECT_EQ(right("abcdef", 2), "ef");
    EXPECT_EQ(right("ab", 5), "ab");
    EXPECT_EQ(instr("a$GPRMC,x", "$GPRMC"), 2U);
    EXPECT_EQ(instr("abcabc", "abc", 2), 4U);
    EXPECT_EQ(instr("abc", "x"), 0U);
    EXPECT_EQ(instrNoCase("hi reply:5", "REPLY:"), 4U);
    EXPECT_EQ(trimBlanks("  a b  "), "a b");
    EXPECT_EQ(trimBlanks("\ta\t"), "\ta\t");
    EXPECT_EQ(trimAny("\t a\tb \r", " \t\r"), "a\tb");
    EXPECT_EQ(trimAny(" \t ", " \t"), "");
    EXPECT_EQ(trimAny("", " "), "");
    EXPECT_EQ(toLowerAscii("FaLSE\xC9"), "false\xC9");
}

TEST(PortNumber, IsDigitsAloneFrom0To65535) {
    for (const auto& [text, port] : {std::pair<const char*, std::optional<int>>{"0", 0},
                                     {"9935", 9935},
                                     {"65535", 65535},
                                     {"00080", 80},
                                     {"65536", std::nullopt},
                                     {"99999999999", std::nullopt},
                                     {"", std::nullopt},
                                     {"-1", std::nullopt},
                                     {"+80", std::nullopt},
                                     {" 80", std::nullopt},
                                     {"80 ", std::nullopt},
                                     {"8o", std::nullopt}}) {
        EXPECT_EQ(portNumber(text), port) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace mvs
