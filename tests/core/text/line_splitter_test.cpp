#include "core/text/line_splitter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mvs {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(LineSplitter, JoinsLinesSplitAcrossPiecesAndDropsTheirEnds) {
    LineSplitter splitter;
    EXPECT_THAT(splitter.feed("/dev/pt"), IsEmpty());
    EXPECT_THAT(splitter.feed("s/3\nport opened\r\nsent "),
                ElementsAre("/dev/pts/3", "port opened"));
    EXPECT_THAT(splitter.feed("\\x02E100100012\\x03\n\n"),
                ElementsAre("sent \\x02E100100012\\x03", ""));
    EXPECT_THAT(splitter.finish(), IsEmpty());
}

TEST(LineSplitter, TheEndOfTheStreamGivesTheUnfinishedLine) {
    LineSplitter splitter;
    EXPECT_THAT(splitter.feed("closed 1\nport clo"), ElementsAre("closed 1"));
    EXPECT_THAT(splitter.finish(), ElementsAre("port clo"));
    EXPECT_THAT(splitter.finish(), IsEmpty());
}

TEST(LineSplitter, AStreamWithoutLineFeedsIsHandedOnInBoundedPieces) {
    LineSplitter splitter;
    std::vector<std::string> lines;
    const std::string chunk(1000, 'x');
    for (int i = 0; i < 150; ++i) {
        for (std::string& line : splitter.feed(chunk)) {
            lines.push_back(std::move(line));
        }
    }
    for (std::string& line : splitter.feed("y\n")) {
        lines.push_back(std::move(line));
    }
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0].size(), LineSplitter::kMaxLine);
    EXPECT_EQ(lines[1].size(), LineSplitter::kMaxLine);
    EXPECT_EQ(lines[2], std::string(150000 - 2 * LineSplitter::kMaxLine, 'x') + "y");
}

}  // namespace
}  // namespace mvs
