#pragma once
// Which file a descriptor is open on, as the device and inode numbers that name it.

#include <optional>

namespace mvs {

struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// The identity of the file open on `fd`; nullopt when `fd` is not open.
std::optional<FileIdentity> fileIdentityOf(int fd);

}  // namespace mvs
