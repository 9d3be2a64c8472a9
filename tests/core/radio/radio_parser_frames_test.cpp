#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/radio/radio_parser_harness.h"

namespace mvs::test {
namespace {

const Bytes kStxText(1, kStx);
const Bytes kEtxText(1, kEtx);

/// A radio's output with every frame family, noise between frames, a stray ETX, and a frame
/// that an STX cuts short.
const Bytes kStream = "noise" + radioFrame("$PKNID,00,123456,25\r$GPRMC,1,2*37\r") + "\r\n" +
                      kEtxText + radioFrame("E100100042") + kStxText + "F100" +
                      radioFrame("F1001000Hi there42") + radioFrame("00712") + radioFrame("") +
                      "junk" + radioFrame("gE123456ABCDEF224") +
                      radioFrame("fH1030100123456112930") + radioFrame("gRA123456abc") +
                      radioFrame("0") + radioFrame("$GPGSA,A,3") + radioFrame("G1001000Bye42");

ParserOutcome outcomeOf(const std::vector<Bytes>& polls) {
    ParserHarness h;
    for (const auto& poll : polls) {
        h.parser.ProcessData(poll);
    }
    return h.outcome();
}

TEST(FrameAssembly, TheWholeStreamInOnePollGivesEveryReportInOrder) {
    const ParserOutcome outcome = outcomeOf({kStream});
    EXPECT_EQ(outcome.log,
              (std::vector<std::string>{
                  "<RX> Radio (123456) - GPS",
                  "<RX> Radio (100,1000) - Status (42) Message = Status=42",
                  "<RX> Radio (100,1000) - Short Message = Hi there",
                  "<RX> Radio - Response=",
                  "<RX> Radio (123456) - Status (224) Message = Emergency",
                  "<RX> Radio (P123456) - P25 Status: Trunked, Individual Call, Talk Group=0100, "
                  "Emergency, Secure, NAC=293",
                  "<RX> Radio (,123456) - Settings",
                  "<RX> Radio - No GPS ID",
                  "<RX> Radio (100,1000) - Long Message = Bye",
              }));
    EXPECT_EQ(outcome.sent, (std::vector<RecordingRadioHost::Sent>{
                                {",123456,GPS,$GPRMC,1,2*37", false},
                                {"100,1000,s,42,Status=42", false},
                                {"100,1000,m,Hi there", false},
                                {",123456,S,224,Emergency", false},
                                {",P123456,e,1", false},
                                {",123456,RA,abc", false},
                                {"100,1000,M,Bye", false},
                            }));
    EXPECT_EQ(outcome.beeps, std::vector<Beep>{Beep::Exclamation});
    EXPECT_EQ(outcome.responses, (std::vector<Bytes>{"00712", "0"}));
}

TEST(FrameAssembly, EverySplitIntoTwoPollsGivesTheSameResult) {
    const ParserOutcome whole = outcomeOf({kStream});
    for (std::size_t at = 0; at <= kStream.size(); ++at) {
        EXPECT_EQ(outcomeOf({kStream.substr(0, at), kStream.substr(at)}), whole)
            << "split at " << at;
    }
}

TEST(FrameAssembly, OneCharacterPerPollGivesTheSameResult) {
    std::vector<Bytes> polls;
    for (const char c : kStream) {
        polls.emplace_back(1, c);
    }
    EXPECT_EQ(outcomeOf(polls), outcomeOf({kStream}));
}

TEST(FrameAssembly, AFrameIsHandledOnceWhenItsEtxArrives) {
    ParserHarness h;
    h.parser.ProcessData(kStxText + "E1001");
    EXPECT_TRUE(h.parser.rxInFrame());
    EXPECT_TRUE(h.host.log.empty());
    h.parser.ProcessData("000");
    h.parser.ProcessData("42");
    EXPECT_TRUE(h.host.log.empty());
    h.parser.ProcessData(kEtxText + "trailing");
    EXPECT_EQ(h.host.sent.size(), 1U);
    EXPECT_FALSE(h.parser.rxInFrame());
    EXPECT_EQ(h.parser.rxFrame(), "E100100042");  // kept until the next STX
    h.parser.ProcessData(kStxText);
    EXPECT_EQ(h.parser.rxFrame(), "");
}

TEST(FrameAssembly, AnUnfinishedFrameForgottenIsNotFinishedByWhatComesNext) {
    ParserHarness h;
    h.parser.ProcessData(kStxText + "E1001");
    h.parser.forgetUnfinishedFrame();
    EXPECT_FALSE(h.parser.rxInFrame());
    h.parser.ProcessData("00042" + kEtxText + kStxText + "E100100043" + kEtxText);
    ASSERT_EQ(h.host.sent.size(), 1U);
    EXPECT_EQ(h.host.log,
              std::vector<std::string>{"<RX> Radio (100,1000) - Status (43) Message = Status=43"});
}

TEST(FrameAssembly, EtxWithoutAFrameAndTextOutsideFramesAreIgnored) {
    ParserHarness h;
    h.parser.ProcessData(kEtxText + "E100100042" + kEtxText + kEtxText);
    EXPECT_TRUE(h.host.log.empty());
    EXPECT_TRUE(h.host.sent.empty());
}

TEST(FrameAssembly, DebugEchoesEachFrameBeforeItsOwnLines) {
    ParserHarness h;
    h.settings.debugMode = true;
    h.parser.ProcessData(radioFrame("E100100042") + radioFrame("") + radioFrame("0"));
    EXPECT_EQ(h.host.log, (std::vector<std::string>{
                              "<DEBUG> RX=E100100042",
                              "<RX> Radio (100,1000) - Status (42) Message = Status=42",
                              "<DEBUG> RX=",
                              "<RX> Radio - Response=",
                              "<DEBUG> RX=0",
                          }));
    EXPECT_EQ(h.responses.frames, std::vector<Bytes>{"0"});
}

TEST(FrameAssembly, ResponsesGoToTheCommandStackWithoutALogLine) {
    ParserHarness h;
    h.parser.ProcessData(radioFrame("0") + radioFrame("10399") + radioFrame("9") +
                         radioFrame("5 text"));
    EXPECT_EQ(h.responses.frames, (std::vector<Bytes>{"0", "10399", "9", "5 text"}));
    EXPECT_TRUE(h.host.log.empty());
}

// A radio that never sends ETX must not fill the memory; the frame is dropped at 4096
// characters, and nothing shorter is ever cut.
TEST(FrameLimit, AFrameOfTheLimitIsHandled) {
    ParserHarness h;
    const Bytes frame = "RA1001000" + Bytes(kMaxFrameLength - 9, 'x');
    h.feedFrame(frame);
    ASSERT_EQ(h.host.sent.size(), 1U);
    EXPECT_EQ(h.host.sent[0].message, "100,1000,RA," + frame.substr(9));
}

TEST(FrameLimit, OneCharacterMoreDropsTheFrameWithOneErrorLine) {
    ParserHarness h;
    h.feedFrame("RA1001000" + Bytes(kMaxFrameLength - 8, 'x'));
    EXPECT_EQ(h.host.log, std::vector<std::string>{
                              "<ERROR> ProcessData (frame of more than 4096 characters without "
                              "an end)"});
    EXPECT_TRUE(h.host.sent.empty());
    EXPECT_FALSE(h.parser.rxInFrame());
}

TEST(FrameLimit, AGoodFrameRightBehindTheBabbleInTheSamePollIsHandled) {
    ParserHarness h;
    h.parser.ProcessData(kStxText + Bytes(3 * kMaxFrameLength, 'x') + radioFrame("E100100042"));
    EXPECT_EQ(h.host.log,
              (std::vector<std::string>{
                  "<ERROR> ProcessData (frame of more than 4096 characters without an end)",
                  "<RX> Radio (100,1000) - Status (42) Message = Status=42"}));
    EXPECT_EQ(h.host.sent.size(), 1U);
}

TEST(FrameLimit, BabbleOverManyPollsIsReportedOnceAndHeldNowhere) {
    ParserHarness h;
    h.parser.ProcessData(kStxText);
    for (int poll = 0; poll < 20; ++poll) {
        h.parser.ProcessData(Bytes(1000, 'x'));
        EXPECT_LE(h.parser.rxFrame().size(), kMaxFrameLength);
    }
    h.parser.ProcessData(kEtxText + radioFrame("0"));
    EXPECT_EQ(h.host.log.size(), 1U);
    EXPECT_EQ(h.responses.frames, std::vector<Bytes>{"0"});
}

TEST(FrameErrors, AShortVersion2MessageDoesNotLoseTheNextFrameOfThePoll) {
    ParserHarness h;
    h.parser.ProcessData(radioFrame("gF12345") + radioFrame("E100100042") + kStxText + "F10");
    EXPECT_EQ(h.host.log, (std::vector<std::string>{
                              "<ERROR> ProcessData (frame too short for a message text)",
                              "<RX> Radio (100,1000) - Status (42) Message = Status=42"}));
    EXPECT_EQ(h.host.sent.size(), 1U);
    EXPECT_TRUE(h.parser.rxInFrame());  // the open frame waits for the next poll
    h.parser.ProcessData("01000Hi" + kEtxText);
    EXPECT_EQ(h.host.sent.size(), 2U);
}

/// A gateway whose first hand-over fails.
class FailingOnceHost : public RecordingRadioHost {
public:
    void InputString(const Bytes& message, bool toEmail) override {
        if (!failed_) {
            failed_ = true;
            throw std::runtime_error("link gone");
        }
        RecordingRadioHost::InputString(message, toEmail);
    }

private:
    bool failed_ = false;
};

TEST(FrameErrors, AFailureWhileHandlingAFrameIsLoggedAndTheNextFrameIsRead) {
    Settings settings = Settings::defaults();
    FakeClock clock;
    FailingOnceHost host;
    RecordingResponseHandler responses;
    RadioParser parser(settings, clock, host, host, responses);
    parser.ProcessData(radioFrame("E100100042") + radioFrame("E200200042"));
    EXPECT_EQ(host.log, (std::vector<std::string>{
                            "<RX> Radio (100,1000) - Status (42) Message = Status=42",
                            "<ERROR> ProcessData (link gone)",
                            "<RX> Radio (200,2000) - Status (42) Message = Status=42"}));
    EXPECT_EQ(host.sent.size(), 1U);
}

}  // namespace
}  // namespace mvs::test
