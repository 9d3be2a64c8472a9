#include <gtest/gtest.h>

#include <string>

#include "core/radio/radio_parser_harness.h"

namespace mvs::test {
namespace {

/// Canned answers for replies.
Settings answers() {
    Settings s = Settings::defaults();
    s.statusText[12] = "Yes";
    s.statusText[13] = "   ";
    s.statusText[14] = " Maybe ";
    s.statusText[225] = "Man-Down Emergency";
    return s;
}

class MessageFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(MessageFrameTest, LogsAndSendsTheMessage) {
    expectFrameCase(GetParam(), answers());
}

constexpr bool kVersion1 = false;
constexpr bool kVersion2 = true;

INSTANTIATE_TEST_SUITE_P(
    Texts, MessageFrameTest,
    ::testing::Values(FrameCase{"ShortVersion1TextWholeUnderVersion1",
                                "F1001000Hello, there",
                                {"<RX> Radio (100,1000) - Short Message = Hello, there"},
                                {{"100,1000,m,Hello, there", false}},
                                false,
                                kVersion1},
                      FrameCase{"ShortVersion1FrameLosesTwoCharactersUnderVersion2",
                                "F1001000Hello42",
                                {"<RX> Radio (100,1000) - Short Message = Hello"},
                                {{"100,1000,m,Hello", false}},
                                false,
                                kVersion2},
                      FrameCase{"TwoCharacterTextBecomesEmpty",
                                "F100100042",
                                {"<RX> Radio (100,1000) - Short Message = "},
                                {{"100,1000,m,", false}},
                                false,
                                kVersion2},
                      FrameCase{"OneCharacterTextIsKept",
                                "F1001000X",
                                {"<RX> Radio (100,1000) - Short Message = X"},
                                {{"100,1000,m,X", false}},
                                false,
                                kVersion2},
                      FrameCase{"LongVersion1",
                                "G1001000Long text",
                                {"<RX> Radio (100,1000) - Long Message = Long text"},
                                {{"100,1000,M,Long text", false}},
                                false,
                                kVersion1},
                      FrameCase{"ShortVersion2",
                                "gF123456ABCDEFHello42",
                                {"<RX> Radio (123456) - Short Message = Hello"},
                                {{",123456,m,Hello", false}},
                                false,
                                kVersion2},
                      FrameCase{"LongVersion2",
                                "gG123456ABCDEFLong text42",
                                {"<RX> Radio (123456) - Long Message = Long text"},
                                {{",123456,M,Long text", false}},
                                false,
                                kVersion2},
                      FrameCase{"Version2FrameUnderVersion1KeepsItsText",
                                "gG123456ABCDEFLong text42",
                                {"<RX> Radio (123456) - Long Message = Long text42"},
                                {{",123456,M,Long text42", false}},
                                false,
                                kVersion1},
                      FrameCase{"Version2FrameOf14CharactersHasEmptyText",
                                "gF123456ABCDEF",
                                {"<RX> Radio (123456) - Short Message = "},
                                {{",123456,m,", false}},
                                false,
                                kVersion2},
                      FrameCase{"Version2FrameOf13CharactersIsAnError",
                                "gF123456ABCDE",
                                {"<ERROR> ProcessData (frame too short for a message text)"},
                                {},
                                false,
                                kVersion2},
                      FrameCase{"ShortVersion2LongMessageIsAnErrorToo",
                                "gG12",
                                {"<ERROR> ProcessData (frame too short for a message text)"},
                                {},
                                false,
                                kVersion1}),
    frameCaseName);

INSTANTIATE_TEST_SUITE_P(
    Replies, MessageFrameTest,
    ::testing::Values(FrameCase{"NumberBecomesItsAnswerAndGoesToEmail",
                                "F1001000\xABLunch? REPLY:12 ignored42",
                                {"<RX> Radio (100,1000) - Short Message = \xABLunch? Yes"},
                                {{"100,1000,m,\xABLunch? Yes", true}},
                                false,
                                kVersion2},
                      FrameCase{"MarkerInLowerCase",
                                "gF123456ABCDEF\xABLunch? reply:12",
                                {"<RX> Radio (123456) - Short Message = \xABLunch? Yes"},
                                {{",123456,m,\xABLunch? Yes", true}},
                                false,
                                kVersion1},
                      FrameCase{"StoredAnswerIsNotTrimmed",
                                "F1001000\xABLunch? Reply:14",
                                {"<RX> Radio (100,1000) - Short Message = \xABLunch?  Maybe "},
                                {{"100,1000,m,\xABLunch?  Maybe ", true}},
                                false,
                                kVersion1},
                      FrameCase{"BlankAnswerGivesTheNumber",
                                "F1001000\xABLunch? REPLY:13 more",
                                {"<RX> Radio (100,1000) - Short Message = \xABLunch? 13"},
                                {{"100,1000,m,\xABLunch? 13", true}},
                                false,
                                kVersion1},
                      FrameCase{
                          "UpperRangeNumber",
                          "F1001000\xABOK? REPLY:225",
                          {"<RX> Radio (100,1000) - Short Message = \xABOK? Man-Down Emergency"},
                          {{"100,1000,m,\xABOK? Man-Down Emergency", true}},
                          false,
                          kVersion1},
                      FrameCase{"NumberOutOfRangeLosesOnlyTheMarker",
                                "F1001000\xABLunch? REPLY:300 extra",
                                {"<RX> Radio (100,1000) - Short Message = \xABLunch? 300 extra"},
                                {{"100,1000,m,\xABLunch? 300 extra", true}},
                                false,
                                kVersion1},
                      FrameCase{"NoNumberLosesOnlyTheMarker",
                                "F1001000\xABREPLY:",
                                {"<RX> Radio (100,1000) - Short Message = \xAB"},
                                {{"100,1000,m,\xAB", true}},
                                false,
                                kVersion1},
                      FrameCase{"WithoutTheLeadCharacterTextIsUnchanged",
                                "F1001000Lunch? REPLY:12",
                                {"<RX> Radio (100,1000) - Short Message = Lunch? REPLY:12"},
                                {{"100,1000,m,Lunch? REPLY:12", false}},
                                false,
                                kVersion1},
                      FrameCase{"LeadCharacterWithoutMarker",
                                "F1001000\xABLunch?",
                                {"<RX> Radio (100,1000) - Short Message = \xABLunch?"},
                                {{"100,1000,m,\xABLunch?", false}},
                                false,
                                kVersion1},
                      FrameCase{"LongMessagesAreNeverReplies",
                                "G1001000\xABLunch? REPLY:12",
                                {"<RX> Radio (100,1000) - Long Message = \xABLunch? REPLY:12"},
                                {{"100,1000,M,\xABLunch? REPLY:12", false}},
                                false,
                                kVersion1}),
    frameCaseName);

INSTANTIATE_TEST_SUITE_P(
    Settings, MessageFrameTest,
    ::testing::Values(
        FrameCase{"Version1DataAsReceived",
                  "RA1001000abc,def42",
                  {"<RX> Radio (100,1000) - Settings"},
                  {{"100,1000,RA,abc,def42", false}},
                  false,
                  kVersion2},
        FrameCase{"Version2LogHasTheCommaRightAfterTheParenthesis",
                  "gRA123456abc,def42",
                  {"<RX> Radio (,123456) - Settings"},
                  {{",123456,RA,abc,def42", false}},
                  false,
                  kVersion2},
        FrameCase{
            "ShortFrame", "R", {"<RX> Radio (,) - Settings"}, {{",,R,", false}}, false, kVersion2}),
    frameCaseName);

INSTANTIATE_TEST_SUITE_P(
    P25, MessageFrameTest,
    ::testing::Values(FrameCase{"TrunkedIndividualEmergencySecure",
                                "fH1030100123456"
                                "11"
                                "293",
                                {"<RX> Radio (P123456) - P25 Status: Trunked, Individual Call, "
                                 "Talk Group=0100, Emergency, Secure, NAC=293"},
                                {{",P123456,e,1", false}}},
                      FrameCase{"ConventionalGroupClear",
                                "fH0009999654321"
                                "00"
                                "F7E"
                                "tail",
                                {"<RX> Radio (P654321) - P25 Status: Conventional, Group Call, "
                                 "Talk Group=9999, Clear, NAC=F7E"},
                                {{",P654321,e,0", false}}},
                      FrameCase{
                          "UnknownModeAndCallTypeAreLeftOut",
                          "fH2010001000001"
                          "2X"
                          "001",
                          {"<RX> Radio (P000001) - P25 Status: Talk Group=0001, Clear, NAC=001"},
                          {{",P000001,e,2", false}}},
                      FrameCase{"NineteenCharactersIsNoP25Status",
                                "fH1030100123456"
                                "11"
                                "29",
                                {"<RX> Radio - fH103010012345611"
                                 "29"},
                                {}},
                      FrameCase{"SecondCharacterNotH",
                                "fX1030100123456"
                                "11"
                                "293",
                                {"<RX> Radio - fX103010012345611"
                                 "293"},
                                {}}),
    frameCaseName);

INSTANTIATE_TEST_SUITE_P(
    Other, MessageFrameTest,
    ::testing::Values(
        FrameCase{"Version2OtherLetter", "gX123456", {"<RX> Radio - gX123456"}, {}},
        FrameCase{"Version2LetterAlone", "g", {"<RX> Radio - g"}, {}},
        FrameCase{"Version2LetterIsCaseSensitive", "ge123456", {"<RX> Radio - ge123456"}, {}},
        FrameCase{"UnknownFirstCharacter", "Zulu", {"<RX> Radio - Response=Zulu"}, {}},
        FrameCase{"LowerCaseFrameLetter", "e1001000", {"<RX> Radio - Response=e1001000"}, {}},
        FrameCase{"EmptyFrame", "", {"<RX> Radio - Response="}, {}}),
    frameCaseName);

}  // namespace
}  // namespace mvs::test
