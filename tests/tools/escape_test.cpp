#include "common/escape.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fakes/hex.h"

namespace mvs::tools {
namespace {

using test::toHex;

struct DecodeCase {
    const char* name;
    const char* text;
    Bytes bytes;
};

std::ostream& operator<<(std::ostream& out, const DecodeCase& c) {
    return out << c.name;
}

class DecodeEscapesTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeEscapesTest, GivesTheBytesTheTextStandsFor) {
    EXPECT_EQ(toHex(decodeEscapes(GetParam().text)), toHex(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DecodeEscapesTest,
    ::testing::Values(DecodeCase{"PlainText", "E100100012", "E100100012"},
                      DecodeCase{"ControlNames", "<STX>a<ETX><CR><LF><SOH><NUL><DEL>",
                                 Bytes("\x02"
                                       "a\x03\r\n\x01",
                                       6) +
                                     Bytes(1, '\0') + "\x7F"},
                      DecodeCase{"HexInEitherCase", "\\x02\\xab\\xFF", "\x02\xAB\xFF"},
                      DecodeCase{"ShortEscapes", "\\\\\\r\\n\\t\\0", Bytes("\\\r\n\t\0", 5)},
                      DecodeCase{"AngleBracketsThatNameNothing", "g<1<STXY><foo>a<b<",
                                 "g<1<STXY><foo>a<b<"},
                      DecodeCase{"NamesAreUpperCase", "<stx>", "<stx>"}),
    [](const auto& row) { return std::string(row.param.name); });

class BrokenEscapeTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BrokenEscapeTest, IsRefused) {
    EXPECT_THROW(decodeEscapes(GetParam()), ScriptError);
}

INSTANTIATE_TEST_SUITE_P(Texts, BrokenEscapeTest,
                         ::testing::Values("ends in \\", "\\x4", "\\xZZ", "\\q"));

TEST(EscapeBytes, WritesEveryByteSoThatItReadsBack) {
    Bytes every;
    for (int value = 0; value < 256; ++value) {
        every += static_cast<char>(value);
    }
    const std::string text = escapeBytes(every);
    for (const char c : text) {
        EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "unprintable " << toHex(std::string(1, c));
    }
    EXPECT_EQ(toHex(decodeEscapes(text)), toHex(every));
    EXPECT_EQ(escapeBytes("\x02"
                          "A\\\xAB"),
              "\\x02A\\\\\\xAB");
}

}  // namespace
}  // namespace mvs::tools
