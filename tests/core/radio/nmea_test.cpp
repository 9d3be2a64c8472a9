#include "core/radio/nmea.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace mvs {
namespace {

struct CsvCase {
    std::string name;
    Bytes line;
    Bytes field;
    Bytes rest;
};

std::ostream& operator<<(std::ostream& out, const CsvCase& c) {
    return out << c.name;
}

class GetCsvFieldTest : public ::testing::TestWithParam<CsvCase> {};

TEST_P(GetCsvFieldTest, TakesTheFirstFieldOffTheLine) {
    Bytes line = GetParam().line;
    EXPECT_EQ(getCSVField(line), GetParam().field);
    EXPECT_EQ(line, GetParam().rest);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, GetCsvFieldTest,
    ::testing::Values(CsvCase{"FirstOfSeveral", "a,b,c", "a", "b,c"},
                      CsvCase{"SpacesAroundTheFieldGoTheRestKeepsItsOwn", "  ab  , c", "ab", " c"},
                      CsvCase{"EmptyField", ",b", "", "b"}, CsvCase{"TrailingComma", "a,", "a", ""},
                      CsvCase{"LastFieldIsTakenUntrimmed", " ab ", " ab ", ""},
                      CsvCase{"EmptyLineGivesEmptyField", "", "", ""},
                      CsvCase{"OnlyBlanksAreTrimmedNotTabs", "\tab\t,c", "\tab\t", "c"},
                      CsvCase{"CarriageReturnIsNoSeparator", "ab\rcd,e", "ab\rcd", "e"}),
    [](const auto& row) { return row.param.name; });

TEST(GetCsvField, FieldsPastTheEndAreEmpty) {
    Bytes line = "a,b";
    EXPECT_EQ(getCSVField(line), "a");
    EXPECT_EQ(getCSVField(line), "b");
    EXPECT_EQ(getCSVField(line), "");
    EXPECT_EQ(getCSVField(line), "");
}

struct ChecksumCase {
    std::string name;
    Bytes sentence;
    Bytes expected;
};

std::ostream& operator<<(std::ostream& out, const ChecksumCase& c) {
    return out << c.name;
}

class NmeaChecksumTest : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(NmeaChecksumTest, ReplacesEverythingFromTheFirstStar) {
    EXPECT_EQ(withNmeaChecksum(GetParam().sentence), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, NmeaChecksumTest,
    ::testing::Values(
        ChecksumCase{"KnownSentence",
                     "$GPRMC,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,*00",
                     "$GPRMC,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,*37"},
        ChecksumCase{"NoStarAppendsOne",
                     "$GPRMC,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,",
                     "$GPRMC,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,*37"},
        ChecksumCase{"FieldsAfterTheStarAreDropped", "$GPRMC,1,2*FF,100,1000*12", "$GPRMC,1,2*48"},
        ChecksumCase{"SmallValueHasALeadingZero", "$AB", "$AB*03"},
        ChecksumCase{"HexDigitsAreUpperCase", "$J", "$J*4A"},
        ChecksumCase{"BytesAbove127CountAsTheirValue", "$\xAB", "$\xAB*AB"},
        ChecksumCase{"DollarAloneHasChecksumZero", "$", "$*00"}),
    [](const auto& row) { return row.param.name; });

TEST(SentenceEnd, CutsAtTheFirstCarriageReturnOnly) {
    EXPECT_EQ(sentenceEnd("$A,1\r$B,2\r"), "$A,1");
    EXPECT_EQ(sentenceEnd("$A,1\n$B,2"), "$A,1\n$B,2");
    EXPECT_EQ(sentenceEnd("\r"), "");
    EXPECT_EQ(sentenceEnd("$A,1"), "$A,1");
}

}  // namespace
}  // namespace mvs
