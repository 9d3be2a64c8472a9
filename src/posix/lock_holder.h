#pragma once
// Who holds a lock on a file: /proc/locks names the process of every lock by the file's device
// and inode, so a gateway refused a file can say which program writes it.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace mvs {

/// The process id that /proc/locks text `locks` gives for a lock held (not waited for) on the
/// file with device `major`:`minor` and inode `inode`.
std::optional<pid_t> lockHolderIn(std::string_view locks, unsigned major, unsigned minor,
                                  ino_t inode);

/// The program holding a lock on the file open as `fd`, as "mvsource-headless (process 1234)"
/// ("process 1234" when its name cannot be read, as for another user's process where /proc
/// hides it); nullopt when the system does not tell.
std::optional<std::string> lockHolderOf(int fd);

}  // namespace mvs
