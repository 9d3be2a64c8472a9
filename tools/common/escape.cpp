#include "common/escape.h"

#include <array>
#include <cstdio>

namespace mvs::tools {
namespace {

/// The ASCII names of the bytes 0x00 to 0x1F.
constexpr auto kControlNames = std::to_array<std::string_view>(
    {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
     "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
     "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"});
static_assert(kControlNames.size() == 0x20);
constexpr char kDelete = 0x7F;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

/// The byte that a name in angle brackets at the start of `text` stands for, and the length of
/// that "<NAME>"; a length of 0 when `text` begins with no known name.
std::pair<char, std::size_t> namedByte(std::string_view text) {
    const std::size_t close = text.find('>');
    if (text.empty() || text.front() != '<' || close == std::string_view::npos) {
        return {0, 0};
    }
    const std::string_view name = text.substr(1, close - 1);
    for (std::size_t value = 0; value < kControlNames.size(); ++value) {
        if (name == kControlNames[value]) {
            return {static_cast<char>(value), close + 1};
        }
    }
    if (name == "DEL") {
        return {kDelete, close + 1};
    }
    return {0, 0};
}

}  // namespace

std::string escapeBytes(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto value = static_cast<unsigned char>(c);
        if (c == '\\') {
            text += "\\\\";
        } else if (value >= 0x20 && value <= 0x7E) {
            text += c;
        } else {
            std::array<char, 5> hex{};
            std::snprintf(hex.data(), hex.size(), "\\x%02X", value);
            text += hex.data();
        }
    }
    return text;
}

Bytes decodeEscapes(std::string_view text) {
    Bytes bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '<') {
            const auto [byte, length] = namedByte(text.substr(i));
            if (length > 0) {
                bytes += byte;
                i += length;
                continue;
            }
        }
        if (c != '\\') {
            bytes += c;
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) {
            throw ScriptError("a backslash ends the line (write \\\\ for a backslash)");
        }
        const char kind = text[i + 1];
        i += 2;
        switch (kind) {
            case '\\':
                bytes += '\\';
                break;
            case 'r':
                bytes += '\r';
                break;
            case 'n':
                bytes += '\n';
                break;
            case 't':
                bytes += '\t';
                break;
            case '0':
                bytes += '\0';
                break;
            case 'x': {
                const int high = i < text.size() ? hexDigit(text[i]) : -1;
                const int low = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
                if (high < 0 || low < 0) {
                    throw ScriptError("\\x needs two hexadecimal digits");
                }
                bytes += static_cast<char>(high * 16 + low);
                i += 2;
                break;
            }
            default:
                throw ScriptError(std::string("unknown escape \\") + kind);
        }
    }
    return bytes;
}

}  // namespace mvs::tools
