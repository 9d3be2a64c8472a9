#include "core/stack/command_stack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "core/stack/command_stack_fixture.h"
#include "fakes/param_name.h"

namespace mvs::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Log = std::vector<std::string>;

// --- Transmission ------------------------------------------------------------------------------

struct WireCase {
    const char* name;
    bool version2;
    int slot;
    Bytes wire;  ///< what kUnitCommand becomes on the wire from that slot
};

void PrintTo(const WireCase& c, std::ostream* out) {
    *out << c.name;
}

class WireFrame : public CommandStackFixture, public ::testing::WithParamInterface<WireCase> {};

TEST_P(WireFrame, CarriesTheSlotAsPacketIdUnderVersion2Only) {
    settings.version2 = GetParam().version2;
    fillInFlight(GetParam().slot);
    port.written.clear();

    EXPECT_EQ(queue(), GetParam().slot);
    ASSERT_THAT(port.written, ElementsAre(GetParam().wire));
    EXPECT_THAT(host.log,
                ElementsAre("<BUFFER> Packet from Zantor",
                            "<TX> Radio (" + std::to_string(GetParam().wire.size()) + " bytes)"));
    EXPECT_EQ(state(GetParam().slot), SlotState::InFlight);
    EXPECT_EQ(stack.lastSentSlot(), GetParam().slot);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, WireFrame,
    ::testing::Values(WireCase{"v2_slot0", true, 0, radioFrame("F1001000hello00")},
                      WireCase{"v2_slot7", true, 7, radioFrame("F1001000hello07")},
                      WireCase{"v2_slot10", true, 10, radioFrame("F1001000hello10")},
                      WireCase{"v2_slot99", true, 99, radioFrame("F1001000hello99")},
                      WireCase{"v1_slot0", false, 0, kUnitCommand},
                      WireCase{"v1_slot7", false, 7, kUnitCommand}),
    ParamName{});

TEST_F(CommandStackFixture, Version2ReplacesWhateverLastCharacterTheCommandHas) {
    queue("\x02gFABC123hi");  // a command cut short of its ETX
    EXPECT_THAT(port.written, ElementsAre("\x02gFABC123h00\x03"));
}

TEST_F(CommandStackFixture, DebugModeLogsTheFrameAsTransmitted) {
    settings.debugMode = true;
    queue();
    EXPECT_THAT(host.log, ElementsAre("<BUFFER> Packet from Zantor", "<TX> Radio (17 bytes)",
                                      "<DEBUG> TX=" + radioFrame("F1001000hello00")));
}

TEST_F(CommandStackFixture, TransmissionStartsTheOneSecondResponseTimer) {
    queue();
    EXPECT_TRUE(stack.awaitingResponse());
    EXPECT_TRUE(timer3.isEnabled());
    EXPECT_EQ(timer3.interval(), 1000);
    EXPECT_EQ(timer3.restarts, 1);
}

TEST_F(CommandStackFixture, SecondCommandGoesWhenTheRadioAnswersTheFirst) {
    queue();
    queue(radioFrame("U2002000second"));
    ASSERT_EQ(port.written.size(), 1U);
    EXPECT_EQ(state(1), SlotState::Waiting);

    stack.onRadioResponse(response('0', 0));
    ASSERT_EQ(port.written.size(), 2U);
    EXPECT_EQ(port.written[1], radioFrame("U2002000second01"));
    EXPECT_EQ(state(0), SlotState::Free);
    EXPECT_EQ(state(1), SlotState::InFlight);
    EXPECT_EQ(timer3.restarts, 2);  // the new transmission waits its own full second
}

TEST_F(CommandStackFixture, SecondCommandGoesOnTheTimerTickWhenTheRadioIsSilent) {
    queue();
    queue(radioFrame("U2002000second"));
    host.clear();
    clock.advance(milliseconds{1000});

    stack.Timer3_Timer();
    ASSERT_EQ(port.written.size(), 2U);
    EXPECT_EQ(port.written[1], radioFrame("U2002000second01"));
    EXPECT_EQ(state(0), SlotState::InFlight);  // unanswered, kept until it expires
    EXPECT_THAT(host.panels, ElementsAre(std::pair{Panel::Channel, std::string("RF Idle ")}));
    EXPECT_TRUE(timer3.isEnabled());
    EXPECT_TRUE(stack.awaitingResponse());
}

TEST_F(CommandStackFixture, TickWithNothingWaitingStopsTheTimerAndIdlesTheChannel) {
    queue();
    stack.onRadioResponse(response('0', 0));
    EXPECT_TRUE(timer3.isEnabled());  // a response does not stop the timer
    host.clear();

    stack.Timer3_Timer();
    EXPECT_FALSE(timer3.isEnabled());
    EXPECT_FALSE(stack.awaitingResponse());
    EXPECT_THAT(host.panels, ElementsAre(std::pair{Panel::Channel, std::string("RF Idle ")}));
    EXPECT_EQ(port.written.size(), 1U);
}

TEST_F(CommandStackFixture, WaitingCommandIsNotSentWhileAResponseIsAwaited) {
    queue();
    queue();
    queue();
    stack.CheckStack();
    EXPECT_EQ(port.written.size(), 1U);
    EXPECT_EQ(countIn(SlotState::Waiting), 2);
}

// --- Responses: what each does to the slot it names ----------------------------------------

struct ResponseCase {
    const char* name;
    Bytes frame;  ///< names slot 3 of four in flight
    SlotState after;
    Log log;
    const char* panel;
};

void PrintTo(const ResponseCase& c, std::ostream* out) {
    *out << c.name << " -> " << ::testing::PrintToString(c.after);
}

class ResponseToSlot : public CommandStackFixture,
                       public ::testing::WithParamInterface<ResponseCase> {};

TEST_P(ResponseToSlot, ChangesOnlyTheSlotItNames) {
    fillInFlight(4);
    stack.onRadioResponse(GetParam().frame);

    EXPECT_EQ(state(3), GetParam().after);
    for (int other = 0; other < 3; ++other) {
        EXPECT_EQ(state(other), SlotState::InFlight) << "slot " << other;
    }
    EXPECT_EQ(host.log, GetParam().log);
    EXPECT_THAT(host.panels, ElementsAre(std::pair{Panel::Channel, std::string(GetParam().panel)}));
    EXPECT_FALSE(stack.awaitingResponse());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ResponseToSlot,
    ::testing::Values(
        ResponseCase{"Ack", "00342", SlotState::Free, {"<RX> Radio - ACK"}, "RF Idle "},
        ResponseCase{"Nak", "10342", SlotState::Free, {"<RX> Radio - NAK"}, "RF Idle "},
        ResponseCase{"Busy", "20342", SlotState::InFlight, {"<RX> Radio - Busy"}, "RF Busy "},
        ResponseCase{
            "BadCommand", "30342", SlotState::InFlight, {"<RX> Radio - Bad Command"}, "RF Idle "},
        ResponseCase{"Cancelled",
                     "40342",
                     SlotState::InFlight,
                     {"<RX> Radio - Command Cancelled"},
                     "RF Idle "},
        ResponseCase{
            "Stunned", "50342", SlotState::InFlight, {"<RX> Radio - Receiver Stunned"}, "RF Idle "},
        ResponseCase{
            "Other6", "60342", SlotState::InFlight, {"<RX> Radio - Response=60342"}, "RF Idle "},
        ResponseCase{
            "Other9", "90342", SlotState::InFlight, {"<RX> Radio - Response=90342"}, "RF Idle "},
        // Longer frames carry the id before their last two characters, but only a 1- or
        // 5-character ACK or NAK frees the entry.
        ResponseCase{"AckOfSixCharacters",
                     "0x0342",
                     SlotState::InFlight,
                     {"<RX> Radio - Command Processed"},
                     "RF Idle "},
        ResponseCase{"NakOfSixCharacters",
                     "1x0342",
                     SlotState::InFlight,
                     {"<RX> Radio - Command Failed"},
                     "RF Idle "}),
    ParamName{});

// --- Responses: reading the packet id --------------------------------------------------------

constexpr const char* kNoPacketId =
    "<RX> Radio - No packet ID (radio may be configured for version 1 protocol)";

struct PacketIdCase {
    const char* name;
    Bytes frame;
    int freed;  ///< the slot the frame frees; -1 for none
    Log log;
};

void PrintTo(const PacketIdCase& c, std::ostream* out) {
    *out << c.name;
}

class PacketId : public CommandStackFixture, public ::testing::WithParamInterface<PacketIdCase> {};

TEST_P(PacketId, NamesTheSlotInTheTwoCharactersBeforeTheLastTwo) {
    fillInFlight(kStackSlots);
    stack.onRadioResponse(GetParam().frame);

    EXPECT_EQ(host.log, GetParam().log);
    for (int slot = 0; slot < kStackSlots; ++slot) {
        const auto expected = slot == GetParam().freed ? SlotState::Free : SlotState::InFlight;
        EXPECT_EQ(state(slot), expected) << "slot " << slot;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Version2, PacketId,
    ::testing::Values(
        PacketIdCase{"Slot00", "00042", 0, {"<RX> Radio - ACK"}},
        PacketIdCase{"Slot99", "09942", 99, {"<RX> Radio - ACK"}},
        PacketIdCase{"NakSlot99", "19942", 99, {"<RX> Radio - NAK"}},
        PacketIdCase{"HundredLooksLikeTen", "01000", 10, {"<RX> Radio - ACK"}},
        PacketIdCase{"BlankBeforeDigit", "0 742", 7, {"<RX> Radio - ACK"}},
        PacketIdCase{"NegativeId", "0-142", -1, {kNoPacketId, "<RX> Radio - ACK with no ID"}},
        PacketIdCase{"Letters", "0ab42", -1, {kNoPacketId, "<RX> Radio - ACK with no ID"}},
        PacketIdCase{"ControlBytes",
                     Bytes("0\x03\x02"
                           "42",
                           5),
                     -1,
                     {kNoPacketId, "<RX> Radio - ACK with no ID"}},
        PacketIdCase{"CodeAlone", "0", -1, {kNoPacketId, "<RX> Radio - ACK with no ID"}},
        PacketIdCase{"NakAlone", "1", -1, {kNoPacketId, "<RX> Radio - NAK with no ID"}},
        PacketIdCase{"FourCharacters", "0100", -1, {kNoPacketId, "<RX> Radio - ACK with no ID"}},
        PacketIdCase{"BusyAlone", "2", -1, {kNoPacketId, "<RX> Radio - Busy"}}),
    ParamName{});

TEST_F(CommandStackFixture, IdOfAFreeOrWaitingSlotNamesNothing) {
    queue();
    queue();  // slot 1 waits behind slot 0
    host.clear();
    stack.onRadioResponse(response('0', 1));
    EXPECT_THAT(host.log,
                ElementsAre(kNoPacketId, "<RX> Radio - ACK with no ID", "<TX> Radio (17 bytes)"));
    EXPECT_EQ(state(0), SlotState::InFlight);
    EXPECT_EQ(state(1), SlotState::InFlight);  // transmitted now, not acknowledged

    host.clear();
    stack.onRadioResponse(response('0', 50));
    EXPECT_THAT(host.log, ElementsAre(kNoPacketId, "<RX> Radio - ACK with no ID"));
}

TEST_F(CommandStackFixture, Version2AckAloneLeavesTheEntryUntilItExpires) {
    queue();
    host.clear();
    stack.onRadioResponse("0");
    EXPECT_THAT(host.log, ElementsAre(kNoPacketId, "<RX> Radio - ACK with no ID"));
    EXPECT_EQ(state(0), SlotState::InFlight);
    EXPECT_THAT(host.sent, IsEmpty());

    clock.advance(seconds{11});
    stack.Timer3_Timer();
    EXPECT_EQ(state(0), SlotState::Free);
}

TEST_F(CommandStackFixture, Version1AckAloneAnswersTheLastTransmission) {
    settings.version2 = false;
    queue();
    queue(radioFrame("G2002000second"));
    host.clear();

    stack.onRadioResponse("0");
    EXPECT_EQ(state(0), SlotState::Free);
    EXPECT_EQ(stack.lastSentSlot(), 1);
    stack.onRadioResponse("0");
    EXPECT_EQ(state(1), SlotState::Free);
    EXPECT_THAT(host.log,
                ElementsAre("<RX> Radio - ACK", "<TX> Radio (16 bytes)", "<RX> Radio - ACK"));
    EXPECT_THAT(host.sent, ElementsAre(RecordingRadioHost::Sent{"100,1000,ACK", false},
                                       RecordingRadioHost::Sent{"200,2000,ACK", false}));
}

TEST_F(CommandStackFixture, Version1StillReadsAnIdFromFiveCharacters) {
    settings.version2 = false;
    fillInFlight(3);  // slot 2 was sent last
    stack.onRadioResponse(response('0', 1));
    EXPECT_EQ(state(1), SlotState::Free);
    EXPECT_EQ(state(2), SlotState::InFlight);
}

TEST_F(CommandStackFixture, Version1AckAfterTheLastEntryExpiredNamesNothingWithoutWarning) {
    settings.version2 = false;
    queue();
    clock.advance(seconds{11});
    stack.Timer3_Timer();
    EXPECT_EQ(stack.lastSentSlot(), -1);
    host.clear();

    stack.onRadioResponse("0");
    EXPECT_THAT(host.log, ElementsAre("<RX> Radio - ACK with no ID"));
}

TEST_F(CommandStackFixture, EmptyOrNonDigitFrameIsLoggedAsAResponse) {
    queue();
    host.clear();
    stack.onRadioResponse("");
    stack.onRadioResponse("xyz");
    EXPECT_THAT(host.log, ElementsAre(kNoPacketId, "<RX> Radio - Response=", kNoPacketId,
                                      "<RX> Radio - Response=xyz"));
    EXPECT_EQ(state(0), SlotState::InFlight);
}

// --- The ACK report ---------------------------------------------------------------------------

struct ReportCase {
    const char* name;
    Bytes payload;
    int connection;
    std::vector<RecordingRadioHost::Sent> sent;
};

void PrintTo(const ReportCase& c, std::ostream* out) {
    *out << c.name;
}

class AckReport : public CommandStackFixture, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(AckReport, NamesFleetUnitAndTheServersNumber) {
    queue(GetParam().payload, GetParam().connection);
    stack.onRadioResponse(response('0', 0));
    EXPECT_EQ(host.sent, GetParam().sent);
    EXPECT_EQ(state(0), SlotState::Free);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, AckReport,
    ::testing::Values(
        ReportCase{"AckNumber3", withSoh("12,3,") + kUnitCommand, 0, {{"100,1000,ACK3", false}}},
        ReportCase{"NoHeader", kUnitCommand, 0, {{"100,1000,ACK", false}}},
        ReportCase{"AckNumber0", withSoh("12,0,") + kUnitCommand, 0, {{"100,1000,ACK", false}}},
        ReportCase{
            "NegativeAckNumber", withSoh("12,-4,") + kUnitCommand, 0, {{"100,1000,ACK", false}}},
        ReportCase{"Version2HasNoFleet", radioFrame("gFABC123text"), 0, {{",ABC123,ACK", false}}},
        ReportCase{
            "FromTheEmailServer", withSoh("1,27,") + kUnitCommand, 1, {{"100,1000,ACK27", true}}},
        ReportCase{"UnaddressedCommand", radioFrame("f1001000hello"), 0, {}}),
    ParamName{});

TEST_F(CommandStackFixture, NakFreesTheEntryAndTellsTheServerNothing) {
    queue();
    stack.onRadioResponse(response('1', 0));
    EXPECT_EQ(state(0), SlotState::Free);
    EXPECT_THAT(host.sent, IsEmpty());
}

// --- Expiry -----------------------------------------------------------------------------------

struct AgeCase {
    const char* name;
    milliseconds age;
    bool acknowledged;
};

void PrintTo(const AgeCase& c, std::ostream* out) {
    *out << c.name;
}

class AckAge : public CommandStackFixture, public ::testing::WithParamInterface<AgeCase> {};

TEST_P(AckAge, CountsOnlyWithinTenWholeSeconds) {
    queue();
    clock.advance(GetParam().age);
    host.clear();
    stack.onRadioResponse(response('0', 0));

    EXPECT_EQ(state(0), SlotState::Free);  // freed either way
    if (GetParam().acknowledged) {
        EXPECT_THAT(host.log, ElementsAre("<RX> Radio - ACK"));
        EXPECT_EQ(host.sent.size(), 1U);
    } else {
        EXPECT_THAT(host.log, ElementsAre("<RX> Radio - ACK with no ID"));
        EXPECT_THAT(host.sent, IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Ages, AckAge,
                         ::testing::Values(AgeCase{"At10s", milliseconds{10000}, true},
                                           AgeCase{"At10s999ms", milliseconds{10999}, true},
                                           AgeCase{"At11s", milliseconds{11000}, false},
                                           AgeCase{"At60s", milliseconds{60000}, false}),
                         ParamName{});

TEST_F(CommandStackFixture, ExpiryCountsSecondBoundariesNotElapsedTime) {
    clock.advance(milliseconds{900});  // queued at .900 of a second
    queue();
    clock.advance(milliseconds{10100});  // 10.1 s later, but 11 boundaries crossed
    stack.onRadioResponse(response('0', 0));
    EXPECT_THAT(host.sent, IsEmpty());
}

TEST_F(CommandStackFixture, BusyShowsOnThePanelLetsTheNextGoAndExpiresLater) {
    queue();
    queue(radioFrame("U2002000second"));
    stack.onRadioResponse(response('2', 0));
    EXPECT_EQ(host.panels.back(), (std::pair{Panel::Channel, std::string("RF Busy ")}));
    ASSERT_EQ(port.written.size(), 2U);  // slot 1 went at once
    EXPECT_EQ(state(0), SlotState::InFlight);

    clock.advance(seconds{10});
    stack.Timer3_Timer();
    EXPECT_EQ(state(0), SlotState::InFlight);  // not yet more than 10 s old
    EXPECT_EQ(host.panels.back(), (std::pair{Panel::Channel, std::string("RF Idle ")}));

    clock.advance(seconds{1});
    stack.CheckStack();
    EXPECT_EQ(state(0), SlotState::Free);
    EXPECT_EQ(state(1), SlotState::Free);
    EXPECT_EQ(port.written.size(), 2U);  // never sent again
}

TEST_F(CommandStackFixture, EntryWaitingTooLongBehindAnotherIsDroppedUnsent) {
    queue();
    queue();
    host.clear();
    clock.advance(seconds{11});  // the tick came late: the thread was held
    stack.Timer3_Timer();

    EXPECT_EQ(countIn(SlotState::Free), kStackSlots);
    EXPECT_EQ(port.written.size(), 1U);
    EXPECT_EQ(stack.lastSentSlot(), -1);
    EXPECT_THAT(host.log, IsEmpty());  // silently
}

TEST_F(CommandStackFixture, FullStackRefusesWithoutTransmittingAndFreedSlotIsReused) {
    for (int i = 0; i < kStackSlots; ++i) {
        queue();
    }
    host.clear();
    port.written.clear();

    EXPECT_EQ(stack.queueCommand(0, kUnitCommand), std::nullopt);
    EXPECT_THAT(host.log, ElementsAre("<BUFFER> Too many packets in memory"));
    EXPECT_THAT(port.written, IsEmpty());

    stack.onRadioResponse(response('1', 0));  // frees slot 0, slot 1 goes out
    EXPECT_EQ(queue(), 0);
    EXPECT_EQ(state(0), SlotState::Waiting);
}

TEST_F(CommandStackFixture, StackFullOfUnansweredEntriesTakesNewCommandsOnceTheyExpire) {
    fillInFlight(kStackSlots);
    stack.Timer3_Timer();  // the last transmission's second is over; nothing else will run
    clock.advance(seconds{11});
    port.written.clear();

    EXPECT_EQ(queue(), 0);
    EXPECT_THAT(port.written, ElementsAre(radioFrame("F1001000hello00")));
    EXPECT_EQ(countIn(SlotState::Free), kStackSlots - 1);
}

// --- Port closed and write failures -----------------------------------------------------------

TEST_F(CommandStackFixture, ClosedPortDropsTheCommandWithAWarning) {
    port.CommClose();
    queue();
    EXPECT_THAT(host.log, ElementsAre("<BUFFER> Packet from Zantor",
                                      "<WARNING> Cannot send - COM port closed"));
    EXPECT_EQ(state(0), SlotState::Free);
    EXPECT_THAT(port.written, IsEmpty());
    EXPECT_FALSE(stack.awaitingResponse());
    EXPECT_FALSE(timer3.isEnabled());
}

TEST_F(CommandStackFixture, ClosedPortDropsOneWaitingEntryPerCall) {
    queue();
    queue();
    queue();
    port.CommClose();
    host.clear();

    stack.Timer3_Timer();
    EXPECT_THAT(host.log, ElementsAre("<WARNING> Cannot send - COM port closed"));
    EXPECT_EQ(state(1), SlotState::Free);
    EXPECT_EQ(state(2), SlotState::Waiting);
    EXPECT_TRUE(timer3.isEnabled());      // a call for slot 2 is on its way
    EXPECT_THAT(host.panels, IsEmpty());  // the channel panel keeps its "No COM "

    stack.Timer3_Timer();
    EXPECT_EQ(state(2), SlotState::Free);
    // Nothing waits any more; the timer only comes back to give up slot 0, still in flight.
    EXPECT_EQ(state(0), SlotState::InFlight);
    EXPECT_EQ(timer3.interval(), 11000);
    EXPECT_EQ(host.log.size(), 2U);
}

TEST_F(CommandStackFixture, EntryLeftWaitingIsSentOnceThePortIsBack) {
    queue();
    queue();
    queue();
    port.CommClose();
    stack.Timer3_Timer();  // drops slot 1
    port.CommOpen("/dev/ttyS0", "9600,n,8,2");
    port.written.clear();

    stack.Timer3_Timer();
    EXPECT_THAT(port.written, ElementsAre(radioFrame("F1001000hello02")));
}

TEST_F(CommandStackFixture, FailedWriteIsLoggedAndTheNextEntryStillGoesOnTheTick) {
    port.failWrite = "Write timed out";
    queue();
    EXPECT_THAT(host.log,
                ElementsAre("<BUFFER> Packet from Zantor", "<ERROR> CheckStack (Write timed out)"));
    EXPECT_EQ(state(0), SlotState::Free);  // not sent again, and no response can claim it
    EXPECT_EQ(stack.lastSentSlot(), -1);
    EXPECT_TRUE(stack.awaitingResponse());
    EXPECT_TRUE(timer3.isEnabled());

    EXPECT_EQ(queue(radioFrame("U2002000second")), 0);  // the freed slot, waiting its turn
    EXPECT_EQ(state(0), SlotState::Waiting);

    port.failWrite.clear();
    stack.Timer3_Timer();
    EXPECT_THAT(port.written, ElementsAre(radioFrame("U2002000second00")));
}

TEST_F(CommandStackFixture, Version1AckAfterAFailedWriteIsNotReported) {
    settings.version2 = false;
    port.failWrite = "Input/output error";
    queue();
    host.clear();
    stack.onRadioResponse("0");
    EXPECT_THAT(host.log, ElementsAre("<RX> Radio - ACK with no ID"));
    EXPECT_THAT(host.sent, IsEmpty());
}

}  // namespace
}  // namespace mvs::test
