#pragma once
// Turning log lines into text for people: the time stamp of a line, and the bytes of a line as
// UTF-8 for a terminal or the journal.

#include <string>
#include <string_view>

#include "core/ports.h"

namespace mvs {

/// "yyyy/mm/dd hh:mm:ss" in local time, without the blank that follows it in a log line.
std::string logTimeStamp(WallTime when);

/// A log line's bytes (Windows-1252, as the radio and the servers speak) as UTF-8, with every
/// byte below 0x20, 0x7F and the five bytes Windows-1252 leaves undefined written as \xHH, so a
/// frame holding CR or LF cannot forge a line of its own.
std::string consoleText(std::string_view bytes);

/// One Windows-1252 byte as UTF-8 (the undefined bytes map to their C1 control characters).
std::string cp1252ToUtf8(unsigned char byte);

}  // namespace mvs
