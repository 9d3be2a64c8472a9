#pragma once
// The program's texts that every window shows alike: the about box's product lines (the title
// and version, then what the program is, each line ended by a carriage return and line feed,
// and a blank line after), its description, and the captions named after the program.

#include <string>

#include "core/version.h"

namespace mvs {

inline constexpr const char* kProgramTitle = "Marvane Source";

inline std::string aboutProductLines() {
    return std::string(kProgramTitle) + " Version " + std::to_string(kVersionMajor) + "." +
           std::to_string(kVersionMinor) + " Build " + std::to_string(kVersionRevision) +
           "\r\nOrvix Interface for Marvane Radio Systems\r\n\r\n";
}

/// Under the product lines, below a rule: what the program does and keeps.
inline constexpr const char* kAboutDescription =
    "Carries the reports of a Marvane base radio to a Zantor data server, and the server's "
    "commands back to the radio.\r\n\r\nThe program keeps no log file: the event log of the "
    "main window lives only as long as the window.";

inline std::string aboutCaption() {
    return std::string("About ") + kProgramTitle;
}

/// The no-connection warning's caption.
inline std::string warningCaption() {
    return std::string(kProgramTitle) + " Warning";
}

}  // namespace mvs
