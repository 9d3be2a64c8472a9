#pragma once
// What the simulators tell their user: one line on standard output per event, flushed at once,
// so that a test or a shell pipe sees it as it happens.

#include <string_view>

namespace mvs::tools {

/// Writes `line` and a line feed to standard output and flushes it.
void printLine(std::string_view line);

/// Writes "<tool>: <message>" and a line feed to standard error.
void printError(std::string_view tool, std::string_view message);

}  // namespace mvs::tools
