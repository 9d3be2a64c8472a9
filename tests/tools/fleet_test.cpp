#include "radio/fleet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "radio/radio_answer.h"

namespace mvs::tools {
namespace {

/// Field `n` (1-based) of a comma-separated sentence.
std::string field(const std::string& sentence, int n) {
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        start = sentence.find(',', start) + 1;
    }
    return sentence.substr(start, sentence.find(',', start) - start);
}

std::tm someTime() {
    std::tm utc{};
    utc.tm_hour = 17;
    utc.tm_min = 43;
    utc.tm_sec = 10;
    utc.tm_mday = 7;
    utc.tm_mon = 0;
    utc.tm_year = 110;
    return utc;
}

/// The frames of a round without their STX and ETX.
std::vector<std::string> texts(const std::vector<Bytes>& frames) {
    std::vector<std::string> result;
    for (const Bytes& frame : frames) {
        EXPECT_EQ(frame.front(), kStx);
        EXPECT_EQ(frame.back(), kEtx);
        result.push_back(frame.substr(1, frame.size() - 2));
    }
    return result;
}

TEST(NmeaChecksum, IsTheXorBetweenTheDollarAndTheStar) {
    EXPECT_EQ(nmeaChecksum("$GPRMC,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,*37"),
              "37");
    EXPECT_EQ(withChecksum("$GPRMC,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,"),
              "$GPRMC,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,*37");
    EXPECT_EQ(nmeaChecksum("$A"), "41");
}

TEST(Fleet, PutsEachUnitWhereTheLocationSentencesCarryIt) {
    Fleet fleet(2);
    const std::vector<std::string> round = texts(fleet.nextRound(someTime()));
    ASSERT_EQ(round.size(), 6U);

    EXPECT_EQ(field(round[0], 1), "$PKLDS");
    EXPECT_EQ(field(round[0], 2), "174310");
    EXPECT_EQ(field(round[0], 10), "070110");
    EXPECT_EQ(field(round[0], 13), "100");  // the fleet, then the unit
    EXPECT_EQ(field(round[0], 14), "1000");

    EXPECT_TRUE(round[1].starts_with("$PKLID,"));
    EXPECT_EQ(round[1].substr(10, 3), "100");
    EXPECT_EQ(round[1].substr(14, 4), "1001");
    EXPECT_NE(round[1].find("\r$GPRMC,174310,A,"), std::string::npos);

    EXPECT_EQ(field(round[2], 1), "$PKNDS");
    EXPECT_EQ(field(round[2], 13), "200001");

    EXPECT_TRUE(round[3].starts_with("$PKNID,"));
    EXPECT_EQ(round[3].substr(10, 6), "200002");
    EXPECT_NE(round[3].find("\r$GPRMC,"), std::string::npos);

    EXPECT_EQ(field(round[4], 2), "123456");
    EXPECT_NE(round[4].find("\r$GPRMC,"), std::string::npos);
    const std::vector<std::string> next = texts(fleet.nextRound(someTime()));
    EXPECT_NE(next[4].find("\r$GPGGA,174310.00,"), std::string::npos);
}

TEST(Fleet, LaysOutTheOtherReportsAsTheRadioDoes) {
    Fleet fleet(2);
    std::vector<std::string> others;
    for (unsigned i = 0; i < Fleet::kOtherReports; ++i) {
        others.push_back(texts(fleet.nextRound(someTime())).back());
    }
    // Status numbers: version 1 at 9-10, version 2 at 15-17 (positions counted from 1).
    EXPECT_EQ(others[0].substr(8, 2), "12");
    EXPECT_EQ(others[1].substr(14, 3), "150");
    EXPECT_EQ(others[2], others[1]);  // the repeat
    EXPECT_EQ(others[3].substr(14, 3), "224");
    EXPECT_EQ(others[5].substr(14), "\xABREPLY:500");  // the reply marker and the radio's end
    // P25: character 2 "H", unit at 10-15, at least 20 characters.
    EXPECT_EQ(others[10].size(), 20U);
    EXPECT_EQ(others[10].substr(9, 6), "123456");

    Fleet version1(1);
    for (unsigned i = 0; i < 5; ++i) {
        version1.nextRound(someTime());
    }
    EXPECT_EQ(texts(version1.nextRound(someTime())).back(), "gF200001000000\xABREPLY:5");
}

TEST(CommandAssembler, GivesUpAnEndlessFrameAsNoise) {
    CommandAssembler assembler;
    const Bytes endless = "\x02" + Bytes(CommandAssembler::kMaxFrameBytes + 10, 'x');
    std::vector<CommandAssembler::Piece> pieces = assembler.feed(endless);
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.front().kind, CommandAssembler::Piece::Kind::Noise);

    pieces = assembler.feed(
        "\x02"
        "F1001000hi07\x03");
    ASSERT_EQ(pieces.size(), 1U);
    EXPECT_EQ(pieces.front().kind, CommandAssembler::Piece::Kind::Command);
    EXPECT_EQ(pieces.front().bytes,
              "\x02"
              "F1001000hi07\x03");
}

}  // namespace
}  // namespace mvs::tools
