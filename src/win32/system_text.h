#pragma once
// Texts of the Windows system: its error messages, and UTF-16 to and from the program's bytes.

#include <windows.h>

#include <string>
#include <string_view>

namespace mvs {

/// The system's message for an error code, up to its first line end, trimmed of blanks
/// ("The system cannot find the file specified."); "error N" when the system has none.
std::string systemErrorText(DWORD code);

/// UTF-16 text (a command line argument, a path) as UTF-8.
std::string utf8Of(std::wstring_view text);

/// UTF-8 text as UTF-16.
std::wstring utf16Of(std::string_view text);

}  // namespace mvs
