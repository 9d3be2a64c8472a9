#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "core/stack/command_stack.h"
#include "core/stack/command_stack_fixture.h"
#include "fakes/param_name.h"

namespace mvs::test {
namespace {

using ::testing::ElementsAre;

// --- The header -------------------------------------------------------------------------------

struct HeaderCase {
    const char* name;
    Bytes payload;
    Bytes command;
    std::int16_t ackNumber;
};

void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << c.name;
}

class Header : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(Header, IsStrippedAndItsAcknowledgementNumberKept) {
    const auto split = splitServerPayload(GetParam().payload);
    EXPECT_EQ(split.command, GetParam().command);
    EXPECT_EQ(split.ackNumber, GetParam().ackNumber);
}

const Bytes kFrame = radioFrame("F1001000hi");

INSTANTIATE_TEST_SUITE_P(
    Payloads, Header,
    ::testing::Values(
        HeaderCase{"None", kFrame, kFrame, 0},
        HeaderCase{"CommasWithoutSoh", radioFrame("F1,2,3"), radioFrame("F1,2,3"), 0},
        HeaderCase{"Full", withSoh("12,3,") + kFrame, kFrame, 3},
        HeaderCase{"FirstNumberIgnored", withSoh("abc,5,") + kFrame, kFrame, 5},
        HeaderCase{"EmptyFields", withSoh(",,") + kFrame, kFrame, 0},
        HeaderCase{"NotANumber", withSoh("12,x7,") + kFrame, kFrame, 0},
        HeaderCase{"Blanks", withSoh("12, 7 ,") + kFrame, kFrame, 7},
        HeaderCase{"HalfToEvenDown", withSoh("12,2.5,") + kFrame, kFrame, 2},
        HeaderCase{"HalfToEvenUp", withSoh("12,3.5,") + kFrame, kFrame, 4},
        HeaderCase{"Negative", withSoh("12,-4,") + kFrame, kFrame, -4},
        HeaderCase{"Largest", withSoh("12,32767,") + kFrame, kFrame, 32767},
        HeaderCase{"Smallest", withSoh("12,-32768,") + kFrame, kFrame, -32768},
        HeaderCase{"TooLargeReadsAsNone", withSoh("12,32768,") + kFrame, kFrame, 0},
        HeaderCase{"TooSmallReadsAsNone", withSoh("12,-32769,") + kFrame, kFrame, 0},
        HeaderCase{"HugeReadsAsNone", withSoh("12,1e400,") + kFrame, kFrame, 0},
        // Without its second comma the header ends at the first: the frame follows it whole...
        HeaderCase{"NoSecondComma", withSoh("12,") + kFrame, kFrame, 0},
        // ...unless the frame holds a comma, which then closes a number field that begins
        // with the STX (so 0), and the frame loses its start.
        HeaderCase{"NoSecondCommaFrameWithComma", withSoh("12,") + radioFrame("F100,1000hi"),
                   "1000hi\x03", 0},
        HeaderCase{"SohWithoutComma", withSoh("") + kFrame, withSoh("") + kFrame, 0},
        HeaderCase{"SohAlone", withSoh(""), withSoh(""), 0}, HeaderCase{"Empty", "", "", 0}),
    ParamName{});

// --- The code table ---------------------------------------------------------------------------

struct CodeCase {
    const char* name;
    Bytes command;
    Bytes fleet;
    Bytes unitId;
    bool ackToServer;
};

void PrintTo(const CodeCase& c, std::ostream* out) {
    *out << c.name;
}

class Code : public ::testing::TestWithParam<CodeCase> {};

TEST_P(Code, TellsWhichUnitTheCommandAddresses) {
    const auto address = addressOf(GetParam().command);
    EXPECT_EQ(address.fleet, GetParam().fleet);
    EXPECT_EQ(address.unitId, GetParam().unitId);
    EXPECT_EQ(address.ackToServer, GetParam().ackToServer);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Code,
    ::testing::Values(CodeCase{"gF", radioFrame("gFABC123text"), "", "ABC123", true},
                      CodeCase{"gG", radioFrame("gGABC123text"), "", "ABC123", true},
                      CodeCase{"gU", radioFrame("gUABC123text"), "", "ABC123", true},
                      CodeCase{"gR", radioFrame("gRxABC123text"), "", "ABC123", true},
                      CodeCase{"gLess", radioFrame("g<xABC123text"), "", "ABC123", true},
                      CodeCase{"F", radioFrame("F1001000text"), "100", "1000", true},
                      CodeCase{"G", radioFrame("G1001000text"), "100", "1000", true},
                      CodeCase{"U", radioFrame("U1001000text"), "100", "1000", true},
                      CodeCase{"R", radioFrame("Rx1001000text"), "100", "1000", true},
                      CodeCase{"Less", radioFrame("<x1001000text"), "100", "1000", true},
                      // A "g" code outside the table is not a version-1 code either.
                      CodeCase{"gOther", radioFrame("gX1001000text"), "", "", false},
                      CodeCase{"gAlone", radioFrame("g"), "", "", false},
                      CodeCase{"LowerCaseF", radioFrame("f1001000text"), "", "", false},
                      CodeCase{"LowerCaseR", radioFrame("r1001000text"), "", "", false},
                      // Fields run only as far as the text: a short command gives short fields.
                      CodeCase{"ShortF", radioFrame("F10"), "10\x03", "", true},
                      CodeCase{"ShortGF", radioFrame("gFAB"), "", "AB\x03", true},
                      CodeCase{"SohInFront", withSoh("F1001000"), "100", "1000", true},
                      CodeCase{"Empty", "", "", "", false}),
    ParamName{});

// --- Onto the stack ---------------------------------------------------------------------------

TEST_F(CommandStackFixture, QueuedEntryRecordsThePayloadItsSourceAndItsTime) {
    clock.advance(std::chrono::milliseconds{1234});
    EXPECT_EQ(queue(withSoh("12,3,") + radioFrame("gFABC123text"), 1), 0);

    const auto& entry = stack.cmdStack()[0];
    EXPECT_EQ(entry.command, radioFrame("gFABC123text"));
    EXPECT_EQ(entry.queuedAt, clock.steadyNow());
    EXPECT_TRUE(entry.pending);
    EXPECT_TRUE(entry.viaEmail);
    EXPECT_TRUE(entry.ackToServer);
    EXPECT_EQ(entry.fleet, "");
    EXPECT_EQ(entry.unitId, "ABC123");
    EXPECT_EQ(entry.ackNumber, 3);
    EXPECT_THAT(host.log,
                ElementsAre("<BUFFER> Packet from Email Zantor", "<TX> Radio (16 bytes)"));
}

TEST_F(CommandStackFixture, ReusedSlotKeepsNothingOfItsLastCommand) {
    queue(withSoh("1,5,") + kUnitCommand, 1);
    stack.onRadioResponse(response('0', 0));
    ASSERT_EQ(state(0), SlotState::Free);
    host.clear();

    EXPECT_EQ(queue(radioFrame("f1001000text"), 0), 0);
    const auto& entry = stack.cmdStack()[0];
    EXPECT_EQ(entry.ackNumber, 0);
    EXPECT_FALSE(entry.viaEmail);
    EXPECT_FALSE(entry.ackToServer);
    EXPECT_EQ(entry.fleet, "");
    EXPECT_EQ(entry.unitId, "");
    EXPECT_EQ(state(0), SlotState::InFlight);  // queued and transmitted like any other
    EXPECT_THAT(host.log, ElementsAre("<BUFFER> Packet from Zantor", "<TX> Radio (16 bytes)"));
}

TEST_F(CommandStackFixture, CommandTakesTheLowestFreeSlot) {
    fillInFlight(3);
    stack.onRadioResponse(response('1', 1));
    EXPECT_EQ(queue(), 1);
    EXPECT_EQ(queue(), 3);
}

TEST_F(CommandStackFixture, PayloadWithSohAndNoCommaIsTransmittedWhole) {
    queue(withSoh("") + kUnitCommand);
    EXPECT_THAT(port.written, ElementsAre(withSoh("") + radioFrame("F1001000hello00")));
    EXPECT_FALSE(stack.cmdStack()[0].ackToServer);  // the code is read where the STX stands
}

}  // namespace
}  // namespace mvs::test
