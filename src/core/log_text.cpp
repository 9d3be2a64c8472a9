#include "core/log_text.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace mvs {
namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252; 0 marks the five undefined bytes.
constexpr std::array<std::uint16_t, 32> kHighControlRow = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::uint32_t codePointOf(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        const std::uint16_t mapped = kHighControlRow[byte - 0x80U];
        return mapped != 0 ? mapped : byte;
    }
    return byte;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0U | (cp >> 6U)));
        out.push_back(static_cast<char>(0x80U | (cp & 0x3FU)));
    } else {
        out.push_back(static_cast<char>(0xE0U | (cp >> 12U)));
        out.push_back(static_cast<char>(0x80U | ((cp >> 6U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | (cp & 0x3FU)));
    }
}

bool isUndefinedInCp1252(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F && kHighControlRow[byte - 0x80U] == 0;
}

}  // namespace

std::string logTimeStamp(WallTime when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::floor<std::chrono::seconds>(when));
    std::tm local{};
    localtime_r(&seconds, &local);
    std::array<char, 32> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y/%m/%d %H:%M:%S", &local);
    return {text.data(), length};
}

std::string cp1252ToUtf8(unsigned char byte) {
    std::string out;
    appendUtf8(out, codePointOf(byte));
    return out;
}

std::string consoleText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || isUndefinedInCp1252(byte)) {
            std::array<char, 5> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\x%02X", byte);
            out.append(escaped.data(), 4);
        } else {
            appendUtf8(out, codePointOf(byte));
        }
    }
    return out;
}

}  // namespace mvs
