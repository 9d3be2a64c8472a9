#pragma once
// A pseudo-terminal: the master for whoever plays the far end of a serial line, the slave (by
// its path) for whoever opens it as a port.

#include <string>

#include "posix/unique_fd.h"

namespace mvs {

struct PseudoTerminal {
    UniqueFd master;
    UniqueFd slave;
    std::string slavePath;
};

/// Opens a pseudo-terminal, both ends closed on exec; throws std::system_error.
PseudoTerminal openPseudoTerminal();

}  // namespace mvs
