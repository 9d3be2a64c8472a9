#pragma once
// The two COM ports that Wine maps to the two ends of one pseudo-terminal pair
// (MVS_COM_PAIR="1,2", set by the windows stage, which also writes the registry mapping).

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace mvs::test {

inline std::optional<std::pair<int, int>> comPair() {
    const char* pair = std::getenv("MVS_COM_PAIR");
    if (pair == nullptr) {
        return std::nullopt;
    }
    const std::string text(pair);
    const auto comma = text.find(',');
    if (comma == std::string::npos) {
        return std::nullopt;
    }
    return std::pair{std::stoi(text.substr(0, comma)), std::stoi(text.substr(comma + 1))};
}

}  // namespace mvs::test
