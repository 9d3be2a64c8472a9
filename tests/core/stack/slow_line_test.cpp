// A radio that takes its commands slowly, or not at all: the command's bytes go out as the line
// drains, the next command waits its turn, and a command that is not out within 2 s is cut
// short and told.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/stack/command_stack.h"
#include "core/stack/command_stack_fixture.h"

namespace mvs::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::size_t kOpenLine = std::numeric_limits<std::size_t>::max();
constexpr std::string_view kFirst =
    "\x02"
    "F1001000hello00\x03";  // 17 bytes from slot 0
constexpr std::string_view kSecond =
    "\x02"
    "U2002000second01\x03";

class SlowLine : public CommandStackFixture {
protected:
    /// Queues the first command on a line that takes `room` bytes of it, and a second behind
    /// it; the log starts empty.
    void startFirstWrite(std::size_t room) {
        port.room = room;
        queue();
        queue(radioFrame("U2002000second"));
        host.clear();
    }
};

TEST_F(SlowLine, TheRestOfACommandGoesAsTheLineDrainsAndOnlyThenTheNext) {
    startFirstWrite(5);
    EXPECT_EQ(port.line, kFirst.substr(0, 5));
    EXPECT_TRUE(stack.writing());
    EXPECT_EQ(timer3.interval(), kWriteBoundMs);
    EXPECT_EQ(state(1), SlotState::Waiting);

    port.room = 7;
    stack.onPortWritable();
    EXPECT_THAT(host.log, IsEmpty()) << "reported before all of it was out";
    port.room = kOpenLine;
    stack.onPortWritable();

    EXPECT_EQ(port.line, kFirst);
    EXPECT_THAT(host.log, ElementsAre("<TX> Radio (17 bytes)"));
    EXPECT_FALSE(stack.writing());
    // The radio's second for its answer counts from the last byte.
    EXPECT_EQ(timer3.interval(), kResponseWaitMs);
    EXPECT_TRUE(timer3.isEnabled());
    EXPECT_EQ(state(1), SlotState::Waiting);

    stack.onRadioResponse(response('0', 0));
    EXPECT_EQ(port.line, Bytes(kFirst) + Bytes(kSecond));
}

TEST_F(SlowLine, ACommandNotOutWithinTheBoundIsCutAndTheNextFollowsAfterTheWait) {
    startFirstWrite(5);
    stack.Timer3_Timer();  // the end of the 2 s

    EXPECT_THAT(
        host.log,
        ElementsAre("<ERROR> CheckStack (Write timed out after 2 s: 5 of 17 bytes written)"));
    EXPECT_EQ(state(0), SlotState::Free) << "a cut command is neither sent again nor answered";
    EXPECT_EQ(stack.lastSentSlot(), -1);
    EXPECT_THAT(port.unwritten, IsEmpty());
    EXPECT_TRUE(stack.awaitingResponse());
    EXPECT_EQ(timer3.interval(), kResponseWaitMs);
    EXPECT_EQ(port.line.size(), 5U) << "the next command went straight after the fragment";

    port.room = kOpenLine;
    stack.Timer3_Timer();
    EXPECT_EQ(port.line, Bytes(kFirst.substr(0, 5)) + Bytes(kSecond));
}

TEST_F(SlowLine, BytesThatWentBeforeTheBoundCountThoughNoWordCameFromTheLine) {
    startFirstWrite(5);
    port.room = kOpenLine;
    stack.Timer3_Timer();
    EXPECT_THAT(host.log, ElementsAre("<TX> Radio (17 bytes)"));
    EXPECT_EQ(state(0), SlotState::InFlight);
    EXPECT_EQ(timer3.interval(), kResponseWaitMs);
}

struct CutCase {
    const char* name;
    bool portCloses;  ///< else the line fails while the rest is written
    const char* line;
};

void PrintTo(const CutCase& c, std::ostream* out) {
    *out << c.name;
}

class WriteCut : public SlowLine, public ::testing::WithParamInterface<CutCase> {};

TEST_P(WriteCut, IsToldAndFreesTheEntry) {
    startFirstWrite(5);
    if (GetParam().portCloses) {
        stack.portClosing();
        port.CommClose();
    } else {
        port.failWrite = "Input/output error";
        stack.onPortWritable();
    }
    EXPECT_THAT(host.log, ElementsAre(GetParam().line));
    EXPECT_EQ(state(0), SlotState::Free);
    EXPECT_FALSE(stack.writing());
    EXPECT_TRUE(timer3.isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Causes, WriteCut,
    ::testing::Values(CutCase{"PortClosed", true,
                              "<ERROR> CheckStack (Port closed: 5 of 17 bytes written)"},
                      CutCase{"LineFailed", false, "<ERROR> CheckStack (Input/output error)"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SlowLine, AResponseWhileACommandIsWrittenDoesNotSendTheNextIntoIt) {
    startFirstWrite(5);
    stack.onRadioResponse(response('2', 0));
    EXPECT_EQ(port.line.size(), 5U);
    EXPECT_EQ(state(1), SlotState::Waiting);
    EXPECT_TRUE(stack.writing());

    port.room = kOpenLine;
    stack.onPortWritable();
    stack.Timer3_Timer();
    EXPECT_EQ(port.line, Bytes(kFirst) + Bytes(kSecond));
}

}  // namespace
}  // namespace mvs::test
