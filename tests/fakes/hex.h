#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "core/ports.h"

namespace mvs::test {

/// Bytes from hexadecimal pairs separated by blanks: "C0 41 94 79 C0".
inline Bytes hexBytes(std::string_view hex) {
    Bytes out;
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (std::size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
        i += 2;
    }
    return out;
}

/// Bytes as upper-case hexadecimal pairs separated by blanks, for readable failures.
inline std::string toHex(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%s%02X", out.empty() ? "" : " ",
                      static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += pair;
    }
    return out;
}

}  // namespace mvs::test
