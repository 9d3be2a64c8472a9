#include "core/trace/pcapng.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/hex.h"
#include "fakes/param_name.h"

namespace mvs {
namespace {

using test::hexBytes;
using test::toHex;

TEST(Pcapng, AnEnhancedPacketBlockIsLaidOutAsWiresharkReadsIt) {
    // Interface 1, time 0x0000000100000002 us, outbound, three bytes padded to four.
    const Bytes block =
        pcapng::enhancedPacketBlock(1, 0x0000000100000002ULL, pcapng::Direction::Outbound, "ABC");
    EXPECT_EQ(toHex(block),
              toHex(hexBytes("06 00 00 00 30 00 00 00"  // type, total length 48
                             "01 00 00 00"              // interface
                             "01 00 00 00 02 00 00 00"  // time stamp, high then low
                             "03 00 00 00 03 00 00 00"  // captured, original length
                             "41 42 43 00"              // data, padded
                             "02 00 04 00 02 00 00 00"  // epb_flags: outbound
                             "00 00 00 00"              // end of options
                             "30 00 00 00")));          // total length again
}

TEST(Pcapng, ASectionHeaderBlockIsLaidOutAsWiresharkReadsIt) {
    EXPECT_EQ(toHex(pcapng::sectionHeaderBlock("mvsource")),
              toHex(hexBytes("0A 0D 0D 0A 2C 00 00 00"  // type, total length 44
                             "4D 3C 2B 1A"              // byte-order magic, little-endian
                             "01 00 00 00"              // version 1.0
                             "FF FF FF FF FF FF FF FF"  // section length: not given
                             "04 00 08 00"              // shb_userappl, 8 bytes
                             "6D 76 73 6F 75 72 63 65"  // "mvsource"
                             "00 00 00 00"              // end of options
                             "2C 00 00 00")));          // total length again
}

TEST(Pcapng, AnInterfaceDescriptionBlockIsLaidOutAsWiresharkReadsIt) {
    EXPECT_EQ(toHex(pcapng::interfaceDescriptionBlock(147, "radio")),
              toHex(hexBytes("01 00 00 00 2C 00 00 00"     // type, total length 44
                             "93 00 00 00"                 // link type 147, reserved
                             "00 00 00 00"                 // snap length: none
                             "02 00 05 00 72 61 64 69 6F"  // if_name "radio"
                             "00 00 00"                    // padded
                             "09 00 01 00 06 00 00 00"     // if_tsresol: microseconds
                             "00 00 00 00"                 // end of options
                             "2C 00 00 00")));             // total length again
}

TEST(Pcapng, EveryBlockIsAWholeNumberOfWordsAndEndsWithItsLength) {
    for (const Bytes& block :
         {pcapng::sectionHeaderBlock("mvsource"), pcapng::interfaceDescriptionBlock(147, "radio"),
          pcapng::enhancedPacketBlock(0, 1, pcapng::Direction::Unknown, "12345")}) {
        ASSERT_EQ(block.size() % 4, 0U);
        EXPECT_EQ(block.substr(4, 4), block.substr(block.size() - 4)) << toHex(block);
    }
}

TEST(Pcapng, WrittenBlocksReadBackWithInterfaceTimeDirectionAndBytes) {
    const Bytes binary("\x00\xC0\xFF", 3);
    const Bytes file =
        pcapng::sectionHeaderBlock("mvsource") + pcapng::interfaceDescriptionBlock(147, "radio") +
        pcapng::interfaceDescriptionBlock(148, "zantor") +
        pcapng::enhancedPacketBlock(1, 1'234'567, pcapng::Direction::Inbound, binary) +
        pcapng::enhancedPacketBlock(0, 1'234'568, pcapng::Direction::Outbound, "") +
        pcapng::enhancedPacketBlock(0, 9, pcapng::Direction::Unknown, "x");
    const pcapng::ReadResult read = pcapng::readPackets(file);
    EXPECT_EQ(read.error, "");
    ASSERT_EQ(read.packets.size(), 3U);
    EXPECT_EQ(read.packets[0].interfaceName, "zantor");
    EXPECT_EQ(read.packets[0].linkType, 148);
    EXPECT_EQ(read.packets[0].micros, 1'234'567U);
    EXPECT_EQ(read.packets[0].direction, pcapng::Direction::Inbound);
    EXPECT_EQ(read.packets[0].data, binary);
    EXPECT_EQ(read.packets[1].interfaceName, "radio");
    EXPECT_EQ(read.packets[1].direction, pcapng::Direction::Outbound);
    EXPECT_EQ(read.packets[1].data, "");
    EXPECT_EQ(read.packets[2].direction, pcapng::Direction::Unknown);
}

struct BrokenFile {
    std::string name;
    Bytes file;
    std::size_t packetsKept;
};

class PcapngBrokenFile : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(PcapngBrokenFile, KeepsThePacketsBeforeTheDamageAndSaysWhy) {
    const pcapng::ReadResult read = pcapng::readPackets(GetParam().file);
    EXPECT_NE(read.error, "");
    EXPECT_EQ(read.packets.size(), GetParam().packetsKept);
}

Bytes goodStart() {
    return pcapng::sectionHeaderBlock("mvsource") +
           pcapng::interfaceDescriptionBlock(147, "radio") +
           pcapng::enhancedPacketBlock(0, 1, pcapng::Direction::Inbound, "first");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PcapngBrokenFile,
    ::testing::Values(
        // A full disk cuts the file in the middle of a block.
        BrokenFile{
            "CutShort",
            goodStart() + pcapng::enhancedPacketBlock(0, 2, pcapng::Direction::Inbound, "second")
                              .substr(0, 20),
            1},
        // A length that runs past the end of the file.
        BrokenFile{"LengthPastTheEnd",
                   goodStart() + hexBytes("06 00 00 00 00 01 00 00 00 00 00 00"), 1},
        // A length too small to be a block.
        BrokenFile{"LengthTooSmall", goodStart() + hexBytes("06 00 00 00 04 00 00 00 04 00 00 00"),
                   1},
        // A packet of an interface that was never described.
        BrokenFile{"UnknownInterface",
                   goodStart() + pcapng::enhancedPacketBlock(7, 2, pcapng::Direction::Inbound, "x"),
                   1},
        // Not pcapng at all.
        BrokenFile{"NotPcapng", Bytes(64, 'x'), 0}),
    test::ParamName{});

}  // namespace
}  // namespace mvs
