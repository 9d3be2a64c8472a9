#pragma once
// Helpers for the NMEA 0183 sentences that the radio passes on inside its location frames.

#include <string_view>

#include "core/ports.h"

namespace mvs {

/// Removes the first comma-separated field from `line` and returns it. With a comma, the field
/// loses its surrounding spaces and `line` keeps what follows the comma; without one, the whole
/// line is the field, spaces included, and `line` becomes empty (so fields taken past the end
/// of a sentence are empty).
Bytes getCSVField(Bytes& line);

/// The sentence up to its first CR: a frame may hold several sentences, one per line.
std::string_view sentenceEnd(std::string_view sentence);

/// The sentence with its checksum made afresh: everything from the first "*" on (the old
/// checksum and any fields behind it) gives way to "*" and two upper-case hex digits, the XOR of
/// the bytes between "$" and "*". A sentence without "*" gets one appended.
Bytes withNmeaChecksum(std::string_view sentence);

}  // namespace mvs
