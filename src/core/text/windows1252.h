#pragma once
// The single-byte code page the radio, the servers and the settings file speak (Windows-1252),
// mapped to and from Unicode at the edges where text meets people: widgets and consoles.

#include <cstdint>

namespace mvs {

/// The code point of a byte. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
/// 0x90, 0x9D) keep their C1 control code point, so every byte survives a round trip.
char16_t windows1252ToUnicode(unsigned char byte);

/// True for the five bytes the code page leaves undefined.
bool isUndefinedInWindows1252(unsigned char byte);

/// The byte of a code point; '?' for a character the code page cannot hold.
char unicodeToWindows1252(char16_t codePoint);

}  // namespace mvs
