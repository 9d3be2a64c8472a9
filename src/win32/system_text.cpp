/*
 * Turns Windows error codes into one-line messages and converts text between UTF-16 and UTF-8,
 * measuring each result before filling it.
 */
#include "win32/system_text.h"

#include <array>

namespace mvs {

std::string systemErrorText(DWORD code) {
    std::array<char, 256> buffer{};
    const DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                         0, buffer.data(), static_cast<DWORD>(buffer.size() - 1), nullptr);
    std::string text(buffer.data(), length);
    if (const auto end = text.find_first_of("\r\n"); end != std::string::npos) {
        text.resize(end);
    }
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    // When FormatMessageA fails, its length is 0 and the text is empty, so the number stands in: a
    // code 99999 without a message gives "error 99999".
    if (first == std::string::npos) {
        return "error " + std::to_string(code);
    }
    return text.substr(first, last - first + 1);
}

std::string utf8Of(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    // With an explicit length no terminator is counted or written, so the size fits the string
    // exactly: one UTF-16 unit for U+00E9 gives 2 bytes.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                          nullptr, nullptr);
    return out;
}

std::wstring utf16Of(std::string_view text) {
    // MultiByteToWideChar fails on a length of zero, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

}  // namespace mvs
