#pragma once
// Bytes as one line of printable text, and back. Control bytes and bytes above 0x7E are written
// \xHH; a script may also name a control byte (<STX>, <ETX>, <CR> ...). A printed line pasted
// into a script gives back the same bytes.

#include <stdexcept>
#include <string>
#include <string_view>

#include "core/ports.h"

namespace mvs::tools {

/// A line of a script or of standard input that cannot be read; the text says why.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Printable ASCII as it is, a backslash as "\\", every other byte as \xHH (upper case).
std::string escapeBytes(std::string_view bytes);

/// The bytes a line of text stands for: \xHH (two hex digits), \\, \r, \n, \t and \0, and the
/// ASCII names of the control bytes in angle brackets (<NUL> ... <US>, <DEL>). Any other text,
/// a "<" that begins no name included, stands for itself. Throws ScriptError on a broken escape.
Bytes decodeEscapes(std::string_view text);

}  // namespace mvs::tools
