/*
 * Chooses where the settings, trace and log files go, and makes missing folders on some of the
 * paths. The choice hangs on whether the program's own folder lies under Program Files;
 * writtenFilePlace and settingsPathWithoutOption each work this out afresh, with no state kept
 * between calls. A Windows folder that can't be looked up comes back as an empty path.
 */
#include "win32/settings_place.h"

#include <shlobj.h>
#include <windows.h>

#include <system_error>

#include "win32/path_names.h"
#include "win32/program_path.h"
#include "win32/win32_file_store.h"

namespace mvs {
namespace {

std::filesystem::path knownFolder(const KNOWNFOLDERID& id) {
    // The buffer must be freed after a failed call too; CoTaskMemFree accepts null.
    PWSTR folder = nullptr;
    std::filesystem::path path;
    if (::SHGetKnownFolderPath(id, 0, nullptr, &folder) == S_OK) {
        path = folder;
    }
    ::CoTaskMemFree(folder);
    return path;
}

/// `name` in `folder`, the folder made when it is missing.
std::filesystem::path fileInNewFolder(const std::filesystem::path& folder, const wchar_t* name) {
    std::error_code error;
    // The error is dropped: the path is returned even when the folder could not be made.
    std::filesystem::create_directories(folder, error);
    return folder / name;
}

}  // namespace

bool isInstalledCopy(const std::filesystem::path& programFolder,
                     const std::filesystem::path& programFiles) {
    return programFolder.is_absolute() && liesWithin(programFolder, programFiles);
}

std::filesystem::path installedSettingsFolder() {
    const std::filesystem::path programData = knownFolder(FOLDERID_ProgramData);
    return programData.empty() ? programData : programData / L"mvsource";
}

std::filesystem::path placeOfWrittenFile(const std::filesystem::path& path, bool installed,
                                         const std::filesystem::path& installedFolder,
                                         const std::filesystem::path& base) {
    // An empty path stays empty; joined to a folder it would name the folder itself.
    if (path.is_absolute() || path.empty()) {
        return path;
    }
    return (installed ? installedFolder : base) / path;
}

std::filesystem::path writtenFilePlace(const std::filesystem::path& path, const wchar_t* subfolder,
                                       const std::filesystem::path& base) {
    const bool installed =
        isInstalledCopy(programPath().parent_path(), knownFolder(FOLDERID_ProgramFiles)) &&
        !installedSettingsFolder().empty();
    const std::filesystem::path folder =
        installed ? installedSettingsFolder() / subfolder : std::filesystem::path();
    std::filesystem::path place = placeOfWrittenFile(path, installed, folder, base);
    // The folder of an absolute path is not made here.
    if (installed && !path.is_absolute()) {
        std::error_code ignored;
        std::filesystem::create_directories(place.parent_path(), ignored);
    }
    return place;
}

std::filesystem::path settingsPathWithoutOption() {
    const std::filesystem::path folder = programPath().parent_path();
    // Asked before the trial below, because an elevated process can create files under Program
    // Files too and would otherwise settle there.
    if (isInstalledCopy(folder, knownFolder(FOLDERID_ProgramFiles))) {
        return fileInNewFolder(installedSettingsFolder(), L"mvSource.ini");
    }
    if (folderTakesNewFiles(folder)) {
        return folder / L"mvSource.ini";
    }
    return fileInNewFolder(knownFolder(FOLDERID_RoamingAppData) / L"mvsource", L"mvSource.ini");
}

}  // namespace mvs
