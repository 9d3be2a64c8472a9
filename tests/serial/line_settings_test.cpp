#include "serial/line_settings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "serial/pty.h"
#include "serial/ser_comm.h"

namespace mvs {
namespace {

struct GoodSettings {
    const char* text;
    LineSettings line;
    speed_t speed;
};

std::ostream& operator<<(std::ostream& out, const GoodSettings& row) {
    return out << '"' << row.text << "\" -> " << row.line;
}

constexpr LineSettings kDefaultLine{9600, Parity::None, 8, StopBits::Two};

class GoodSettingsTest : public ::testing::TestWithParam<GoodSettings> {};

TEST_P(GoodSettingsTest, ParsesToTheLine) {
    EXPECT_EQ(parseLineSettings(GetParam().text), GetParam().line);
}

TEST_P(GoodSettingsTest, BuildsTheTermiosFlagsOfTheLine) {
    const LineSettings& line = GetParam().line;
    termios tio{};
    applyLineSettings(tio, line);

    EXPECT_EQ(cfgetospeed(&tio), GetParam().speed);
    EXPECT_EQ(cfgetispeed(&tio), GetParam().speed);
    const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    EXPECT_EQ(tio.c_cflag & CSIZE, sizes[line.dataBits - 5]);
    EXPECT_EQ((tio.c_cflag & PARENB) != 0, line.parity != Parity::None);
    EXPECT_EQ((tio.c_cflag & PARODD) != 0,
              line.parity == Parity::Odd || line.parity == Parity::Mark);
    EXPECT_EQ((tio.c_cflag & CMSPAR) != 0,
              line.parity == Parity::Mark || line.parity == Parity::Space);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, line.stopBits != StopBits::One);
}

// A pseudo-terminal keeps the speed, stop bit and parity kind flags it is given, though it
// forces 8 data bits and clears the parity enable bit; those two are checked above.
TEST_P(GoodSettingsTest, OpeningAPortSetsTheLine) {
    test::Pty pty;
    serCOMM port;
    port.CommOpen(pty.name(), GetParam().text);

    const LineSettings& line = GetParam().line;
    const termios tio = pty.slaveTermios();
    EXPECT_EQ(cfgetospeed(&tio), GetParam().speed);
    EXPECT_EQ(cfgetispeed(&tio), GetParam().speed);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, line.stopBits != StopBits::One);
    EXPECT_EQ((tio.c_cflag & PARODD) != 0,
              line.parity == Parity::Odd || line.parity == Parity::Mark);
    EXPECT_EQ((tio.c_cflag & CMSPAR) != 0,
              line.parity == Parity::Mark || line.parity == Parity::Space);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GoodSettingsTest,
    ::testing::Values(
        GoodSettings{"9600,n,8,2", kDefaultLine, B9600}, GoodSettings{"9600", kDefaultLine, B9600},
        GoodSettings{"", kDefaultLine, B9600}, GoodSettings{"abc,def,ghi,jkl", kDefaultLine, B9600},
        GoodSettings{"19200,E,7,1", {19200, Parity::Even, 7, StopBits::One}, B19200},
        GoodSettings{"4800,o,5,1.5", {4800, Parity::Odd, 5, StopBits::OnePointFive}, B4800},
        GoodSettings{"9600,e", {9600, Parity::Even, 8, StopBits::Two}, B9600},
        GoodSettings{"9600,EVEN", kDefaultLine, B9600},
        GoodSettings{"9600,M,8,1", {9600, Parity::Mark, 8, StopBits::One}, B9600},
        GoodSettings{"9600,s,8,1", {9600, Parity::Space, 8, StopBits::One}, B9600},
        GoodSettings{" 38400 , O , 6 , 1 ", {38400, Parity::Odd, 6, StopBits::One}, B38400},
        GoodSettings{"115200,n,8,1.0", {115200, Parity::None, 8, StopBits::One}, B115200},
        // Numbers are rounded half to even; stop bits other than 1 and 1.5 mean two.
        GoodSettings{"1200.5,n,7.5,1.4", {1200, Parity::None, 8, StopBits::Two}, B1200},
        GoodSettings{"2400,n,6.5,3", {2400, Parity::None, 6, StopBits::Two}, B2400},
        // The last field is the rest of the text, so "1,x" is not a number.
        GoodSettings{"9600,n,8,1,x", kDefaultLine, B9600}));

struct RefusedSettings {
    const char* text;
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const RefusedSettings& row) {
    return out << '"' << row.text << "\" -> " << row.message;
}

class RefusedSettingsTest : public ::testing::TestWithParam<RefusedSettings> {};

TEST_P(RefusedSettingsTest, IsRefusedWithAClearText) {
    termios tio{};
    try {
        applyLineSettings(tio, parseLineSettings(GetParam().text));
        FAIL() << "accepted";
    } catch (const SerialError& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

TEST_P(RefusedSettingsTest, FailsTheOpenAndLeavesTheObjectReusable) {
    test::Pty pty;
    serCOMM port;
    try {
        port.CommOpen(pty.name(), GetParam().text);
        FAIL() << "opened";
    } catch (const SerialError& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
    EXPECT_FALSE(port.CommIsOpen());
    port.CommOpen(pty.name(), "9600,n,8,2");
    EXPECT_TRUE(port.CommIsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedSettingsTest,
    ::testing::Values(
        RefusedSettings{"4800,o,8,1.5", "1.5 stop bits need 5 data bits, not 8"},
        RefusedSettings{"9600,n,5,2", "2 stop bits cannot be used with 5 data bits"},
        RefusedSettings{"9600,n,5", "2 stop bits cannot be used with 5 data bits"},
        RefusedSettings{"9600,n,9,1",
                        "9 data bits are not supported: the serial line takes 5 to 8"},
        RefusedSettings{"9600,n,4,1",
                        "4 data bits are not supported: the serial line takes 5 to 8"},
        RefusedSettings{"9600,n,255,1",
                        "255 data bits are not supported: the serial line takes 5 to 8"},
        RefusedSettings{"12345", "Baud rate 12345 is not supported by the serial line"},
        RefusedSettings{"0,n,8,1", "Baud rate 0 is not supported by the serial line"},
        RefusedSettings{"-9600", "Baud rate -9600 is not supported by the serial line"},
        RefusedSettings{"9600,n,256,1", "Overflow"}, RefusedSettings{"9600,n,255.5", "Overflow"},
        RefusedSettings{"9600,n,-1,1", "Overflow"}, RefusedSettings{"99999999999", "Overflow"}));

TEST(LineSettings, ChangingTheLineOfAnOpenPort) {
    test::Pty pty;
    serCOMM port;
    port.CommOpen(pty.name(), "9600,n,8,2");

    port.CommSet("19200,o,8,1");
    termios tio = pty.slaveTermios();
    EXPECT_EQ(cfgetospeed(&tio), B19200);
    EXPECT_EQ(tio.c_cflag & (PARODD | CSTOPB), PARODD);

    // Refused settings leave the line and the port as they were.
    EXPECT_THROW(port.CommSet("12345"), SerialError);
    tio = pty.slaveTermios();
    EXPECT_EQ(cfgetospeed(&tio), B19200);
    EXPECT_TRUE(port.CommIsOpen());
}

TEST(LineSettings, OpeningMakesARawLineWithoutFlowControl) {
    test::Pty pty;
    // Start from a cooked line with every kind of processing and flow control switched on.
    termios cooked = pty.slaveTermios();
    cooked.c_iflag |= ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | IXANY | INPCK | PARMRK;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    cooked.c_cflag |= CRTSCTS;
    cooked.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
    pty.setSlaveTermios(cooked);

    serCOMM port;
    port.CommOpen(pty.name(), "9600,n,8,2");
    const termios tio = pty.slaveTermios();
    EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | IXANY | INPCK |
                             PARMRK | BRKINT | IGNBRK),
              0U);
    EXPECT_EQ(tio.c_oflag & OPOST, 0U);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0U);
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0U);
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);
    EXPECT_EQ(tio.c_cc[VMIN], 1);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
}

}  // namespace
}  // namespace mvs
