#pragma once
// The settings files' store of the system the tests run on, and what makes a file private there.

#include <filesystem>

#ifdef _WIN32
#include "win32/win32_file_store.h"
#else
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
#else
using SystemFileStore = PosixFileStore;
/// Mode 0600: only its owner may read or write it.
inline bool isPrivateFile(const std::filesystem::path& file) {
    return fileMode(file) == 0600U;
}
#endif

}  // namespace mvs::test
