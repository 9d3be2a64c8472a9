#pragma once
// Where an installed copy keeps its settings: a copy under Program Files is the installer's,
// run by the window's user and by the service alike, so its settings lie in the machine's
// program data (%ProgramData%\mvsource\mvSource.ini) and not in one user's profile.

#include <filesystem>

namespace mvs {

/// Whether `programFolder` lies in `programFiles` (compared without regard to case, as
/// Windows names files).
bool isInstalledCopy(const std::filesystem::path& programFolder,
                     const std::filesystem::path& programFiles);

}  // namespace mvs
