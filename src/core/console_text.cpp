#include "core/console_text.h"

#include <array>
#include <cstdint>

namespace mvs {
namespace {

/// Code points of the bytes 0x80 to 0x9F in Windows-1252; 0 where the code page has none.
constexpr std::array<std::uint16_t, 32> kHighControlRange = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void appendEscape(std::string& out, unsigned byte) {
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    out += "\\x";
    out.push_back(kDigits[byte >> 4U]);
    out.push_back(kDigits[byte & 0xFU]);
}

void appendUtf8(std::string& out, unsigned codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0U | (codePoint >> 6U)));
        out.push_back(static_cast<char>(0x80U | (codePoint & 0x3FU)));
    } else {
        out.push_back(static_cast<char>(0xE0U | (codePoint >> 12U)));
        out.push_back(static_cast<char>(0x80U | ((codePoint >> 6U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | (codePoint & 0x3FU)));
    }
}

bool isControl(unsigned byte) {
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string toConsoleText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (isControl(byte)) {
            appendEscape(out, byte);
        } else if (byte >= 0x80 && byte < 0xA0) {
            const unsigned codePoint = kHighControlRange[byte - 0x80U];
            if (codePoint == 0) {
                appendEscape(out, byte);
            } else {
                appendUtf8(out, codePoint);
            }
        } else {
            appendUtf8(out, byte);
        }
    }
    return out;
}

std::string escapeControlBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isControl(byte)) {
            appendEscape(out, byte);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace mvs
