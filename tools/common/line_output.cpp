#include "common/line_output.h"

#include <cstdio>
#include <string>

namespace mvs::tools {

void printLine(std::string_view line) {
    std::string text(line);
    text += '\n';
    // A reader that has gone away is no reason to stop playing the radio or the server.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void printError(std::string_view tool, std::string_view message) {
    std::string text(tool);
    text += ": ";
    text += message;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace mvs::tools
