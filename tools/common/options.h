#pragma once
// A small reader of "--name value", "--name=value" and "--flag" arguments.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/script.h"

namespace mvs::tools {

/// A command line that cannot be read; the text says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ArgumentReader {
public:
    ArgumentReader(int argc, char** argv);

    /// Moves to the next argument; false when there is none left.
    bool next();
    /// The current argument's option name ("--port" of "--port=7"), or the argument itself.
    [[nodiscard]] std::string_view name() const { return name_; }
    /// The value of the current option: the text after "=", else the next argument.
    std::string value();
    /// Throws when the current option was given a value with "=".
    void noValue() const;

    /// Converting values; each throws a UsageError naming the option on bad input.
    Seconds seconds();
    std::uint32_t count();

private:
    std::vector<std::string> arguments_;
    std::size_t index_ = 0;
    std::string name_;
    std::optional<std::string> inlineValue_;
};

}  // namespace mvs::tools
