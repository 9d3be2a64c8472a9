#include "win32/settings_place.h"

#include <windows.h>

namespace mvs {
namespace {

bool sameName(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::wstring left = a.wstring();
    const std::wstring right = b.wstring();
    return ::CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                  static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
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

}  // namespace mvs
