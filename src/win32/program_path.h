#pragma once
// Where the running program lies: the service is registered with it, and the settings place of
// an unpacked or installed copy follows from its folder.

#include <filesystem>

namespace mvs {

/// The running program's own file (GetModuleFileNameW); throws std::system_error when the
/// system does not say.
std::filesystem::path programPath();

}  // namespace mvs
