#include "serial/line_settings.h"

#include <array>

#include "core/ports.h"

namespace mvs {
namespace {

struct BaudConstant {
    std::int32_t rate;
    speed_t constant;
};

constexpr BaudConstant kBaudConstants[] = {
    {50, B50},           {75, B75},         {110, B110},       {134, B134},     {150, B150},
    {200, B200},         {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
    {2400, B2400},       {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
    {57600, B57600},     {115200, B115200}, {230400, B230400},
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B500000
    {500000, B500000},
#endif
#ifdef B576000
    {576000, B576000},
#endif
#ifdef B921600
    {921600, B921600},
#endif
#ifdef B1000000
    {1000000, B1000000},
#endif
#ifdef B1152000
    {1152000, B1152000},
#endif
#ifdef B1500000
    {1500000, B1500000},
#endif
#ifdef B2000000
    {2000000, B2000000},
#endif
#ifdef B2500000
    {2500000, B2500000},
#endif
#ifdef B3000000
    {3000000, B3000000},
#endif
#ifdef B3500000
    {3500000, B3500000},
#endif
#ifdef B4000000
    {4000000, B4000000},
#endif
};

tcflag_t sizeFlag(int dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

}  // namespace

std::optional<speed_t> baudConstant(std::int32_t baudRate) {
    for (const auto& [rate, constant] : kBaudConstants) {
        if (rate == baudRate) {
            return constant;
        }
    }
    return std::nullopt;
}

void applyLineSettings(termios& tio, const LineSettings& settings) {
    const auto speed = baudConstant(settings.baudRate);
    if (!speed) {
        throw SerialError("Baud rate " + std::to_string(settings.baudRate) +
                          " is not supported by the serial line");
    }
    if (settings.dataBits < 5 || settings.dataBits > 8) {
        throw SerialError(std::to_string(settings.dataBits) +
                          " data bits are not supported: the serial line takes 5 to 8");
    }
    // A UART sends 1.5 stop bits only with 5 data bits, and "two" stop bits with 5 data bits
    // come out as 1.5, so both other combinations are refused rather than quietly altered.
    if (settings.stopBits == StopBits::OnePointFive && settings.dataBits != 5) {
        throw SerialError("1.5 stop bits need 5 data bits, not " +
                          std::to_string(settings.dataBits));
    }
    if (settings.stopBits == StopBits::Two && settings.dataBits == 5) {
        throw SerialError("2 stop bits cannot be used with 5 data bits");
    }
    tcflag_t parityFlags = 0;
    switch (settings.parity) {
        case Parity::None:
            break;
        case Parity::Odd:
            parityFlags = PARENB | PARODD;
            break;
        case Parity::Even:
            parityFlags = PARENB;
            break;
#ifdef CMSPAR
        case Parity::Mark:
            parityFlags = PARENB | CMSPAR | PARODD;
            break;
        case Parity::Space:
            parityFlags = PARENB | CMSPAR;
            break;
#else
        case Parity::Mark:
        case Parity::Space:
            throw SerialError("Mark and space parity are not supported on this system");
#endif
    }

    termios raw = tio;
    cfmakeraw(&raw);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY | INPCK | IMAXBEL);
    tcflag_t controlMask = CSIZE | PARENB | PARODD | CSTOPB;
#ifdef CMSPAR
    controlMask |= CMSPAR;
#endif
#ifdef CRTSCTS
    controlMask |= CRTSCTS;
#endif
    raw.c_cflag &= ~controlMask;
    raw.c_cflag |= CLOCAL | CREAD | sizeFlag(settings.dataBits) | parityFlags;
    if (settings.stopBits != StopBits::One) {
        raw.c_cflag |= CSTOPB;  // with 5 data bits the UART makes 1.5 of it
    }
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    cfsetispeed(&raw, *speed);
    cfsetospeed(&raw, *speed);
    tio = raw;
}

}  // namespace mvs
