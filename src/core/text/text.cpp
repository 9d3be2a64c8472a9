#include "core/text/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace mvs {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isSkippedBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

double leadingNumber(std::string_view text) {
    // Collect the characters that form the number, blanks removed, then convert them once.
    std::string number;
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && isSkippedBlank(text[i])) {
            ++i;
        }
    };
    const auto takeDigits = [&] {
        bool any = false;
        for (skipBlanks(); i < text.size() && isDigit(text[i]); skipBlanks()) {
            number.push_back(text[i++]);
            any = true;
        }
        return any;
    };
    skipBlanks();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        number.push_back(text[i++]);
    }
    bool mantissa = takeDigits();
    if (i < text.size() && text[i] == '.') {
        number.push_back(text[i++]);
        mantissa = takeDigits() || mantissa;
    }
    if (!mantissa) {
        return 0.0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent counts only when digits follow it; "1e" and "1e+" read as 1.
        const std::size_t numberLength = number.size();
        const std::size_t restart = i;
        number.push_back('e');
        ++i;
        skipBlanks();
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            number.push_back(text[i++]);
        }
        if (!takeDigits()) {
            number.resize(numberLength);
            i = restart;
        }
    }
    return std::strtod(number.c_str(), nullptr);
}

std::optional<std::int64_t> roundHalfEven(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    double whole = std::floor(value);
    const double fraction = value - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) {
        whole += 1.0;
    }
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (whole >= limit || whole < -limit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
}

namespace {
template <class Int>
std::optional<Int> wholeInRange(double value) {
    const auto whole = roundHalfEven(value);
    if (!whole || *whole < std::numeric_limits<Int>::min() ||
        *whole > std::numeric_limits<Int>::max()) {
        return std::nullopt;
    }
    return static_cast<Int>(*whole);
}
}  // namespace

std::optional<std::int32_t> wholeInt32(double value) {
    return wholeInRange<std::int32_t>(value);
}
std::optional<std::int16_t> wholeInt16(double value) {
    return wholeInRange<std::int16_t>(value);
}

std::int32_t valueOf(std::string_view text) {
    return wholeInt32(leadingNumber(text)).value_or(0);
}

bool isNumeric(std::string_view text) {
    const std::string trimmed = trimBlanks(text);
    std::size_t i = 0;
    if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-')) {
        ++i;
    }
    bool digits = false;
    bool point = false;
    for (; i < trimmed.size(); ++i) {
        if (isDigit(trimmed[i])) {
            digits = true;
        } else if (trimmed[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

std::optional<int> portNumber(std::string_view digits) {
    constexpr int kLastPort = 65535;
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    int port = 0;
    for (const char digit : digits) {
        port = port * 10 + (digit - '0');
    }
    return port <= kLastPort ? std::optional<int>(port) : std::nullopt;
}

std::string_view trimAny(std::string_view text, std::string_view blanks) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string trimBlanks(std::string_view text) {
    return std::string(trimAny(text, " "));
}

std::string mid(std::string_view text, std::size_t from1, std::size_t count) {
    if (from1 == 0) {
        from1 = 1;
    }
    if (from1 > text.size()) {
        return {};
    }
    return std::string(text.substr(from1 - 1, count));
}

std::string midFrom(std::string_view text, std::size_t from1) {
    return mid(text, from1, std::string_view::npos);
}

std::string left(std::string_view text, std::size_t count) {
    return std::string(text.substr(0, count));
}

std::string right(std::string_view text, std::size_t count) {
    return std::string(text.substr(text.size() - std::min(count, text.size())));
}

std::size_t instr(std::string_view text, std::string_view needle, std::size_t from1) {
    if (from1 == 0) {
        from1 = 1;
    }
    if (from1 > text.size() + 1) {
        return 0;
    }
    const auto found = text.find(needle, from1 - 1);
    return found == std::string_view::npos ? 0 : found + 1;
}

std::size_t instrNoCase(std::string_view text, std::string_view needle, std::size_t from1) {
    return instr(toLowerAscii(text), toLowerAscii(needle), from1);
}

std::string toLowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
    return out;
}

std::string toUpperAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), upperAscii);
    return out;
}

}  // namespace mvs
