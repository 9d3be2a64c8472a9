#include "core/server/packet.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fakes/hex.h"

namespace mvs {
namespace {

using test::hexBytes;
using test::toHex;

/// What a deframer reported, in order: a payload in hex for a good frame, "bad" for a bad one.
std::vector<std::string> deframe(Deframer& deframer, std::string_view stream) {
    std::vector<std::string> events;
    deframer.feed(
        stream, [&](std::string_view payload) { events.push_back(toHex(payload)); },
        [&] { events.emplace_back("bad"); });
    return events;
}

std::vector<std::string> deframe(std::string_view stream) {
    Deframer deframer;
    return deframe(deframer, stream);
}

TEST(CrcTable, IsTheMostSignificantBitFirstTableOfPolynomial1021) {
    EXPECT_EQ(crcTable[0], 0x0000);
    EXPECT_EQ(crcTable[1], 0x1021);
    EXPECT_EQ(crcTable[128], 0x9188);
    EXPECT_EQ(crcTable[255], 0x1EF0);
    EXPECT_EQ(packetCrc("123456789"), 0xE5CC);
}

TEST(AddPacket, EscapesTheFrameButAdvancesTheCrcOverTheRawByte) {
    Bytes frame;
    std::uint16_t crc = kCrcInit;
    addPacket(0xC0, frame, crc);
    addPacket(0xDB, frame, crc);
    addPacket('A', frame, crc);
    EXPECT_EQ(toHex(frame), "DB DC DB DD 41");
    EXPECT_EQ(crc, packetCrc("\xC0\xDB"
                             "A"));
}

struct FramingCase {
    const char* name;
    Bytes payload;
    const char* frameHex;
};

std::ostream& operator<<(std::ostream& out, const FramingCase& c) {
    return out << c.name;
}

class FramingTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(FramingTest, FormPacketBuildsTheFrameByteForByte) {
    EXPECT_EQ(toHex(FormPacket(GetParam().payload)), GetParam().frameHex);
}

TEST_P(FramingTest, TheDeframerGivesBackThePayload) {
    const FramingCase& c = GetParam();
    const std::vector<std::string> expected =
        c.payload.empty() ? std::vector<std::string>{} : std::vector{toHex(c.payload)};
    EXPECT_EQ(deframe(hexBytes(c.frameHex)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, FramingTest,
    ::testing::Values(
        FramingCase{"A", "A", "C0 41 94 79 C0"}, FramingCase{"B", "B", "C0 42 A4 1A C0"},
        FramingCase{"CheckString", "123456789", "C0 31 32 33 34 35 36 37 38 39 E5 CC C0"},
        FramingCase{"HighCrcByteEscaped", "AR", "C0 41 52 DB DC 8A C0"},
        FramingCase{"LowCrcByteEscaped", "FT", "C0 46 54 39 DB DD C0"},
        FramingCase{"SourceMessage", Bytes(6, '\0') + "0,1,ACK",
                    "C0 00 00 00 00 00 00 30 2C 31 2C 41 43 4B 7C CB C0"},
        FramingCase{"EmptyPayloadIsDroppedByTheReceiver", "", "C0 1D 0F C0"},
        FramingCase{"DelimiterAndEscapeInThePayload", "\xC0\xDB", "C0 DB DC DB DD E8 82 C0"},
        FramingCase{"EscapedBytesThatLookLikeEscapeCodes", "\xDB\xDC\xDD\xC0",
                    "C0 DB DD DC DD DB DC 12 CE C0"}),
    [](const auto& row) { return std::string(row.param.name); });

struct DeframeCase {
    const char* name;
    const char* streamHex;
    std::vector<std::string> events;
};

std::ostream& operator<<(std::ostream& out, const DeframeCase& c) {
    return out << c.name;
}

class DeframeTest : public ::testing::TestWithParam<DeframeCase> {};

TEST_P(DeframeTest, ReportsFramesInOrder) {
    EXPECT_EQ(deframe(hexBytes(GetParam().streamHex)), GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DeframeTest,
    ::testing::Values(
        DeframeCase{"BackToBackDelimiters", "C0 41 94 79 C0 C0 42 A4 1A C0", {"41", "42"}},
        DeframeCase{"OneDelimiterBetweenFrames", "C0 41 94 79 C0 42 A4 1A C0", {"41", "42"}},
        DeframeCase{"AlteredByteThenAGoodFrame", "C0 40 94 79 C0 42 A4 1A C0", {"bad", "42"}},
        DeframeCase{"AlteredCrcByte", "C0 41 94 78 C0", {"bad"}},
        DeframeCase{"FramesOfOneAndTwoBytesAreDroppedSilently", "C0 41 C0 41 42 C0 C0", {}},
        // The escape before a delimiter survives it and applies to the next byte.
        DeframeCase{"EscapeSurvivesDelimiterDcBecomesC0", "C0 DB C0 DC DB DD E8 82 C0", {"C0 DB"}},
        DeframeCase{"EscapeSurvivesDelimiterDdBecomesDb",
                    "C0 DB C0 DD DC DD DB DC 12 CE C0",
                    {"DB DC DD C0"}},
        DeframeCase{"EscapeSurvivesDelimiterOtherByteKept", "C0 DB C0 41 94 79 C0", {"41"}},
        DeframeCase{"EscapeBeforeAnOrdinaryByteIsForgotten", "C0 DB 41 94 79 C0", {"41"}},
        // Before the first delimiter the register starts at 0, not at 0x1D0F.
        DeframeCase{"BytesBeforeTheFirstDelimiterCheckAgainstZero", "41 58 E5 C0", {"41"}},
        DeframeCase{"FrameWithoutOpeningDelimiterFailsTheInitialRegister", "41 94 79 C0", {"bad"}},
        DeframeCase{"ShortGarbageBeforeTheFirstFrame", "41 C0 41 94 79 C0", {"41"}},
        DeframeCase{"UnfinishedFrameIsNotReported", "C0 41 94 79", {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Deframer, StartsWithAZeroRegisterAndKeepsTheEscapeAcrossADelimiter) {
    Deframer deframer;
    EXPECT_EQ(deframer.rxCrc(), 0);
    EXPECT_TRUE(deframe(deframer, hexBytes("DB C0")).empty());
    EXPECT_TRUE(deframer.rxEscape());
    EXPECT_EQ(deframer.rxCrc(), kCrcInit);
    EXPECT_TRUE(deframer.rxPacket().empty());
}

TEST(Deframer, RoundTripsEveryFrameSplitAtEveryPosition) {
    Bytes allBytes;
    for (int b = 0; b < 256; ++b) {
        allBytes.push_back(static_cast<char>(b));
    }
    for (const Bytes& payload : {Bytes("A"), Bytes("\xC0\xDB\xC0"), Bytes("FT"), Bytes("AR"),
                                 Bytes(6, '\0') + "3,1234,GPS,$GPRMC", allBytes}) {
        const Bytes frame = FormPacket(payload);
        for (std::size_t cut = 0; cut <= frame.size(); ++cut) {
            Deframer deframer;
            std::vector<std::string> events = deframe(deframer, frame.substr(0, cut));
            for (std::string& e : deframe(deframer, frame.substr(cut))) {
                events.push_back(std::move(e));
            }
            EXPECT_EQ(events, std::vector{toHex(payload)}) << "cut at " << cut;
        }
    }
}

TEST(Deframer, DeliversSeveralFramesOfOneChunkInOrder) {
    const std::vector<Bytes> payloads{"OK", "A", "\xC0", "123456789", Bytes(300, '\xDB'), "B"};
    Bytes chunk;
    std::vector<std::string> expected;
    for (const Bytes& p : payloads) {
        chunk += FormPacket(p);
        expected.push_back(toHex(p));
    }
    EXPECT_EQ(deframe(chunk), expected);
}

TEST(Deframer, TakesTheLargestPayloadAndDiscardsALongerOne) {
    Deframer deframer;
    const Bytes largest(kMaxPayloadBytes, 'x');
    std::size_t delivered = 0;
    deframer.feed(
        FormPacket(largest),
        [&](std::string_view p) {
            EXPECT_EQ(p, largest);
            ++delivered;
        },
        [] { ADD_FAILURE() << "the largest payload is a good frame"; });
    EXPECT_EQ(delivered, 1U);

    // One byte more is reported like a bad frame, and the next frame arrives normally.
    const std::vector<std::string> events =
        deframe(deframer, FormPacket(Bytes(kMaxPayloadBytes + 1, 'x')) + FormPacket("A"));
    EXPECT_EQ(events, (std::vector<std::string>{"bad", "41"}));
}

TEST(Deframer, NeverBuffersMoreThanOneFrameAllowsWhateverThePeerSends) {
    Deframer deframer;
    const Bytes endless(1 << 20, 'x');
    EXPECT_TRUE(deframe(deframer, hexBytes("C0") + endless).empty());
    EXPECT_LE(deframer.rxPacket().size(), kMaxPayloadBytes + 2);
    EXPECT_EQ(deframe(deframer, hexBytes("C0") + FormPacket("B")),
              (std::vector<std::string>{"bad", "42"}));
}

TEST(Deframer, ResetForgetsAHalfReceivedFrame) {
    Deframer deframer;
    const Bytes frame = FormPacket("OK");
    EXPECT_TRUE(deframe(deframer, frame.substr(0, 3) + "\xDB").empty());
    deframer.reset();
    EXPECT_FALSE(deframer.rxEscape());
    EXPECT_EQ(deframer.rxCrc(), 0);
    EXPECT_EQ(deframe(deframer, frame), std::vector<std::string>{"4F 4B"});
}

}  // namespace
}  // namespace mvs
