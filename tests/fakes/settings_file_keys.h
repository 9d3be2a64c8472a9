#pragma once
#include <sstream>
#include <string>
#include <vector>

namespace mvs::test {

/// "Section/Key" of every key line of a settings file, in the file's order.
inline std::vector<std::string> keysInFileOrder(const std::string& text) {
    std::vector<std::string> keys;
    std::istringstream lines(text);
    std::string line;
    std::string section;
    while (std::getline(lines, line)) {
        if (line.ends_with('\r')) {
            line.pop_back();
        }
        if (line.starts_with('[')) {
            section = line.substr(1, line.find(']') - 1);
        } else if (const auto equals = line.find('='); equals != std::string::npos) {
            keys.push_back(section + "/" + line.substr(0, equals));
        }
    }
    return keys;
}

}  // namespace mvs::test
