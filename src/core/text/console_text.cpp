#include "core/text/console_text.h"

#include <array>
#include <cstdint>

#include "core/text/windows1252.h"

namespace mvs {
namespace {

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
        if (isControl(byte) || isUndefinedInWindows1252(byte)) {
            appendEscape(out, byte);
        } else {
            appendUtf8(out, windows1252ToUnicode(byte));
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
