/*
 * Drives the serial port class over a real pair of COM ports joined to each other, and checks the
 * building of its line settings without a port. The fixture opens both ends, `ours` and `radio`,
 * so that what one writes the other reads. A write hands the driver what it takes and returns the
 * number of bytes still waiting, which later calls send on or give up. Errors come as exceptions,
 * whose text serialErrorOf() hands back. The tests share one pair of ports, so bytes left on the
 * line by one could turn up in the next.
 */
#include "win32/ser_comm.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "support/serial_port_waits.h"
#include "win32/com_pair.h"

namespace mvs {
namespace {

using test::comPair;
using test::pollUntil;
using test::readFromPort;
using test::serialErrorOf;

using namespace std::chrono_literals;

class SerCommTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto pair = comPair();
        // ASSERT ends SetUp here, so a missing pair fails the test before `pair` is dereferenced
        // below.
        ASSERT_TRUE(pair) << "MVS_COM_PAIR names no pair of COM ports mapped to a pty pair";
        ours.CommOpen(ours.devicePathOf(pair->first), "9600,n,8,2");
        radio.CommOpen(radio.devicePathOf(pair->second), "9600,n,8,2");
    }
    serCOMM ours;
    serCOMM radio;
};

TEST_F(SerCommTest, CarriesEveryByteValueBothWays) {
    Bytes all;
    // Takes in the bytes a text mode or software flow control would change or swallow, such as 0,
    // 0x11, 0x13 and 0x1A.
    for (int i = 0; i < 256; ++i) {
        all += static_cast<char>(i);
    }
    EXPECT_EQ(ours.CommWrite(all), 0U);
    EXPECT_EQ(readFromPort(radio, all.size()), all);
    // The literal is in two parts because a hex escape runs on through every hex digit: joined to
    // the 0, it would become the single byte 0x20. The message is 7 bytes long, the count read
    // below.
    EXPECT_EQ(radio.CommWrite("\x02"
                              "0,ACK\x03"),
              0U);
    EXPECT_EQ(readFromPort(ours, 7),
              "\x02"
              "0,ACK\x03");
}

TEST_F(SerCommTest, AReadWithNothingWaitingReturnsEmptyAtOnce) {
    EXPECT_EQ(ours.CommInCount(), 0);
    EXPECT_EQ(ours.CommRead(), "");
}

TEST_F(SerCommTest, AWriteBeyondTheQueueWaitsInThePortAndGoesOnAsTheFarEndReads) {
    Bytes data(100000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Gives a pattern that repeats every 256 bytes, so lost or swapped bytes show up in the
        // comparison: i = 36 gives 252, and i = 37 gives 259, kept as 3.
        data[i] = static_cast<char>(i * 7);
    }
    std::size_t waiting = ours.CommWrite(data);
    EXPECT_GT(waiting, 0U) << "the driver queue holds " << kSerialQueueBytes << " bytes";
    Bytes received;
    EXPECT_TRUE(pollUntil(
        [&] {
            // The read makes room at the far end before more is offered to the driver. The far end
            // must go on reading after `waiting` reaches 0, since the last bytes may still be on
            // the line; hence the two conditions.
            received += radio.CommRead();
            waiting = ours.CommWriteMore();
            return waiting == 0 && received.size() == data.size();
        },
        30s));
    EXPECT_TRUE(received == data) << received.size() << " of " << data.size() << " bytes";
}

TEST_F(SerCommTest, WaitingBytesCanBeGivenUp) {
    const Bytes data(100000, 'x');
    const std::size_t waiting = ours.CommWrite(data);
    ASSERT_GT(waiting, 0U);
    // The call returns how many bytes it gave up, which must be the very number the write reported
    // as waiting.
    EXPECT_EQ(ours.CommDropUnwritten(), waiting);
    EXPECT_EQ(ours.CommWriteMore(), 0U);
    // What the driver took before the rest was given up still crosses the line, and nothing
    // more: read it all, so that none of it is still on its way when the next test opens the
    // same pair.
    const std::size_t taken = data.size() - waiting;
    EXPECT_EQ(readFromPort(radio, taken, 30s).size(), taken);
}

TEST_F(SerCommTest, TheDriverTakesTheSettingsText) {
    // A pseudo-terminal under Wine keeps the speed it is given, not its parity or size.
    ours.CommSet("19200,E,7,1");
    EXPECT_EQ(ours.lineState().BaudRate, 19200U);
    // Text without any usable setting falls back to the default speed instead of raising an error,
    // and the port still carries data.
    ours.CommSet("letters only");
    EXPECT_EQ(ours.lineState().BaudRate, 9600U);
    EXPECT_EQ(ours.CommWrite("after"), 0U);
    EXPECT_EQ(readFromPort(radio, 5), "after");
}

TEST(LineControlBlock, CarriesTheSettingsAndTheFlagWord) {
    DCB driver{};
    driver.DCBlength = sizeof driver;
    // Flow control is switched on in the driver's block beforehand, so that the checks below show
    // it being cleared and not merely left at zero.
    driver.fOutxCtsFlow = TRUE;
    driver.fOutX = TRUE;
    driver.fInX = TRUE;
    driver.XonChar = 0x11;
    const DCB even = lineControlBlock(driver, parseLineSettings("19200,E,7,1"));
    EXPECT_EQ(even.BaudRate, 19200U);
    EXPECT_EQ(even.Parity, EVENPARITY);
    EXPECT_EQ(even.ByteSize, 7);
    EXPECT_EQ(even.StopBits, ONESTOPBIT);
    const DCB odd = lineControlBlock(driver, parseLineSettings("4800,o,8,1.5"));
    EXPECT_EQ(odd.Parity, ODDPARITY);
    EXPECT_EQ(odd.StopBits, ONE5STOPBITS);
    const DCB fallback = lineControlBlock(driver, parseLineSettings("letters only"));
    EXPECT_EQ(fallback.BaudRate, 9600U);
    EXPECT_EQ(fallback.Parity, NOPARITY);
    EXPECT_EQ(fallback.ByteSize, 8);
    EXPECT_EQ(fallback.StopBits, TWOSTOPBITS);
    // The flag word 0x1011: binary, DTR and RTS enabled, no flow control of any kind.
    EXPECT_EQ(fallback.fBinary, 1U);
    // In the flag word, fBinary is bit 0, fDtrControl begins at bit 4 and fRtsControl at bit 12;
    // 0x1011 sets just those three.
    EXPECT_EQ(fallback.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
    EXPECT_EQ(fallback.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
    EXPECT_EQ(fallback.fOutxCtsFlow, 0U);
    EXPECT_EQ(fallback.fOutX, 0U);
    EXPECT_EQ(fallback.fInX, 0U);
    EXPECT_EQ(fallback.fParity, 0U);
    EXPECT_EQ(fallback.XonChar, 0x11) << "the driver's other members are kept";
}

TEST_F(SerCommTest, OpeningAnOpenObjectRaisesAndLeavesThePortAlone) {
    // The refusal must come before the open handle is touched: the write and read below still use
    // the first opening.
    EXPECT_EQ(serialErrorOf([&] { ours.CommOpen(ours.devicePathOf(comPair()->first), "9600"); }),
              "Port already open");
    EXPECT_TRUE(ours.CommIsOpen());
    EXPECT_EQ(ours.CommWrite("still"), 0U);
    EXPECT_EQ(readFromPort(radio, 5), "still");
}

TEST_F(SerCommTest, AClosedObjectRefusesIoClosesQuietlyAndOpensAgain) {
    ours.CommClose();
    // A second close finds nothing open and must not raise.
    ours.CommClose();
    EXPECT_FALSE(ours.CommIsOpen());
    EXPECT_TRUE(serialErrorOf([&] { (void)ours.CommRead(); }).has_value());
    EXPECT_TRUE(serialErrorOf([&] { (void)ours.CommWrite("x"); }).has_value());
    ours.CommOpen(ours.devicePathOf(comPair()->first), "9600");
    EXPECT_TRUE(ours.CommIsOpen());
}

TEST(SerComm, AMissingPortRaisesTheSystemsTextAndTheObjectStaysReusable) {
    serCOMM port;
    // Relies on the machine having no COM199.
    const auto error = serialErrorOf([&] { port.CommOpen(port.devicePathOf(199), "9600"); });
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->empty());
    // Windows ends its message texts with a carriage return and line feed, which must be cut off
    // before the text goes into a log line.
    EXPECT_EQ(error->find('\r'), std::string::npos);
    EXPECT_FALSE(port.CommIsOpen());
}

TEST(SerComm, ThePortNumberIsTheWin32DevicePath) {
    const serCOMM port;
    // Ports above COM9 can be opened only by the device path form, so the same form is used for
    // every number.
    EXPECT_EQ(port.devicePathOf(1), "\\\\.\\COM1");
    EXPECT_EQ(port.devicePathOf(12), "\\\\.\\COM12");
}

TEST(SerComm, TheListOfPortsHoldsTheMappedPair) {
    const auto pair = comPair();
    ASSERT_TRUE(pair);
    const std::string present = serCOMM::enumeratePorts();
    // One byte for each port number from 1 to 255, with port n at index n - 1: 1 if it is present,
    // 0 if not. Index 198 is therefore COM199.
    ASSERT_EQ(present.size(), 255U);
    EXPECT_EQ(present[static_cast<std::size_t>(pair->first - 1)], '\1');
    EXPECT_EQ(present[static_cast<std::size_t>(pair->second - 1)], '\1');
    EXPECT_EQ(present[198], '\0');
}

}  // namespace
}  // namespace mvs
