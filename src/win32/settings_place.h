#pragma once
// Where an installed copy keeps its settings: a copy under Program Files is the installer's,
// run by the window's user and by the service alike, so its settings lie in the machine's
// program data (%ProgramData%\mvsource\mvSource.ini) and not in one user's profile. Both
// Windows programs take their settings from here unless --settings names a file.

#include <filesystem>

namespace mvs {

/// Whether `programFolder` lies in `programFiles` (compared without regard to case, as
/// Windows names files).
bool isInstalledCopy(const std::filesystem::path& programFolder,
                     const std::filesystem::path& programFiles);

/// The folder of an installed copy's settings, %ProgramData%\mvsource. The installer gives it an
/// access list of its own: SYSTEM, the Administrators and the operators' group. Empty when
/// Windows names no program data folder.
std::filesystem::path installedSettingsFolder();

/// Where a file the gateway writes (a trace, the log's file) lies: a relative `path` of an
/// installed copy (`installed`) in `installedFolder`, any other relative path from `base`, an
/// absolute path as it is.
std::filesystem::path placeOfWrittenFile(const std::filesystem::path& path, bool installed,
                                         const std::filesystem::path& installedFolder,
                                         const std::filesystem::path& base);

/// placeOfWrittenFile for this program: installed when it lies under Program Files, then in
/// %ProgramData%\mvsource\`subfolder` ("traces", "logs"), which is made when missing.
std::filesystem::path writtenFilePlace(const std::filesystem::path& path, const wchar_t* subfolder,
                                       const std::filesystem::path& base);

/// The settings file without --settings: mvSource.ini in the machine's program data for a copy
/// installed under Program Files, beside the program when its folder takes new files (the place
/// the gateway always had), else under the user's roaming application data. The folder is made
/// on the way.
std::filesystem::path settingsPathWithoutOption();

}  // namespace mvs
