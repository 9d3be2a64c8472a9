#include "win32/settings_place.h"

#include <shlobj.h>
#include <windows.h>

#include <string>
#include <system_error>

#include "win32/program_path.h"
#include "win32/win32_file_store.h"

namespace mvs {
namespace {

bool sameName(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::wstring left = a.wstring();
    const std::wstring right = b.wstring();
    return ::CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                  static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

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
    if (programFiles.empty() || !programFolder.is_absolute()) {
        return false;
    }
    const std::filesystem::path folderPath = programFolder.lexically_normal();
    const std::filesystem::path filesPath = programFiles.lexically_normal();
    auto folder = folderPath.begin();
    for (const auto& part : filesPath) {
        if (part.empty()) {
            continue;  // the trailing separator of "C:\Program Files\"
        }
        if (folder == folderPath.end() || !sameName(*folder, part)) {
            return false;
        }
        ++folder;
    }
    return true;
}

std::filesystem::path settingsPathWithoutOption() {
    const std::filesystem::path folder = programPath().parent_path();
    if (isInstalledCopy(folder, knownFolder(FOLDERID_ProgramFiles))) {
        return fileInNewFolder(knownFolder(FOLDERID_ProgramData) / L"mvsource", L"mvSource.ini");
    }
    if (folderTakesNewFiles(folder)) {
        return folder / L"mvSource.ini";
    }
    return fileInNewFolder(knownFolder(FOLDERID_RoamingAppData) / L"mvsource", L"mvSource.ini");
}

}  // namespace mvs
