#pragma once
// The about box's product line, the same in every window: the title and version, then what the
// program is, each line ended by a carriage return and line feed, and a blank line after.

#include <string>

#include "core/version.h"

namespace mvs {

inline constexpr const char* kProgramTitle = "Marvane Source";

inline std::string aboutProductLines() {
    return std::string(kProgramTitle) + " Version " + std::to_string(kVersionMajor) + "." +
           std::to_string(kVersionMinor) + " Build " + std::to_string(kVersionRevision) +
           "\r\nOrvix Interface for Marvane Radio Systems\r\n\r\n";
}

}  // namespace mvs
