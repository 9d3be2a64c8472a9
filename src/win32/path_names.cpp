/*
 * Compares paths name by name, not as strings, so a folder matches only at whole names: C:\App
 * contains C:\App\x but not C:\Apple. Both public functions rest on startsWith, which walks the
 * two normalized paths side by side; they differ only in whether names may be left over.
 */
#include "win32/path_names.h"

#include <windows.h>

#include <string>

namespace mvs {
namespace {

// Ordinal, so the result does not depend on the user's locale; the last argument, TRUE, ignores
// case.
bool sameName(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::wstring left = a.wstring();
    const std::wstring right = b.wstring();
    return ::CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                  static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

/// Whether the names of `prefix` are the first ones of `path`; how many of `path` are left.
bool startsWith(const std::filesystem::path& path, const std::filesystem::path& prefix,
                bool& nothingLeft) {
    const std::filesystem::path whole = path.lexically_normal();
    const std::filesystem::path start = prefix.lexically_normal();
    auto name = whole.begin();
    for (const auto& part : start) {
        if (part.empty()) {
            continue;  // the trailing separator of "C:\Program Files\"
        }
        if (name == whole.end() || !sameName(*name, part)) {
            return false;
        }
        ++name;
    }
    while (name != whole.end() && name->empty()) {
        ++name;
    }
    nothingLeft = name == whole.end();
    return true;
}

}  // namespace

bool liesWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
    bool nothingLeft = false;
    return !folder.empty() && startsWith(path, folder, nothingLeft);
}

bool samePlace(const std::filesystem::path& a, const std::filesystem::path& b) {
    bool nothingLeft = false;
    return !b.empty() && startsWith(a, b, nothingLeft) && nothingLeft;
}

}  // namespace mvs
