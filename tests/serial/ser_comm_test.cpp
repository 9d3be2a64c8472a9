#include "serial/ser_comm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "serial/pty.h"

namespace mvs {
namespace {

using test::pollUntil;
using test::Pty;
using test::readFromPort;
using test::serialErrorOf;
using ::testing::MatchesRegex;
using namespace std::chrono_literals;

class SerCommTest : public ::testing::Test {
protected:
    Pty pty;
    serCOMM port;
};

TEST_F(SerCommTest, CarriesEveryByteValueBothWays) {
    port.CommOpen(pty.name(), "9600,n,8,2");
    const Bytes bytes = test::everyByteValue();

    pty.send(bytes);
    EXPECT_EQ(readFromPort(port, bytes.size()), bytes);

    port.CommWrite(bytes);
    EXPECT_EQ(pty.receive(bytes.size()), bytes);
}

TEST_F(SerCommTest, ReadWithNothingWaitingReturnsEmptyAtOnce) {
    port.CommOpen(pty.name(), "9600");
    EXPECT_EQ(port.CommInCount(), 0);
    EXPECT_EQ(port.CommRead(), "");
}

TEST_F(SerCommTest, OneReadTakesEverythingWaiting) {
    port.CommOpen(pty.name(), "9600");
    const Bytes frame(4000, '\x02');
    pty.send(frame);
    ASSERT_TRUE(pollUntil([&] { return port.CommInCount() == 4000; }));

    EXPECT_EQ(port.CommRead(), frame);
    EXPECT_EQ(port.CommInCount(), 0);
}

TEST_F(SerCommTest, AReadAfterTheCountLeavesWhatComesLaterForTheNextReadAndLosesNothing) {
    // The read that follows a count stops once it has what was counted, without asking the
    // line again: nothing that came before it is left behind, and what comes after is read
    // by the next call.
    port.CommOpen(pty.name(), "9600");
    pty.send("\x02one\x03");
    ASSERT_TRUE(pollUntil([&] { return port.CommInCount() == 5; }));
    EXPECT_EQ(port.CommRead(), "\x02one\x03");

    pty.send("\x02two\x03");
    ASSERT_TRUE(pollUntil([&] { return port.CommInCount() == 5; }));
    pty.send("\x02three\x03");
    ASSERT_TRUE(pollUntil([&] { return pty.slaveInCount() == 12; }));
    EXPECT_EQ(port.CommRead(), "\x02two\x03\x02three\x03")
        << "what came between the count and the read is read with it";

    // A large count (a line that has been filling) is taken in full by the one call.
    const Bytes burst(3000, '\x02');
    pty.send(burst);
    ASSERT_TRUE(pollUntil([&] { return port.CommInCount() == 3000; }));
    EXPECT_EQ(port.CommRead(), burst);
    EXPECT_EQ(port.CommInCount(), 0);
    EXPECT_EQ(port.CommRead(), "");
}

TEST_F(SerCommTest, OpenAndCloseDiscardWhatWasWaiting) {
    termios quiet = pty.slaveTermios();
    cfmakeraw(&quiet);  // no echo of the stale bytes back to the far end
    pty.setSlaveTermios(quiet);
    pty.send("stale");
    ASSERT_TRUE(pollUntil([&] { return pty.slaveInCount() == 5; }));

    port.CommOpen(pty.name(), "9600");
    EXPECT_EQ(port.CommInCount(), 0);

    pty.send("unread");
    ASSERT_TRUE(pollUntil([&] { return pty.slaveInCount() == 6; }));
    port.CommClose();
    EXPECT_EQ(pty.slaveInCount(), 0);
}

TEST_F(SerCommTest, ASecondOpenOfTheDeviceIsRefusedAndTheFirstKeepsWorking) {
    port.CommOpen(pty.name(), "9600");
    serCOMM second;

    EXPECT_EQ(serialErrorOf([&] { second.CommOpen(pty.name(), "9600"); }),
              "Device or resource busy");
    EXPECT_FALSE(second.CommIsOpen());

    pty.send("\x02hello\x03");
    EXPECT_EQ(readFromPort(port, 7), "\x02hello\x03");
    port.CommWrite("ok");
    EXPECT_EQ(pty.receive(2), "ok");

    port.CommClose();
    second.CommOpen(pty.name(), "9600");
    EXPECT_TRUE(second.CommIsOpen());
}

TEST_F(SerCommTest, DestroyingAnOpenObjectReleasesThePort) {
    {
        serCOMM first;
        first.CommOpen(pty.name(), "9600");
    }
    port.CommOpen(pty.name(), "9600");
    EXPECT_TRUE(port.CommIsOpen());
}

TEST_F(SerCommTest, AMissingDeviceRaisesTheSystemTextAndTheObjectStaysReusable) {
    EXPECT_EQ(serialErrorOf([&] { port.CommOpen("/dev/no-such-serial-port", "9600"); }),
              "No such file or directory");
    EXPECT_FALSE(port.CommIsOpen());

    port.CommOpen(pty.name(), "9600");
    EXPECT_TRUE(port.CommIsOpen());
}

TEST_F(SerCommTest, ADeviceThatIsNoSerialLineIsRefused) {
    EXPECT_EQ(serialErrorOf([&] { port.CommOpen("/dev/null", "9600"); }),
              "Inappropriate ioctl for device");
    EXPECT_FALSE(port.CommIsOpen());
}

TEST_F(SerCommTest, OpeningAnOpenObjectRaisesAndLeavesBothPortsAlone) {
    port.CommOpen(pty.name(), "9600");
    Pty other;

    EXPECT_EQ(serialErrorOf([&] { port.CommOpen(other.name(), "19200"); }), "Port already open");

    pty.send("still here");
    EXPECT_EQ(readFromPort(port, 10), "still here");
    serCOMM third;
    third.CommOpen(other.name(), "9600");  // the other device was not touched
    EXPECT_TRUE(third.CommIsOpen());
}

TEST_F(SerCommTest, AClosedObjectRefusesIoAndClosesQuietly) {
    port.CommClose();
    EXPECT_FALSE(port.CommIsOpen());
    EXPECT_EQ(serialErrorOf([&] { (void)port.CommInCount(); }), "Bad file descriptor");
    EXPECT_EQ(serialErrorOf([&] { (void)port.CommRead(); }), "Bad file descriptor");
    EXPECT_EQ(serialErrorOf([&] { (void)port.CommWrite("x"); }), "Bad file descriptor");
    EXPECT_EQ(serialErrorOf([&] { (void)port.CommWriteMore(); }), "Bad file descriptor");
}

TEST_F(SerCommTest, AWriteLargerThanTheDriverQueueGoesOnAsTheFarEndReads) {
    port.CommOpen(pty.name(), "9600");
    Bytes data(1 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>(i * 7);
    }

    // No far end reads yet: the write returns with the rest waiting in the port. The driver
    // passes bytes on to the far end's side whenever it gets the processor, so a later call may
    // find a little more room; what it never finds is room for all of it.
    const std::size_t waiting = port.CommWrite(data);
    EXPECT_GT(waiting, 0U);
    EXPECT_LT(waiting, data.size());
    const std::size_t stillWaiting = port.CommWriteMore();
    EXPECT_LE(stillWaiting, waiting);
    EXPECT_GT(stillWaiting, 0U) << "the line took a whole megabyte nobody read";

    Bytes received;
    std::thread farEnd([&] { received = pty.receive(data.size(), 20s); });
    EXPECT_TRUE(pollUntil([&] { return port.CommWriteMore() == 0; }, 20s));
    farEnd.join();
    EXPECT_TRUE(received == data) << received.size() << " of " << data.size() << " bytes";
}

TEST_F(SerCommTest, WaitingBytesCanBeGivenUpAndTheFarEndGetsExactlyWhatWent) {
    port.CommOpen(pty.name(), "9600");
    const Bytes data(1 << 20, 'x');
    const std::size_t waiting = port.CommWrite(data);
    ASSERT_GT(waiting, 0U) << "the far end read nothing, yet everything went";

    EXPECT_EQ(port.CommDropUnwritten(), waiting);
    EXPECT_EQ(port.CommWriteMore(), 0U);
    // The next write goes out at once or as the line drains; nothing of the old one goes
    // with it. (The driver moves bytes on by itself, so whether it must wait is not fixed.)
    (void)port.CommWrite("!");
    const std::size_t went = data.size() - waiting;
    Bytes received;
    std::thread farEnd([&] { received = pty.receive(went + 1, 20s); });
    EXPECT_TRUE(pollUntil([&] { return port.CommWriteMore() == 0; }, 20s));
    farEnd.join();
    EXPECT_TRUE(received == data.substr(0, went) + "!")
        << received.size() << " bytes, expected " << went + 1;
    EXPECT_EQ(pty.receive(1, 200ms), "") << "nothing more";
}

TEST_F(SerCommTest, ClosingDropsWhatWaitsToBeWritten) {
    port.CommOpen(pty.name(), "9600");
    ASSERT_GT(port.CommWrite(Bytes(1 << 20, 'x')), 0U);
    port.CommClose();
    EXPECT_EQ(serialErrorOf([&] { (void)port.CommWriteMore(); }), "Bad file descriptor");

    // The port's own queue went with the close; what the driver had already passed on to the
    // far end is out of the port's reach.
    port.CommOpen(pty.name(), "9600");
    EXPECT_EQ(port.CommWriteMore(), 0U);
    EXPECT_EQ(port.CommDropUnwritten(), 0U);
}

enum class PortCall : std::uint8_t { InCount, Read, Write };

std::ostream& operator<<(std::ostream& out, PortCall call) {
    switch (call) {
        case PortCall::InCount:
            return out << "CommInCount";
        case PortCall::Read:
            return out << "CommRead";
        case PortCall::Write:
            return out << "CommWrite";
    }
    return out;
}

class VanishedDeviceTest : public ::testing::TestWithParam<PortCall> {};

// Closing the master of a pseudo-terminal hangs the slave up and removes its node, as the
// kernel does for a USB adapter that is pulled out.
TEST_P(VanishedDeviceTest, TheNextCallThrows) {
    Pty pty;
    serCOMM port;
    port.CommOpen(pty.name(), "9600");
    pty.closeMaster();

    const auto error = serialErrorOf([&] {
        switch (GetParam()) {
            case PortCall::InCount:
                (void)port.CommInCount();
                break;
            case PortCall::Read:
                (void)port.CommRead();
                break;
            case PortCall::Write:
                (void)port.CommWrite(
                    "\x02"
                    "command\x03");
                break;
        }
    });
    EXPECT_EQ(error, "Input/output error");

    port.CommClose();
    EXPECT_FALSE(port.CommIsOpen());
}

INSTANTIATE_TEST_SUITE_P(Calls, VanishedDeviceTest,
                         ::testing::Values(PortCall::InCount, PortCall::Read, PortCall::Write));

TEST(SerComm, ModemLinesAreBestEffortOnALineWithoutThem) {
    Pty pty;
    serCOMM port;
    port.CommOpen(pty.name(), "9600");
    EXPECT_FALSE(port.CommGetLine(serCOMM::kLineCts | serCOMM::kLineDsr));
    port.CommSetLine(serCOMM::kSetDtr, false);
    port.CommSetLine(serCOMM::kSetRts, true);
    port.CommWrite("after");
    EXPECT_EQ(pty.receive(5), "after");
}

}  // namespace
}  // namespace mvs
