#pragma once
// Text of the gateway (Windows-1252 bytes, partly from the wire) made safe for a web page and
// for JSON: converted to UTF-8 with control bytes shown as \xNN, then escaped so that no text
// can close a string or open a tag.

#include <string>
#include <string_view>

namespace mvs {

/// A JSON string literal, quotes included; <, > and & are escaped too.
std::string jsonString(std::string_view bytes);

/// HTML text with &, <, >, " and ' as character references.
std::string htmlText(std::string_view bytes);

}  // namespace mvs
