#pragma once
// Text of the single-byte settings and log for a UTF-8 console or journal.

#include <string>
#include <string_view>

namespace mvs {

/// Windows-1252 bytes as UTF-8; control bytes, and the five bytes that code page leaves
/// undefined, are shown as \xNN so a line stays one line and shows what it holds.
std::string toConsoleText(std::string_view bytes);

/// As toConsoleText for bytes that are UTF-8 already (file paths, system messages): only the
/// control bytes are escaped.
std::string escapeControlBytes(std::string_view text);

}  // namespace mvs
