#pragma once
// The settings files' store of the system the tests run on, what makes a file private there,
// and the system's own words for the failures the tests provoke.

#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "win32/system_text.h"
#include "win32/win32_file_store.h"
#else
#include <cerrno>
#include <cstring>

#include "fakes/temp_dir.h"
#include "posix/posix_file_store.h"
#endif

namespace mvs::test {

#ifdef _WIN32
using SystemFileStore = Win32FileStore;
/// Only its owner, the Administrators and SYSTEM may open it.
inline bool isPrivateFile(const std::filesystem::path& file) {
    return isPrivateToOwner(file);
}
/// Whether a file's access rights read back as they were set. Wine answers with a list made up
/// from the Linux mode bits, whatever was set; the Windows layer's tests check there that the
/// security calls succeed.
inline bool systemShowsFileAccess() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
}
/// The system's words for a file that is not there.
inline std::string missingFileText() {
    return systemErrorText(ERROR_FILE_NOT_FOUND);
}
/// What the store says when `file`'s folder is not there: it names the file, and Windows
/// refuses a temporary file in a folder that does not exist as an invalid folder name.
inline std::string cannotCreateText(const std::filesystem::path& file) {
    return "cannot write " + utf8Of(file.wstring()) + ": " + systemErrorText(ERROR_DIRECTORY);
}
#else
using SystemFileStore = PosixFileStore;
/// Mode 0600: only its owner may read or write it.
inline bool isPrivateFile(const std::filesystem::path& file) {
    return fileMode(file) == 0600U;
}
inline bool systemShowsFileAccess() {
    return true;
}
inline std::string missingFileText() {
    return std::strerror(ENOENT);
}
/// What the store says when `file`'s folder is not there: the temporary file beside it fails.
inline std::string cannotCreateText(const std::filesystem::path& file) {
    return "cannot create a file in " + file.parent_path().string() + ": " + missingFileText();
}
#endif

}  // namespace mvs::test
