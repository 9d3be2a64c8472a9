#include "core/text/console_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fakes/param_name.h"

namespace mvs {
namespace {

struct ConsoleCase {
    const char* name;
    std::string bytes;
    std::string utf8;
};

std::ostream& operator<<(std::ostream& out, const ConsoleCase& c) {
    return out << c.name;
}

class ConsoleTextTest : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleTextTest, ShowsWindows1252AsUtf8AndEscapesControlBytes) {
    EXPECT_EQ(toConsoleText(GetParam().bytes), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Bytes, ConsoleTextTest,
                         ::testing::Values(ConsoleCase{"Ascii", "Status=5 C:\\x", "Status=5 C:\\x"},
                                           ConsoleCase{"Latin1Letter", "caf\xE9", "caf\xC3\xA9"},
                                           ConsoleCase{"NoBreakSpace", "\xA0", "\xC2\xA0"},
                                           ConsoleCase{"EuroSign", "\x80", "\xE2\x82\xAC"},
                                           ConsoleCase{"RightQuote", "\x92", "\xE2\x80\x99"},
                                           ConsoleCase{"UndefinedByte", "\x81", "\\x81"},
                                           ConsoleCase{"LineBreaks", "a\r\nb", "a\\x0D\\x0Ab"},
                                           ConsoleCase{"NulAndDelete", std::string("\0\x7F", 2),
                                                       "\\x00\\x7F"},
                                           ConsoleCase{"LastByte", "\xFF", "\xC3\xBF"}),
                         test::ParamName());

TEST(EscapeControlBytes, LeavesUtf8AloneAndEscapesControls) {
    EXPECT_EQ(escapeControlBytes("/home/\xC3\xA9t\xC3\xA9\n"), "/home/\xC3\xA9t\xC3\xA9\\x0A");
}

}  // namespace
}  // namespace mvs
