#pragma once
// A settings file that another user owns and the test's user may write: made by a test program
// that starts as root, before it leaves root, and named to the tests in an environment variable.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace mvs::test {

inline constexpr const char* kForeignSettingsVariable = "MVS_FOREIGN_SETTINGS";

/// Root makes, in a new folder that `uid` will own, an empty mvSource.ini that root owns and
/// the group `gid` may write, and names it in kForeignSettingsVariable. False when it could not.
inline bool prepareForeignSettings(uid_t uid, gid_t gid) {
    std::string folder = (std::filesystem::temp_directory_path() / "mvs-foreign-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        return false;
    }
    const std::string file = folder + "/mvSource.ini";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    if (fd < 0 || ::close(fd) != 0 || ::chown(file.c_str(), 0, gid) != 0 ||
        ::chmod(file.c_str(), 0660) != 0 || ::chown(folder.c_str(), uid, gid) != 0) {
        return false;
    }
    return ::setenv(kForeignSettingsVariable, file.c_str(), 1) == 0;
}

/// Removes a folder and what it holds when it goes.
class RemovedFolder {
public:
    explicit RemovedFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
    RemovedFolder(const RemovedFolder&) = delete;
    RemovedFolder& operator=(const RemovedFolder&) = delete;
    ~RemovedFolder() {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }

private:
    std::filesystem::path folder_;
};

}  // namespace mvs::test
