#include "common/options.h"

#include <utility>

namespace mvs::tools {

ArgumentReader::ArgumentReader(int argc, char** argv) : arguments_(argv + 1, argv + argc) {}

bool ArgumentReader::next() {
    if (index_ >= arguments_.size()) {
        return false;
    }
    const std::string& argument = arguments_[index_++];
    const std::size_t equals = argument.find('=');
    if (argument.starts_with("--") && equals != std::string::npos) {
        name_ = argument.substr(0, equals);
        inlineValue_ = argument.substr(equals + 1);
    } else {
        name_ = argument;
        inlineValue_.reset();
    }
    return true;
}

std::string ArgumentReader::value() {
    if (inlineValue_) {
        return *std::exchange(inlineValue_, std::nullopt);
    }
    if (index_ >= arguments_.size()) {
        throw UsageError(name_ + " needs a value");
    }
    return arguments_[index_++];
}

void ArgumentReader::noValue() const {
    if (inlineValue_) {
        throw UsageError(name_ + " takes no value");
    }
}

Seconds ArgumentReader::seconds() {
    const std::string text = value();
    const auto parsed = parseSeconds(text);
    if (!parsed) {
        throw UsageError(name_ + " needs a number of seconds, not \"" + text + "\"");
    }
    return *parsed;
}

std::uint32_t ArgumentReader::count() {
    const std::string text = value();
    const auto parsed = parseCount(text);
    if (!parsed) {
        throw UsageError(name_ + " needs a whole number, not \"" + text + "\"");
    }
    return *parsed;
}

}  // namespace mvs::tools
