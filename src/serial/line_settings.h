#pragma once
// The line settings text of the serial port ("9600,n,8,2": baud rate, parity letter, data bits,
// stop bits) and how it becomes a termios configuration.

#include <termios.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace mvs {

enum class Parity : std::uint8_t { None, Odd, Even, Mark, Space };
enum class StopBits : std::uint8_t { One, OnePointFive, Two };

struct LineSettings {
    std::int32_t baudRate = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    StopBits stopBits = StopBits::Two;

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

std::ostream& operator<<(std::ostream& out, Parity parity);
std::ostream& operator<<(std::ostream& out, StopBits stopBits);
std::ostream& operator<<(std::ostream& out, const LineSettings& settings);

/// Reads a settings text. Fields are taken from the left, each up to the next comma and trimmed
/// of blanks; the last field present is the rest of the text and missing fields are empty.
/// A baud rate that is not a number reads as 9600, data bits that are not a number as 8, stop
/// bits that are not a number as 2; numbers are rounded half to even. Parity is the whole field
/// in upper case: E, M, O or S, anything else none ("EVEN" included). Throws SerialError
/// "Overflow" when the baud rate does not fit 32 bits or the data bits fall outside 0..255.
LineSettings parseLineSettings(std::string_view text);

/// The termios speed constant of a baud rate; nullopt when termios has none.
std::optional<speed_t> baudConstant(std::int32_t baudRate);

/// Makes `tio` an 8-bit clean raw line with the given settings: no echo, no line editing, no
/// character translation, no flow control (neither RTS/CTS nor XON/XOFF), receiver on, modem
/// control lines ignored, parity generated but not checked. A read asks for at least one byte,
/// so that on a non-blocking descriptor an empty queue reads as EAGAIN and only a line that has
/// hung up reads as end of file.
/// Throws SerialError with a readable text when the line cannot take the settings (an unknown
/// baud rate, data bits other than 5..8, 1.5 stop bits without 5 data bits, 2 stop bits with 5
/// data bits), leaving `tio` untouched.
void applyLineSettings(termios& tio, const LineSettings& settings);

}  // namespace mvs
