#pragma once
// Cuts a byte stream (a child's standard output, a simulator's) into lines as the pieces come in.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mvs {

class LineSplitter {
public:
    /// A line that grows beyond this without a line feed is handed on in pieces of this size, so
    /// a stream that never ends a line cannot grow the buffer without bound.
    static constexpr std::size_t kMaxLine = std::size_t{64} * 1024;

    /// Takes the next piece of the stream; returns the lines it completes, without their line
    /// feeds (and without a carriage return before one).
    std::vector<std::string> feed(std::string_view bytes);
    /// The end of the stream: the unfinished last line, if any.
    std::vector<std::string> finish();

private:
    std::string pending_;
};

}  // namespace mvs
