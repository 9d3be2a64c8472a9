#pragma once
// Reading a secret from standard input.

#include <iosfwd>
#include <optional>
#include <string>

namespace mvs {

/// Reads one line from standard input without its line end ("\n" or "\r\n"). On a terminal the
/// prompt goes to standard error and the typed characters are not echoed. nullopt when the
/// input ends before any character.
std::optional<std::string> readSecretLine(const std::string& prompt);

}  // namespace mvs
