#include <gtest/gtest.h>

#include "core/radio/radio_parser_harness.h"

namespace mvs::test {
namespace {

// The fields of an RMC sentence after its tag; "$GPRMC," + kRmc + "*37" is a sentence with a
// known good checksum.
const Bytes kRmc = "174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,";
const Bytes kGprmc = "$GPRMC," + kRmc + "*37";
const Bytes kGpgga = "$GPGGA,174310,4920.0564,N,12304.11027,W,1,08,0.9,545.4,M,46.9,M,,*63";

class LocationSentenceTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(LocationSentenceTest, LogsAndSendsThePosition) {
    expectFrameCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Pklds, LocationSentenceTest,
    ::testing::Values(FrameCase{"FleetIsField13WhenItIsAThreeDigitNumber",
                                "$PKLDS," + kRmc + ",100,1000,25*4F",
                                {"<RX> Radio (100,1000) - GPS"},
                                {{"100,1000,GPS,$GPRMC," + kRmc + ",100,1000,25*2C", false}}},
                      FrameCase{"FleetIsField14BehindAModeField",
                                "$PKLDS," + kRmc + ",A,100,1000,25*4F",
                                {"<RX> Radio (100,1000) - GPS"},
                                {{"100,1000,GPS,$GPRMC," + kRmc + ",A,100,1000,25*41", false}}},
                      FrameCase{"FleetIsField14WhenField13HasFourDigits",
                                "$PKLDS," + kRmc + ",1000,100,1000,25",
                                {"<RX> Radio (100,1000) - GPS"},
                                {{"100,1000,GPS,$GPRMC," + kRmc + ",1000,100,1000,25*01", false}}},
                      FrameCase{"FleetIsField14WhenField13IsNotANumber",
                                "$PKLDS," + kRmc + ",ABC,100,1000,25",
                                {"<RX> Radio (100,1000) - GPS"},
                                {{"100,1000,GPS,$GPRMC," + kRmc + ",ABC,100,1000,25*40", false}}},
                      FrameCase{"OldChecksumAndTheFieldsBehindItAreDropped",
                                "$PKLDS," + kRmc + "*00,100,1000",
                                {"<RX> Radio (100,1000) - GPS"},
                                {{"100,1000,GPS," + kGprmc, false}}},
                      FrameCase{"SentenceWithoutStarGetsOneAtItsEnd",
                                "$PKLDS," + kRmc + ",100,1000,25\r$GPGSA,A,3",
                                {"<RX> Radio (100,1000) - GPS"},
                                {{"100,1000,GPS,$GPRMC," + kRmc + ",100,1000,25*2C", false}}},
                      FrameCase{"SentenceEndsAtTheFirstCarriageReturn",
                                "$PKLDS," + kRmc + ",100,1000,25*4F\r\n$GPGSA,A,3*\r",
                                {"<RX> Radio (100,1000) - GPS"},
                                {{"100,1000,GPS,$GPRMC," + kRmc + ",100,1000,25*2C", false}}},
                      FrameCase{"TagAfterAnotherSentence",
                                "$GPGSA,A,3\r$PKLDS," + kRmc + ",100,1000,25",
                                {"<RX> Radio (100,1000) - GPS"},
                                {{"100,1000,GPS,$GPRMC," + kRmc + ",100,1000,25*2C", false}}},
                      FrameCase{"ShortSentenceStillGoesOutWithEmptyFleetAndUnit",
                                "$PKLDS,1,2",
                                {"<RX> Radio (,) - GPS"},
                                {{",,GPS,$GPRMC,1,2*48", false}}},
                      FrameCase{
                          "TagOrderNotPositionDecides",
                          "$PKLID,00,200,2000,25\r" + kGprmc + "\r$PKLDS," + kRmc + ",100,1000,25",
                          {"<RX> Radio (100,1000) - GPS"},
                          {{"100,1000,GPS,$GPRMC," + kRmc + ",100,1000,25*2C", false}}}),
    frameCaseName);

INSTANTIATE_TEST_SUITE_P(
    Pklid, LocationSentenceTest,
    ::testing::Values(FrameCase{"GprmcSentIsAsReceivedUpToItsCarriageReturn",
                                "$PKLID,00,100,1000,25\r$GPRMC," + kRmc + "*99\r$GPGSA,A,3",
                                {"<RX> Radio (100,1000) - GPS"},
                                {{"100,1000,GPS,$GPRMC," + kRmc + "*99", false}}},
                      FrameCase{"WithoutGprmcBeepsAndSendsNothing",
                                "$PKLID,00,100,1000,25\r" + kGpgga,
                                {"<RX> Radio (100,1000) - No GPS Data"},
                                {},
                                true}),
    frameCaseName);

INSTANTIATE_TEST_SUITE_P(Pknds, LocationSentenceTest,
                         ::testing::Values(FrameCase{
                             "UnitIsField13AndThereIsNoFleet",
                             "$PKNDS," + kRmc + ",123456,00*7E\r",
                             {"<RX> Radio (123456) - GPS"},
                             {{",123456,GPS,$GPRMC," + kRmc + ",123456,00*30", false}}}),
                         frameCaseName);

INSTANTIATE_TEST_SUITE_P(Pknid, LocationSentenceTest,
                         ::testing::Values(FrameCase{"GprmcSentWithEmptyFleet",
                                                     "$PKNID,00,123456,25\r" + kGprmc + "\r",
                                                     {"<RX> Radio (123456) - GPS"},
                                                     {{",123456,GPS," + kGprmc, false}}},
                                           FrameCase{"WithoutGprmcBeepsAndSendsNothing",
                                                     "$PKNID,00,123456,25",
                                                     {"<RX> Radio (123456) - No GPS Data"},
                                                     {},
                                                     true}),
                         frameCaseName);

INSTANTIATE_TEST_SUITE_P(Pp25, LocationSentenceTest,
                         ::testing::Values(FrameCase{"GprmcIsPreferredWhereverItStands",
                                                     "$PP25,4660,1\r" + kGpgga + "\r" + kGprmc +
                                                         "\r",
                                                     {"<RX> Radio (P4660) - GPS"},
                                                     {{",P4660,GPS," + kGprmc, false}}},
                                           FrameCase{"GpggaWhenThereIsNoGprmc",
                                                     "$PP25,4660,1\r" + kGpgga + "\r$GPGSA,A,3",
                                                     {"<RX> Radio (P4660) - GPS"},
                                                     {{",P4660,GPS," + kGpgga, false}}},
                                           FrameCase{"NeitherBeepsAndSendsNothing",
                                                     "$PP25,4660,1\r$GPGSA,A,3",
                                                     {"<RX> Radio (P4660) - No GPS Data"},
                                                     {},
                                                     true}),
                         frameCaseName);

INSTANTIATE_TEST_SUITE_P(
    NoTag, LocationSentenceTest,
    ::testing::Values(
        FrameCase{"BeepsAndSendsNothing", kGprmc, {"<RX> Radio - No GPS ID"}, {}, true},
        FrameCase{"TagsAreCaseSensitive",
                  "$pklds," + kRmc + ",100,1000,25",
                  {"<RX> Radio - No GPS ID"},
                  {},
                  true}),
    frameCaseName);

}  // namespace
}  // namespace mvs::test
