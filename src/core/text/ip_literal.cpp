#include "core/text/ip_literal.h"

#include <algorithm>
#include <charconv>

namespace mvs {

bool isIpv4Literal(std::string_view text) {
    int parts = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto dot = std::min(text.find('.', start), text.size());
        const std::string_view part = text.substr(start, dot - start);
        int value = 0;
        const auto* end = part.data() + part.size();
        const auto [at, error] = std::from_chars(part.data(), end, value);
        if (part.empty() || part.size() > 3 || error != std::errc{} || at != end || value > 255) {
            return false;
        }
        ++parts;
        start = dot + 1;
    }
    return parts == 4;
}

bool isIpv6Literal(std::string_view text) {
    const auto colons = std::count(text.begin(), text.end(), ':');
    return colons >= 2 && colons <= 7 && text.size() <= 45 &&
           text.find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos;
}

bool isIpLiteral(std::string_view text) {
    return isIpv4Literal(text) || isIpv6Literal(text);
}

}  // namespace mvs
