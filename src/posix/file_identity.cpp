#include "posix/file_identity.h"

#include <sys/stat.h>

namespace mvs {

std::optional<FileIdentity> fileIdentityOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{status.st_dev, status.st_ino};
}

}  // namespace mvs
