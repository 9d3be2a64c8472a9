#pragma once
// Single-byte text helpers. A frame, a payload, a key or a password is a std::string of bytes;
// positions handed to these helpers are 1-based, as the radio and server protocols count them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mvs {

/// The number a text begins with: blanks (space, tab, line feed) are skipped wherever they stand,
/// reading stops at the first character that cannot continue the number (digits, one sign, one
/// decimal point, an exponent "e"/"E" with its own sign and digits); 0 when there is none.
double leadingNumber(std::string_view text);

/// Rounds to the nearest whole number, a half to the even neighbour; nullopt when out of range.
std::optional<std::int64_t> roundHalfEven(double value);
std::optional<std::int32_t> wholeInt32(double value);
std::optional<std::int16_t> wholeInt16(double value);

/// The value of a text: leadingNumber rounded half to even, 0 when it does not fit 32 bits.
std::int32_t valueOf(std::string_view text);

/// True when, apart from surrounding spaces, the text is one decimal number: an optional sign,
/// digits and at most one decimal point.
bool isNumeric(std::string_view text);

/// A TCP port number written as decimal digits alone (no sign, no blanks, at most five
/// digits), 0 to 65535; nullopt for anything else.
std::optional<int> portNumber(std::string_view digits);

/// The text without the characters of `blanks` at either end.
std::string_view trimAny(std::string_view text, std::string_view blanks);
/// Removes leading and trailing spaces (code 32) only.
std::string trimBlanks(std::string_view text);

/// Characters from..from+count-1 (1-based); a range past the end yields what exists.
std::string mid(std::string_view text, std::size_t from1, std::size_t count);
/// Characters from position from1 to the end (1-based); empty past the end.
std::string midFrom(std::string_view text, std::size_t from1);
/// The first count characters (all of them when the text is shorter).
std::string left(std::string_view text, std::size_t count);
/// The last count characters (all of them when the text is shorter).
std::string right(std::string_view text, std::size_t count);
/// 1-based position of needle in text at or after from1; 0 when absent.
std::size_t instr(std::string_view text, std::string_view needle, std::size_t from1 = 1);
/// As instr, with ASCII letters compared without regard to case.
std::size_t instrNoCase(std::string_view text, std::string_view needle, std::size_t from1 = 1);

/// ASCII lower and upper case; bytes above 127 are left alone.
std::string toLowerAscii(std::string_view text);
std::string toUpperAscii(std::string_view text);

/// A byte of a text as its unsigned value 0..255.
inline unsigned byteAt(std::string_view text, std::size_t index0) {
    return static_cast<unsigned char>(text[index0]);
}

}  // namespace mvs
