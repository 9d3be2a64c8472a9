#include "core/text/windows1252.h"

#include <array>
#include <cstddef>

namespace mvs {
namespace {

/// Code points of the bytes 0x80 to 0x9F.
constexpr auto kHighControlRange = std::to_array<char16_t>(
    {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
     0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
     0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178});
static_assert(kHighControlRange.size() == 0xA0 - 0x80);

bool inHighControlRange(unsigned value) {
    return value >= 0x80 && value < 0xA0;
}

}  // namespace

char16_t windows1252ToUnicode(unsigned char byte) {
    return inHighControlRange(byte) ? kHighControlRange[byte - 0x80U] : static_cast<char16_t>(byte);
}

bool isUndefinedInWindows1252(unsigned char byte) {
    return inHighControlRange(byte) && kHighControlRange[byte - 0x80U] == byte;
}

char unicodeToWindows1252(char16_t codePoint) {
    if (codePoint <= 0xFF && !inHighControlRange(codePoint)) {
        return static_cast<char>(codePoint);
    }
    for (std::size_t i = 0; i < kHighControlRange.size(); ++i) {
        if (kHighControlRange[i] == codePoint) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

}  // namespace mvs
