#pragma once
// Whether a path the operator gives as the radio's device can be a serial port: a file, a
// folder or a device that is no terminal (/dev/null) never is, so it is refused before it is
// stored instead of failing at every start.

#include <optional>
#include <string>

namespace mvs {

/// Why `device` cannot be the radio's serial port, or nullopt when it can: an absolute path
/// that is a terminal, or one that is not there now (an adapter that is unplugged, a
/// /dev/serial/by-id name of one). A terminal that another program holds is a serial port too.
std::optional<std::string> serialDeviceRefusal(const std::string& device);

}  // namespace mvs
