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

std::filesystem::path settingsPathWithoutOption() {
    const std::filesystem::path folder = programPath().parent_path();
    if (isInstalledCopy(folder, knownFolder(FOLDERID_ProgramFiles))) {
        return fileInNewFolder(installedSettingsFolder(), L"mvSource.ini");
    }
    if (folderTakesNewFiles(folder)) {
        return folder / L"mvSource.ini";
    }
    return fileInNewFolder(knownFolder(FOLDERID_RoamingAppData) / L"mvsource", L"mvSource.ini");
}

}  // namespace mvs
