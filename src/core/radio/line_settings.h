#pragma once
// The line settings text of the serial port ("9600,n,8,2": baud rate, parity letter, data bits,
// stop bits), read the same way on every platform; each platform's port applies it to its line.

#include <cstdint>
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

}  // namespace mvs
