/*
 * Feeds serial bytes, server bytes and log lines to a TraceRecorder and reads the files back with
 * the pcapng reader, so most checks are on decoded packets and not on block bytes. The fixture
 * ties a fake clock, an output held in memory and a recorded log to one recorder. The rotation
 * test builds its own recorder to set a small file limit. The port test puts traced wrappers
 * around a fake serial port and socket and compares both sides: what the caller gets and what the
 * trace holds.
 */
#include "core/trace/trace_recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/server/packet.h"
#include "core/trace/traced_ports.h"
#include "core/version.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_serial_port.h"
#include "fakes/fake_socket.h"
#include "fakes/hex.h"
#include "fakes/recording_log.h"

namespace mvs {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

/// A trace file in memory: every file the recorder began, the current one last.
class MemoryTraceOutput : public TraceOutput {
public:
    void append(Bytes bytes) override {
        // Once failWith is set the bytes are dropped, so a file shows only what came before the
        // failure. Nothing is reported from here; the reason is given by failure().
        if (!failWith) {
            files.back() += bytes;
        }
    }
    void rotate(int keptFiles) override {
        // The number of files to keep is only noted and no old file is removed, so a test can
        // count packets over the whole run.
        rotations.push_back(keptFiles);
        files.emplace_back();
    }
    [[nodiscard]] std::optional<std::string> failure() const override { return failWith; }

    // Starts with one empty file, so files.back() is valid before the first rotation.
    std::vector<Bytes> files{Bytes{}};
    std::vector<int> rotations;
    std::optional<std::string> failWith;
};

// One byte for the kind, then the bytes unchanged.
Bytes serverRecord(ServerRecord kind, const Bytes& bytes) {
    return Bytes(1, static_cast<char>(kind)) + bytes;
}

/// What every trace file begins with: the section naming the program, then its four
/// interfaces, numbered from 0 in this order (the blocks' bytes are pinned in pcapng_test).
Bytes traceFileHeader() {
    // An interface's number is its place in this order. The two server links share link type 148,
    // so only the name and the number tell them apart.
    return pcapng::sectionHeaderBlock(versionText()) +
           pcapng::interfaceDescriptionBlock(147, "radio") +
           pcapng::interfaceDescriptionBlock(148, "zantor") +
           pcapng::interfaceDescriptionBlock(148, "email-zantor") +
           pcapng::interfaceDescriptionBlock(149, "event-log");
}

class TraceRecorderTest : public ::testing::Test {
protected:
    std::vector<pcapng::Packet> packets(std::size_t file = 0) {
        // A reader error fails the calling test but does not end it, and the packets read up to
        // the damage are still returned.
        const pcapng::ReadResult read = pcapng::readPackets(output.files.at(file));
        EXPECT_EQ(read.error, "");
        return read.packets;
    }

    test::FakeClock clock;
    MemoryTraceOutput output;
    test::RecordingLog log;
    // Declared last because members are built in order: the clock, output and log must exist
    // before the recorder is given them.
    TraceRecorder recorder{clock, output, log, TraceLimits{}};
};

TEST_F(TraceRecorderTest, SerialBytesAreRecordedAsTheyWentWithTimeAndDirection) {
    // The literal is split after \x02 because a hex escape takes every hex digit that follows, and
    // E100 would become part of it.
    recorder.serialRead(
        "\x02"
        "E100");
    clock.advance(std::chrono::milliseconds(1));
    recorder.serialWritten(
        "\x02"
        "F1001000hi07\x03");
    const auto trace = packets();
    ASSERT_EQ(trace.size(), 2U);
    EXPECT_EQ(trace[0].interfaceName, "radio");
    EXPECT_EQ(trace[0].direction, pcapng::Direction::Inbound);
    EXPECT_EQ(trace[0].data,
              "\x02"
              "E100");
    EXPECT_EQ(trace[1].direction, pcapng::Direction::Outbound);
    EXPECT_EQ(trace[1].micros - trace[0].micros, 1000U);
    // The clock has not moved since the second call, so it still gives that packet's time. The
    // difference of 1000 checked above would hold for any starting point; this pins microseconds
    // since the epoch.
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::microseconds>(clock.wallNow().time_since_epoch());
    EXPECT_EQ(trace[1].micros, static_cast<std::uint64_t>(sinceEpoch.count()));
}

TEST_F(TraceRecorderTest, AFileBeginsWithTheSectionAndTheFourInterfaces) {
    recorder.serialRead("x");
    const Bytes header = traceFileHeader();
    EXPECT_EQ(test::toHex(output.files[0].substr(0, header.size())), test::toHex(header));
    // Interface and time have a fixed width in the block, so zeros give the same size as the real
    // values. The one byte is padded to four, which makes 48 bytes, and an equal total shows that
    // nothing else was written.
    EXPECT_EQ(
        output.files[0].size(),
        header.size() + pcapng::enhancedPacketBlock(0, 0, pcapng::Direction::Inbound, "x").size());
}

TEST_F(TraceRecorderTest, AServerReadGivesTheRawBytesAndEachFrameItCompletes) {
    const Bytes ok = FormPacket("OK");
    const Bytes keepAlive = FormPacket("A");
    // The second frame is split over two reads.
    recorder.serverRead(0, ok + keepAlive.substr(0, 2));
    recorder.serverRead(0, keepAlive.substr(2));
    const auto trace = packets();
    ASSERT_EQ(trace.size(), 4U);
    for (const auto& packet : trace) {
        EXPECT_EQ(packet.interfaceName, "zantor");
        EXPECT_EQ(packet.direction, pcapng::Direction::Inbound);
    }
    // Each read is recorded raw first, then each frame it completes. The first read gives its raw
    // bytes and OK; the two bytes left over are kept until the second read, which gives its raw
    // bytes and the whole keep-alive frame.
    EXPECT_EQ(trace[0].data, serverRecord(ServerRecord::RawRead, ok + keepAlive.substr(0, 2)));
    EXPECT_EQ(trace[1].data, serverRecord(ServerRecord::Packet, ok));
    EXPECT_EQ(trace[2].data, serverRecord(ServerRecord::RawRead, keepAlive.substr(2)));
    EXPECT_EQ(trace[3].data, serverRecord(ServerRecord::Packet, keepAlive));
}

TEST_F(TraceRecorderTest, AFrameThatFailsItsCheckIsRecordedAsItCameForTheReaderToMark) {
    const Bytes badCrc =
        "\xC0"
        "A\x94\x78\xC0";
    // Index 1 is the email server's link. The first record is the raw read; the second is the
    // frame, found although its check fails and stored unchanged.
    recorder.serverRead(1, badCrc);
    const auto trace = packets();
    ASSERT_EQ(trace.size(), 2U);
    EXPECT_EQ(trace[1].interfaceName, "email-zantor");
    EXPECT_EQ(trace[1].data, serverRecord(ServerRecord::Packet, badCrc));
}

TEST_F(TraceRecorderTest, SentPacketsAreRecordedAndTheLogInPasswordNeverIs) {
    recorder.serverSent(0, FormPacket("K3035:secret-pass"));
    // Two frames sent in one call become two packets. Sending adds no raw record, so the three
    // frames of both calls make three packets in all.
    recorder.serverSent(0, FormPacket(Bytes(6, '\0') + "100,1000,s,10,On Duty") + FormPacket("A"));
    const auto trace = packets();
    ASSERT_EQ(trace.size(), 3U);
    EXPECT_EQ(trace[0].direction, pcapng::Direction::Outbound);
    // The expected bytes are framed again around the masked text, so the recorded packet is a
    // whole frame with a check that fits the replacement.
    EXPECT_EQ(trace[0].data,
              serverRecord(ServerRecord::Packet, FormPacket("K3035:(password hidden)")));
    EXPECT_EQ(trace[1].data, serverRecord(ServerRecord::Packet,
                                          FormPacket(Bytes(6, '\0') + "100,1000,s,10,On Duty")));
    EXPECT_EQ(trace[2].data, serverRecord(ServerRecord::Packet, FormPacket("A")));
    // Searches the whole file, not just the decoded packets, so a password left anywhere in it
    // would be found.
    EXPECT_THAT(output.files[0], Not(HasSubstr("secret")));
}

TEST(MaskedPayload, HidesOnlyTheLogInsPassword) {
    // Everything after the first colon goes, further colons included. An empty password gets the
    // same text, and the last case shows that a K and a colon elsewhere in a payload hide nothing.
    EXPECT_EQ(maskedPayload("K3035:pw:with:colons"), "K3035:(password hidden)");
    EXPECT_EQ(maskedPayload("K3035:"), "K3035:(password hidden)");
    EXPECT_EQ(maskedPayload("A"), "A");
    EXPECT_EQ(maskedPayload(Bytes(6, '\0') + "K,1,GPS,x:y"), Bytes(6, '\0') + "K,1,GPS,x:y");
}

TEST_F(TraceRecorderTest, LogLinesGoToTheirOwnInterface) {
    recorder.logLine("2010/01/07 17:00:00 <START> Waiting for data...");
    const auto trace = packets();
    ASSERT_EQ(trace.size(), 1U);
    EXPECT_EQ(trace[0].interfaceName, "event-log");
    EXPECT_EQ(trace[0].data, "2010/01/07 17:00:00 <START> Waiting for data...");
}

TEST(TraceRecorderRotation, AFullFileIsRotatedAndTheNewOneStartsWithItsOwnHeader) {
    test::FakeClock clock;
    MemoryTraceOutput output;
    test::RecordingLog log;
    TraceRecorder recorder(clock, output, log, TraceLimits{.maxFileBytes = 1024, .files = 3});
    const Bytes chunk(100, 'x');
    // A block is 44 bytes plus its padded data, so each chunk takes 144 and the twenty take 2880
    // before headers, more than two files of 1024 can hold.
    for (int i = 0; i < 20; ++i) {
        recorder.serialRead(chunk);
    }
    ASSERT_GE(output.files.size(), 2U);
    EXPECT_THAT(output.rotations, ::testing::Each(3));
    std::size_t total = 0;
    for (const Bytes& file : output.files) {
        // The limit includes the header and is never passed, so the recorder has to rotate before
        // the block that would cross it.
        EXPECT_LE(file.size(), 1024U);
        EXPECT_TRUE(file.starts_with(traceFileHeader()));
        const pcapng::ReadResult read = pcapng::readPackets(file);
        EXPECT_EQ(read.error, "");
        total += read.packets.size();
    }
    EXPECT_EQ(total, 20U);  // nothing lost at a rotation
}

TEST_F(TraceRecorderTest, AFailedOutputIsLoggedOnceAndTheRecordingStops) {
    recorder.serialRead("before");
    output.failWith = "trace.pcapng: No space left on device";
    recorder.serialRead("after");
    recorder.logLine("a line");
    recorder.serverSent(0, FormPacket("A"));
    // Three calls follow the failure, one of each kind, yet there is one line in the log.
    EXPECT_THAT(log.lines, ElementsAre("<ERROR> Trace (trace.pcapng: No space left on device; "
                                       "the gateway goes on without it)"));
    EXPECT_TRUE(recorder.stopped());
    const auto trace = packets();
    ASSERT_EQ(trace.size(), 1U);
    EXPECT_EQ(trace[0].data, "before");
}

TEST(TracedPorts, PassEveryCallOnAndTellTheSinkWhatWentOverTheWire) {
    test::FakeClock clock;
    MemoryTraceOutput output;
    test::RecordingLog log;
    TraceRecorder recorder(clock, output, log, TraceLimits{});
    test::FakeSerialPort serial;
    test::FakeSocket socket;
    TracedSerialPort tracedSerial(serial);
    // Index 1 makes this the email server's socket, which is why its packets appear under
    // email-zantor below.
    TracedSocket tracedSocket(socket, 1);

    // Before a trace starts nothing is told, and everything still passes.
    serial.incoming = "early";
    EXPECT_EQ(tracedSerial.CommRead(), "early");
    tracedSerial.setSink(recorder);
    tracedSocket.setSink(recorder);

    tracedSerial.CommOpen("/dev/null", "9600,n,8,2");
    serial.incoming =
        "\x02"
        "00700\x03";
    EXPECT_EQ(tracedSerial.CommRead(),
              "\x02"
              "00700\x03");
    EXPECT_EQ(tracedSerial.CommRead(), "");  // an empty read is no packet
    tracedSerial.CommWrite(
        "\x02"
        "F1001000hi07\x03");
    EXPECT_THAT(serial.written, ElementsAre("\x02"
                                            "F1001000hi07\x03"));
    socket.incoming = FormPacket("OK");
    EXPECT_EQ(tracedSocket.readAll(), FormPacket("OK"));
    tracedSocket.send(FormPacket("A"));
    EXPECT_THAT(socket.sent, ElementsAre(FormPacket("A")));

    const pcapng::ReadResult read = pcapng::readPackets(output.files[0]);
    std::vector<std::string> seen;
    for (const auto& packet : read.packets) {
        seen.push_back(packet.interfaceName +
                       (packet.direction == pcapng::Direction::Inbound ? " in" : " out"));
    }
    // The early read, the opening of the port and the empty read leave no packet. The socket's
    // single read gives two, the raw bytes and then the frame they complete.
    EXPECT_THAT(seen, ElementsAre("radio in", "radio out", "email-zantor in", "email-zantor in",
                                  "email-zantor out"));
}

}  // namespace
}  // namespace mvs
